// PDF files read back with poppler's own tools (poppler-utils): what a PDF viewer
// would show of them, independent of the program that wrote them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qwinkmeasure.h"
#include "qwtestproc.h"

namespace qwtest {

// Standard output of a poppler tool; exitCode -1 when it did not run.
inline TRun popplerTool(const char* tool, const std::vector<std::string>& args) {
    TScratch s;
    return runProgram(std::string("/usr/bin/") + tool, args, (s.dir / "out").string());
}

// The value of "Name:" in pdfinfo's report, or empty.
inline std::string pdfInfo(const std::filesystem::path& pdf, const std::string& name) {
    const std::string out = "\n" + popplerTool("pdfinfo", {pdf.string()}).out;  // the first line too
    const size_t at = out.find("\n" + name + ":");
    if (at == std::string::npos) return "";
    const size_t from = out.find_first_not_of(' ', at + name.size() + 2);
    return out.substr(from, out.find('\n', from) - from);
}

inline int pdfPages(const std::filesystem::path& pdf) { return std::atoi(pdfInfo(pdf, "Pages").c_str()); }

// Width and height in points of the first page.
inline std::pair<double, double> pdfPageSize(const std::filesystem::path& pdf) {
    const std::string s = pdfInfo(pdf, "Page size");
    char* end = nullptr;
    const double w = std::strtod(s.c_str(), &end);
    const size_t x = s.find(" x ");
    return {w, x == std::string::npos ? 0 : std::strtod(s.c_str() + x + 3, nullptr)};
}

// The fonts pdffonts lists, each with whether it is embedded.
inline std::vector<std::pair<std::string, bool>> pdfFonts(const std::filesystem::path& pdf) {
    std::vector<std::pair<std::string, bool>> fonts;
    std::istringstream in(popplerTool("pdffonts", {pdf.string()}).out);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n < 2 || line.empty()) continue;  // the heading and its rule
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // name type... encoding emb sub uni object ID: emb is the fifth word from the end
        if (w.size() >= 6) fonts.emplace_back(w[0], w[w.size() - 5] == "yes");
    }
    return fonts;
}

// The text in content order ("-raw"), pages first..last (0: all).
inline std::string pdfText(const std::filesystem::path& pdf, int first = 0, int last = 0) {
    std::vector<std::string> args{"-raw", "-enc", "UTF-8"};
    if (first > 0) args.insert(args.end(), {"-f", std::to_string(first), "-l", std::to_string(last)});
    args.insert(args.end(), {pdf.string(), "-"});
    return popplerTool("pdftotext", args).out;
}

// One page rasterised in colour at dpi.
struct TRaster {
    int width = 0, height = 0;
    std::string rgb;  // 3 bytes a pixel, rows top to bottom
    int at(int x, int y, int channel) const { return uint8_t(rgb[size_t((y * width + x) * 3 + channel)]); }
};

inline TRaster pdfRaster(const std::filesystem::path& pdf, int page, int dpi = 96) {
    TScratch s;
    const std::string p = std::to_string(page);
    runProgram("/usr/bin/pdftoppm", {"-r", std::to_string(dpi), "-f", p, "-l", p, "-singlefile", pdf.string(),
                                     (s.dir / "page").string()});
    const std::string ppm = readFile(s.dir / "page.ppm");
    TRaster r;
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> r.width >> r.height >> maxValue;
    if (magic != "P6" || maxValue != 255) return {};
    const size_t bytes = size_t(r.width) * size_t(r.height) * 3;
    if (ppm.size() < bytes) return {};
    r.rgb = ppm.substr(ppm.size() - bytes);
    return r;
}

// Share (0..1) of the ink of either page, on their common area, that the other does
// not match within one pixel.
inline double inkDifferingShare(const TRaster& a, const TRaster& b) {
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    if (w <= 0 || h <= 0) return 1;
    auto pa = [&](int x, int y, int c) { return a.at(x, y, c); };
    auto pb = [&](int x, int y, int c) { return b.at(x, y, c); };
    return inkDifference(pa, pb, w, h).share();
}

}  // namespace qwtest
