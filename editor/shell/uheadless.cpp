/*
 * Runs folant's windowless commands. runHeadless takes --metrics and --confine-pictures out of the
 * arguments wherever they stand, looks the first remaining argument up in a table of commands, and
 * calls that command with the arguments, the layout profile and a subject string. A command
 * returns -1 for an argument list it does not accept, so the caller prints the usage. Otherwise it
 * opens the document through load and writes its result to a file or to standard output. Failures
 * are thrown. Each command sets subject to the file the next step concerns, so runHeadless can
 * print the error with that name and return 1.
 */
#include "uheadless.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "UHTMLout.h"
#include "qwerror.h"
#include "u4defs.h"
#include "ufile.h"
#include "updf.h"
#include "ureader.h"
#include "upaint.h"
#include "utemplatecheck.h"
#include "utextlayout.h"
#include "uxml.h"

namespace {

// Open as the editor opens a file, laid out by profile (--metrics): New, read, set the page
// count. Content the model cannot keep refuses the file when whole is asked for.
void load(TDocument& doc, const std::string& path, TlayoutProfile profile, bool whole = true,
          const TreadOptions& options = {}) {
    // The profile is set before the read, so the read lays the document out with it.
    doc.view().layoutProfile = profile;
    doc.newDocument();
    doc.filename = path;
    const int result = readDocument(doc, path, nullptr, options);
    // Only dump passes whole as false, so it still loads a document whose content the model cannot
    // keep.
    if (whole && !doc.notKept.empty()) throw Exception(doc.notKept);
    // The reader's result less one, never below 1. A result of 0, 1 or 2 gives one page, and 5
    // gives four.
    doc.pages = result - 1 < 1 ? 1 : result - 1;
    doc.validateIDs();
    doc.changed = false;
}

// to_chars without a format writes the shortest text that reads back as the same double: 0.5 gives
// "0.5" and 12.0 gives "12".
std::string number(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string jsonString(std::u16string_view s) {
    std::string out = "\"";
    for (char16_t c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            out += buf;
        }
    }
    return out + "\"";
}

std::string columnJson(TDocument& doc, TcolumnLayout& layout, int index) {
    TDIV& d = doc.divs[size_t(index)];
    // The column is laid out first, so lines(), lineCount() and glyphBox describe this column.
    layout.layout(doc, index);
    const std::vector<Tline>& lines = layout.lines();
    const int32_t lineCount = layout.lineCount();
    std::string s = "{\"id\":" + jsonString(std::u16string(d.identification.begin(), d.identification.end())) +
                    ",\"page\":" + std::to_string(d.xhomePage) +
                    ",\"width\":" + number(100 * convertDimension(d.width, ut_px)) + ",\"lines\":[";
    // lineCount is the last line's index, hence the <=. An empty column lists no lines.
    for (int32_t k = 0; !d.content.empty() && k <= lineCount; ++k) {
        const Tline& l = lines[size_t(k)];
        s += std::string(k ? "," : "") + "{\"top\":" + number(l.top) + ",\"height\":" + number(l.height) +
             ",\"baseline\":" + number(l.baseline) + "}";
    }
    s += "],\"letters\":[";
    for (size_t k = 0; k < d.content.size(); ++k) {
        const Tletter& l = d.content[k];
        // The glyph box: the font's ascent above the line's baseline, its descent below.
        const auto [ascent, descent] = layout.glyphBox(l);
        // The letter's line index is clamped to 0..lineCount, so a letter with a line outside that
        // range takes the nearest line.
        const Tline& ln = lines[size_t(std::clamp(l.line, 0, lineCount))];
        // Worked example: a line with top 100 and baseline 12 and a glyph with ascent 10 and
        // descent 3 give top 102 and bottom 115.
        s += std::string(k ? "," : "") + "{\"char\":" + jsonString(std::u16string_view(&l.letter, 1)) +
             ",\"line\":" + std::to_string(l.line) + ",\"hoffs\":" + number(l.hoffs) + ",\"width\":" + number(l.width) +
             ",\"top\":" + number(ln.top + ln.baseline - ascent) + ",\"bottom\":" + number(ln.top + ln.baseline + descent) +
             "}";
    }
    return s + "]}";
}

// Output that did not arrive (a full disk, a closed pipe) is a failure.
void toStandardOutput(const std::string& text, std::string& subject) {
    // Set before writing, so an error reports standard output rather than the input file.
    subject = "standard output";
    // errno is cleared so that a short write which sets no errno is still reported, as EIO.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw Exception(std::string("Could not write: ") + std::strerror(errno ? errno : EIO));
}

// Each command names in subject the file a failure is about.
// --check FILE [--fields]: the template's warnings first (its tokens freed before
// the document is read), then the reader's verdict.
int check(const std::vector<std::string>& a, TlayoutProfile profile, std::string& subject) {
    // --fields may stand anywhere after the command. Exactly one other argument must remain, the
    // file.
    std::vector<std::string> rest(a.begin() + 1, a.end());
    const auto fields = std::find(rest.begin(), rest.end(), "--fields");
    const bool listFields = fields != rest.end();
    if (listFields) rest.erase(fields);
    if (rest.size() != 1) return -1;
    subject = rest[0];
    std::vector<std::string> names;
    {
        auto xml = TqwkXML::loadfromfile(subject);
        // When the template does not parse, nothing is printed here and no names are collected;
        // load below still gives the reader's verdict.
        if (xml->parse()) {
            for (const std::string& w : templateWarnings(*xml))
                std::fprintf(stderr, "folant: %s: warning: %s\n", subject.c_str(), w.c_str());
            names = fieldNames(*xml);
        }
    }
    TDocument doc;
    // load throws when the file is refused. Success prints nothing unless --fields asks for the
    // names.
    load(doc, subject, profile);
    if (listFields) {
        std::string lines;
        for (const std::string& name : names) lines += name + "\n";
        toStandardOutput(lines, subject);
    }
    return 0;
}

int resave(const std::vector<std::string>& a, TlayoutProfile profile, std::string& subject) {
    if (a.size() != 3) return -1;
    subject = a[1];
    TDocument doc;
    load(doc, a[1], profile);
    const std::string bytes = savetomemory(doc);
    // The subject switches to the output file only after the load, so each error names the file it
    // is about.
    subject = a[2];
    std::string error;
    if (!writeFileAtomic(a[2], bytes, error)) throw Exception("Could not write: " + error);
    return 0;
}

int dump(const std::vector<std::string>& a, TlayoutProfile profile, std::string& subject) {
    if (a.size() != 2) return -1;
    subject = a[1];
    TDocument doc;
    // Loaded with whole as false: a layout dump still works on content the model cannot keep.
    load(doc, a[1], profile, false);
    toStandardOutput(dumpLayout(doc), subject);
    return 0;
}

// A whole decimal number within [low, high]; false otherwise.
bool wholeNumber(const std::string& s, int low, int high, int& out) {
    // The whole string must be consumed. "12x" and "" fail, and a leading minus parses but fails
    // the range check.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= low && out <= high;
}

// --render FILE --page N --out PNG [--dpi D]
int render(const std::vector<std::string>& a, TlayoutProfile profile, std::string& subject) {
    // The command and the file, then name and value pairs, so the count must be even. Six
    // arguments make two pairs. A repeated name keeps its last value in the map.
    if (a.size() < 2 || a.size() % 2) return -1;
    std::map<std::string, std::string> o;
    for (size_t k = 2; k < a.size(); k += 2) o[a[k]] = a[k + 1];
    int page = 0, dpi = 96;
    for (const auto& [name, value] : o)
        if (name != "--page" && name != "--out" && name != "--dpi" && name != "--metrics") return -1;
    if (!o.count("--page") || !o.count("--out")) return -1;
    subject = a[1];
    if (!wholeNumber(o["--page"], 1, INT32_MAX, page)) throw Exception("Page is not a number: " + o["--page"]);
    if (o.count("--dpi") && !wholeNumber(o["--dpi"], 24, 1200, dpi))
        throw Exception("Resolution is not a number from 24 to 1200: " + o["--dpi"]);
    TDocument doc;
    doc.view().screenDPI = dpi;
    // The grid step is a quarter of the resolution: 96 dpi gives 24.
    doc.view().gridStep = dpi / 4;
    TreadOptions rendering;
    rendering.settle = false;  // the page is laid out as it is painted
    load(doc, a[1], profile, true, rendering);
    if (page > doc.pages)
        throw Exception("Page " + std::to_string(page) + " out of range (1-" + std::to_string(doc.pages) + ")");
    // The size check runs only after the load, since the page size comes from the document.
    if (!renderable(doc)) {
        const QSizeF size = renderSize(doc);
        throw Exception("The page is too large to render at " + std::to_string(dpi) + " dpi: " +
                        std::to_string(int64_t(size.width())) + " x " + std::to_string(int64_t(size.height())) +
                        " pixels (at most " + std::to_string(maxRenderSide) + " a side and " +
                        std::to_string(maxRenderPixels / 1000000) + " million in all)");
    }
    const std::string png = pagePNG(renderPage(doc, page));
    subject = o["--out"];
    // The subject is the output file here as well, so an encoding failure names the PNG.
    if (png.empty()) throw Exception("Could not encode the page as PNG");
    std::string error;
    if (!writeFileAtomic(subject, png, error)) throw Exception("Could not write: " + error);
    return 0;
}

// A page range "A-B" (or "A") within 1..pages; raises when malformed.
std::pair<int, int> pageRange(const std::string& s, int pages) {
    // Worked examples: "3" gives (3,3), and "2-5" with 5 pages gives (2,5). "5-2", "2-" and "0-1"
    // are refused.
    const std::string bad = "Page range is not A-B within 1-" + std::to_string(pages) + ": " + s;
    int a = 0, b = 0;
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, a);
    if (r.ec != std::errc()) throw Exception(bad);
    b = a;
    // Anything other than '-' after the first number leaves r.ptr short of the end, and the check
    // below refuses it.
    if (r.ptr != end && *r.ptr == '-') r = std::from_chars(r.ptr + 1, end, b);
    if (r.ec != std::errc() || r.ptr != end || a < 1 || b < a || b > pages) throw Exception(bad);
    return {a, b};
}

