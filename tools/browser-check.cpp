// Breaks the browser's columns into lines with the browser measurement module
// alone and compares with the lines Chromium drew: the agreement the browser
// layout profile reaches once the layout uses it. Input: the JSON that
// `tools/browser-compare --export FILE` writes.
//
//     browser-check [-v] [--min-columns PERCENT] [--min-tops PERCENT] EXPORT.json
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ubrowsershape.h"

namespace {

// A styled run read from the export; a change of para between consecutive runs starts a new
// paragraph.
struct Run {
    std::u16string text;
    std::string family;
    bool bold = false, italic = false;
    double px = 16;
    int para = 0;
};

// Two caches last for the whole process: family plus bold and italic to a font file, and
// file#index to a loaded face, so styles that resolve to one file share one face. key receives
// file#index, which callers compare to tell whether two runs shape with the same face. The
// reference stays valid because each face is held by a unique_ptr in the map.
TbrowserFace& faceFor(const Run& r, std::string& key) {
    static std::map<std::string, std::unique_ptr<TbrowserFace>> faces;
    static std::map<std::string, TbrowserFontFile> files;
    auto [at, added] = files.try_emplace(r.family + (r.bold ? "/b" : "/") + (r.italic ? "i" : ""));
    if (added) at->second = browserFontFile(r.family, r.bold, r.italic);
    const TbrowserFontFile& f = at->second;
    key = f.file + "#" + std::to_string(f.index);
    auto& slot = faces[key];
    if (!slot) slot = std::make_unique<TbrowserFace>(f.file, f.index);
    return *slot;
}

// Missing keys read as empty text, false, paragraph 0 and 0 px, because the initializer replaces
// the default of 16.
Run readRun(const QJsonObject& o) {
    return {o["text"].toString().toStdU16String(), o["family"].toString().toStdString(), o["bold"].toBool(),
            o["italic"].toBool(), o["px"].toDouble(), o["para"].toInt()};
}

// Only these four collapse; any other space character is kept as an ordinary letter.
bool isCollapsible(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One paragraph after white-space collapsing: its letters, each with its run and advance.
struct Paragraph {
    std::u16string text;
    std::vector<int> run;       // run of each letter
    std::vector<double> advance;
    std::vector<double> hyphen;  // of a soft hyphen: the hyphen shown where a line ends at it
};

// Fills advance with one value per letter and shapes each maximal stretch of letters whose runs
// share the face key and px as a single string. hyphen stays empty unless a soft hyphen occurs;
// then it holds, at that letter's index, the advance of the hyphen the face shows.
void shapeParagraph(Paragraph& p, const std::vector<Run>& runs) {
    p.advance.assign(p.text.size(), 0);
    std::vector<double> adv;
    // Chromium shapes neighbouring runs of one font and size together.
    for (size_t from = 0; from < p.text.size();) {
        std::string key, next;
        TbrowserFace& face = faceFor(runs[size_t(p.run[from])], key);
        size_t to = from + 1;
        while (to < p.text.size()) {
            const Run& r = runs[size_t(p.run[to])];
            faceFor(r, next);
            // Compared with the stretch's first run, so a stretch ends at the first letter whose
            // face or size differs.
            if (next != key || r.px != runs[size_t(p.run[from])].px) break;
            to++;
        }
        face.shape(std::u16string_view(p.text).substr(from, to - from), runs[size_t(p.run[from])].px, adv);
        std::copy(adv.begin(), adv.end(), p.advance.begin() + long(from));
        for (size_t i = from; i < to; ++i)
            if (p.text[i] == softHyphen) {
                const char16_t h = hyphenShown(face);
                face.shape(std::u16string_view(&h, 1), runs[size_t(p.run[from])].px, adv);
                // Sized only on demand, so an empty hyphen vector means there is no soft hyphen,
                // and breakLines then passes a null pointer.
                p.hyphen.resize(p.text.size());
                p.hyphen[i] = adv[0];
            }
        from = to;
    }
}

// Line of each letter of the paragraph, greedy at the break opportunities.
std::vector<int> breakLines(const Paragraph& p, int32_t avail, int firstLine) {
    std::vector<uint8_t> breaks;
    browserBreakOpportunities(p.text, breaks);
    std::vector<TbrowserLine> starts;
    browserBreakLines(p.text, p.advance.data(), p.run.data(), breaks.data(), avail, starts,
                      p.hyphen.empty() ? nullptr : p.hyphen.data());
    // Turns line starts into a line per letter: with starts {0, 5}, eight letters and firstLine 3,
    // letters 0 to 4 get 3 and letters 5 to 7 get 4. With no starts, every letter keeps firstLine.
    std::vector<int> line(p.text.size(), firstLine);
    for (size_t k = 0; k < starts.size(); k++)
        for (size_t i = size_t(starts[k].start); i < (k + 1 < starts.size() ? size_t(starts[k + 1].start) : line.size()); i++)
            line[i] = firstLine + int(k);
    return line;
}

struct Layout {
    std::vector<int> lines;     // line of each letter of the column (CR and LF excluded)
    std::vector<int32_t> tops;  // top of each line, LayoutUnits
};

// A lineHeight of -1 asks for the line-height: normal box, as the letters below and a strut with a
// negative export lineHeight use it.
TbrowserBoxHeight runBox(const Run& r, int32_t lineHeight) {
    std::string key;
    return browserInlineBox(faceFor(r, key).fontHeight(r.px), lineHeight);
}

// Each line's box: the paragraph's strut and the runs with letters on it (a space
// removed at the line's end counts: its run's box stays on the line), and the faces
// letters fell back to.
std::vector<int32_t> lineTops(const std::vector<Paragraph>& paras, const std::vector<std::vector<int>>& paraLines,
                              const std::vector<Run>& runs, const Run& strut, int32_t strutHeight, int32_t top) {
    // Boxes are indexed by the column-wide line number and grow on demand; a line that no letter
    // reaches keeps an empty box and gets only the strut.
    std::vector<TbrowserLineBox> boxes;
    for (size_t k = 0; k < paras.size(); k++) {
        const Paragraph& p = paras[k];
        for (size_t i = 0; i < p.text.size(); i++) {
            const size_t line = size_t(paraLines[k][i]);
            if (boxes.size() <= line) boxes.resize(line + 1);
            const Run& r = runs[size_t(p.run[i])];
            boxes[line].add(runBox(r, -1));
            // Spans have line-height: normal: a face a letter fell back to counts too.
            const char16_t c = p.text[i];
            std::string key;
            // Only non-ASCII units outside the surrogate range are checked for a fallback face,
            // since a lone surrogate half names no character.
            if (c >= 0x80 && !(c >= 0xD800 && c < 0xE000) && !faceFor(r, key).has(c))
                if (TbrowserFace* fallback = browserFallbackFace(c))
                    boxes[line].add(browserInlineBox(fallback->fontHeight(r.px), -1));
        }
    }
    std::vector<int32_t> tops;
    for (TbrowserLineBox& b : boxes) {
        // The strut goes on every line last, and each line's top is top plus the heights of all
        // lines above it.
        b.add(runBox(strut, strutHeight));
        tops.push_back(top);
        top += b.height();
    }
    return tops;
}

// Collapsed spaces take the line before them.
Layout layoutColumn(const std::vector<Run>& runs, int32_t avail, const Run& strut, int32_t strutHeight, int32_t top) {
    Layout out;
    std::vector<int>& lines = out.lines;
    std::vector<Paragraph> paras;
    // para starts at -1, so the first run always opens a paragraph; lastSpace is true at each
    // paragraph start, so leading white space is dropped.
    int para = -1;
    bool lastSpace = true;
    std::vector<int> letterPara, letterPos;  // where each column letter went, -1 when collapsed
    for (size_t r = 0; r < runs.size(); r++) {
        if (runs[r].para != para) {
            paras.emplace_back();
            para = runs[r].para;
            lastSpace = true;
        }
        Paragraph& p = paras.back();
        for (char16_t c : runs[r].text) {
            // CR and LF collapse like spaces but get no entry in lines.
            const bool letter = c != '\r' && c != '\n';
            const bool space = isCollapsible(c);
            if (letter) {
                // Example: "a  b" becomes "a b" with letterPos 0, 1, -1, 2, and the dropped space
                // later takes the line of the letter before it.
                letterPara.push_back(space && lastSpace ? -1 : int(paras.size() - 1));
                letterPos.push_back(space && lastSpace ? -1 : int(p.text.size()));
            }
            if (space && lastSpace) continue;
            // Any kept white space becomes a single space.
            p.text += space ? u' ' : c;
            p.run.push_back(int(r));
            lastSpace = space;
        }
    }
    std::vector<std::vector<int>> paraLines;
    int next = 0;
    for (Paragraph& p : paras) {
        shapeParagraph(p, runs);
        paraLines.push_back(breakLines(p, avail, next));
        // Line numbers run on across paragraphs; an empty paragraph leaves next unchanged and so
        // uses no line.
        if (!p.text.empty()) next = paraLines.back().back() + 1;
    }
    int last = 0;
    for (size_t i = 0; i < letterPara.size(); i++) {
        if (letterPara[i] >= 0) last = paraLines[size_t(letterPara[i])][size_t(letterPos[i])];
        lines.push_back(last);
    }
    out.tops = lineTops(paras, paraLines, runs, strut, strutHeight, top);
    return out;
}

// For each letter, the first and last index of the letters on its line.
std::vector<std::pair<size_t, size_t>> lineSpans(const std::vector<int>& lines) {
    std::vector<std::pair<size_t, size_t>> spans;
    size_t start = 0;
    for (size_t i = 0; i <= lines.size(); i++)
        if (i == lines.size() || (i > 0 && lines[i] != lines[i - 1])) {
            // Every letter of the line just closed gets the same pair.
            spans.insert(spans.end(), i - start, {start, i - 1});
            start = i;
        }
    return spans;
}

}  // namespace

// Returns 2 for bad arguments or an unreadable file, 1 when no column was checked or a share falls
// below its minimum, and 0 otherwise.
static int check(int argc, char** argv) {
    bool verbose = false;
    double minColumns = 0, minTops = 0;
    const char* path = nullptr;
    // A second path clears path and ends parsing, so the usage message is printed.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-v") == 0) verbose = true;
        else if (std::strcmp(argv[i], "--min-columns") == 0 && i + 1 < argc) minColumns = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--min-tops") == 0 && i + 1 < argc) minTops = std::atof(argv[++i]);
        else if (!path) path = argv[i];
        else path = nullptr, i = argc;
    }
    if (!path) {
        std::fprintf(stderr, "usage: browser-check [-v] [--min-columns PERCENT] [--min-tops PERCENT] EXPORT.json\n");
        return 2;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "browser-check: %s: %s\n", path, qPrintable(file.errorString()));
        return 2;
    }
    // Input that is not a JSON array gives an empty array, so no columns are counted and the check
    // returns 1.
    const QJsonArray docs = QJsonDocument::fromJson(file.readAll()).array();
    long colsOk = 0, cols = 0, lettersOk = 0, letters = 0, tops = 0, topsOk = 0, topsExact = 0;
    for (const auto& d : docs) {
        long dOk = 0, dCols = 0, dLettersOk = 0, dLetters = 0, dTops = 0, dTopsOk = 0, dTopsExact = 0;
        for (const auto& c : d.toObject()["columns"].toArray()) {
            const QJsonObject col = c.toObject();
            std::vector<Run> runs;
            for (const auto& r : col["runs"].toArray()) runs.push_back(readRun(r.toObject()));
            const QJsonObject so = col["strut"].toObject();
            const Run strut = readRun(so);
            const double lh = so["lineHeight"].toDouble();
            const QJsonArray contentTop = col["contentTop"].toArray();
            // Both parts of the content top are turned into LayoutUnits separately and then added,
            // in the same way as the width below.
            const int32_t top = browserunit::fromLength(contentTop[0].toDouble()) + browserunit::fromLength(contentTop[1].toDouble());
            std::vector<int> theirs;
            for (const auto& l : col["lines"].toArray()) theirs.push_back(l.toInt());
            // Width less paddings and borders, each turned into LayoutUnits on its own.
            const QJsonArray box = col["avail"].toArray();
            int32_t avail = browserunit::fromLength(box[0].toDouble());
            for (int i = 1; i < box.size(); i++) avail -= browserunit::fromLength(box[i].toDouble());
            // A negative strut lineHeight in the export is passed on as -1.
            const Layout layout = layoutColumn(runs, avail, strut, lh < 0 ? -1 : browserunit::fromLength(lh), top);
            const std::vector<int>& ours = layout.lines;
            bool firstTop = true;
            for (const auto& t : col["tops"].toArray()) {
                // Each entry pairs a column letter index with Chromium's top, in pixels, of that
                // letter's line; entries beyond our letters or lines are skipped and not counted.
                const size_t letter = size_t(t.toArray()[0].toInt());
                const double theirTop = t.toArray()[1].toDouble();
                if (letter >= ours.size() || size_t(ours[letter]) >= layout.tops.size()) continue;
                const double ourTop = double(layout.tops[size_t(ours[letter])]) / browserunit::perPixel;
                dTops++;
                // Within half a pixel counts as agreeing, and within 1/128 pixel as exact.
                dTopsOk += std::abs(ourTop - theirTop) <= 0.5;
                // std::exchange lets only the first disagreeing top of each column be printed.
                if (verbose && std::abs(ourTop - theirTop) > 0.5 && std::exchange(firstTop, false))
                    std::printf("    %s: line %d: top %.3f, browser %.3f\n", col["id"].toString().toUtf8().constData(),
                                ours[letter], ourTop, theirTop);
                dTopsExact += std::abs(ourTop - theirTop) < 1.0 / 128;
            }
            size_t same = 0;
            // Letters are compared only when both sides counted the same number; otherwise the
            // column scores no letters.
            if (ours.size() == theirs.size()) {
                const auto a = lineSpans(ours), b = lineSpans(theirs);
                for (size_t i = 0; i < a.size(); i++) same += a[i] == b[i];
                if (verbose && same != a.size()) {
                    // The scan cannot run past the end, because same differs from a.size(), so
                    // some span differs.
                    size_t i = 0;
                    while (a[i] == b[i]) i++;
                    std::printf("    %s: first difference at letter %zu: line %d, browser line %d\n",
                                col["id"].toString().toUtf8().constData(), i, ours[i], theirs[i]);
                }
            }
            dCols++;
            // A column agrees only when every letter's line span matches.
            dOk += same == theirs.size();
            dLetters += long(theirs.size());
            dLettersOk += long(same);
        }
        std::printf("%s: columns %ld/%ld, letters %ld/%ld, line tops %ld/%ld (%ld exact)\n",
                    d.toObject()["file"].toString().toUtf8().constData(), dOk, dCols, dLettersOk, dLetters, dTopsOk, dTops,
                    dTopsExact);
        colsOk += dOk, cols += dCols, lettersOk += dLettersOk, letters += dLetters;
        tops += dTops, topsOk += dTopsOk, topsExact += dTopsExact;
    }
    // Dividing by 1 when nothing was counted avoids dividing by zero; cols == 0 still fails below.
    const double share = 100.0 * double(colsOk) / double(cols ? cols : 1);
    std::printf("total: columns %ld/%ld (%.1f%%), letters %ld/%ld (%.1f%%), line tops %ld/%ld (%ld exact)\n", colsOk,
                cols, share, lettersOk, letters, 100.0 * double(lettersOk) / double(letters ? letters : 1), topsOk, tops,
                topsExact);
    const double topShare = 100.0 * double(topsOk) / double(tops ? tops : 1);
    if (cols == 0 || share < minColumns || topShare < minTops) {
        // Prints the required minimums; the shares reached are on the total line above.
        std::printf("below the expected agreement: columns %.1f%%, line tops %.1f%%\n", minColumns, minTops);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    // Any std::exception from the check ends the run with its message and exit code 2.
    try {
        return check(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "browser-check: %s\n", e.what());
        return 2;
    }
}
