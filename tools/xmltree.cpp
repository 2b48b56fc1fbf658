// Prints a document's element tree as the core reads it, or its nesting error report.
// Usage: xmltree FILE. Exit 0 tree printed, 1 nesting error (report on stderr), 2 other error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "uxml.h"

namespace {

// Deeper levels keep this indentation and show their depth as a number, so that the
// output grows with the document, not with the square of its depth.
constexpr int indentLevels = 40;

const char* typeName(TelementType t) {
    static const char* const names[] = {"unknown", "meta", "doctype", "comment", "open", "close",
                                        "empty", "text", "eof", "start", "cdata"};
    return t <= tt_cdata ? names[t] : "unknown";
}

// Decoded text on one line: control characters shown as escapes.
std::string printable(const std::u16string& text) {
    std::string out;
    for (unsigned char c : utf16ToUtf8(text)) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < ' ') out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        else out += char(c);
    }
    return out;
}

void printEntry(TqwkXML& xml, int i, int depth) {
    std::string line(size_t(std::min(depth, indentLevels)) * 2, ' ');
    if (depth > indentLevels) line += "(" + std::to_string(depth) + ") ";
    const TElement& e = xml.element(i);
    line += typeName(e.elementType);
    if (!e.tag.empty()) line.append(" ").append(e.tag);
    if (e.elementType == tt_opennode || e.elementType == tt_emptynode) {
        TattributeCollection attrs(xml, i);
        for (int k = 0; k < attrs.count(); ++k) line += " " + attrs.name(k) + "=\"" + attrs.value(k) + "\"";
    } else if (e.elementType != tt_start && e.elementType != tt_eof) {
        line += " \"" + printable(decodeContent(e.elementContent)) + "\"";
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// A parsed document nests, so document order with a depth count is the tree; close tags
// are left out (the indentation shows where each element ends).
void printTree(TqwkXML& xml) {
    int depth = 0;
    for (int i = 0; i < xml.count() - 1; ++i) {
        TelementType type = xml.element(i).elementType;
        if (type == tt_closenode) {
            --depth;
            continue;
        }
        printEntry(xml, i, depth);
        if (type == tt_opennode) ++depth;
    }
}

// The whole file, refusing anything but a regular file (a device or a pipe may never end).
bool readDocument(const char* fn, std::string& bytes, std::string& error) {
    int fd = open(fn, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOENT ? std::string("File does not exist - ") + fn : std::string(fn) + ": " + strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) error = std::string(fn) + ": not a regular file";
    for (char buf[65536]; ok;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string(fn) + ": " + strerror(errno);
            ok = false;
        } else {
            bytes.append(buf, size_t(n));
        }
    }
    close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xmltree FILE\n");
        return 2;
    }
    std::string bytes, error;
    if (!readDocument(argv[1], bytes, error)) {
        std::fprintf(stderr, "xmltree: %s\n", error.c_str());
        return 2;
    }
    // A zero byte never occurs in a UTF-8 document; UTF-16 and binary files hold them.
    if (bytes.find('\0') != std::string::npos) {
        std::fprintf(stderr, "xmltree: %s: binary data, not a UTF-8 document\n", argv[1]);
        return 2;
    }
    try {
        auto xml = TqwkXML::loadfromStream(std::move(bytes));
        if (!xml->parse()) {
            TStringList report;
            xml->error(report);
            for (const std::string& line : report) std::fprintf(stderr, "%s\n", line.c_str());
            return 1;
        }
        printTree(*xml);
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.className(), e.what());
        return 2;
    }
}
