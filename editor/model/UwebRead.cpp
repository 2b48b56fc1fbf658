#include "UwebRead.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "qwerror.h"

namespace {

constexpr const char* accept =
    "text/html; q=1.0, text/*; q=0.8, image/gif; q=0.8, image/jpg; q=0.6, image/jpeg; q=0.6, image/*; q=0.5, */*; q=0.1";
constexpr int transferTimeoutMs = 30000;

}  // namespace

int TWeb::webRead() {
    m.clear();
    statusText.clear();
    if (!QCoreApplication::instance()) throw Exception("?Web read needs a running application: " + url);
    // The address is used as written (already encoded).
    QNetworkRequest request(QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode));
    request.setRawHeader("Accept", accept);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, [&](qint64 received, qint64) {
        if (size_t(received) > maxBody && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    const std::string error = reply->errorString().toStdString();
    const bool transportFailed = !status.isValid() || tooLarge;
    const int code = status.toInt();
    if (!transportFailed && code == 200) m = reply->readAll().toStdString();
    reply->deleteLater();
    if (tooLarge) throw Exception("?Web read of " + url + " is larger than " + std::to_string(maxBody >> 20) + " MB");
    if (transportFailed) throw Exception("?Web read of " + url + " failed: " + error);
    return code;
}
