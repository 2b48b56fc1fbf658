// Relative URLs of templates, rebased where the filled copy goes.
#include "ulinks.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "ufieldmarker.h"
#include "ustr.h"

namespace {

// Only attributes named src or href are scanned as whole URLs; any other attribute's value is left
// as it is unless it is a style attribute.
bool isUrlAttribute(const TqwkXML& xml, const TAttribute& a) {
    return xml.attributeNamed(a, "src") || xml.attributeNamed(a, "href");
}

// Returns the first index at or after i that is not white space, or s.size() when only spaces
// remain.
size_t skipSpaces(std::string_view s, size_t i) {
    while (i < s.size() && std::isspace((unsigned char)s[i])) ++i;
    return i;
}

}  // namespace

// A drive-like "C:/x" counts as having a scheme: the range between the first letter and the colon
// is empty, so all_of holds and the URL is not relative.
bool isRelativeUrl(std::string_view url) {
    url = url.substr(std::min(skipSpaces(url, 0), url.size()));
    if (url.empty() || url[0] == '/' || url[0] == '#' || url[0] == '?' || url[0] == '\\') return false;
    // A scheme is a letter, then letters, digits, "+", "-" or ".", up to ":".
    const size_t colon = url.find(':');
    // With no colon, or a first byte that is no letter, nothing can be a scheme: "img/a.png" and
    // "1:x" are both relative.
    if (colon == std::string_view::npos || !std::isalpha((unsigned char)url[0])) return true;
    return !std::all_of(url.begin() + 1, url.begin() + long(colon),
                        [](char c) { return std::isalnum((unsigned char)c) || c == '+' || c == '-' || c == '.'; });
}

namespace {

// The url(…) references of a style text that are relative, as positions in the document.
void cssUrls(std::string_view css, size_t offset, std::vector<size_t>& starts) {
    // The search runs on a lowered copy so that "URL(" matches too, and its positions are then
    // used in the original text.
    const std::string lower = lowerAscii(css);
    for (size_t at = 0; (at = lower.find("url(", at)) != std::string::npos;) {
        size_t u = skipSpaces(css, at + 4);
        // An opening quote and the spaces after it are skipped, so the recorded position is the
        // URL's own first byte.
        if (u < css.size() && (css[u] == '\'' || css[u] == '"')) u = skipSpaces(css, u + 1);
        if (isRelativeUrl(css.substr(u))) starts.push_back(offset + u);
        // Resuming at u, at least four bytes past the match, means each "url(" is found only once.
        at = u;
    }
}

// Empty parts are dropped, so "/a//b/" gives {"a","b"}, and a leading or trailing slash makes no
// difference.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    for (size_t from = 0; from < path.size();) {
        size_t slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        if (slash > from) parts.push_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return parts;
}

// Everything but letters, digits, "-", ".", "_", "~" and "/" percent-encoded: safe inside an
// attribute and inside url(…) with or without quotes.
std::string encoded(const std::string& path) {
    // Encoding works byte by byte: a space becomes "%20", and each byte of a multi-byte UTF-8
    // letter gets its own escape.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') out += char(c);
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

// The path from folder `from` to folder `to`, ending in "/"; "" when they are one.
std::string relativeFolder(const std::string& from, const std::string& to) {
    // From "/srv/out" to "/srv/tpl/img", one part is shared, so the result is "../tpl/img/".
    const std::vector<std::string> a = components(from), b = components(to);
    size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
    std::string path;
    for (size_t k = common; k < a.size(); ++k) path += "../";
    for (size_t k = common; k < b.size(); ++k) path += b[k] + "/";
    return path;
}

}  // namespace

void TTemplateLinks::index(const TqwkXML& xml, const std::string& templateFile) {
    starts.clear();
    // A name starting with '<' is markup given directly. For that, or a folder that cannot be
    // resolved, the previous URL positions are cleared and none are noted.
    const std::string real = templateFile.empty() || templateFile[0] == '<' ? "" : realFolderOf(templateFile);
    if (real.empty()) return;
    folder = std::make_shared<const std::string>(real);
    bool based = false;
    eachTag(xml, [&](int i) {
        const TElement& e = xml.elements[size_t(i)];
        if (e.tag == "base") based = true;
        for (int32_t k = 0; k < e.attributeCount; ++k) {
            const TAttribute& a = xml.attributeStore[size_t(e.firstAttribute + k)];
            const std::string_view value = xml.attributeValue(a);
            // The value points into xml.ms, so subtracting the buffer's start gives its position
            // in the template bytes.
            const size_t at = size_t(value.data() - xml.ms.data());
            if (a.quote >= 0 && isUrlAttribute(xml, a) && isRelativeUrl(value)) starts.push_back(at + skipSpaces(value, 0));
            if (a.quote >= 0 && xml.attributeNamed(a, "style")) cssUrls(value, at, starts);
        }
        // A style element's text lies between its closing '>' and the first byte of the element
        // that follows it.
        if (e.tag == "style" && holdsRawText(e) && e.elementNext > i) {
            const size_t from = size_t(e.closeBracket) + 1, to = size_t(xml.elements[size_t(e.elementNext)].firstByte);
            if (to > from) cssUrls(std::string_view(xml.ms).substr(from, to - from), from, starts);
        }
    });
    // A <base> anywhere decides how every relative URL resolves, so none is rebased.
    if (based) starts.clear();
    // Attribute and style scans append in document order per element, but not globally; copy needs
    // them sorted for lower_bound.
    std::sort(starts.begin(), starts.end());
}

// URL positions are mapped before the append, while out.data.size() is still the offset where the
// copied range will begin. For example, with from 100, a URL at 130 and 50 bytes already in out,
// it is noted at 80.
void TTemplateLinks::copy(std::string_view bytes, size_t from, size_t length, TMemoryStream& out) const {
    for (auto it = std::lower_bound(starts.begin(), starts.end(), from); it != starts.end() && *it < from + length; ++it)
        out.urls.push_back({out.data.size() + (*it - from), folder});
    out.data.append(bytes.data() + from, length);
}

std::string rebasedBytes(const TMemoryStream& ms, const std::string& outputFolder) {
    std::string out;
    // The reservation allows about 32 bytes of prefix per URL.
    out.reserve(ms.data.size() + ms.urls.size() * 32);
    size_t at = 0;
    const std::string* lastFolder = nullptr;
    std::string prefix;
    for (const TStreamUrl& u : ms.urls) {
        // Consecutive URLs from one template share one folder pointer, so the prefix is rebuilt
        // only when the pointer changes.
        if (u.folder.get() != lastFolder) {
            lastFolder = u.folder.get();
            prefix = outputFolder.empty() ? "file://" + encoded(*u.folder + "/") : encoded(relativeFolder(outputFolder, *u.folder));
        }
        // The bytes up to each URL are copied, then the prefix; the URL itself follows in the next
        // chunk or in the final append.
        out.append(ms.data, at, u.at - at);
        out += prefix;
        at = u.at;
    }
    out.append(ms.data, at);
    return out;
}

std::string realFolderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    // "a.html" gives "." and "/a.html" gives "/"; realpath fails, and "" is returned, when that
    // folder does not exist.
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    char buffer[PATH_MAX];
    return realpath(dir.c_str(), buffer) ? std::string(buffer) : std::string();
}
