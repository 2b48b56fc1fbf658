// Process-shared objects in POSIX shared memory: the mapped object itself, a robust
// mutex, an event that no dying process can wedge, and the identity of a process.
// Objects are private to the user (mode 0600).
#pragma once

#include <pthread.h>
#include <sys/types.h>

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

// Waits until the creator of an object has set `ready`; raises after two seconds.
void awaitReady(const TSharedHeader& h, const std::string& name);
void initRobustMutex(pthread_mutex_t* m);
// Locks a robust mutex; true when its last holder died holding it, so that the caller
// repairs what the mutex guards.
bool lockRobust(pthread_mutex_t* m);

enum TWaitResult : uint8_t { wr_signaled, wr_timeout };

// A manual-reset event: a flag, and a futex word raised by every set. A zero-filled
// object is a valid event that is not set. Nothing a process leaves behind when it
// dies can block the others: there is no lock, and waits are always timed.
class TSharedEvent {
public:
    explicit TSharedEvent(const std::string& shmName);
    void set();
    void reset();
    // Read before looking at what the event guards, then passed to wait(): a set
    // between the two is not missed.
    uint32_t sequence() const;
    // Returns at once when the flag is set or a set came after `seen`.
    TWaitResult wait(uint32_t seen, int timeoutMs);
    // Forgets waiters that died while waiting (they only cost wake-up calls).
    void forgetWaiters();

private:
    struct TBlock {
        uint32_t flag;
        uint32_t sequence;
        uint32_t waiters;
    };
    TSharedMemory fmem;
    TBlock* fblock;
};

// A process as other processes recognise it: a reused process id is not the process
// that died, because its start time differs. `token` tells objects of one process apart.
struct TProcessId {
    int32_t pid;
    uint32_t token;
    uint64_t start;
};

TProcessId thisProcess(uint32_t token);
bool sameProcessId(const TProcessId& a, const TProcessId& b);
// True while the process runs; a zombie has ended.
bool processAlive(const TProcessId& p);
