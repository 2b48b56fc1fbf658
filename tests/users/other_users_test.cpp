// A root job writing into /tmp cannot be made to write anywhere else by another user:
// links planted where its outputs go, folders made for it, and pictures a template names.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <atomic>
#include <thread>

#include "qwotheruser.h"

using namespace qwtest;
namespace fs = std::filesystem;

namespace {

const std::string invoice = EXAMPLES "/invoice.html";

// The other user plants `link` -> `target`.
void plant(const fs::path& link, const fs::path& target) {
    ASSERT_TRUE(asOtherUser([&] { return symlink(target.c_str(), link.c_str()) == 0; })) << link;
}

size_t entries(const fs::path& dir) {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

// Every command that writes a file the person names refuses a link another user planted
// in /tmp, existing or dangling, says so, and exits 1 (lumetra: 2, its failure code).
TEST(OtherUsers, OutputsFollowNoPlantedLink) {
    QW_NEEDS_ANOTHER_USER();
    TSharedTmp tmp;
    TScratch root;  // root's own, closed to others
    chmod(root.dir.c_str(), 0700);
    const fs::path pdf = root.dir / "page.pdf";
    ASSERT_EQ(runProgram(FOLANT, {"--pdf", invoice, pdf}).exitCode, 0);
    struct TCase {
        std::string program;
        std::vector<std::string> args;  // "OUT" stands for the planted link
        int exitCode;
    } cases[] = {
        {FOLANT, {"--pdf", invoice, "OUT"}, 1},
        {FOLANT, {"--resave", invoice, "OUT"}, 1},
        {FOLANT, {"--render", invoice, "--page", "1", "--out", "OUT"}, 1},
        {LUMETRA_PATH, {pdf, "/PNG", "/RES", "24", "/page", "1", "/run", "1", "/to", "OUT", "/x"}, 2},
    };
    for (const bool dangling : {false, true}) {
        for (TCase c : cases) {
            const fs::path out = tmp.dir / "qw-out", target = root.dir / "passwd";
            fs::remove(out);
            fs::remove(target);
            if (!dangling) std::ofstream(target) << "root:x:0:0\n";
            plant(out, target);
            for (std::string& a : c.args)
                if (a == "OUT") a = out;
            const TRun r = runProgram(c.program, c.args);
            EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " dangling " << dangling << "\n" << r.err;
            EXPECT_NE(r.err.find("is not followed"), std::string::npos) << r.err;
            EXPECT_EQ(fs::exists(target), !dangling) << c.args[0];
            if (!dangling) EXPECT_EQ(readFile(target), "root:x:0:0\n") << c.args[0];
            EXPECT_EQ(entries(tmp.dir), 1u) << c.args[0];
        }
    }
}

// The viewer's folders: one another user made (open to all, in /tmp), or one reached through
// their link, stops the viewer before it serves; nothing is written there.
TEST(OtherUsers, TheViewerWritesOnlyIntoFoldersOfItsUser) {
    QW_NEEDS_ANOTHER_USER();
    TSharedTmp tmp;
    TScratch root;
    ASSERT_TRUE(asOtherUser([&] {
        return mkdir((tmp.dir / "pdf").c_str(), 0777) == 0 && chmod((tmp.dir / "pdf").c_str(), 0777) == 0 &&
               mkdir((tmp.dir / "inbox").c_str(), 0700) == 0;
    }));
    plant(tmp.dir / "linked", root.dir);
    struct TCase {
        std::string option, folder, reason;
    } cases[] = {
        {"--pdf", "pdf", "belongs to user 65534"},
        {"--inbox", "inbox", "belongs to user 65534"},
        {"--pdf", "linked", "is not followed"},
        {"--inbox", "linked/inbox", "is not followed"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = {"/PIPE", uniqueName("users"), c.option, tmp.dir / c.folder};
        if (c.option == "--pdf") args.insert(args.end(), {"--inbox", root.dir / "own-inbox"});
        const TRun r = runProgram(LUMETRA_PATH, args, "", 30);
        EXPECT_EQ(r.exitCode, 2) << c.folder << "\n" << r.err;
        EXPECT_NE(r.err.find("cannot use the folder " + (tmp.dir / c.folder).string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    EXPECT_EQ(entries(tmp.dir / "pdf"), 0u);
    EXPECT_FALSE(fs::exists(root.dir / "inbox"));
}

namespace {

// A 16 x 16 PNG of one colour.
std::string squarePng(QRgb colour) {
    QImage square(16, 16, QImage::Format_RGB32);
    square.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    square.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string imageColumn(int n, const std::string& src) {
    return "<div style=\"width: 1.000in; position:absolute; top: 1.00in; left: " + std::to_string(n) +
           ".00in;\" class=\"COLUMN\" id=\"PAGE1COLUMN" + std::to_string(n) + "\"><img src=\"" + src +
           "\" style=\"width:100%;height:auto;\" class=\"IMAGE\" alt=\"\"/></div>\n";
}

// The prologue of a document with one page, then the columns.
std::string documentWith(const std::string& columns) {
    const std::string whole = readFile(PDF_FIXTURES "/everything.html");
    const std::string head = whole.substr(0, whole.find("<body>") + 6);
    return head + "\n<div class=\"PAGE\" id=\"PAGE1\">\n" + columns + "</div>\n</body>\n</html>\n";
}

// Pixels of `colour` on page 1 as folant --render paints it.
int pixelsOf(QRgb colour, const fs::path& png) {
    QImage page(QString::fromStdString(png.string()));
    int n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) n += page.pixel(x, y) == colour;
    return n;
}

// A web server on this machine that only counts who came.
struct TCountingServer {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    std::atomic<int> visits{0};
    std::atomic<bool> stop{false};
    std::thread loop;
    TCountingServer() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0 || listen(fd, 8) != 0) return;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        loop = std::thread([this] {
            while (!stop) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 50) == 1) {
                    const int c = accept(fd, nullptr, nullptr);
                    if (c >= 0) ++visits, close(c);
                }
            }
        });
    }
    ~TCountingServer() {
        stop = true;
        if (loop.joinable()) loop.join();
        close(fd);
    }
};

}  // namespace

// Confined (the switch or the variable): no web picture is fetched and no file outside the
// document's folder is read, also not through a link inside it or a file: URL; pictures in
// the folder still show. Unconfined, the same document reads them all as a browser does.
TEST(ConfinedPictures, OnlyTheDocumentsFolderIsRead) {
    TScratch s;
    const QRgb red = qRgb(0x12, 0x34, 0xab), green = qRgb(0x2b, 0xa0, 0x44);  // colours the placeholder lacks
    fs::create_directories(s.dir / "template");
    fs::create_directories(s.dir / "secret");
    std::ofstream(s.dir / "secret" / "red.png", std::ios::binary) << squarePng(red);
    std::ofstream(s.dir / "template" / "green.png", std::ios::binary) << squarePng(green);
    fs::create_symlink(s.dir / "secret" / "red.png", s.dir / "template" / "linked.png");
    TCountingServer web;
    ASSERT_GT(web.port, 0);
    const fs::path doc = s.dir / "template" / "doc.html";
    std::ofstream(doc, std::ios::binary)
        << documentWith(imageColumn(1, "green.png") + imageColumn(2, "../secret/red.png") +
                        imageColumn(3, (s.dir / "secret" / "red.png").string()) + imageColumn(4, "linked.png") +
                        imageColumn(5, "file://" + (s.dir / "secret" / "red.png").string()) +
                        imageColumn(6, "http://127.0.0.1:" + std::to_string(web.port) + "/red.png"));
    const fs::path png = s.dir / "page.png";
    struct TCase {
        std::vector<std::string> extra;
        bool variable, confined;
    } cases[] = {{{}, false, false}, {{"--confine-pictures"}, false, true}, {{}, true, true}};
    for (const TCase& c : cases) {
        const int visitsBefore = web.visits;
        std::vector<std::string> args = {"--render", doc, "--page", "1", "--out", png};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        if (c.variable) setenv("QUENWICK_CONFINE_PICTURES", "1", 1);
        const TRun r = runProgram(FOLANT, args);
        unsetenv("QUENWICK_CONFINE_PICTURES");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_GT(pixelsOf(green, png), 0) << c.confined;
        size_t outside = 0;
        for (size_t at = 0; (at = r.err.find("outside the document's folder not read", at)) != std::string::npos; ++at)
            ++outside;
        if (c.confined) {
            EXPECT_EQ(pixelsOf(red, png), 0) << r.err;
            EXPECT_EQ(outside, 4u) << r.err;
            EXPECT_NE(r.err.find("Web picture not fetched"), std::string::npos) << r.err;
            EXPECT_EQ(web.visits, visitsBefore);
        } else {
            EXPECT_GT(pixelsOf(red, png), 0) << r.err;
            EXPECT_EQ(outside, 0u) << r.err;
            EXPECT_GT(web.visits, visitsBefore);
        }
    }
}
