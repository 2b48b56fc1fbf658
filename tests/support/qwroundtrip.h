// Generated documents in the interchange format, and the round-trip property over them:
// read -> write -> read keeps every value the model holds, and a second save changes no
// byte. One seed makes one document; the tests run a fixed set, `make fuzz` runs more.
#pragma once

#include <QDir>
#include <QImage>
#include <QBuffer>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "UHTMLout.h"
#include "qwerror.h"
#include "u4defs.h"
#include "ureader.h"
#include "usvgpoints.h"
#include "uurl.h"

namespace qwroundtrip {

// Each document comes from one stream of pick() draws seeded at construction. The order of the
// pick calls in these methods decides which document a seed yields, so adding or reordering a call
// changes the document of every existing seed.
class Tgenerator {
public:
    // Two generators with the same seed and folder build the same text, given the same standard
    // library. The folder enters only the paths of pictures and backgrounds.
    Tgenerator(uint64_t seed, std::string folder) : rnd(seed), folder(std::move(folder)) {}

    // The pictures a document may refer to, made once in the folder.
    void makeFiles() const {
        // The folders are made before any picture is saved into them. The pictures are then saved
        // into "pics dir" and into the sibling folder from outside().
        QDir().mkpath(QString::fromStdString(folder + "/pics dir"));
        QDir().mkpath(QString::fromStdString(folder + "/FolantOverlays"));
        QDir().mkpath(QString::fromStdString(outside()));
        // These five files are the ones that pictureSource() and background() refer to by relative
        // path, by encoded path or by file URL; each is saved as a 5 by 3 picture.
        for (const std::string& f : {folder + "/Pic A.png", folder + "/pics dir/b;1.png", outside() + "/far #1.png",
                                     folder + "/BG page.png", folder + "/FolantOverlays/Q1;rev.pdf_002.png"})
            QImage(5, 3, QImage::Format_RGB32).save(QString::fromStdString(f));
    }

    // fault() calls makeFiles() before this, so the local references in the text point to existing
    // files.
    std::string document() {
        std::string body;
        // Pages are numbered from 1, which gives the ids PAGE1 to PAGE3.
        const int pages = pick(1, 3);
        for (int n = 1; n <= pages; ++n) body += page(n);
        // Everything generated lies on its page: a column below the page's end belongs to the next.
        const std::string width = length(8, 12), height = length(11, 16);
        // The same two lengths feed both the @page size and the .PAGE rule, so the two always
        // agree. Width is 8 to 12 and height 11 to 16 of the chosen unit, before scaling.
        return "\xEF\xBB\xBF<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html>\r\n <head>\r\n"
               "  <title>" + words(3) + "</title>\r\n  <style>\r\n   @page { size: " + width + " " + height +
               "; margin: 0 }\r\n   @media screen,print\r\n    {\r\n     .PAGE {\r\n      width:" + width +
               ";\r\n      height:" + height + ";\r\n     }\r\n    }\r\n  </style>\r\n </head>\r\n <body>\r\n" + body +
               " </body>\r\n</html>\r\n";
    }

private:
    // The engine's sequence is fixed by the standard, but how uniform_int_distribution maps it is
    // left to each library. A seed's document therefore repeats only with the same standard
    // library.
    std::mt19937_64 rnd;
    const std::string folder;

    std::string outside() const { return folder + "-elsewhere"; }
    // Both bounds are included: pick(1, 3) yields 1, 2 or 3.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); }
    // This is true for draws 1 to 30 out of 1 to 100, which is 30 cases in 100.
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // Picks an index from 0 to N-1 with equal weight and returns a reference into the caller's
    // array. Every caller uses that reference before its local array ends.
    template <class T, size_t N>
    const T& any(const T (&items)[N]) { return items[size_t(pick(0, int(N) - 1))]; }
    // Text written in another case now and then: values keep theirs, keywords compare without.
    std::string anyCase(std::string s) {
        // The cast to unsigned char keeps any byte above 127 from reaching toupper as a negative
        // value. All stems passed in here are ASCII.
        if (chance(30))
            for (char& c : s) c = char(std::toupper((unsigned char)c));
        return s;
    }

