/*
 * Turns a filed document into its PDF. headMeta reads only the head to find the lmpdf and lmrecord
 * marks; askedPdfName and freeName pick the file name. pagePlaces turns the record mark into
 * per-page places for the XMP. writeReceivedPdf reads the model, lists the name with the run, and
 * writes the PDF.
 */
#include "ureceived.h"

#include <cstdio>
#include <exception>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "u4defs.h"
#include "updf.h"
#include "ureader.h"
#include "ujoin.h"
#include "updfrun.h"

std::unique_ptr<TDocument> readReceived(const std::string& path) {
    auto doc = std::make_unique<TDocument>();
    doc->newDocument();
    doc->filename = path;
    const int result = readDocument(*doc, path);
    // One less than the reader's result, and never below 1: a result of 4 gives 3 pages, and 0 or
    // 1 gives 1.
    doc->pages = result - 1 < 1 ? 1 : result - 1;
    doc->validateIDs();
    return doc;
}

namespace {

std::string unescaped(std::string_view s) {
    // Only these five entities are decoded; "a&amp;b" becomes "a&b", and any other entity stays as
    // written.
    static const std::pair<std::string_view, char> entities[] = {
        {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#39;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        bool done = false;
        for (const auto& [entity, c] : entities)
            if (s.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size() - 1;
                done = true;
                break;
            }
        if (!done) out += s[i];
    }
    return out;
}

// A name that stays a file of the PDF folder: no folder part, not hidden (the
// viewer's temporaries begin with "."), no control characters, not too long.
bool plainFileName(const std::string& name) {
    // The 200-byte limit and the leading-dot rule keep asked names apart from the viewer's hidden
    // files.
    if (name.empty() || name[0] == '.' || name.size() > 200) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) return false;
    return true;
}

bool endsWithPdf(const std::string& name) {
    // Matching is case-insensitive, so "A.PDF" ends in .pdf; ".pdf" alone is too short to count.
    return name.size() > 4 && std::equal(name.end() - 4, name.end(), ".pdf", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The name, or with "-2", "-3", ... before ".pdf" when it is taken.
std::string freeName(const std::filesystem::path& dir, const std::string& name, const TPdfRun* run) {
    // name always ends in a four-character .pdf here; if "report.pdf" is taken, "report-2.pdf" is
    // tried next.
    const std::string stem = name.substr(0, name.size() - 4), ext = name.substr(name.size() - 4);
    // With a run, a file left by an earlier run is not taken and gets overwritten.
    auto taken = [&](const std::string& n) { return run ? run->writtenThisRun(n) : std::filesystem::exists(dir / n); };
    std::string candidate = name;
    for (int k = 2; taken(candidate); ++k) candidate = stem + "-" + std::to_string(k) + ext;
    return candidate;
}

}  // namespace

std::string headMeta(const std::string& htmlPath, std::string_view name) {
    // Only the head is read: a document's body may be large.
    std::ifstream in(htmlPath, std::ios::binary);
    std::string head;
    char chunk[4096];
    // Chunks accumulate until "</head" appears or 64 KiB are read, so a tag split across two
    // chunks is still found.
    while (head.size() < 65536 && head.find("</head") == std::string::npos &&
           in.read(chunk, sizeof chunk).gcount() > 0)
        head.append(chunk, size_t(in.gcount()));
    const std::string mark = "<meta name=\"" + std::string(name) + "\" content=\"";
    size_t at = head.find(mark);
    // The content ends at the first quote after the mark; entities are decoded only after it is
    // cut out.
    size_t end = at == std::string::npos ? at : head.find('"', at + mark.size());
    if (end == std::string::npos) return "";
    return unescaped(std::string_view(head).substr(at + mark.size(), end - at - mark.size()));
}

std::vector<TPagePlace> pagePlaces(const std::string& htmlPath, int pages) {
    TPagePlace place;
    if (!parsePlace(recordMark(htmlPath), place)) return {};
    // Every page gets the same place, and there is at least one even when pages is 0.
    return std::vector<TPagePlace>(size_t(std::max(pages, 1)), place);
}

std::string askedPdfName(const std::string& htmlPath) {
    std::string name = headMeta(htmlPath, "lmpdf");
    if (name.empty()) return "";
    if (!endsWithPdf(name)) name += ".pdf";
    return plainFileName(name) ? name : "";
}

TpdfResult writeReceivedPdf(const std::string& dir, uint32_t n, const std::string& htmlPath, std::string& error,
                            TPdfRun* run) {
    char numbered[32];
    std::snprintf(numbered, sizeof numbered, "%06u.pdf", n);
    const std::string asked = askedPdfName(htmlPath);
    // Numbered names are used as they are; only asked names get a suffix when taken.
    const std::string name = asked.empty() ? numbered : freeName(dir, asked, run);
    const std::string target = (std::filesystem::path(dir) / name).string();
    std::unique_ptr<TDocument> doc;
    try {
        doc = readReceived(htmlPath);
    } catch (const std::exception& e) {
        error = htmlPath + " is not a page document (" + e.what() + "); no " + name;
        return pr_refused;
    }
    // Listed first: a viewer killed while it writes leaves no PDF of its run unlisted.
    if (run && !run->writing(name)) std::fprintf(stderr, "lumetra: cannot list %s as this run's\n", name.c_str());
    // A listing failure is only reported, and the PDF is still written with all pages and their
    // places.
    if (writePdf(*doc, target, 1, doc->pages, error, -1, placesXmp(pagePlaces(htmlPath, doc->pages))))
        return pr_written;
    error = "cannot write " + target + ": " + error;
    return pr_failed;
}
