/*
 * Converts between file-system paths and URLs as byte strings. percentEncodePath and percentDecode
 * are the codec, and pathToFileURL and fileURLToPath build and read "file:" URLs with them.
 * resolveAgainstFolder turns an attribute's src into an absolute, lexically normalised path.
 * FilePathTorelativeURL goes the other way, trimming the document folder's file URL off a path to
 * store it relative. printNames derives the print job name and the offered PDF path from the title
 * and the file name.
 */
#include "uurl.h"
#include "ustr.h"

#include <cctype>
#include <filesystem>

// Paths are the system's bytes, whatever their encoding: every step here works on bytes,
// so a folder whose name is not UTF-8 is found again.

namespace {

// The unreserved URL characters plus '/', so path separators survive encoding.
bool keptInURL(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A URL's path without its query and fragment, as bytes.
std::string decodedPath(std::string_view url) { return percentDecode(url.substr(0, url.find_first_of("?#"))); }

// A scheme ("file:", "http:") before any "/": the URL is not relative.
bool hasScheme(std::string_view url) {
    // A scheme is a letter followed by letters, digits, '+', '-' or '.' up to the first ':'.
    // "img/a:b.png" has a '/' before its colon, so it counts as relative.
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        if (!(std::isalnum((unsigned char)c) || c == '+' || c == '-' || c == '.')) return false;
    }
    return std::isalpha((unsigned char)url[0]);
}

}  // namespace

std::string percentEncodePath(std::string_view path) {
    // Each other byte becomes '%' and two upper-case hex digits of its high and low nibble: a
    // space (0x20) gives "%20".
    static const char digits[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptInURL(c)) {
            r += ch;
        } else {
            r += '%';
            r += digits[c >> 4];
            r += digits[c & 15];
        }
    }
    return r;
}

std::string percentDecode(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a '%' with two hex digits after it is decoded; "%zz" or a trailing '%' is copied
        // unchanged.
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            // The decoded byte is stored as is, so the result may be any encoding, not only UTF-8.
            r += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

std::string documentFolder(const std::string& fileName) {
    if (fileName.empty()) return {};
    // Relative names are made absolute against the working directory and normalised before the
    // parent folder is taken.
    std::string folder = std::filesystem::absolute(fileName).lexically_normal().parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

TprintNames printNames(const std::string& title, const std::string& fileName) {
    std::string stem = fileNamePart(fileName);
    // Cuts at the last dot only when it is not the first character, so ".notes" keeps its whole
    // name.
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    TprintNames n;
    const bool titled = !title.empty() && title != ".";  // "." is a new document's title
    // Title first, then the file's stem, then "Document".
    n.job = titled ? title : !stem.empty() ? stem : "Document";
    if (!stem.empty()) n.pdf = documentFolder(fileName) + stem + ".pdf";
    return n;
}

std::string fileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string pathToFileURL(const std::string& path) { return "file://" + percentEncodePath(path); }

std::string fileURLToPath(const std::string& url) {
    if (!startsWithNoCase(url, "file:")) return {};
    std::string_view rest = std::string_view(url).substr(5);
    if (startsWith(rest, "//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !startsWithNoCase(host, "localhost")) return {};
        if (slash == std::string_view::npos) return {};
        rest.remove_prefix(slash);
    }
    if (!startsWith(rest, "/")) return {};
    // decodedPath drops any query or fragment before decoding.
    return decodedPath(rest);
}

std::string resolveAgainstFolder(const std::string& folder, const std::string& src) {
    // A URL with a scheme resolves only when it is a file URL; http and the like give empty.
    if (hasScheme(src)) return startsWithNoCase(src, "file:") ? fileURLToPath(src) : std::string();
    const std::string path = decodedPath(src);
    if (startsWith(path, "/")) return std::filesystem::path(path).lexically_normal().string();
    // With no folder, the working directory stands in as the base.
    const std::string base = folder.empty() ? std::filesystem::current_path().string() + "/" : folder;
    // lexically_normal folds ".." away: "/docs/" + "../img/a.png" gives "/img/a.png".
    return std::filesystem::path(base + path).lexically_normal().string();
}

std::string FilePathTorelativeURL(const std::string& FilePath, const std::string& documentName) {
    if (startsWithNoCase(FilePath, "http://") || startsWithNoCase(FilePath, "https://")) return FilePath;
    // Relative text is kept as given; only an absolute path becomes a file URL to compare against
    // the folder's.
    const std::string url = !FilePath.empty() && FilePath[0] == '/' ? pathToFileURL(FilePath) : FilePath;
    const std::string folder = documentFolder(documentName);
    if (folder.empty()) return url;
    const std::string folderURL = pathToFileURL(folder);
    return startsWith(url, folderURL) ? url.substr(folderURL.size()) : url;
}