    // A length the writer keeps (three decimals), in a unit the reader knows.
    std::string length(int lo, int hi) {
        // The unit is drawn before the number, so the unit choice shifts every later draw.
        const char* const units[] = {"in", "mm", "pt"};
        const std::string unit = any(units);
        const double scale = unit == "in" ? 1 : unit == "mm" ? 25.4 : 72;
        const int thousandths = pick(lo * 1000, hi * 1000);
        // The integer part is scaled, and the three decimals are a fresh draw from 100 to 999. For
        // example, mm with lo 8 and hi 12 and a draw of 10000 gives int(10000*25.4/1000) = 254, so
        // the result is "254.xyzmm".
        return std::to_string(int(thousandths * scale / 1000)) + "." + std::to_string(pick(100, 999)) + unit;
    }

    // Every form of colour a browser reads.
    std::string colour() {
        // The names mix cases and both spellings of grey. anyCase may then uppercase them all.
        const char* const names[] = {"red", "Grey", "lightgray", "rebeccapurple", "DarkSlateGrey", "navy", "white"};
        const int r = pick(0, 255), g = pick(0, 255), b = pick(0, 255);
        char hex[16];
        // There are eight forms, each chosen with chance 1 in 8.
        switch (pick(0, 7)) {
        case 0: return anyCase(any(names));
        // Hex digits are mixed in case: r=255, g=171, b=1 gives "#FFab01".
        case 1: std::snprintf(hex, sizeof hex, "#%02X%02x%02X", r, g, b); return hex;
        // The short three-digit form takes the low four bits of each channel, so r=0x1A gives "a".
        case 2: std::snprintf(hex, sizeof hex, "#%x%X%x", r & 15, g & 15, b & 15); return hex;
        case 3: return "rgb(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ")";
        // Percent channels are separated by spaces, not commas.
        case 4: return "rgb(" + std::to_string(pick(0, 100)) + "% " + std::to_string(pick(0, 100)) + "% " +
                       std::to_string(pick(0, 100)) + "%)";
        case 5: return "hsl(" + std::to_string(pick(0, 359)) + ", " + std::to_string(pick(0, 100)) + "%, " +
                       std::to_string(pick(0, 100)) + "%)";
        case 6: return "hwb(" + std::to_string(pick(0, 359)) + " " + std::to_string(pick(0, 50)) + "% " +
                       std::to_string(pick(0, 50)) + "%)";
        // The form has eight digits, and its last pair is always the same.
        default: std::snprintf(hex, sizeof hex, "#%02X%02X%02X80", r, g, b); return hex;
        }
    }

    // A letter from any plane, as bytes or as a reference.
    std::string letter() {
        const char* const named[] = {"&amp;", "&lt;", "&gt;", "&nbsp;", "&copy;", "&Abreve;", "&Afr;", "&ApplyFunction;",
                                     "&euro;", "&fjlig;", "&quot;"};
        const char* const utf8[] = {"\xC3\xA9", "\xCE\xA9", "\xE2\x82\xAC", "\xE6\xBC\xA2", "\xF0\x9F\x98\x80",
                                    "\xF0\x9D\x84\x9E", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBD", "\""};
        const uint32_t numeric[] = {0x41, 0xE9, 0x1F600, 0x1D11E, 0x10000, 0x2603, 0x10FFFD};
        // Cases 0 to 2 each have chance 1 in 10. The default, a plain ASCII letter, covers the
        // other 7 in 10.
        switch (pick(0, 9)) {
        case 0: return any(named);
        case 1: return any(utf8);
        case 2: {
            const uint32_t c = any(numeric);
            char buf[16];
            // With c=0x41 this gives either "&#x41;" or "&#65;". The largest entry, 1114109 in
            // decimal, still fits the buffer.
            std::snprintf(buf, sizeof buf, chance(50) ? "&#x%X;" : "&#%u;", c);
            return buf;
        }
        // Both bounds are included, so the result is any letter from a to z or A to Z.
        default: return std::string(1, char(chance(50) ? pick('a', 'z') : pick('A', 'Z')));
        }
    }

