#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Runs `action` once, from the event loop, as soon as `condition` holds. While a form runs a
// long job, that is one of the job's turns of the event loop, where the operator's keys and
// clicks arrive: a test answers there what the operator does half-way.
class RunWhen {
public:
    RunWhen(std::function<bool()> condition, std::function<void()> action);
    bool ran() const { return m_ran; }

private:
    QTimer m_timer;
    bool m_ran = false;
};

// Answers the modal window of type `Window` once it shows: the dialog that the code under test
// opens and waits on, answered as the operator would. ran() tells whether it showed.
template <class Window = QWidget> class WhenModal {
public:
    explicit WhenModal(std::function<void(Window &)> answer)
        : m_run([] { return shown() != nullptr; }, [answer = std::move(answer)] { answer(*shown()); })
    {}
    bool ran() const { return m_run.ran(); }

private:
    static Window *shown()
    {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
        return window && window->isVisible() ? window : nullptr;
    }

    RunWhen m_run;
};

} // namespace testsupport
