// The image format dialog's conversions: a picture file into a data URL and back.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "ubase64.h"
#include "uurl.h"
#include "uvleapply.h"

// A url that already names an existing file comes back as it is, so only a name that does not
// exist on its own is resolved against the document's folder.
std::string imageFile(const std::string& url, const std::string& documentName) {
    if (QFileInfo(QString::fromStdString(url)).isFile()) return url;
    const std::string folder = documentFolder(documentName);
    const std::string resolved = resolveAgainstFolder(folder, url);
    // When resolving gives nothing, the folder and the url are simply joined, so the result is
    // never empty for a non-empty folder.
    return resolved.empty() ? folder + url : resolved;
}

TinlineImage inlineImage(const std::string& path) {
    const QString name = QString::fromStdString(path);
    QFile file(name);
    // A missing path and a file that will not open give the same message; close is false, so the
    // editor stays open.
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly)) throw TvleError("File not found " + path, false);
    const QByteArray bytes = file.readAll();
    // Only a picture Qt's readers take becomes inline data.
    QBuffer buffer;
    // The bytes are decoded in full, not only probed, so a file Qt cannot read as a picture is
    // refused with the reader's own error text.
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    if (reader.read().isNull()) throw TvleError(reader.errorString().toStdString(), false);
    const std::string ext = QFileInfo(name).suffix().toLower().toStdString();
    TinlineImage r;
    // url and mime share the "data:image/EXT;base64," prefix, and mime copies it before url gets
    // the file name. For example, "C:/p/Logo.PNG" gives url "data:image/png;base64,Logo.PNG" and
    // mime that prefix plus the encoded bytes.
    r.url = "data:image/" + ext + ";base64,";
    r.mime = r.url + base64Encode(std::string_view(bytes.constData(), size_t(bytes.size())));
    r.url += QFileInfo(name).fileName().toStdString();
    return r;
}

std::string dataUrlBytes(const std::string& mime) {
    // Everything after the first comma is decoded as base64; a text without a comma gives empty
    // bytes.
    const size_t comma = mime.find(',');
    return comma == std::string::npos ? std::string() : base64Decode(std::string_view(mime).substr(comma + 1));
}