    std::string word() {
        std::string w;
        // A word has 1 to 6 letters. A letter may be several bytes or a reference, so a word's
        // byte length differs from its letter count.
        for (int k = pick(1, 6); k > 0; --k) w += letter();
        return w;
    }

    std::string words(int most) {
        std::string s = word();
        // words(3) yields 1 to 4 words joined by single spaces.
        for (int k = pick(0, most); k > 0; --k) s += " " + word();
        return s;
    }

    std::string font() {
        const char* const faces[] = {"Arial", "Times New Roman", "Courier New"};
        // Each style and weight is drawn on its own. A typical result is "font: normal bold 12pt
        // 'Arial';color:red;", sometimes followed by underline.
        return std::string("font: ") + (chance(30) ? "italic " : "normal ") + (chance(30) ? "bold " : "normal ") +
               std::to_string(pick(6, 30)) + "pt '" + any(faces) + "';color:" + colour() + ";" +
               (chance(20) ? "text-decoration: underline;" : "");
    }

    std::string anchor() {
        const char* const names[] = {"lmfield", "Format", "title", "data-Lang"};
        // data-lmfield always comes first. The 0 to 2 further data- attributes may repeat a name,
        // data-lmfield included.
        std::string a = "<a data-lmfield=\"" + anyCase("Field" + std::to_string(pick(1, 99))) + "\" ";
        for (int k = pick(0, 2); k > 0; --k)
            a += std::string("data-") + any(names) + "=\"" + anyCase("Value " + std::to_string(pick(0, 9))) + "\" ";
        return a + ">" + word() + "</a>";
    }

    // Runs of one paragraph: words, anchors, line breaks and rules, each run after a letter.
    std::string run() {
        // The run opens with a word, so it starts with a letter before any anchor, break or rule.
        std::string text = word();
        for (int k = pick(0, 4); k > 0; --k) {
            // Cases 3 to 5 fall to the default, so half of the extra pieces are plain words.
            switch (pick(0, 5)) {
            case 0: text += " " + anchor() + " " + word(); break;
            case 1: text += "<br/>" + word(); break;
            // Each rule has a height of 1 to 5 px and its own colour, and a word follows it.
            case 2: text += "<hr style=\"height: " + std::to_string(pick(1, 5)) + "px; background-color:" + colour() + "\"/>" + word(); break;
            default: text += " " + word();
            }
        }
        return "<span style=\"" + font() + "\" class=\"" + anyCase("TEXT") + "\">" + text + "</span>";
    }

    // top spans 0 to 9 inches and left 0 to 6 inches, in quarter-inch steps.
    std::string place() { return "top: " + quarter(0, 36) + "in; left: " + quarter(0, 24) + "in;"; }
    std::string quarter(int lo, int hi) {
        const int q = pick(lo, hi);
        // The result is written as whole quarters: q=7 gives "1.75", q=5 gives "1.25", q=4 gives
        // "1.0".
        return std::to_string(q / 4) + "." + std::to_string(q % 4 * 25);
    }

    std::string boxStyle() {
        std::string s;
        if (chance(30)) s += "background-color: " + colour() + "; ";
        // Each property appears with its own 30 in 100 chance. The padding is 1 to 9 px, and the
        // border is 1 to 4 px, solid or dashed.
        if (chance(30)) s += "border: " + std::to_string(pick(1, 4)) + "px " + (chance(50) ? "solid" : "dashed") + " " + colour() + "; ";
        if (chance(30)) s += "padding: " + std::to_string(pick(1, 9)) + "px; ";
        if (chance(10)) s += "visibility: hidden; ";
        return s;
    }

    // Ids start with an underscore and appear in 40 of 100 columns. Otherwise the attribute is
    // left out entirely.
    std::string userId() { return chance(40) ? " id=\"_" + anyCase("Box" + std::to_string(pick(1, 999))) + "\"" : ""; }

