#include "updf.h"

#include <QIODevice>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "ufile.h"
#include "uheap.h"
#include "upaint.h"

QPageLayout paperLayout(const TDocument& doc) {
    const double w = convertDimension(doc.paper.width, ut_inch), h = convertDimension(doc.paper.height, ut_inch);
    // A landscape sheet is a portrait size turned, so that named sizes are recognised.
    const bool landscape = w > h;
    const QPageSize size(landscape ? QSizeF(h, w) : QSizeF(w, h), QPageSize::Inch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

namespace {

// What ends on this page paints nothing on the pages after it: it is passed over from now on,
// and a column's layout memory goes to the next page's columns instead of growing with the document.
void passAbove(TDocument& doc, TcolumnLayouts& layouts, TgraphicAreas& areas, int bottom, std::vector<uint8_t>& passed) {
    for (size_t j = 0; j < doc.zorderList.size(); ++j) {
        if (passed[j]) continue;
        const TZorderElement& z = doc.zorderList[j];
        if (z.ZO == ZO_SVG) {
            passed[j] = areas.at(doc, z.entry).bottom() <= bottom;
        } else if (z.entry >= 0 && size_t(z.entry) < doc.divs.size()) {
            const TDIV& d = doc.divs[size_t(z.entry)];
            if (d.visibility != visibility_visible || isPoint(d)) {
                passed[j] = 1;
            } else if (layouts.holds(z.entry) && columnArea(doc, layouts, z.entry).bottom() <= bottom) {
                layouts.retire(doc, z.entry);
                passed[j] = 1;
            }
        }
    }
}

}  // namespace

void paintPages(QPainter& p, QPagedPaintDevice& device, TDocument& doc, int first, int last) {
    TView& v = doc.view();
    const TView saved = v;
    TcolumnLayouts layouts;
    TgraphicAreas areas;
    std::vector<uint8_t> passed(doc.zorderList.size());
    TpaintOptions o;
    o.graphicAreas = &areas;
    o.passed = &passed;
    o.pageNumbers = false;
    o.guides = false;
    o.vectorText = true;
    // Painting happens in the document's own pixels, so geometry is exactly the window's.
    const double scale = double(device.logicalDpiX()) / doc.screenDPI();
    for (int k = first; k <= last; ++k) {
        if (k > first) device.newPage();
        v.clientTopMemo = 0;
        v.hScrollPos = 10;
        v.vScrollPos = 10 + (k - 1) * doc.pageStride();
        placeHandles(doc);
        const TpageRect r = pageRect(doc, k);
        o.clip = QRect(0, 0, r.pw, r.ph);
        p.save();
        p.scale(scale, scale);
        p.setClipRect(o.clip);
        paintDocument(p, doc, layouts, o);
        p.restore();
        passAbove(doc, layouts, areas, o.clip.bottom(), passed);
    }
    v = saved;
    placeHandles(doc);
}

namespace {

// The PDF engine's many small writes gathered into large ones on a TAtomicFile, whose
// reason for a failure (a full disk) is the system's, also after a short write.
class TatomicDevice : public QIODevice {
public:
    explicit TatomicDevice(TAtomicFile& f) : file(f) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool drain() {
        if (!pending.empty() && !file.write(pending)) return false;
        pending.clear();
        return true;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 n) override {
        pending.append(data, size_t(n));
        if (pending.size() < (1u << 16) || drain()) return n;
        setErrorString(QString::fromStdString(file.error()));
        return -1;
    }

private:
    TAtomicFile& file;
    std::string pending;
};

}  // namespace

bool writePdf(TDocument& doc, const std::string& path, int first, int last, std::string& error, int mode,
              const std::string& xmp) {
    // The engine takes buffers of megabytes and a compressor for every page.
    keepFreedMemory();
    first = std::max(first, 1);
    last = std::max(first, std::min(last, int(doc.pages)));
    TAtomicFile file(path, mode);
    if (!file.ok()) {
        error = file.error();
        return false;
    }
    TatomicDevice out(file);
    {
        QPdfWriter writer(&out);
        writer.setCreator("folant");
        writer.setTitle(QString::fromStdString(doc.documentTitle));
        writer.setPageLayout(paperLayout(doc));
        if (!xmp.empty()) writer.setDocumentXmpMetadata(QByteArray::fromStdString(xmp));
        QPainter p;
        if (!p.begin(&writer)) {
            error = "cannot start a PDF";
            return false;
        }
        const TsmallPagesAboveTop sparse;
        paintPages(p, writer, doc, first, last);
        p.end();
    }
    // The engine does not report a failed write; the file does.
    if (out.drain() && file.commit()) return true;
    error = file.error();
    return false;
}

struct TPdfBook::TBookFile {
    TAtomicFile file;
    TatomicDevice out{file};
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    TBookFile(const std::string& path, int mode) : file(path, mode) {}
};

TPdfBook::TPdfBook(const std::string& path, int mode) : file(std::make_unique<TBookFile>(path, mode)) {
    keepFreedMemory();
}

TPdfBook::~TPdfBook() {
    if (file && file->painter.isActive()) file->painter.end();
}

bool TPdfBook::add(TDocument& doc, std::string& error) {
    TBookFile& f = *file;
    if (!f.file.ok()) {
        error = f.file.error();
        return false;
    }
    if (!f.writer) {
        f.writer = std::make_unique<QPdfWriter>(&f.out);
        f.writer->setCreator("folant");
        f.writer->setTitle(QString::fromStdString(doc.documentTitle));
        f.writer->setPageLayout(paperLayout(doc));
        if (!f.painter.begin(f.writer.get())) {
            error = "cannot start a PDF";
            return false;
        }
    } else {
        f.writer->setPageLayout(paperLayout(doc));
        f.writer->newPage();
    }
    paintPages(f.painter, *f.writer, doc, 1, int(doc.pages));
    ++count;
    return true;
}

bool TPdfBook::finish(std::string& error) {
    TBookFile& f = *file;
    if (!f.writer) return true;
    f.painter.end();
    f.writer.reset();
    if (f.out.drain() && f.file.commit()) return true;
    error = f.file.error();
    return false;
}