// --pdf IN OUT [--pages A-B]
int pdf(const std::vector<std::string>& a, TlayoutProfile profile, std::string& subject) {
    // Exactly IN and OUT, or those followed by --pages and a range.
    if (a.size() != 3 && !(a.size() == 5 && a[3] == "--pages")) return -1;
    subject = a[1];
    TDocument doc;
    TreadOptions printing;
    printing.settle = false;  // the pages are laid out as they print
    load(doc, a[1], profile, true, printing);
    // Without --pages every page is written, from 1 to doc.pages.
    const auto [first, last] = a.size() == 5 ? pageRange(a[4], doc.pages) : std::pair(1, int(doc.pages));
    subject = a[2];
    std::string error;
    if (!writePdf(doc, a[2], first, last, error)) throw Exception("Could not write: " + error);
    return 0;
}

}  // namespace

// Points, images and deleted columns are skipped. One TcolumnLayout serves every column, and
// entries are separated by a comma and a newline.
std::string dumpLayout(TDocument& doc) {
    std::string s = "{\"columns\":[";
    bool first = true;
    TcolumnLayout layout;
    for (int i = 0; i < int(doc.divs.size()); ++i) {
        const TDIV& d = doc.divs[size_t(i)];
        if (isPoint(d) || isImage(d) || d.visibility == visibility_deleted) continue;
        s += (first ? "" : ",\n") + columnJson(doc, layout, i);
        first = false;
    }
    return s + "]}\n";
}