    std::string textColumn() {
        const char* const aligns[] = {"left", "right", "center", "justify"};
        std::string paragraphs;
        for (int k = pick(1, 3); k > 0; --k) {
            std::string runs;
            for (int r = pick(1, 3); r > 0; --r) runs += run();
            paragraphs += "<div style=\"text-align: " + std::string(any(aligns)) + "\" class=\"PARAGRAPH\">" + runs + "</div>";
        }
        // The width is 1 to 4 units, and a height is added in 20 of 100 columns. The class keyword
        // may come out uppercased.
        return "    <div class=\"" + anyCase("COLUMN") + "\"" + userId() + " style=\"" + boxStyle() + "width: " +
               length(1, 4) + "; position:absolute; " + place() + (chance(20) ? " height: " + length(1, 3) + ";" : "") +
               "\">" + paragraphs + "</div>\r\n";
    }

    std::string pictureSource() {
        switch (pick(0, 6)) {
        case 0: {
            // The sides are 1 to 6 px and the picture is filled with a drawn colour, so the
            // encoded bytes vary with the seed.
            QImage img(pick(1, 6), pick(1, 6), QImage::Format_RGB32);
            img.fill(QColor(pick(0, 255), pick(0, 255), pick(0, 255)));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "PNG");
            return "data:image/png;base64," + png.toBase64().toStdString();
        }
        case 1: return "data:image/svg+xml,%3Csvg xmlns=%27http://www.w3.org/2000/svg%27%3E%3Cpath d=%27M0,0 L5,5%27/%3E%3C/svg%3E";
        // Both spellings name the same file that makeFiles() saved, so the reader must decode %20.
        case 2: return chance(50) ? "Pic%20A.png" : "Pic A.png";
        // %20 and %3B decode to a space and ';', which matches "pics dir/b;1.png" from
        // makeFiles().
        case 3: return "pics%20dir/b%3B1.png";
        // This picture lies in the sibling folder, so it is reached only through an absolute file
        // URL.
        case 4: return pathToFileURL(outside() + "/far #1.png");
        // This gives either a relative file that was never made or a loopback address. quiet()
        // answers every web read with 404, so no connection is opened.
        case 5: return chance(50) ? "Missing " + std::to_string(pick(1, 9)) + ".png" : "http://127.0.0.1:1/Logo.png";
        default: return "file://" + percentEncodePath(folder + "/Pic A.png");
        }
    }

    std::string imageColumn() {
        // Unlike textColumn(), the class here is always written as "COLUMN". The alt text carries
        // a comma.
        return "    <div class=\"COLUMN\"" + userId() + " style=\"" + boxStyle() + place() + " width: " + length(1, 3) +
               ";\"><img src=\"" + pictureSource() + "\" style=\"width:100%;height:auto;\" class=\"" + anyCase("IMAGE") +
               "\" alt=\"" + anyCase("Logo, " + std::to_string(pick(1, 9))) + "\"/></div>\r\n";
    }

    // Coordinates on a quarter-inch grid: every form (inches, pixels) names the same pixel.
    int px() { return pick(0, 30) * 24; }
    // This spans 0 to 7.5 inches in quarters. At the 96 dpi that faultOf() sets, a quarter inch is
    // 24 px, so inch() and px() fall on the same grid.
    std::string inch() { return quarter(0, 30) + "in"; }

    std::string stroke() {
        // The first entry is empty, so a third of strokes have no dash array.
        const char* const dashes[] = {"", " stroke-dasharray:4,0,4;", " stroke-dasharray:2,8;"};
        return "stroke:" + colour() + "; stroke-width:" + std::to_string(pick(1, 6)) + "px;" + any(dashes) +
               (chance(10) ? " visibility:hidden;" : "");
    }

    std::string shape() {
        // The fill is drawn before the shape kind, so every case consumes it, even those that
        // never use it.
        const std::string fill = " fill=\"" + (chance(30) ? std::string("none") : colour()) + "\"";
        // Cases 3 and 4 both make a path, which gives paths 2 chances in 7.
        switch (pick(0, 6)) {
        case 0: return "<line x1=\"" + inch() + "\" y1=\"" + inch() + "\" x2=\"" + inch() + "\" y2=\"" + inch() + "\"/>";
        case 1: return "<circle cx=\"" + inch() + "\" cy=\"" + inch() + "\"" + fill + " r=\"" + length(0, 1) + "\"/>";
        // Width and height are px()+24, so both are at least 24 px and never zero.
        case 2: return "<rect x=\"" + std::to_string(px()) + "\" y=\"" + std::to_string(px()) + "\" width=\"" +
                       std::to_string(px() + 24) + "\" height=\"" + std::to_string(px() + 24) + "\"" +
                       (chance(50) ? " rx=\"" + std::to_string(pick(1, 9)) + ".000px\"" : "") + fill + "/>";
        case 3:
        case 4: {
            // The path has a C or L command followed by 1 to 6 coordinate pairs, each followed by
            // a space.
            std::string d = "M" + std::to_string(px()) + "," + std::to_string(px()) + (chance(50) ? " C" : " L");
            for (int k = pick(1, 6); k > 0; --k) d += std::to_string(px()) + "," + std::to_string(px()) + " ";
            return "<path" + fill + " d=\"" + d + "\" />";
        }
        case 5: return "<desc>Arrow from " + std::to_string(px()) + " " + std::to_string(px()) + " to " +
                       std::to_string(px()) + " " + std::to_string(px()) + "; width:0." + std::to_string(pick(1, 9)) +
                       "00in;</desc><path" + fill + " d=\" M 1 1 \" />";
        default: return "<desc>Point at " + std::to_string(px()) + " " + std::to_string(px()) + "</desc>";
        }
    }

    std::string caption() {
        // The angle is 0 to 359 and is written negated in the transform. The rotation centre is
        // the text's own x and y.
        const int x = px(), y = px(), angle = pick(0, 359);
        const std::string a = std::to_string(angle), cx = std::to_string(x), cy = std::to_string(y);
        // These are four spellings of one rotation: commas, commas with spaces, spaces only, and
        // decimals.
        const std::string forms[] = {"rotate(-" + a + "," + cx + "," + cy + ")", "rotate(-" + a + ", " + cx + ", " + cy + ")",
                                     "rotate(-" + a + " " + cx + " " + cy + ")", "rotate(-" + a + ".0," + cx + ".0," + cy + ")"};
        const char* const anchors[] = {"start", "middle", "end"};
        return "<text x=\"" + std::to_string(x) + "px\" y=\"" + std::to_string(y) + "px\" transform=\"" + any(forms) +
               "\" style=\"fill:" + colour() + ";stroke:none;font:" + (chance(30) ? "bold " : "") +
               std::to_string(pick(6, 30)) + "pt 'Arial';text-anchor:" + any(anchors) + ";\"" +
               (chance(40) ? " id=\"" + anyCase("Cap" + std::to_string(pick(1, 99))) + "\"" : "") + ">" + word() +
               (chance(30) ? " <tspan>" + word() + "</tspan>" : "") + "</text>";
    }

    // Graphics in every grouping a browser draws: a group with a style, nested groups,
    // a group without a style, and shapes directly in the block.
    std::string svgBlock() {
        std::string s = "    <svg>\r\n";
        for (int k = pick(1, 5); k > 0; --k) {
            // Cases 3 and 4 fall to the default, so a styled group of one or two shapes comes up 2
            // times in 5.
            switch (pick(0, 4)) {
            case 0: s += "      " + caption() + "\r\n"; break;
            // An unstyled group is nested inside a styled one.
            case 1: s += "      <g style=\"" + stroke() + "\"><g>" + shape() + "</g></g>\r\n"; break;
            case 2: s += "      <g>" + shape() + "</g>\r\n"; break;
            default: s += "      <g style=\"" + stroke() + "\">" + shape() + (chance(50) ? shape() : "") + "</g>\r\n";
            }
        }
        return s + "    </svg>\r\n";
    }

    std::string background() {
        switch (pick(0, 3)) {
        case 0: return "";
        // The URL is percent-encoded, while the source name keeps its spaces and may come out
        // uppercased.
        case 1: return " style=\"background-image: url('BG%20page.png');\" data-background-source=\"" +
                       anyCase("Scans/BG page.png") + "\" data-background-page=\"1\"";
        case 2: return " style=\"background-image: url('FolantOverlays/Q1;rev.pdf_002.png');\" data-background-source=\"Q1;rev.pdf\" "
                       "data-background-page=\"2\"";
        // This case gives an absolute file URL and no data-background-page attribute.
        default: return " style=\"background-image: url('" + pathToFileURL(folder + "/BG page.png") +
                        "');\" data-background-source=\"BG page.png\"";
        }
    }

    std::string page(int n) {
        std::string content;
        for (int k = pick(0, 5); k > 0; --k) {
            // Kinds 0 and 1 make a text column (2 in 5), kind 2 an image (1 in 5), and kinds 3 and
            // 4 a graphics block.
            const int kind = pick(0, 4);
            content += kind < 2 ? textColumn() : kind == 2 ? imageColumn() : svgBlock();
        }
        // The class may be uppercased, but the id stays exactly "PAGE" followed by the number.
        return "  <div class=\"" + anyCase("PAGE") + "\" id=\"PAGE" + std::to_string(n) + "\"" + background() + ">\r\n" +
               content + "  </div>\r\n";
    }
};

