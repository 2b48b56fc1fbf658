// Where the headless commands write: never over a device or FIFO, through links as a
// user expects, lost output is a failure, and a slow picture server cannot hold a run.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <filesystem>
#include <thread>

#include "qwfullfs.h"
#include "qwtestproc.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

// folant with a limit: a run that outlives it is killed and fails the test.
Result folant(const QStringList& args, const QString& stdoutFile = {}, const QProcessEnvironment& env = {}) {
    QProcess p;
    if (!env.isEmpty()) p.setProcessEnvironment(env);
    if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
    p.start(FOLANT, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "folant did not end within a minute";
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

const std::string valid =
    "<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html><head><title>.</title><style>@page{size:4in 3in;margin:0}.PAGE{width:4in;height:3in}"
    "</style></head><body><div class=\"PAGE\"><div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 1in\">"
    "<div class=\"PARAGRAPH\" style=\"text-align: left\"><span class=\"TEXT\" style=\"font: 12pt 'Arial'\">two words</span>"
    "</div></div></div></body></html>";

// The document with a picture from src.
std::string withPicture(const std::string& src) {
    std::string text = valid;
    text.insert(text.find("<div class=\"COLUMN\""), "<div class=\"IMAGE\" style=\"top: 0.1in; left: 0.1in; width: 1in\"><img src=\"" +
                                                        src + "\" style=\"width:100%;height:auto;\" class=\"IMAGE\" alt=\"p\"/></div>");
    return text;
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

class Outputs : public ::testing::Test {
protected:
    qwtest::TScratch s;
    fs::path in = s.dir / "in.html";
    void SetUp() override { put(in, valid); }

    // Every command that writes a file, with the output at out.
    std::vector<std::pair<const char*, QStringList>> writers(const fs::path& out) const {
        return {{"--resave", {"--resave", q(in), q(out)}},
                {"--pdf", {"--pdf", q(in), q(out)}},
                {"--render", {"--render", q(in), "--page", "1", "--out", q(out)}}};
    }
};

// A device or FIFO named as output is refused and stays what it was.
TEST_F(Outputs, DevicesAndFifosAreNeverReplaced) {
    const fs::path fifo = s.dir / "fifo", device = s.dir / "null";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const bool root = geteuid() == 0;
    if (root) ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    for (const fs::path& node : {fifo, device}) {
        if (node == device && !root) continue;
        for (const auto& [name, args] : writers(node)) {
            SCOPED_TRACE(std::string(name) + " " + node.string());
            const Result r = folant(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            struct stat st {};
            ASSERT_EQ(lstat(node.c_str(), &st), 0);
            EXPECT_TRUE(node == fifo ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), {}), root ? 3 : 2);  // nothing left behind
}

// A link as output: a dangling one is followed (its file made), one to a file keeps the link.
TEST_F(Outputs, LinksAsOutputAreFollowed) {
    for (const auto& [name, args] : writers(s.dir / "link")) {
        SCOPED_TRACE(name);
        for (const bool dangling : {true, false}) {
            fs::remove(s.dir / "link");
            fs::remove(s.dir / "target");
            if (!dangling) put(s.dir / "target", "old");
            fs::create_symlink("target", s.dir / "link");
            const Result r = folant(args);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_TRUE(fs::is_symlink(s.dir / "link"));
            ASSERT_TRUE(fs::is_regular_file(s.dir / "target"));
            EXPECT_GT(fs::file_size(s.dir / "target"), 100u);
        }
    }
}

// Standard output that cannot be written is a failure, said as the system says it.
TEST_F(Outputs, LostStandardOutputIsAFailure) {
    const Result r = folant({"--dump-layout", q(in)}, "/dev/full");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "folant: standard output: Could not write: No space left on device\n");
    EXPECT_EQ(folant({"--dump-layout", q(in)}, "/dev/null").code, 0);
}

// Near a full disk every writer names the reason.
TEST_F(Outputs, AFullDiskIsNamed) {
    qwtest::TFullFolder full;
    if (!full.unusable.empty()) GTEST_SKIP() << full.unusable;
    full.fill();
    for (const auto& [name, args] : writers(full.dir / "out")) {
        SCOPED_TRACE(name);
        const Result r = folant(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "folant: " + (full.dir / "out").string() + ": Could not write: No space left on device\n");
        EXPECT_FALSE(fs::exists(full.dir / "out"));
    }
}

// An HTTP server on 127.0.0.1 that sends a picture's header and then one byte a second.
class SlowServer {
public:
    SlowServer() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        worker = std::thread([this] { serve(); });
    }
    ~SlowServer() {
        stop = true;
        if (worker.joinable()) worker.join();
        close(fd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/slow.png"; }
    int port = 0;

private:
    void serve() {
        std::vector<int> clients;
        for (int tick = 0; !stop && tick < 1200; ++tick) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    const char head[] = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n";
                    [[maybe_unused]] ssize_t n = send(c, head, sizeof head - 1, MSG_NOSIGNAL);
                    clients.push_back(c);
                }
            }
            if (tick % 20 == 0)
                for (int c : clients) [[maybe_unused]] ssize_t n = send(c, "x", 1, MSG_NOSIGNAL);
        }
        for (int c : clients) close(c);
    }
    int fd = -1;
    std::atomic<bool> stop{false};
    std::thread worker;
};

// A picture server that dribbles cannot hold a run: after the deadline the placeholder is used.
TEST_F(Outputs, ASlowPictureServerMeetsADeadline) {
    SlowServer server;
    ASSERT_NE(server.port, 0);
    put(in, withPicture(server.url()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUENWICK_WEB_TIMEOUT", "1.5");
    const Result check = folant({"--check", q(in)}, {}, env);
    EXPECT_EQ(check.code, 0);
    EXPECT_EQ(check.err, "?Web read of " + server.url() + " took longer than 1.5 s\n");
    const Result pdf = folant({"--pdf", q(in), q(s.dir / "out.pdf")}, {}, env);
    EXPECT_EQ(pdf.code, 0) << pdf.err;
    EXPECT_TRUE(fs::is_regular_file(s.dir / "out.pdf"));
    // Resaved, the picture keeps its address.
    ASSERT_EQ(folant({"--resave", q(in), q(s.dir / "again.html")}, {}, env).code, 0);
    EXPECT_NE(qwtest::readFile(s.dir / "again.html").find("src=\"" + server.url() + "\""), std::string::npos);
}

}  // namespace
