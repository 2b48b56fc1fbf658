// Page N of a document painted by `folant --render` against headless Chromium's
// screenshot of the same page at the same pixel size: the share of pixels that
// agree within a tolerance per channel, the share of the ink of either picture
// that the other does not match within one pixel, and a difference picture.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "qwinkmeasure.h"

namespace {

struct Toptions {
    QString folant = "folant", chromium = "chromium", file, diff, keep;
    int page = 1, tolerance = 64;
    double min = 0, maxInk = 100;
};

const char* const usage =
    "usage: render-compare [--folant PATH] [--chromium PATH] [--page N] [--tolerance T]\n"
    "                      [--diff PNG] [--keep DIR] [--min PERCENT] [--max-ink PERCENT] FILE\n";

bool parse(const QStringList& a, Toptions& o) {
    for (qsizetype k = 1; k < a.size(); ++k) {
        const QString& name = a[k];
        if (!name.startsWith("--")) {
            if (!o.file.isEmpty()) return false;
            o.file = name;
            continue;
        }
        if (k + 1 >= a.size()) return false;
        const QString v = a[++k];
        bool ok = true;
        if (name == "--folant") o.folant = v;
        else if (name == "--chromium") o.chromium = v;
        else if (name == "--page") o.page = v.toInt(&ok);
        else if (name == "--tolerance") o.tolerance = v.toInt(&ok);
        else if (name == "--diff") o.diff = v;
        else if (name == "--keep") o.keep = v;
        else if (name == "--min") o.min = v.toDouble(&ok);
        else if (name == "--max-ink") o.maxInk = v.toDouble(&ok);
        else return false;
        if (!ok) return false;
    }
    return !o.file.isEmpty() && o.page >= 1;
}

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stdout, "render-compare: %s\n", message.toLocal8Bit().constData());
    std::exit(1);
}

QString program(const QString& name, const QString& path) {
    const QString found = QStandardPaths::findExecutable(path);
    if (found.isEmpty() && !QFileInfo(path).isExecutable()) fail(name + " not found (" + path + ")");
    return found.isEmpty() ? path : found;
}

// Runs exe until it has written the picture out; Chromium sometimes exits
// badly after writing its screenshot, so the picture is what counts.
void run(const QString& exe, const QStringList& args, const QString& out) {
    QFile::remove(out);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, args);
    const bool finished = p.waitForFinished(120000);
    if (!finished || !QFileInfo(out).size())
        fail(QFileInfo(exe).fileName() + " failed: " + QString::fromLocal8Bit(p.readAll()).trimmed().right(400));
}

// The document as the browser shows it, with page N alone at the top-left
// corner: no body margin, no page margin or shadow (the page keeps its border).
QByteArray browserCopy(const QByteArray& html, const QString& folder, int page) {
    const QByteArray head = "<base href=\"" + QUrl::fromLocalFile(folder + "/").toEncoded() +
                            "\"><style>html,body{margin:0!important;padding:0!important;overflow:hidden!important}"
                            "div.PAGE{margin:0!important;box-shadow:none!important}</style>";
    const QByteArray script = "<script>document.querySelectorAll('div.PAGE').forEach((p, i) => { if (i != " +
                              QByteArray::number(page - 1) + ") p.style.display = 'none'; });</script>";
    QByteArray out = html;
    const qsizetype h = out.indexOf("</head>");
    if (h >= 0) out.insert(h, head);
    else out.prepend(head);
    const qsizetype b = out.lastIndexOf("</body>");
    if (b >= 0) out.insert(b, script);
    else out.append(script);
    return out;
}

int gray(QRgb c) { return (qRed(c) * 11 + qGreen(c) * 16 + qBlue(c) * 5) / 32; }

// The share of either picture's ink the other does not match within a pixel.
qwtest::TinkCount inkDifference(const QImage& a, const QImage& b) {
    auto channel = [](const QImage& i) {
        return [&i](int x, int y, int c) {
            const QRgb p = reinterpret_cast<const QRgb*>(i.constScanLine(y))[x];
            return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
        };
    };
    return qwtest::inkDifference(channel(a), channel(b), a.width(), a.height());
}

