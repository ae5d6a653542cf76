#pragma once

#include "core/StartupWait.h"

#include <QPointer>

class QDialog;
class QLabel;

namespace ModGlobal {

// The desktop's window of a start-up that waits for a busy database: the text of the wait,
// a moving indicator and "Salir" (Esc and the close box leave as well). It is the only
// window of the program at that moment.
class StartupWaitWindow : public StartupWaitView {
public:
    StartupWaitWindow();
    ~StartupWaitWindow() override;
    StartupWaitWindow(const StartupWaitWindow &) = delete;
    StartupWaitWindow &operator=(const StartupWaitWindow &) = delete;

    void show(const QString &text) override;
    bool goOn() override;
    void close() override;

    // The desktop's start-up shows this window when it waits.
    static void install();

private:
    QPointer<QDialog> m_window;
    QLabel *m_text = nullptr;
    bool m_leave = false;
};

} // namespace ModGlobal
