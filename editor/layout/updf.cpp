#include "updf.h"

#include <QFile>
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

void paintPages(QPainter& p, QPagedPaintDevice& device, TDocument& doc, int first, int last) {
    TView& v = doc.view();
    const TView saved = v;
    TcolumnLayouts layouts;
    TpaintOptions o;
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
    }
    v = saved;
    placeHandles(doc);
}

bool writePdf(TDocument& doc, const std::string& path, int first, int last, std::string& error, int mode) {
    // The engine takes buffers of megabytes and a compressor for every page.
    keepFreedMemory();
    first = std::max(first, 1);
    last = std::max(first, std::min(last, int(doc.pages)));
    TAtomicFile file(path, mode);
    QFile out;
    if (!file.ok() || !out.open(file.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        error = file.ok() ? out.errorString().toStdString() : file.error();
        return false;
    }
    {
        QPdfWriter writer(&out);
        writer.setCreator("folant");
        writer.setTitle(QString::fromStdString(doc.documentTitle));
        writer.setPageLayout(paperLayout(doc));
        QPainter p;
        if (!p.begin(&writer)) {
            error = "cannot start a PDF";
            return false;
        }
        paintPages(p, writer, doc, first, last);
        p.end();
    }
    // The writer does not report a failed write; the file does.
    if (!out.flush() || out.error() != QFileDevice::NoError) {
        error = out.errorString().toStdString();
        return false;
    }
    out.close();
    if (file.commit()) return true;
    error = file.error();
    return false;
}