// The picture moved right and down by n pixels, white coming in.
QImage moved(const QImage& a, int n) {
    QImage out(a.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    for (int y = 0; y + n < a.height(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(a.constScanLine(y)), a.width() - n,
                    reinterpret_cast<QRgb*>(out.scanLine(y + n)) + n);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Toptions o;
    if (!parse(app.arguments(), o)) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QString folant = program("folant", o.folant), chromium = program("chromium", o.chromium);
    QFile in(o.file);
    if (!in.open(QIODevice::ReadOnly)) fail(o.file + ": " + in.errorString());
    QTemporaryDir scratch;
    if (!scratch.isValid()) fail("no temporary folder");
    const QString dir = o.keep.isEmpty() ? scratch.path() : o.keep;
    QDir().mkpath(dir);
    const QString ours = dir + "/folant.png", theirs = dir + "/chromium.png", copy = scratch.path() + "/page.html";

    run(folant, {"--render", o.file, "--page", QString::number(o.page), "--out", ours}, ours);
    const QImage a = QImage(ours).convertToFormat(QImage::Format_RGB32);
    if (a.isNull()) fail("no picture from folant");

    QFile c(copy);
    if (!c.open(QIODevice::WriteOnly) ||
        c.write(browserCopy(in.readAll(), QFileInfo(o.file).absolutePath(), o.page)) < 0 || !c.flush())
        fail("cannot write " + copy);
    c.close();
    run(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--disable-extensions", "--hide-scrollbars", "--force-device-scale-factor=1",
                   "--user-data-dir=" + scratch.path() + "/profile",
                   QString("--window-size=%1,%2").arg(a.width()).arg(a.height()), "--screenshot=" + theirs,
                   QUrl::fromLocalFile(copy).toString()},
        theirs);
    const QImage b = QImage(theirs).convertToFormat(QImage::Format_RGB32);
    if (b.size() != a.size()) fail(QString("Chromium's picture is %1x%2, folant's %3x%4")
                                       .arg(b.width()).arg(b.height()).arg(a.width()).arg(a.height()));

    // Agreeing pixels stay as a pale copy; red where folant is darker, blue where Chromium is.
    QImage diff(a.size(), QImage::Format_RGB32);
    int64_t agree = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *ra = reinterpret_cast<const QRgb*>(a.constScanLine(y)),
                   *rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        QRgb* rd = reinterpret_cast<QRgb*>(diff.scanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const bool same = std::abs(qRed(ra[x]) - qRed(rb[x])) <= o.tolerance &&
                              std::abs(qGreen(ra[x]) - qGreen(rb[x])) <= o.tolerance &&
                              std::abs(qBlue(ra[x]) - qBlue(rb[x])) <= o.tolerance;
            agree += same;
            const int pale = 255 - (255 - gray(ra[x])) / 4;
            rd[x] = same ? qRgb(pale, pale, pale) : gray(ra[x]) < gray(rb[x]) ? qRgb(230, 0, 0) : qRgb(0, 60, 230);
        }
    }
    if (!o.diff.isEmpty() && !diff.save(o.diff, "PNG")) fail("cannot write " + o.diff);
    const double all = 100.0 * agree / (int64_t(a.width()) * a.height());
    const qwtest::TinkCount ink = inkDifference(a, b);
    std::printf("%s page %d (%dx%d): %.2f%% of pixels agree within %d per channel; %.2f%% of the %lld pixels "
                "inked in either picture differ beyond a pixel\n",
                o.file.toLocal8Bit().constData(), o.page, a.width(), a.height(), all, o.tolerance,
                100 * ink.share(), (long long)ink.inked);
    // The floor must tell the page from a blank one and from one moved by 3 pixels.
    QImage blank(a.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    const double blankShare = 100 * inkDifference(blank, b).share(), movedShare = 100 * inkDifference(moved(a, 3), b).share();
    std::printf("a blank page: %.2f%% of the ink differs, the page moved by 3 pixels: %.2f%%\n", blankShare, movedShare);
    if (blankShare <= o.maxInk || movedShare <= o.maxInk) {
        std::printf("render-compare: the floor of %.2f%% cannot tell a blank or moved page\n", o.maxInk);
        return 1;
    }
    if (all < o.min || 100 * ink.share() > o.maxInk) {
        std::printf("render-compare: beyond the floor (%.2f%% of pixels agreeing, at most %.2f%% of the ink differing)\n",
                    o.min, o.maxInk);
        return 1;
    }
    return 0;
}
