// A benchmark whose own check of its result fails (pages lost, a program that failed)
// makes the whole program fail, so that its test and `make bench` say so; the speed
// figures themselves are never judged.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

namespace qwbench {

inline std::atomic<bool> failed{false};

inline void fail(benchmark::State& state, const std::string& why) {
    failed = true;
    state.SkipWithError(why.c_str());
}

inline int exitCode() { return failed ? 1 : 0; }

}  // namespace qwbench
