// Pages onto paper: a document's pages through the page painter onto a paged
// device (a PDF file, a printer), one sheet per page of the document's paper,
// text as text.
#pragma once

#include <QPageLayout>
#include <memory>
#include <string>

class QPagedPaintDevice;
class QPainter;
class TDocument;

// The document's paper as a page layout without margins.
QPageLayout paperLayout(const TDocument& doc);

// Pages first..last (1-based) painted onto the device p is active on, a new
// sheet before each but the first; the view's scroll positions are kept.
void paintPages(QPainter& p, QPagedPaintDevice& device, TDocument& doc, int first, int last);

// Pages first..last as a vector PDF replacing path whole, or nothing written
// (false, error says why); mode as for writeFileAtomic.
// xmp, when given, is the file's XMP metadata.
bool writePdf(TDocument& doc, const std::string& path, int first, int last, std::string& error, int mode = -1,
              const std::string& xmp = {});

// Documents one after another into one PDF (each on its own paper), replacing path
// whole once finished, or nothing written. add and finish may run on different
// threads, never at once.
class TPdfBook {
public:
    TPdfBook(const std::string& path, int mode = -1);
    ~TPdfBook();
    TPdfBook(const TPdfBook&) = delete;
    TPdfBook& operator=(const TPdfBook&) = delete;
    // All pages of doc after those added before; false (error says why) once the
    // book cannot be written.
    bool add(TDocument& doc, std::string& error);
    // Writes the book when it holds a page; nothing when it holds none.
    bool finish(std::string& error);
    int documents() const { return count; }

private:
    struct TBookFile;
    std::unique_ptr<TBookFile> file;
    int count = 0;
};
