// Process-shared objects in POSIX shared memory: the mapped object itself, a robust
// mutex and a manual-reset event. Objects are private to the user (mode 0600).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// A shared memory object of a fixed size, created or opened by name ("/NAME").
class TSharedMemory {
public:
    TSharedMemory(std::string shmName, size_t size);
    ~TSharedMemory();
    TSharedMemory(const TSharedMemory&) = delete;
    TSharedMemory& operator=(const TSharedMemory&) = delete;

    void* data() const { return fdata; }
    bool created() const { return fcreated; }
    const std::string& name() const { return fname; }
    // Removes the name; processes that have it mapped keep their view.
    static void unlink(const std::string& shmName);

private:
    int openExisting();
    std::string fname;
    size_t fsize;
    void* fdata = nullptr;
    bool fcreated = false;
};

// Objects whose first word says that their creator has initialised them.
struct TSharedHeader {
    std::atomic<uint32_t> ready;
};

// A robust process-shared mutex: a holder that dies leaves it usable for the others.
class TSharedMutex {
public:
    explicit TSharedMutex(const std::string& shmName);
    void lock();
    void unlock();

private:
    struct TBlock {
        TSharedHeader header;
        pthread_mutex_t mutex;
    };
    TSharedMemory fmem;
    TBlock* fblock;
};

enum TWaitResult : uint8_t { wr_signaled, wr_timeout };

// A manual-reset event: a flag with a condition variable, both shared.
class TSharedEvent {
public:
    explicit TSharedEvent(const std::string& shmName);
    void set();
    void reset();
    // Returns at once when the flag is set; the flag stays set.
    TWaitResult wait(int timeoutMs);

private:
    struct TBlock {
        TSharedHeader header;
        pthread_mutex_t mutex;
        pthread_cond_t cond;
        int32_t flag;
        uint32_t generation;  // raised by set(): a set wakes every waiter, even if reset at once
    };
    TSharedMemory fmem;
    TBlock* fblock;
};

// Locks a robust mutex, making it consistent again after a holder died.
void lockRobust(pthread_mutex_t* m);
