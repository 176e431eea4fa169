#pragma once

// Milliseconds of the system's monotonic clock, the same in every process: the helper programs
// print their moments with it, so the tests can compare them with their own.

#include <QtGlobal>

#include <time.h>

namespace zbtest {

inline qint64 monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace zbtest
