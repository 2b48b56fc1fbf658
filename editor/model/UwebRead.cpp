/*
 * Fetches one URL synchronously with Qt's network classes. webRead builds a GET request and runs a
 * local event loop until the reply finishes. It turns a deadline overrun, an oversized body or a
 * missing HTTP status into exceptions. The body is kept only for status 200; any other status is
 * returned with m empty. The overall deadline comes from QUENWICK_WEB_TIMEOUT when that value
 * parses.
 */
#include "UwebRead.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qwerror.h"

namespace {

constexpr const char* accept =
    "text/html; q=1.0, text/*; q=0.8, image/gif; q=0.8, image/jpg; q=0.6, image/jpeg; q=0.6, image/*; q=0.5, */*; q=0.1";
// This is Qt's transfer timeout, which fires when no data moves for this long; the overall
// deadline is the separate timer in webRead.
constexpr int transferTimeoutMs = 30000;

// A few seconds unless the environment says otherwise (seconds, "." as decimal point whatever the locale).
int deadlineFromEnvironment() {
    const char* text = std::getenv("QUENWICK_WEB_TIMEOUT");
    if (!text) return 5000;
    const char* end = text + std::strlen(text);
    double seconds = 0;
    const auto r = std::from_chars(text, end, seconds);
    // A NaN fails !(seconds > 0). "2.5" gives 2500 ms, and "0.0001" rounds to 0 and is then raised
    // to 1 ms.
    if (r.ec != std::errc() || r.ptr != end || !(seconds > 0) || seconds > 3600) return 5000;
    return std::max(1, int(std::lround(seconds * 1000)));
}

std::string secondsText(int ms) {
    char buf[32];
    // Gives the shortest form: 2500 ms gives "2.5" and 5000 gives "5".
    const auto r = std::to_chars(buf, buf + sizeof buf, ms / 1000.0);
    return std::string(buf, r.ptr);
}

}  // namespace

int TWeb::defaultDeadlineMs() { return deadlineFromEnvironment(); }

int TWeb::webRead() {
    // Cleared first so that a failed or non-200 read leaves no body from an earlier call.
    m.clear();
    statusText.clear();
    if (!QCoreApplication::instance()) throw Exception("?Web read needs a running application: " + url);
    // The address is used as written (already encoded).
    QNetworkRequest request(QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode));
    request.setRawHeader("Accept", accept);
    // Redirects are followed unless they go from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool tooLarge = false, late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        late = true;
        reply->abort();
    });
    deadline.start(deadlineMs);
    QObject::connect(reply, &QNetworkReply::downloadProgress, [&](qint64 received, qint64) {
        // The flag keeps later progress signals from calling abort again.
        if (size_t(received) > maxBody && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit finished again, and exec would not return.
    if (!reply->isFinished()) loop.exec();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    const std::string error = reply->errorString().toStdString();
    // No status means no HTTP response arrived. The abort flags count as transport failures even
    // when a status was read.
    const bool transportFailed = !status.isValid() || tooLarge || late;
    const int code = status.toInt();
    if (!transportFailed && code == 200) m = reply->readAll().toStdString();
    reply->deleteLater();
    // maxBody >> 20 is 64, the limit in MB.
    if (tooLarge) throw Exception("?Web read of " + url + " is larger than " + std::to_string(maxBody >> 20) + " MB");
    if (late) throw Exception("?Web read of " + url + " took longer than " + secondsText(deadlineMs) + " s");
    if (transportFailed) throw Exception("?Web read of " + url + " failed: " + error);
    return code;
}
