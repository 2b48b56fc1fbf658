// Text layout: letters built from font metrics, broken into lines the way a
// browser breaks a div of fixed width, justified, and rendered into the
// column's work image. All measures are centipixels unless said otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QtGlobal>

#include "ubrowsershape.h"
#include "u4defs.h"

class QPainter;
class QPointF;

// A word run (non-space letters sharing font, colour and tag) or a space run.
// Members ordered by size: a long column holds one for every word and every space between.
struct Trun {
    double width = 0;  // space run: one space, or a line break's width
    double x = 0;      // word run: left offset on its line, justified once justify ran
    int32_t start = 0;
    int32_t count = 0;
    int32_t line = 0;
    int32_t breaks = 0;  // line-break letters in a space run
    int32_t tag = 0;
    bool isSpace = false;
};

struct Tline {
    double baseline = 0;
    double height = 0;
    double top = 0;  // from the top of the column's border box
    int32_t firstRun = 0;
    int32_t lastWordRun = -1;  // -1: the line holds no word
    int32_t spaceRuns = 0;
    double usedWidth = 0;
};

// One column's layout, owned by the caller: lay out, justify, place the
// letters, render. The tables keep their storage, so relayout does not
// allocate once warm. An entry answers for the column and revision it was
// made for; justify and render lay the column out again when it changed.
struct TcolumnBox;

class TcolumnLayout {
public:
    // Builds runs and lines for column divIndex of doc; returns the content
    // height, bottom padding included (1000 for an empty column or an invalid index).
    double layout(TDocument& doc, int divIndex);
    // Shifts word runs' x by each paragraph's fill mode, once per layout: a
    // second call changes nothing.
    void justify();
    // Each letter's hoffs and line from the runs (after justify).
    void place();
    // Sizes the column's work image from height and draws the text into it at
    // the view's resolution; lays out, justifies and places as needed.
    void render(double height);
    // Draws the text as text (for PDF and printing) with the column's content
    // box at origin, letters at the layout's own unrounded positions and the
    // exact size of their points; the editor's marks (no-break spaces, line
    // ends, field tags) are left out, field words drawn as plain letters.
    void paintText(QPainter& p, QPointF origin);
    // Whether the tables describe the column as it is now.
    bool current() const;
    // What the last render did to the work image: it turned the image of key `before` into
    // that of key `after` by changing rows [first, last) only (none when first == last).
    struct TinkChange {
        qint64 before = 0, after = 0;
        int32_t first = 0, last = 0;
    };
    const TinkChange& lastChange() const { return fChange; }