// Every value the model holds, as text, so that two models compare line by line.
inline std::string modelText(const TDocument& doc) {
    std::ostringstream o;
    auto dim = [](const TDimension& d) { return dimensionToText(d); };
    auto border = [](const TBorder& b) { return borderToText(b); };
    // at() maps an index into doc.divs to that column's grip coordinates. An index outside 0 to
    // size-1, such as -1, prints "-".
    auto at = [&doc](int32_t q) {
        if (q < 0 || size_t(q) >= doc.divs.size()) return std::string("-");
        return std::to_string(doc.divs[size_t(q)].gripAbsoluteX) + "," + std::to_string(doc.divs[size_t(q)].gripAbsoluteY);
    };
    o << "title " << doc.documentTitle << "\npaper " << dim(doc.paper.width) << " " << dim(doc.paper.height) << "\n";
    for (const ToverlayDef& v : doc.overlays)
        o << "page " << int(v.od_status) << " " << v.od_url << " | " << v.od_backgroundSource << " " << v.od_backgroundPage
          << " picture " << v.od_BMP.width() << "x" << v.od_BMP.height() << "\n";
    // Points by place: which graphic is read first decides only the order they are made in.
    std::vector<std::pair<int32_t, int32_t>> points;
    for (const TDIV& d : doc.divs)
        if (isPoint(d)) points.emplace_back(d.gripAbsoluteX, d.gripAbsoluteY);
    // Pairs are sorted by x, then y: (48,0), then (48,24), then (72,0).
    std::sort(points.begin(), points.end());
    for (const auto& [x, y] : points) o << "point " << x << "," << y << "\n";
    // Columns keep their order in divs, so a change in the order they are read in shows up as a
    // difference.
    for (const TDIV& d : doc.divs) {
        if (isPoint(d)) continue;
        o << "column " << d.gripAbsoluteX << "," << d.gripAbsoluteY << " page " << d.xhomePage;
        {
            o << " width " << dim(d.width) << " height " << dim(d.columnHeight) << " padding " << dim(d.dpadding_Top) << " "
              << dim(d.dpadding_Right) << " " << dim(d.dpadding_Bottom) << " " << dim(d.dpadding_Left) << " border "
              << border(d.dborder_Top) << "/" << border(d.dborder_Right) << "/" << border(d.dborder_Bottom) << "/"
              << border(d.dborder_Left) << " background " << colorToText(d.dbackGround_Color) << " visibility "
              << int(d.visibility) << " id " << d.userId << " url " << d.url << " mime " << d.mime << " picture "
              << d.xbmp.width() << "x" << d.xbmp.height();
        }
        o << "\n";
        // Each kept letter gets one line. Line breaks print as "break", and the other letters
        // print as their numeric value.
        for (const Tletter& l : d.content)
            if (l.letter != zeroWidthSpace)  // the reader's own filler at breaks; never written
                o << "  " << (l.isLineBreak() ? "break" : std::to_string(int(l.letter))) << " " << l.face.str() << " " << l.pointSize << " " << int(l.features.bits) << " "
              << colorToText(l.fontcolor) << " tag " << l.tagNumber << " " << int(l.justification) << "\n";
    }
    for (const TSVG& g : doc.svgs) {
        o << "graphic " << int(g.element) << " page " << g.page << " stroke " << colorToText(g.stroke) << " "
          << dim(g.stroke_width) << " dash " << g.dashStyle << " fill " << colorToText(g.fill) << " visibility "
          << int(g.visibility) << " radius " << dim(g.radius) << " corner " << dim(g.rrcorner) << " arrow "
          << dim(g.arrowWidth) << " rotation " << g.rotation << " anchor " << int(g.Anchor) << " text " << g.labelText
          << " id " << g.idss << " font " << g.textFontCSS.fontName << " " << dim(g.textFontCSS.fontSize) << " "
          << int(g.textFontCSS.fontStyle.bits) << " points";
        // Each graphic point is printed as the coordinates of the column it indexes.
        for (const int32_t q : graphicPoints(g)) o << " " << at(q);
        o << "\n";
    }
    for (const std::string& t : doc.tagTexts) o << "tag " << t << "\n";
    return o.str();
}

