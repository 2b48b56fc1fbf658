/*
 * Tracks the jobs that share this viewer. join notes the last document filed before a job joined,
 * and mark notes the last document the job sent. handled raises a shared count of finished
 * documents without taking the mutex. done compares these under the mutex to answer WAIT, OK, or
 * the first failure among the job's documents.
 */
#include "ujobs.h"

#include <signal.h>

#include <cerrno>

#include "ustr.h"

void TSharingJobs::join(std::string_view job, uint32_t filed) {
    std::lock_guard hold(lock);
    jobs[std::string(job)] = TJob{filed, false, 0};
}

void TSharingJobs::mark(std::string_view job, uint32_t lastFiled) {
    std::lock_guard hold(lock);
    auto it = jobs.find(job);
    if (it == jobs.end()) return;
    it->second.marked = true;
    it->second.last = lastFiled;
}

void TSharingJobs::handled(uint32_t number) {
    // A failed exchange reloads h with the current value, so the loop ends once the count is
    // already at or past number; with the count at 7, handled(5) changes nothing.
    for (uint32_t h = fhandled; h < number && !fhandled.compare_exchange_weak(h, number);) {}
}

void TSharingJobs::failed(uint32_t number, const std::string& why) {
    std::lock_guard hold(lock);
    failures.emplace(number, why);
}

std::string TSharingJobs::done(std::string_view job) {
    std::lock_guard hold(lock);
    auto it = jobs.find(job);
    if (it == jobs.end()) return "?This viewer does not know the job " + std::string(job);
    const TJob j = it->second;
    // A job is not finished until its mark has arrived and every document up to its last one is
    // handled.
    if (!j.marked || fhandled < j.last) return "WAIT " + std::to_string(fhandled);
    jobs.erase(it);
    // upper_bound(begin) leaves out begin itself, the last document filed before the job joined;
    // with begin 10 and last 14, failures 11 to 14 count, and only the first one's reason is
    // given.
    auto first = failures.upper_bound(j.begin), end = failures.upper_bound(j.last);
    if (first == end) return "OK";
    const size_t n = size_t(std::distance(first, end));
    return "?" + std::to_string(n) + (n == 1 ? " PDF" : " PDFs") + " not written: " + first->second;
}

bool TSharingJobs::anyRunning() {
    std::lock_guard hold(lock);
    for (auto it = jobs.begin(); it != jobs.end();) {
        pid_t pid = 0;
        // A key that is not a process id counts as dead; EPERM means the process exists under
        // another user, so it still counts as running.
        const bool alive = numberInRange(std::string_view(it->first), pid_t(1), pid_t(INT32_MAX), pid) &&
                           (kill(pid, 0) == 0 || errno == EPERM);
        it = alive ? std::next(it) : jobs.erase(it);
    }
    return !jobs.empty();
}
