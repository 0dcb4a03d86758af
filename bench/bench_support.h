// What the benchmarks share: their clock, the process's peak memory, and stopping with a message
// when a step the figures depend on fails.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/result.h"

namespace mv::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The most memory the process has held, in KiB.
inline long peak_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A failed step ends the benchmark: its figures would mean nothing.
inline void check(const Status& s, const char* bench, const char* what) {
    if (!s) {
        std::fprintf(stderr, "%s: %s: %s\n", bench, what, s.message().c_str());
        std::exit(1);
    }
}

}  // namespace mv::bench
