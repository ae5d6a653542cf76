#include "RunWhen.h"

namespace testsupport {

RunWhen::RunWhen(std::function<bool()> condition, std::function<void()> action)
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer,
                     [this, condition = std::move(condition), action = std::move(action)] {
                         if (!condition())
                             return;
                         m_timer.stop();
                         m_ran = true;
                         action();
                     });
    m_timer.start(0);
}

} // namespace testsupport
