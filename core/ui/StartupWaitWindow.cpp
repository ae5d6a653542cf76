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
    m_ventana = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_ventana->setObjectName(QStringLiteral("frmEspera"));
    m_ventana->setWindowTitle(QStringLiteral("Base de datos ocupada"));
    m_ventana->setMinimumWidth(420);
    m_texto = new QLabel(m_ventana);
    m_texto->setObjectName(QStringLiteral("lblEspera"));
    m_texto->setWordWrap(true);
    auto *indicador = new QProgressBar(m_ventana);
    indicador->setObjectName(QStringLiteral("prgEspera"));
    indicador->setRange(0, 0); // moves without an end in sight
    indicador->setTextVisible(false);
    auto *botones = new QDialogButtonBox(m_ventana);
    QPushButton *salir = botones->addButton(QStringLiteral("Salir"), QDialogButtonBox::RejectRole);
    salir->setObjectName(QStringLiteral("cmdSalir"));
    salir->setDefault(true);
    auto *layout = new QVBoxLayout(m_ventana);
    layout->addWidget(m_texto);
    layout->addWidget(indicador);
    layout->addWidget(botones);
    // Salir, Esc and the close box all reject the dialog.
    QObject::connect(botones, &QDialogButtonBox::rejected, m_ventana, &QDialog::reject);
    QObject::connect(m_ventana, &QDialog::rejected, m_ventana, [this] { m_salir = true; });
}

StartupWaitWindow::~StartupWaitWindow() { delete m_ventana; }

void StartupWaitWindow::show(const QString &texto)
{
    if (!m_ventana)
        return;
    m_texto->setText(texto);
    m_ventana->adjustSize();
    m_ventana->show();
    m_ventana->raise();
    m_ventana->activateWindow();
    QCoreApplication::processEvents();
}

bool StartupWaitWindow::goOn()
{
    QCoreApplication::processEvents();
    return !m_salir && m_ventana;
}

void StartupWaitWindow::close()
{
    if (m_ventana)
        m_ventana->hide();
    QCoreApplication::processEvents();
}

void StartupWaitWindow::install()
{
    setStartupWaitView([] { return std::make_unique<StartupWaitWindow>(); });
}

} // namespace ModGlobal
