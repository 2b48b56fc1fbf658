/*
 * Builds process-shared primitives on POSIX shared memory. TSharedMemory decides the creator
 * through an exclusive create: the creator sizes the object, and every other opener waits up to
 * two seconds for that size and requires its own uid and a mode without group or other bits.
 * TSharedEvent keeps a flag, a sequence futex word and a waiter count in such an object and never
 * takes a lock. Robust mutexes and the ready word serve objects that callers lay out themselves.
 * TProcessId pairs a pid with its start time from /proc, so a reused pid is not taken for a
 * process that died.
 */
#include "ushmsync.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "uipcnames.h"

namespace {

using namespace std::chrono_literals;

// How long an opener waits for the creator to size and initialise an object.
constexpr auto creatorGrace = 2000ms;

void check(int rc, const char* call) {
    if (rc != 0) {
        // pthread calls return their error code instead of setting errno; the code is put into
        // errno so that raiseLastOSError reports it.
        errno = rc;
        raiseLastOSError(call);
    }
}

long futex(uint32_t* word, int op, uint32_t value, const timespec* timeout) {
    // futex has no libc wrapper, so the raw syscall is used; WAIT and WAKE ignore the last two
    // arguments.
    return syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

// Process start time in clock ticks since boot (field 22 of /proc/PID/stat); 0 when the
// process is gone or a zombie.
uint64_t startTimeOf(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[1024];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return 0;
    buf[n] = 0;
    // The command name may hold spaces and parentheses: fields go on after the last ')'.
    const char* p = std::strrchr(buf, ')');
    // Fields follow the last ')' as ") S ...": the state, field 3, sits two characters after it.
    if (!p || p[1] != ' ') return 0;
    char state = p[2];
    // Zombie and dead states count as gone.
    if (state == 'Z' || state == 'X' || state == 'x') return 0;
    p += 2;
    // Each pass moves p past one more space, so after the passes for fields 3 to 21, p points at
    // field 22.
    for (int field = 3; field < 22 && p; ++field) {
        p = std::strchr(p, ' ');
        if (p) ++p;
    }
    return p ? std::strtoull(p, nullptr, 10) : 0;
}

}  // namespace

void awaitReady(const TSharedHeader& h, const std::string& name) {
    auto end = std::chrono::steady_clock::now() + creatorGrace;
    // The acquire load makes the fields the creator wrote before storing 1 visible here once ready
    // reads 1.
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

bool lockRobust(pthread_mutex_t* m) {
    int rc = pthread_mutex_lock(m);
    bool ownerDied = rc == EOWNERDEAD;
    // Without pthread_mutex_consistent the mutex becomes unusable once it is unlocked; a failure
    // of that call raises through check.
    if (ownerDied) rc = pthread_mutex_consistent(m);
    check(rc, "pthread_mutex_lock");
    return ownerDied;
}

TSharedMemory::TSharedMemory(std::string shmName, size_t size) : fname(std::move(shmName)), fsize(size) {
    // O_EXCL lets exactly one process create the object. ftruncate fills it with zero bytes, so a
    // fresh event starts unset.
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
    // The mapping stays valid after its descriptor is closed.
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
        // Owner and mode are checked on every pass, so a foreign object fails before any waiting.
        if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
            close(fd);
            throw Exception("The shared object " + fname + " belongs to another user or is open to others.");
        }
        if (static_cast<size_t>(st.st_size) == fsize) return fd;
        // Size 0 means the creator has not yet run ftruncate, so the check is retried every
        // millisecond for up to two seconds. Any other wrong size fails at once: fsize 12 against
        // 4096 bytes raises "has 4096 bytes, not 12."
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

TSharedEvent::TSharedEvent(const std::string& shmName)
    : fmem(shmName, sizeof(TBlock)), fblock(static_cast<TBlock*>(fmem.data())) {}

void TSharedEvent::set() {
    // The flag is stored before the sequence rises, so a waiter woken by the new sequence also
    // finds the flag set.
    __atomic_store_n(&fblock->flag, 1, __ATOMIC_RELEASE);
    __atomic_add_fetch(&fblock->sequence, 1, __ATOMIC_SEQ_CST);
    // The wake-up call is skipped when nobody waits. The waiter raises the count before it reads
    // the sequence, and set raises the sequence before it reads the count, all sequentially
    // consistent, so at least one side sees the other.
    if (__atomic_load_n(&fblock->waiters, __ATOMIC_SEQ_CST) != 0) futex(&fblock->sequence, FUTEX_WAKE, INT_MAX, nullptr);
}

// reset clears only the flag; the sequence keeps counting, so a wait whose seen value predates a
// later set still returns.
void TSharedEvent::reset() { __atomic_store_n(&fblock->flag, 0, __ATOMIC_RELEASE); }

uint32_t TSharedEvent::sequence() const { return __atomic_load_n(&fblock->sequence, __ATOMIC_SEQ_CST); }

void TSharedEvent::forgetWaiters() { __atomic_store_n(&fblock->waiters, 0, __ATOMIC_SEQ_CST); }

TWaitResult TSharedEvent::wait(uint32_t seen, int timeoutMs) {
    auto signaled = [&] {
        return __atomic_load_n(&fblock->flag, __ATOMIC_ACQUIRE) != 0 || sequence() != seen;
    };
    if (signaled()) return wr_signaled;
    // A negative timeout is treated as 0, which allows only the checks and no sleep.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    __atomic_add_fetch(&fblock->waiters, 1, __ATOMIC_SEQ_CST);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || signaled()) break;
        // The remaining time is split into seconds and nanoseconds: 1.5 s left gives {1,
        // 500000000}.
        timespec t{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        // EAGAIN: the word moved on before the call; EINTR: wait for the rest of the time.
        if (futex(&fblock->sequence, FUTEX_WAIT, seen, &t) != 0 && errno == ETIMEDOUT) break;
    }
    // A count that a killed waiter left too high stays above zero; forgetWaiters() mends it.
    uint32_t n = __atomic_load_n(&fblock->waiters, __ATOMIC_SEQ_CST);
    // The count is lowered only while it is above zero, because forgetWaiters may have cleared it
    // in the meantime.
    while (n > 0 && !__atomic_compare_exchange_n(&fblock->waiters, &n, n - 1, false, __ATOMIC_SEQ_CST,
                                                 __ATOMIC_SEQ_CST)) {
    }
    // The event is checked again, so a set that lands just as the time runs out still counts as
    // signaled.
    return signaled() ? wr_signaled : wr_timeout;
}

TProcessId thisProcess(uint32_t token) {
    // Not cached: a forked child is another process.
    return TProcessId{static_cast<int32_t>(getpid()), token, startTimeOf(getpid())};
}

bool sameProcessId(const TProcessId& a, const TProcessId& b) {
    return a.pid == b.pid && a.token == b.token && a.start == b.start;
}

bool processAlive(const TProcessId& p) {
    // A pid counts as alive only while /proc gives it the recorded start time; a reused pid has a
    // later start.
    return p.pid > 0 && startTimeOf(p.pid) == p.start;
}