inline TreadOptions quiet() {
    TreadOptions o;
    // Notices are dropped, so reading writes nothing to the test output.
    o.notice = [](const std::string&, const std::string&) {};
    // Every web read answers 404 without touching the network, so http pictures count as not
    // found.
    o.webRead = [](TWeb&) { return 404; };
    return o;
}

inline std::string readInto(TDocument& doc, const std::string& fileName, const std::string& text) {
    // The document is cleared first, so one TDocument can be read into again.
    doc.newDocument();
    doc.filename = fileName;
    try {
        const int r = readDocument(doc, fileName, &text, quiet());
        // r=4 gives 3 pages, and any r of 2 or below gives 1.
        doc.pages = r - 1 < 1 ? 1 : r - 1;
        doc.validateIDs();
    } catch (const Exception& e) {
        // An exception during reading becomes the message returned, and faultOf() treats it as a
        // refusal.
        return e.what();
    }
    // The result is empty only when the reader reported nothing as not kept.
    return doc.notKept;
}

// The first difference of two texts, line by line; empty when equal.
inline std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string la, lb, before;
    for (int n = 1;; ++n) {
        // Both streams are read on every pass, so their line numbers stay aligned.
        const bool ha = bool(std::getline(x, la)), hb = bool(std::getline(y, lb));
        if (!ha && !hb) return {};
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(n) + " (after: " + before + "):\n  " + (ha ? la : "(none)") + "\n  " + (hb ? lb : "(none)");
        before = la;
    }
}

