// Prints a document's element tree as the core reads it, or its nesting error report.
// Usage: xmltree FILE. Exit 0 tree printed, 1 nesting error (report on stderr), 2 other error.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "uxml.h"

namespace {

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

void printEntry(const TelementCollection& view, int i, int depth) {
    std::string line(size_t(depth) * 2, ' ');
    TelementType type = view.nodeType(i);
    line += typeName(type);
    if (!view.nodeName(i).empty()) line += " " + view.nodeName(i);
    if (type == tt_opennode || type == tt_emptynode) {
        auto attrs = view.nodeAttributes(i);
        for (int k = 0; k < attrs->count(); ++k) line += " " + attrs->name(k) + "=\"" + attrs->value(k) + "\"";
    } else if (type != tt_start && type != tt_eof) {
        line += " \"" + printable(view.nodeContent(i)) + "\"";
    }
    std::printf("%s\n", line.c_str());
}

// Close tags are left out: the indentation shows where each element ends. An explicit
// stack rather than recursion, so that deep nesting cannot overflow the call stack.
void printTree(std::unique_ptr<TelementCollection> top) {
    struct Level {
        std::unique_ptr<TelementCollection> view;
        int next;
    };
    std::vector<Level> stack;
    stack.push_back({std::move(top), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.view->count()) {
            stack.pop_back();
            continue;
        }
        int i = level.next++;
        if (level.view->nodeType(i) == tt_closenode) continue;
        printEntry(*level.view, i, int(stack.size()) - 1);
        if (auto children = level.view->getChildren(i)) stack.push_back({std::move(children), 0});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xmltree FILE\n");
        return 2;
    }
    try {
        auto xml = TqwkXML::loadfromfile(argv[1]);
        if (!xml->parse()) {
            TStringList report;
            xml->error(report);
            for (const std::string& line : report) std::fprintf(stderr, "%s\n", line.c_str());
            return 1;
        }
        printTree(TelementCollection::create(*xml));
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.className(), e.what());
        return 2;
    }
}
