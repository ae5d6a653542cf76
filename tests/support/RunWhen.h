#pragma once

#include <QTimer>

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

} // namespace testsupport
