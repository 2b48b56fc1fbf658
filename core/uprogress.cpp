/*
 * Counts steps and, only when standard error is a terminal, redraws one line with a carriage
 * return at most every tenth of a second. finish, which the destructor also calls, draws the final
 * count and ends the line.
 */
#include "uprogress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

// At most ten updates a second: a terminal that scrolls fast slows the job.
constexpr int64_t showEveryNs = 100'000'000;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TProgress::TProgress(std::string program, std::string what)
    : fprogram(std::move(program)), fwhat(std::move(what)), fterminal(isatty(STDERR_FILENO) == 1) {}

TProgress::~TProgress() { finish(); }

void TProgress::step() {
    ++fcount;
    if (!fterminal) return;
    int64_t now = nowNs();
    // The first step always shows, because fshown is false until then.
    if (fshown && now - fshownAt < showEveryNs) return;
    fshownAt = now;
    show();
}

void TProgress::show() {
    std::fprintf(stderr, "\r%s: %llu %s", fprogram.c_str(), static_cast<unsigned long long>(fcount), fwhat.c_str());
    std::fflush(stderr);
    fshown = true;
}

void TProgress::finish() {
    // With nothing shown, as when standard error is no terminal, there is no line to end.
    if (!fshown) return;
    show();
    std::fputc('\n', stderr);
    fshown = false;
}
