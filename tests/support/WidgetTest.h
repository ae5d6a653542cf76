#pragma once

#include "platform/ui/Operator.h"

#include <QSize>

class QApplication;
class QWidget;

namespace testsupport {

// The one QApplication of a widget test program, on the platform its environment names
// (offscreen under CTest). Made on first use, so that listing the tests makes none, and
// kept to the end of the process.
QApplication &widgetApp();

// The same on the offscreen platform with one screen of `size` pixels at the scale `scale`,
// set before the application starts, as an operator's environment would. Only the first
// call of the process, before any application exists, chooses the screen.
QApplication &widgetAppOnScreen(QSize size, double scale);

// Shows a window and makes it the active one, as the program shows its forms; fails the test
// when it does not become active.
void showActive(QWidget &window);

// The ways an operator closes a form: Esc, the toolbar's Cerrar button, the window's close box.
enum class CloseBy { Esc, CerrarButton, CloseBox };
void closeForm(QWidget &form, CloseBy how, QWidget &cerrarButton);

// Answers as `script` does, each question in a window of its own that takes the activation
// from the form, as the desktop's message box does. The form gets it back only from the event
// loop, as a window manager gives it back: what the form does right after the answer, it does
// in a window that is not active yet.
class OperatorInAWindow : public platform::OperatorService {
public:
    explicit OperatorInAWindow(platform::OperatorService &script) : m_script(script) {}
    platform::Reply ask(const platform::Question &question) override;

private:
    platform::OperatorService &m_script;
};

} // namespace testsupport
