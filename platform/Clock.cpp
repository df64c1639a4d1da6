#include "platform/Clock.h"

namespace kes {

namespace {

class SystemClock : public Clock {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

Clock* installed = nullptr;

}  // namespace

Clock& clock()
{
    static SystemClock system_clock;
    return installed ? *installed : system_clock;
}

void set_clock(Clock* replacement) { installed = replacement; }

FixedClock::FixedClock(const QDateTime& start, int seconds_per_reading)
    : FixedClock(start, std::chrono::seconds(seconds_per_reading))
{
}

FixedClock::FixedClock(const QDateTime& start, std::chrono::milliseconds per_reading)
    : current_(start), per_reading_(per_reading), previous_(installed)
{
    set_clock(this);
}

FixedClock::~FixedClock() { set_clock(previous_); }

QDateTime FixedClock::now()
{
    const QDateTime reading = current_;
    current_ = current_.addMSecs(per_reading_.count());
    return reading;
}

}  // namespace kes
