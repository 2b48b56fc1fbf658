// Web pictures through a small HTTP server in the test process.
#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "UwebRead.h"
#include "format_fixture.h"

namespace {

// A one-shot HTTP server on a free loopback port: each request gets one canned answer, and then
// the connection is closed.
class Server {
public:
    Server() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                const QByteArray request = s->readAll();
                // The request line's second word is the path, as '/moved' in 'GET /moved
                // HTTP/1.1'.
                const QByteArray path = request.split(' ').value(1);
                // Records 1 for each request carrying this Accept header and 0 otherwise, so a
                // test can check every request, redirects included.
                accepts.push_back(request.contains("Accept: text/html; q=1.0") ? 1 : 0);
                s->write(answer(path));
                s->disconnectFromHost();
            });
        });
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.serverPort()) + path; }
    std::vector<int> accepts;

private:
    QByteArray answer(const QByteArray& path) const {
        // /moved sends a 302 to /pic.png, every path but /pic.png gets a 404, and /pic.png gets a
        // 7 x 3 red PNG.
        if (path == "/moved") return "HTTP/1.1 302 Found\r\nLocation: /pic.png\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (path != "/pic.png") return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        const QByteArray png = pngOf(7, 3, Qt::red);
        return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size()) +
               "\r\nConnection: close\r\n\r\n" + png;
    }
    QTcpServer server;
};

using WebRead = FormatTest;

TEST_F(WebRead, FollowsRedirectsAndReportsOtherStatuses) {
    Server server;
    TWeb web;
    web.url = server.url("/moved");
    // The 302 is followed, so the read ends on /pic.png's 200 with its bytes in m.
    EXPECT_EQ(web.webRead(), 200);
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(web.m)).size(), QSize(7, 3));
    web.url = server.url("/none");
    EXPECT_EQ(web.webRead(), 404);
    EXPECT_TRUE(web.m.empty());
    // Three requests, /moved, /pic.png and /none, each sent the Accept header.
    EXPECT_EQ(server.accepts, (std::vector<int>{1, 1, 1}));
}

TEST_F(WebRead, ReaderLoadsWebPicturesAndGoesOnWithoutThem) {
    Server server;
    auto img = [](const std::string& src) {
        return "    <div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 1in\"><img src=\"" + src + "\" class=\"IMAGE\" alt=\"x\"/></div>\r\n";
    };
    read(document(page(img(server.url("/pic.png")) + img(server.url("/gone.png")))));
    EXPECT_EQ(doc.divs[0].url, server.url("/pic.png"));
    EXPECT_EQ(doc.divs[0].xbmp.width(), 7);
    // The placeholder of a missing file; the writer still writes the address back.
    EXPECT_EQ(doc.divs[1].url, "(Not found) " + server.url("/gone.png"));
    EXPECT_EQ(doc.divs[1].xbmp.size(), QSize(16, 16));
    // Only the failed picture gives a notice; the status text follows the code on a new line.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Error 404: " + server.url("/gone.png") + "\nNot Found");
}

// A server that cannot be reached, or that answers too slowly, costs the picture, not the document.
TEST_F(WebRead, UnreachableAndSlowServersGiveThePlaceholder) {
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> clients;
    QObject::connect(&slow, &QTcpServer::newConnection, [&] {
        clients.push_back(slow.nextPendingConnection());
        // The header promises 100000 bytes but only one arrives, so the body is never complete.
        clients.back()->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\nx");
    });
    QTimer dribble;  // one more byte now and then: never idle, never done
    QObject::connect(&dribble, &QTimer::timeout, [&] {
        for (QTcpSocket* c : clients) c->write("x");
    });
    dribble.start(100);
    const std::string slowUrl = "http://127.0.0.1:" + std::to_string(slow.serverPort()) + "/slow.png";
    TWeb web;
    web.url = slowUrl;
    // 700 ms, which the message shows as 0.7 s.
    web.deadlineMs = 700;
    try {
        web.webRead();
        ADD_FAILURE() << "a read past its deadline";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "?Web read of " + slowUrl + " took longer than 0.7 s");
    }

    // The reader takes its limit from this variable, in seconds, here the same 0.7 s; it is unset
    // right after the read.
    setenv("QUENWICK_WEB_TIMEOUT", "0.7", 1);
    auto img = [](const std::string& src) {
        return "    <div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 1in\"><img src=\"" + src + "\" class=\"IMAGE\" alt=\"x\"/></div>\r\n";
    };
    // Port 1 on the loopback address is expected to have no listener, so that read is refused at
    // once, while the slow one runs out of time.
    read(document(page(img("http://127.0.0.1:1/x.png") + img(slowUrl))));
    unsetenv("QUENWICK_WEB_TIMEOUT");
    ASSERT_EQ(doc.divs.size(), 2u);
    EXPECT_EQ(doc.divs[0].url, "(Not found) http://127.0.0.1:1/x.png");
    EXPECT_EQ(doc.divs[1].url, "(Not found) " + slowUrl);
    // Both failures leave a 16 x 16 placeholder, and reading the document still goes on to the
    // end.
    for (const TDIV& d : doc.divs) EXPECT_EQ(d.xbmp.size(), QSize(16, 16));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], "?Web read of http://127.0.0.1:1/x.png failed: Connection refused");
    EXPECT_EQ(notices[1], "?Web read of " + slowUrl + " took longer than 0.7 s");
}

}  // namespace
