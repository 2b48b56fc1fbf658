#include "ushmsync.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "uipcnames.h"

namespace {

using namespace std::chrono_literals;

// How long an opener waits for the creator to size and initialise an object.
constexpr auto creatorGrace = 2000ms;

void check(int rc, const char* call) {
    if (rc != 0) {
        errno = rc;
        raiseLastOSError(call);
    }
}

// Opener side: waits until the creator has set `ready`.
void awaitReady(const TSharedHeader& h, const std::string& name) {
    auto end = std::chrono::steady_clock::now() + creatorGrace;
    while (h.ready.load(std::memory_order_acquire) != 1) {
        if (std::chrono::steady_clock::now() > end)
            throw Exception("The shared object " + name + " was never initialised.");
        std::this_thread::sleep_for(1ms);
    }
}

void initRobustMutex(pthread_mutex_t* m) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    int rc = pthread_mutex_init(m, &a);
    pthread_mutexattr_destroy(&a);
    check(rc, "pthread_mutex_init");
}

timespec deadlineAfter(int ms) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// Holds a robust mutex for one scope.
struct TRobustLock {
    explicit TRobustLock(pthread_mutex_t* m) : m(m) { lockRobust(m); }
    ~TRobustLock() { pthread_mutex_unlock(m); }
    pthread_mutex_t* m;
};

}  // namespace

void lockRobust(pthread_mutex_t* m) {
    int rc = pthread_mutex_lock(m);
    if (rc == EOWNERDEAD) rc = pthread_mutex_consistent(m);
    check(rc, "pthread_mutex_lock");
}

TSharedMemory::TSharedMemory(std::string shmName, size_t size) : fname(std::move(shmName)), fsize(size) {
    int fd = shm_open(fname.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        fcreated = true;
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
            close(fd);
            raiseLastOSError("ftruncate " + fname);
        }
    } else if (errno == EEXIST) {
        fd = openExisting();
    } else {
        raiseLastOSError("shm_open " + fname);
    }
    fdata = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (fdata == MAP_FAILED) raiseLastOSError("mmap " + fname);
}

// Another process made the object: it must be ours, private, and of our size.
int TSharedMemory::openExisting() {
    int fd = shm_open(fname.c_str(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) raiseLastOSError("shm_open " + fname);
    auto end = std::chrono::steady_clock::now() + creatorGrace;
    struct stat st {};
    for (;;) {
        if (fstat(fd, &st) != 0) {
            close(fd);
            raiseLastOSError("fstat " + fname);
        }
        if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
            close(fd);
            throw Exception("The shared object " + fname + " belongs to another user or is open to others.");
        }
        if (static_cast<size_t>(st.st_size) == fsize) return fd;
        if (st.st_size != 0 || std::chrono::steady_clock::now() > end) break;
        std::this_thread::sleep_for(1ms);
    }
    close(fd);
    throw Exception("The shared object " + fname + " has " + std::to_string(st.st_size) + " bytes, not " +
                    std::to_string(fsize) + ".");
}

TSharedMemory::~TSharedMemory() {
    if (fdata && fdata != MAP_FAILED) munmap(fdata, fsize);
}

void TSharedMemory::unlink(const std::string& shmName) { shm_unlink(shmName.c_str()); }

TSharedMutex::TSharedMutex(const std::string& shmName)
    : fmem(shmName, sizeof(TBlock)), fblock(static_cast<TBlock*>(fmem.data())) {
    if (fmem.created()) {
        initRobustMutex(&fblock->mutex);
        fblock->header.ready.store(1, std::memory_order_release);
    } else {
        awaitReady(fblock->header, shmName);
    }
}

void TSharedMutex::lock() { lockRobust(&fblock->mutex); }
void TSharedMutex::unlock() { pthread_mutex_unlock(&fblock->mutex); }

TSharedEvent::TSharedEvent(const std::string& shmName)
    : fmem(shmName, sizeof(TBlock)), fblock(static_cast<TBlock*>(fmem.data())) {
    if (!fmem.created()) {
        awaitReady(fblock->header, shmName);
        return;
    }
    initRobustMutex(&fblock->mutex);
    pthread_condattr_t a;
    pthread_condattr_init(&a);
    pthread_condattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
    int rc = pthread_cond_init(&fblock->cond, &a);
    pthread_condattr_destroy(&a);
    check(rc, "pthread_cond_init");
    fblock->flag = 0;
    fblock->generation = 0;
    fblock->header.ready.store(1, std::memory_order_release);
}

void TSharedEvent::set() {
    TRobustLock hold(&fblock->mutex);
    fblock->flag = 1;
    ++fblock->generation;
    pthread_cond_broadcast(&fblock->cond);
}

void TSharedEvent::reset() {
    TRobustLock hold(&fblock->mutex);
    fblock->flag = 0;
}

TWaitResult TSharedEvent::wait(int timeoutMs) {
    timespec end = deadlineAfter(timeoutMs < 0 ? 0 : timeoutMs);
    TRobustLock hold(&fblock->mutex);
    uint32_t start = fblock->generation;
    while (!fblock->flag && fblock->generation == start) {
        int rc = pthread_cond_timedwait(&fblock->cond, &fblock->mutex, &end);
        if (rc == EOWNERDEAD) rc = pthread_mutex_consistent(&fblock->mutex);
        if (rc == ETIMEDOUT) break;
        check(rc, "pthread_cond_timedwait");
    }
    return fblock->flag || fblock->generation != start ? wr_signaled : wr_timeout;
}
