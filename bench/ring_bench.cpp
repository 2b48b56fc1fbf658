// One writer process and one reader process pass 100,000 messages of 4 KiB
// through the shared-memory ring, and the same bytes through a Unix socket pair.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "ummio.h"

namespace {

// Each iteration moves 100,000 × 4096 = 409.6 MB of payload.
constexpr int messages = 100000;
constexpr size_t messageBytes = 4096;

// Messages per second of the last run of each peer.
double ringRate = 0, socketRate = 0;

std::string payload() {
    std::string p(messageBytes, '\0');
    // Byte i is i × 31 truncated to a char. Since 31 is odd, the pattern repeats every 256 bytes.
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<char>(i * 31);
    return p;
}

// Returns the child's exit status, or -1 if it did not exit normally, for example when killed by a
// signal.
int waitChild(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The reader checks every message's length and copies it out, as a viewer would.
int ringReader(const std::string& name) {
    // The child opens the ring under the same name the parent used before the fork.
    Tmmio ring(name);
    std::vector<char> copy(messageBytes);
    for (int i = 0; i < messages; ++i) {
        uint8_t kind = 0;
        std::string_view p;
        // A message that cannot be read, or whose size differs from 4096, ends the child with
        // status 1, and the parent reports it as a failure.
        if (!mmGetMessage(ring.mmWaitforRead(), kind, p) || p.size() != messageBytes) return 1;
        std::memcpy(copy.data(), p.data(), p.size());
    }
    return 0;
}

// Loops because a stream socket may return fewer bytes than asked. A return of 0 (peer closed) or
// an error gives false.
bool readAll(int fd, char* to, size_t n) {
    while (n > 0) {
        ssize_t r = read(fd, to, n);
        if (r <= 0) return false;
        to += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

int socketReader(int fd) {
    // Each message is read as header plus payload, the same bytes that the writer builds in
    // BM_SocketPair.
    std::vector<char> copy(mmMessageHeader + messageBytes);
    for (int i = 0; i < messages; ++i)
        if (!readAll(fd, copy.data(), copy.size())) return 1;
    return 0;
}

void setRates(benchmark::State& state, double& rate, double seconds) {
    // For example, 3 iterations × 100,000 = 300,000 messages, divided by the summed seconds of
    // those iterations.
    int64_t n = static_cast<int64_t>(state.iterations()) * messages;
    state.SetItemsProcessed(n);
    state.SetBytesProcessed(n * static_cast<int64_t>(messageBytes));
    rate = static_cast<double>(n) / seconds;
}

void BM_Ring(benchmark::State& state) {
    // The process id in the name keeps two concurrent runs from sharing a ring.
    std::string name = "ringbench-" + std::to_string(getpid());
    std::string p = payload();
    double seconds = 0;
    for (auto _ : state) {
        // Unlinking before each construction starts every iteration with a fresh ring, left over
        // by no earlier run.
        Tmmio::unlinkRing(name);
        Tmmio ring(name);
        // The time includes the fork and the child's setup, as it does for the socket pair.
        auto start = std::chrono::steady_clock::now();
        pid_t reader = fork();
        // _exit ends the child without running the parent's exit handlers or the benchmark's
        // teardown.
        if (reader == 0) _exit(ringReader(name));
        for (int i = 0; i < messages; ++i) mmPutMessage(ring.mmWaitforWrite(), mk_document, p);
        ring.mmWaitforWrite();  // makes the last message readable
        if (waitChild(reader) != 0) qwbench::fail(state, "the ring reader failed");
        double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(once);
        seconds += once;
    }
    // Unlinks the ring once, after the last iteration.
    Tmmio::unlinkRing(name);
    setRates(state, ringRate, seconds);
}

void BM_SocketPair(benchmark::State& state) {
    std::string message(mmMessageHeader, '\0');
    message[0] = mk_document;
    uint32_t length = messageBytes;
    // Byte 0 is the kind, and bytes 1 to 4 hold the 32-bit length in host byte order.
    std::memcpy(&message[1], &length, 4);
    message += payload();
    double seconds = 0;
    for (auto _ : state) {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        auto start = std::chrono::steady_clock::now();
        pid_t reader = fork();
        if (reader == 0) {
            // Each process keeps only its own end of the pair.
            close(fds[0]);
            _exit(socketReader(fds[1]));
        }
        close(fds[1]);
        // Writes block while the reader is behind, so the writer's pace follows the reader. A
        // short write marks the run as failed.
        for (int i = 0; i < messages; ++i)
            if (write(fds[0], message.data(), message.size()) != static_cast<ssize_t>(message.size()))
                qwbench::fail(state, "short write");
        // The reader stops after exactly 100,000 messages, so it does not need the writer's end
        // closed first.
        if (waitChild(reader) != 0) qwbench::fail(state, "the socket reader failed");
        close(fds[0]);
        double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(once);
        seconds += once;
    }
    setRates(state, socketRate, seconds);
}

}  // namespace

BENCHMARK(BM_Ring)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SocketPair)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ringRate > 0 && socketRate > 0) {
        // Megabytes here are decimal: 4096 bytes is 0.004096 MB.
        double mb = messageBytes / 1e6;
        std::printf("ring:        %10.0f messages/s  %8.1f MB/s\n", ringRate, ringRate * mb);
        std::printf("socket pair: %10.0f messages/s  %8.1f MB/s\n", socketRate, socketRate * mb);
        std::printf("ring / socket pair: %.2f\n", ringRate / socketRate);
    }
    return qwbench::exitCode();
}
