#include "QtDialogOperator.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

struct ButtonSpec {
    int answer;
    const char *caption;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonSpec> buttonsFor(int style)
{
    switch (style & 0x0F) {
    case vbOKCancel:
        return {{vbOK, "Aceptar", QMessageBox::AcceptRole}, {vbCancel, "Cancelar", QMessageBox::RejectRole}};
    case vbAbortRetryIgnore:
        return {{vbAbort, "Anular", QMessageBox::RejectRole},
                {vbRetry, "Reintentar", QMessageBox::AcceptRole},
                {vbIgnore, "Omitir", QMessageBox::AcceptRole}};
    case vbYesNoCancel:
        return {{vbYes, "Sí", QMessageBox::YesRole},
                {vbNo, "No", QMessageBox::NoRole},
                {vbCancel, "Cancelar", QMessageBox::RejectRole}};
    case vbYesNo:
        return {{vbYes, "Sí", QMessageBox::YesRole}, {vbNo, "No", QMessageBox::NoRole}};
    case vbRetryCancel:
        return {{vbRetry, "Reintentar", QMessageBox::AcceptRole}, {vbCancel, "Cancelar", QMessageBox::RejectRole}};
    default:
        return {{vbOK, "Aceptar", QMessageBox::AcceptRole}};
    }
}

QMessageBox::Icon iconFor(int style)
{
    switch (messageIcon(style)) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int defaultIndexFor(int style) { return (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0; }

QRect freeArea(const QWidget *parent)
{
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

Reply askPlainMessage(const Question &question, QWidget *parent)
{
    QMessageBox box(iconFor(question.style), question.title, question.text, QMessageBox::NoButton, parent);
    const auto specs = buttonsFor(question.style);
    std::vector<QPushButton *> buttons;
    for (const auto &choice : specs)
        buttons.push_back(box.addButton(QString::fromUtf8(choice.caption), choice.role));
    const int defaultIndex = defaultIndexFor(question.style);
    if (defaultIndex < int(buttons.size()))
        box.setDefaultButton(buttons[defaultIndex]);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i])
            return Reply{specs[i].answer, QString()};
    }
    // Closed with Esc or the window's close box: the cancelling answer VB gives.
    return Reply{UnattendedOperator::safeAnswer(question.style), QString()};
}

// A text too long for a message box on this screen: the same icon, text and buttons, the
// text in a box that scrolls, so that the window and its buttons stay on the screen.
Reply askLongMessage(const Question &question, QWidget *parent, const QRect &area)
{
    QDialog box(parent);
    box.setObjectName(QStringLiteral("mensajeLargo"));
    box.setWindowTitle(question.title);
    auto *icon = new QLabel(&box);
    const QStyle::StandardPixmap kinds[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxInformation,
                                            QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                            QStyle::SP_MessageBoxQuestion};
    const QMessageBox::Icon kind = iconFor(question.style);
    if (kind != QMessageBox::NoIcon) {
        const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        icon->setPixmap(box.style()->standardIcon(kinds[kind], nullptr, &box).pixmap(size, size));
    }
    icon->setAlignment(Qt::AlignTop);
    auto *text = new QPlainTextEdit(question.text, &box);
    text->setReadOnly(true);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto *choices = new QDialogButtonBox(&box);
    const auto specs = buttonsFor(question.style);
    std::vector<QPushButton *> buttons;
    for (const auto &choice : specs)
        buttons.push_back(choices->addButton(QString::fromUtf8(choice.caption),
                                             choice.role == QMessageBox::RejectRole ? QDialogButtonBox::RejectRole
                                                                                    : QDialogButtonBox::AcceptRole));
    const int defaultIndex = defaultIndexFor(question.style);
    if (defaultIndex < int(buttons.size())) {
        buttons[size_t(defaultIndex)]->setDefault(true);
        buttons[size_t(defaultIndex)]->setFocus();
    }
    QPushButton *clicked = nullptr;
    QObject::connect(choices, &QDialogButtonBox::clicked, &box, [&](QAbstractButton *button) {
        clicked = qobject_cast<QPushButton *>(button);
        box.accept();
    });
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    auto *layout = new QVBoxLayout(&box);
    layout->addLayout(top, 1);
    layout->addWidget(choices);
    box.resize(std::min(area.width() * 4 / 5, 720), area.height() * 3 / 5);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (clicked == buttons[i])
            return Reply{specs[i].answer, QString()};
    }
    return Reply{UnattendedOperator::safeAnswer(question.style), QString()};
}

Reply askMessage(const Question &question)
{
    QWidget *parent = QApplication::activeWindow();
    const QRect area = freeArea(parent);
    return messageFits(question.text, QApplication::font("QMessageBox"), area.size())
        ? askPlainMessage(question, parent)
        : askLongMessage(question, parent, area);
}

} // namespace

bool messageFits(const QString &text, const QFont &font, const QSize &area)
{
    // A message box wraps its text at about half the screen (500 pixels at most); an
    // unbroken word (a path, a statement) widens it. Room is kept for the frame, the
    // icon, the buttons and the margins.
    const int wrap = std::min(area.width() / 2, 500);
    const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, wrap, 1 << 20), Qt::TextWordWrap, text);
    return needed.width() <= area.width() - 160 && needed.height() <= area.height() - 180;
}

Reply QtDialogOperator::ask(const Question &question)
{
    if (question.kind == Question::Kind::MessageBox)
        return askMessage(question);
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), question.title, question.text,
                                               QLineEdit::Normal, question.defaultText, &ok);
    return ok ? Reply{vbOK, text} : Reply{vbCancel, QString()};
}

} // namespace platform