    const std::vector<Trun>& runs() const { return fRuns; }
    const std::vector<Tline>& lines() const { return fLines; }
    int32_t runCount() const { return fRunCount; }
    int32_t lineCount() const { return fLineCount; }  // index of the last line
    const Trun& run(size_t i) const { return fRuns.at(i); }
    const Tline& line(size_t i) const { return fLines.at(i); }
    // Whether the column's document is laid out by the browser profile.
    bool browserProfile() const;
    // A letter's glyph box around its line's baseline (its font's ascent and
    // descent, no leading), in centipixels: where the browser reports the letter.
    std::pair<double, double> glyphBox(const Tletter& l);

private:
    // A font as the browser shapes with it: a face at a size.
    struct TfontKey {
        TbrowserFace* face = nullptr;
        int32_t size26 = 0;  // CSS px in 1/64
        bool operator==(const TfontKey&) const = default;
    };
    struct TfontOrder {
        bool operator()(const TfontKey& a, const TfontKey& b) const {
            return a.face != b.face ? std::less<TbrowserFace*>()(a.face, b.face) : a.size26 < b.size26;
        }
    };
    // One letter of the text as the browser shapes it: a letter shapes again
    // when it, its font or its stretch's start changed. The font is its number in
    // fFonts: a long column holds two of these for every letter.
    struct TshapeKey {
        uint32_t font = 0;
        char16_t ch = 0;
        bool stretchStart = false;
        bool paragraphStart = false;
        bool operator==(const TshapeKey&) const = default;
    };
    struct TfontBox {
        TbrowserFace* face;
        int32_t size26;
        TbrowserBoxHeight box;
    };
    enum : uint8_t { newSpan = 1, newParagraph = 2 };
    // A letter as the last pass read it, and what it made of it: a pass that
    // finds the same letters takes the rest from the last. Placing writes a
    // letter's width, line and element only where they change, here too.
    struct Tcell {
        // Besides newSpan and newParagraph: opensRun where a run starts whatever the line,
        // spanStart on a text letter whose span differs from the text letter before.
        enum : uint8_t { space = 4, lineBreak = 8, rule = 16, opportunity = 32, opensRun = 64, spanStart = 128 };
        // Two stretches of the letter's own fields, in its order, compared as bytes.
        const THTMLmetric* metric;
        HFONT font;
        float width;
        TColor colour;
        int32_t line, element, tag;
        int16_t pointSize;
        char16_t letter;
        tFillMode fill;
        TfontFeatures features;
        uint8_t flags;
        int32_t text;  // its place in fText, or -1
        void hold(const Tletter& l);
        bool holds(const Tletter& l) const;
    };
    // Where text collection stands before a letter; kept where paragraphs start
    // so that a pass resumes at the paragraph of the first letter that changed.
    struct Tcollect {
        int32_t k = 0, t = 0, span = 0, textSpan = -1, paragraphs = 1, stretches = 0;
        int32_t familyAt = -1;  // the letter whose face names the family of the current stretch
        const THTMLmetric* metric = nullptr;
        int32_t metricSize = -1;
        TfontKey font;
        uint32_t fontNumber = 0;
        bool lastSpace = true, stretchBreak = true, paragraphStart = true, lastSpaceLetter = false;
    };
    // A line of the browser profile: letters [start, end) of the text.
    struct TtextLine {
        int32_t start, end, width;  // width in LayoutUnits, hanging spaces left out
        int32_t opportunities;      // spaces that justification widens
        bool lastOfParagraph;
        int32_t paragraph;
        double hyphen = 0;  // px of the hyphen shown where it ends at a soft hyphen, 0 for none
        bool operator==(const TtextLine&) const = default;
    };

    struct Tkey {
        int divIndex = -1;
        uint32_t revision = 0;
        size_t letters = 0;
        double width = -1;
        bool operator==(const Tkey&) const = default;
    };
    Tkey keyOf(int divIndex) const;
    TDIV* column() const;
    void ensureLaidOut();
    void buildRuns(std::vector<Tletter>& L);
    void closeRun(std::vector<Tletter>& L, int32_t end, int32_t c, bool space);
    void storeWordRests();
    void breakLines(const std::vector<Tletter>& L, double avail);
    Tline& startLine(int32_t index, int32_t firstRun);
    void layoutBrowser(TDIV& div, const TcolumnBox& box);
    int32_t collectText(const std::vector<Tletter>& L);
    void shapeText(int32_t prefix);
    void shapeRange(int32_t from, int32_t to);
    void breakText(int32_t avail);
    void placeRuns(std::vector<Tletter>& L, const TcolumnBox& box, int32_t avail);
    TbrowserFace* faceOf(const Tletter& l);
    void lineBoxes(const std::vector<Tletter>& L);
    TbrowserBoxHeight boxOf(const TfontKey& key);
    double hyphenAdvance(const TfontKey& key);
    uint32_t fontNumber(const TfontKey& key);
    const TfontKey& fontOf(const TshapeKey& key) const { return fFonts[key.font]; }
    const double* hyphenAdvances(int32_t start, int32_t end);

