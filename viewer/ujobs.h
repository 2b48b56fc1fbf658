// Jobs that share a viewer: a tarvik that found its pipe served with its own options
// sends its documents to that viewer. The job that started the viewer ends it with
// "EXIT" only once the sharing jobs are through, and each sharing job hears "OK" only
// when its own documents are filed and written.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class TSharingJobs {
public:
    // Job `job` (its process id) joins; documents filed so far (up to `filed`) are not its.
    void join(std::string_view job, uint32_t filed);
    // The job's mark came through its ring after document `lastFiled`.
    void mark(std::string_view job, uint32_t lastFiled);
    // Every document up to `number` is done (filed, and written when PDFs are made).
    void handled(uint32_t number);
    // Document `number` got no PDF.
    void failed(uint32_t number, const std::string& why);
    // "OK" once the job's documents are all done (the job then leaves), "?" and what
    // failed, or "WAIT n" (n: how far the viewer is) while they are not.
    std::string done(std::string_view job);
    // A job that shares the viewer still runs; jobs that died are forgotten.
    bool anyRunning();

private:
    struct TJob {
        uint32_t begin = 0;
        bool marked = false;
        uint32_t last = 0;
    };
    std::mutex lock;
    std::map<std::string, TJob, std::less<>> jobs;
    std::map<uint32_t, std::string> failures;
    std::atomic<uint32_t> fhandled{0};
};
