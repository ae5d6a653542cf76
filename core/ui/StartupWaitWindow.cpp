#include "StartupWaitWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ModGlobal {

StartupWaitWindow::StartupWaitWindow()
{
    m_window = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_window->setObjectName(QStringLiteral("frmEspera"));
    m_window->setWindowTitle(QStringLiteral("Base de datos ocupada"));
    m_window->setMinimumWidth(420);
    m_text = new QLabel(m_window);
    m_text->setObjectName(QStringLiteral("lblEspera"));
    m_text->setWordWrap(true);
    auto *indicator = new QProgressBar(m_window);
    indicator->setObjectName(QStringLiteral("prgEspera"));
    indicator->setRange(0, 0); // moves without an end in sight
    indicator->setTextVisible(false);
    auto *buttons = new QDialogButtonBox(m_window);
    QPushButton *leave = buttons->addButton(QStringLiteral("Salir"), QDialogButtonBox::RejectRole);
    leave->setObjectName(QStringLiteral("cmdSalir"));
    // Enter typed for the form to come must not leave: only a click, Space on it, or Esc do.
    leave->setAutoDefault(false);
    leave->setDefault(false);
    auto *layout = new QVBoxLayout(m_window);
    layout->addWidget(m_text);
    layout->addWidget(indicator);
    layout->addWidget(buttons);
    // Salir, Esc and the close box all reject the dialog.
    QObject::connect(buttons, &QDialogButtonBox::rejected, m_window, &QDialog::reject);
    QObject::connect(m_window, &QDialog::rejected, m_window, [this] { m_leave = true; });
}

StartupWaitWindow::~StartupWaitWindow() { delete m_window; }

void StartupWaitWindow::show(const QString &text)
{
    if (!m_window)
        return;
    m_text->setText(text);
    m_window->adjustSize();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    QCoreApplication::processEvents();
}

bool StartupWaitWindow::goOn()
{
    QCoreApplication::processEvents();
    return !m_leave && m_window;
}

void StartupWaitWindow::close()
{
    if (m_window)
        m_window->hide();
    QCoreApplication::processEvents();
}

void StartupWaitWindow::install()
{
    setStartupWaitView([] { return std::make_unique<StartupWaitWindow>(); });
}

} // namespace ModGlobal