    // What the work image shows of each line: its rows and a digest of what was drawn there,
    // so that a render draws again only the lines that changed.
    struct Tink {
        uint64_t digest;
        int32_t top, bottom;
    };
    void inkOfLines(const TDIV& div, int dpi, std::vector<Tink>& ink) const;
    uint64_t frameOf(const TDIV& div, int dpi) const;
    // Rows [first, last) to draw again, from the lines' ink then and now; false when none.
    bool changedRows(const std::vector<Tink>& now, int32_t pad, int32_t& first, int32_t& last) const;
    std::vector<Tink> fInk, fNewInk;
    qint64 fInkImage = 0;  // the work image's key after the last render; 0: none
    uint64_t fInkFrame = 0;
    TinkChange fChange;

    TDocument* doc = nullptr;
    Tkey key;
    bool justified = false, placed = false;
    std::vector<Trun> fRuns;
    int32_t fRunCount = 0;
    std::vector<Tline> fLines;
    int32_t fLineCount = 0;

    // The browser profile's text: letters kept after white space collapses,
    // with the advances of the last shaping, kept to reshape only what changed.
    // The per-letter tables only grow: the first fTextCount entries are the text.
    std::u16string fText;
    int32_t fTextCount = 0, fShapedCount = 0;
    std::vector<Tcell> fCells;         // per letter
    int32_t fCellCount = 0;            // letters the last pass read
    std::vector<Tcollect> fMarks;      // at each paragraph's first letter
    std::vector<int32_t> fSpan;        // per text letter: the span (run of the writer) it belongs to
    std::vector<int32_t> fStretches;   // text letters that start a stretch of one font
    std::vector<int32_t> fParagraphs;  // text start of each paragraph
    std::vector<int32_t> fFirstLine;   // first line of each paragraph, -1 for none
    std::vector<uint8_t> fSolid;       // per paragraph: 1 when it holds a line break or a rule
    std::vector<TfontKey> fBreakFont;   // per paragraph: the font of its line break, if any
    std::vector<TfontKey> fFonts;       // the fonts keys name, by number
    std::map<TfontKey, uint32_t, TfontOrder> fFontNumbers;
    std::vector<TshapeKey> fKeys;        // as collected, from where the pass resumed
    std::vector<TshapeKey> fShapedKeys;  // the whole text, as last shaped
    std::vector<double> fAdvance, fShapedAdvance, fPieceAdvance;
    std::vector<uint8_t> fSafe, fShapedSafe, fPieceSafe, fBreaks, fShapedBreaks, fPieceBreaks;
    std::vector<TfontBox> fBoxes;
    std::vector<std::pair<const THTMLmetric*, TbrowserFace*>> fFaces;  // the column's few fonts
    std::vector<TbrowserLine> fBreaker;
    std::vector<double> fHyphen;  // per letter of a paragraph: the hyphen a soft hyphen shows
    struct ThyphenFont {
        TbrowserFace* face;
        int32_t size26;
        double advance;
    };
    std::vector<ThyphenFont> fHyphenFonts;  // the hyphen's advance in a column's few fonts
    std::vector<TtextLine> fTextLines;
    std::vector<int32_t> fRuleLine;  // per line: 1 + the index of its rule letter, or 0
};

// The profile named in a settings value or command line ("browser" or "gdi"),
// none for anything else.
std::optional<TlayoutProfile> layoutProfileFromText(std::string_view text);

enum TletterMode : int { lmAppend = 0, lmInsert = 1 };

// Builds a letter from the metrics at the document's resolution and adds it to
// column divIndex: inserted at the caret's insPos (which stays) or appended.
// Returns its width.
double addLetter(TDocument& doc, TletterMode mode, int divIndex, char16_t ch, const std::string& face,
                 TfontFeatures features, int pointSize, TColor colour, int tagNumber);
// Gives a letter a new font and colour, clears its tag and measures it again.
void setLetterFont(TDocument& doc, int divIndex, int letterIndex, const std::string& face, TColor colour,
                   int pointSize, TfontFeatures features);
// Sets the fill mode of the column and of its letters from..to-1.
void setFillMode(TDocument& doc, int divIndex, int from, int to, tFillMode mode);