int runHeadless(const std::vector<std::string>& args) {
    using Trunner = std::function<int(const std::vector<std::string>&, TlayoutProfile, std::string&)>;
    // Built once, on the first call.
    static const std::map<std::string, Trunner> commands = {
        {"--check", check}, {"--resave", resave}, {"--dump-layout", dump}, {"--render", render}, {"--pdf", pdf}};
    // "--metrics browser|gdi" may stand anywhere; the command sees the rest.
    std::vector<std::string> rest = args;
    TlayoutProfile profile = TlayoutProfile::browser;
    const auto m = std::find(rest.begin(), rest.end(), "--metrics");
    if (m != rest.end()) {
        // A --metrics with no value after it, or an unknown value, ends with 2 and this message,
        // without the usage text.
        const auto chosen = m + 1 == rest.end() ? std::nullopt : layoutProfileFromText(*(m + 1));
        if (!chosen) {
            std::fprintf(stderr, "folant: --metrics takes browser or gdi\n");
            return 2;
        }
        profile = *chosen;
        // Removes the option and its value together.
        rest.erase(m, m + 2);
    }
    // "--confine-pictures" may stand anywhere too: what QUENWICK_CONFINE_PICTURES=1 asks.
    if (const auto c = std::find(rest.begin(), rest.end(), "--confine-pictures"); c != rest.end()) {
        setenv("QUENWICK_CONFINE_PICTURES", "1", 1);
        rest.erase(c);
    }
    // Only options, or no arguments at all, name no command, so the caller prints the usage.
    if (rest.empty()) return -1;
    const auto c = commands.find(rest[0]);
    if (c == commands.end()) return -1;
    std::string subject;
    try {
        return c->second(rest, profile, subject);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folant: %s: %s\n", subject.c_str(), e.what());
        return 1;
    }
}
