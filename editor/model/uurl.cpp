#include "uurl.h"
#include "ustr.h"

#include <QFileInfo>
#include <QUrl>


namespace {

QString q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

std::string documentFolder(const std::string& fileName) {
    if (fileName.empty()) return {};
    std::string folder = QFileInfo(q(fileName)).absolutePath().toStdString();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

TprintNames printNames(const std::string& title, const std::string& fileName) {
    std::string stem = fileNamePart(fileName);
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    TprintNames n;
    const bool titled = !title.empty() && title != ".";  // "." is a new document's title
    n.job = titled ? title : !stem.empty() ? stem : "Document";
    if (!stem.empty()) n.pdf = documentFolder(fileName) + stem + ".pdf";
    return n;
}

std::string fileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string pathToFileURL(const std::string& path) { return QUrl::fromLocalFile(q(path)).toEncoded().toStdString(); }

std::string fileURLToPath(const std::string& url) {
    const QUrl u(q(url));
    if (!u.isValid() || !u.isLocalFile() || !u.host().isEmpty()) return {};
    return u.toLocalFile().toStdString();
}

std::string resolveAgainstFolder(const std::string& folder, const std::string& src) {
    const QUrl base = QUrl::fromLocalFile(q(folder.empty() ? std::string("./") : folder));
    const QUrl r = base.resolved(QUrl(q(src)));
    return r.isLocalFile() ? r.toLocalFile().toStdString() : std::string();
}

std::string FilePathTorelativeURL(const std::string& FilePath, const std::string& documentName) {
    if (startsWithNoCase(FilePath, "http://") || startsWithNoCase(FilePath, "https://")) return FilePath;
    const std::string url = !FilePath.empty() && FilePath[0] == '/' ? pathToFileURL(FilePath) : FilePath;
    const std::string folder = documentFolder(documentName);
    if (folder.empty()) return url;
    const std::string folderURL = pathToFileURL(folder);
    return startsWithNoCase(url, folderURL) ? url.substr(folderURL.size()) : url;
}