// The property for one document named name; empty when it holds, else what broke it.
inline std::string faultOf(const std::string& source, const std::string& name) {
    TDocument first, second;
    // Both models use 96 dpi, so pixel and inch values convert the same way on both sides.
    first.view().screenDPI = second.view().screenDPI = 96;
    if (std::string m = readInto(first, name, source); !m.empty()) return "generated document refused: " + m + "\n" + source;
    // The first document is saved to memory only after it read without complaint.
    const std::string saved = savetomemory(first);
    if (std::string m = readInto(second, name, saved); !m.empty()) return "saved document refused: " + m + "\n" + saved;
    // This compares the model values, which shows what the save dropped or changed.
    if (std::string d = firstDifference(modelText(first), modelText(second)); !d.empty())
        return "a value changed on the round trip, " + d + "\n" + source + "\nsaved as:\n" + saved;
    // A second save must be byte for byte the same as the first.
    if (std::string d = firstDifference(saved, savetomemory(second)); !d.empty()) return "the second save differs, " + d;
    return {};
}

// The property for one seed's generated document.
inline std::string fault(uint64_t seed, const std::string& folder) {
    Tgenerator g(seed, folder);
    // The pictures must exist before the document is read, since its local references point to
    // them.
    g.makeFiles();
    return faultOf(g.document(), folder + "/doc.html");
}

}  // namespace qwroundtrip
