#include "ureceived.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include "u4defs.h"
#include "updf.h"
#include "ureader.h"

std::unique_ptr<TDocument> readReceived(const std::string& path) {
    auto doc = std::make_unique<TDocument>();
    doc->newDocument();
    doc->filename = path;
    const int result = readDocument(*doc, path);
    doc->pages = result - 1 < 1 ? 1 : result - 1;
    doc->validateIDs();
    return doc;
}

TpdfResult writeReceivedPdf(const std::string& dir, uint32_t n, const std::string& htmlPath, std::string& error) {
    char name[32];
    std::snprintf(name, sizeof name, "%06u.pdf", n);
    const std::string target = (std::filesystem::path(dir) / name).string();
    std::unique_ptr<TDocument> doc;
    try {
        doc = readReceived(htmlPath);
    } catch (const std::exception& e) {
        error = htmlPath + " is not a page document (" + e.what() + "); no " + name;
        return pr_refused;
    }
    if (writePdf(*doc, target, 1, doc->pages, error, 0600)) return pr_written;
    error = "cannot write " + target + ": " + error;
    return pr_failed;
}
