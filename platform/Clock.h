#pragma once

#include <QDateTime>

#include <chrono>

namespace kes {

// Where the program reads the current date and time (report dates, elapsed-time lines, the
// about box's year). Tests install a FixedClock so that reports compare as golden strings.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() = 0;
};

// The installed clock (the system's local time unless a test installed another).
// set_clock(nullptr) restores the system clock; the caller keeps ownership of what it installs.
Clock& clock();
void set_clock(Clock* replacement);

// A clock that stands still, or moves on by a fixed step after every reading so that a
// computation between two readings appears to take that long. Installs itself on construction
// and restores the previous clock on destruction.
class FixedClock : public Clock {
public:
    explicit FixedClock(const QDateTime& start, int seconds_per_reading = 0);
    FixedClock(const QDateTime& start, std::chrono::milliseconds per_reading);
    ~FixedClock() override;
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    QDateTime now() override;
    void set(const QDateTime& when) { current_ = when; }
    void advance(int seconds) { current_ = current_.addSecs(seconds); }

private:
    QDateTime current_;
    std::chrono::milliseconds per_reading_;
    Clock* previous_;
};

}  // namespace kes
