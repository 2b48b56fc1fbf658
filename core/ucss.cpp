/*
 * Scans a style text by hand: cssBlocks splits a range into preludes and brace-matched blocks,
 * stepping over comments and quoted strings with skipOpaque. pageRule and hasAtPageRule compare
 * squeezed preludes of those blocks, and pageRule looks one level into matching @media blocks.
 * setDeclaration edits a block's body text by splitting it at semicolons and colons.
 */
#include "ucss.h"

#include "uxml.h"
#include "ustr.h"

namespace {

// The position after a comment or a quoted string that starts at i; i itself otherwise.
size_t skipOpaque(std::string_view css, size_t i, size_t to) {
    if (css.compare(i, 2, "/*") == 0) {
        const size_t end = css.find("*/", i + 2);
        // An unclosed comment, or one that ends past to, runs to the end of the range.
        return end == std::string_view::npos || end + 2 > to ? to : end + 2;
    }
    if (css[i] == '"' || css[i] == '\'') {
        // No escapes are honoured: the next quote of the same kind closes the string.
        const size_t end = css.find(css[i], i + 1);
        return end == std::string_view::npos || end + 1 > to ? to : end + 1;
    }
    return i;
}

// The "}" that closes the "{" at open; to when the text ends first.
size_t closing(std::string_view css, size_t open, size_t to) {
    int depth = 0;
    for (size_t i = open; i < to;) {
        const size_t after = skipOpaque(css, i, to);
        if (after != i) {
            i = after;
            continue;
        }
        if (css[i] == '{') ++depth;
        // depth starts at 0 and the "{" at open raises it to 1, so its matching "}" returns;
        // braces inside comments and strings are not counted.
        if (css[i] == '}' && --depth == 0) return i;
        ++i;
    }
    return to;
}

// Lower case without white space: "@media Screen, print" reads "@mediascreen,print".
std::string squeezed(std::string_view s) {
    std::string r;
    for (char c : lowerAscii(s))
        if ((unsigned char)c > ' ') r += c;
    return r;
}

}  // namespace

std::vector<TcssBlock> cssBlocks(std::string_view css, size_t from, size_t to) {
    std::vector<TcssBlock> blocks;
    size_t start = from;
    for (size_t i = from; i < to;) {
        const size_t after = skipOpaque(css, i, to);
        if (after != i) {
            // A comment with only space before it moves the prelude's start past it, so the
            // prelude does not include the comment.
            if (trimView(css.substr(start, i - start)).empty()) start = after;  // a comment before a prelude
            i = after;
            continue;
        }
        if (css[i] == ';' || css[i] == '}') {  // "@import …;" and strays end a prelude too
            start = ++i;
        } else if (css[i] == '{') {
            const size_t close = closing(css, i, to);
            blocks.push_back({trimView(css.substr(start, i - start)), i, close});
            // The scan resumes after the block's "}", so nested blocks are not listed; an unclosed
            // block has close equal to to, which ends the loop.
            start = i = close + 1;
        } else {
            ++i;
        }
    }
    return blocks;
}

std::optional<TcssBlock> pageRule(std::string_view css) {
    std::optional<TcssBlock> outside;
    for (const TcssBlock& b : cssBlocks(css, 0, css.size())) {
        const std::string p = squeezed(b.prelude);
        // Both orders of the two media types match, but a list with a third type does not.
        if (p == "@mediascreen,print" || p == "@mediaprint,screen") {
            for (const TcssBlock& r : cssBlocks(css, b.open + 1, b.close))
                if (squeezed(r.prelude) == ".page") return r;
        } else if (p == ".page" && !outside) {
            // Only the first top-level .page rule is kept, and it is returned only when no
            // matching @media block holds one.
            outside = b;
        }
    }
    return outside;
}

bool hasAtPageRule(std::string_view css) {
    for (const TcssBlock& b : cssBlocks(css, 0, css.size()))
        if (startsWith(squeezed(b.prelude), "@page")) return true;
    return false;
}

std::string setDeclaration(std::string_view body, std::string_view name, std::string_view value) {
    for (size_t from = 0; from <= body.size();) {
        size_t semi = body.find(';', from);
        if (semi == std::string_view::npos) semi = body.size();
        const size_t colon = body.find(':', from);
        // The name part is squeezed, so " Color " matches "color"; a part with no colon before its
        // semicolon is passed over.
        if (colon < semi && squeezed(body.substr(from, colon - from)) == lowerAscii(name)) {
            const std::string_view old = trimView(body.substr(colon + 1, semi - colon - 1));
            // The trimmed old value is cut out by its offset and the new one put in its place,
            // keeping the surrounding spaces and the semicolon. Example: body "a: 1; b:2", name
            // "b", value "3" gives "a: 1; b:3".
            const size_t at = old.empty() ? colon + 1 : size_t(old.data() - body.data());
            return std::string(body.substr(0, at)).append(value).append(body.substr(at + old.size()));
        }
        from = semi + 1;
    }
    // With no match, "name:value;" is put before the existing body with no space between.
    return std::string(name).append(":").append(value).append(";").append(body);
}
