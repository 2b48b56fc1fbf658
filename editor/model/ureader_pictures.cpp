// The picture of an image column: web, inline data, file or placeholder.
#include <sys/stat.h>

#include <QBuffer>
#include <QImageReader>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <iterator>

#include "UwebRead.h"
#include "qwerror.h"
#include "ubase64.h"
#include "ureader.h"
#include "ureader_impl.h"
#include "uurl.h"
#include "ustr.h"

namespace {

// A missing picture: a grey frame with a red cross.
const char* const placeholderIcon =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAU0lEQVR42mNoIBEwAPEdBob/RACgMqgGCIegaiCJ0IBfD1wKRQMuPciC6Bow9aBxsWhAVoRpIXYNEKVYnUclDaQ5iTRPkxaspEUcaUmD5MRHEgAAtyFoN2KIz8gAAAAASUVORK5CYII=";

// Decoded by Qt's readers, which refuse pictures beyond their allocation limit. Why the
// picture could not be read, or empty.
std::string decodeBytes(TDIV& d, const std::string& bytes) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage picture;
    if (!reader.read(&picture)) return reader.errorString().toStdString();
    d.xbmp = std::move(picture);
    return {};
}

// File names are the system's bytes, whatever their encoding.
bool isFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string decodeFile(TDIV& d, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.good() || in.eof() ? decodeBytes(d, bytes) : "the file cannot be read";
}

// The built-in placeholder; the writer drops the mark and keeps the name.
void showPlaceholder(TDIV& d, const std::string& name) {
    decodeBytes(d, base64Decode(placeholderIcon));
    d.url = "(Not found) " + name;
}

// The n-th comma-separated piece of s (empty past the last).
std::string_view commaPiece(std::string_view s, int n) {
    size_t from = 0;
    for (; n > 0; --n) {
        const size_t comma = s.find(',', from);
        if (comma == std::string_view::npos) return {};
        from = comma + 1;
    }
    return s.substr(from, s.find(',', from) - from);
}

double inches(const TDimension& d) { return convertDimension(d, ut_inch); }

}  // namespace

// A picture that is there but cannot be decoded stays blank, its source kept for saving;
// the reader is told which and where.
void Treader::unreadable(const std::string& why, int element) {
    if (!why.empty()) options.notice(located("Picture cannot be read (" + why + ")", element), "");
}

bool picturesConfinedByEnvironment() {
    const char* v = std::getenv("QUENWICK_CONFINE_PICTURES");
    return v && std::string_view(v) == "1";
}

bool Treader::mayRead(const std::string& path) const {
    if (!options.confinePictures) return true;
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free),
        base(folder.empty() ? nullptr : realpath(folder.c_str(), nullptr), &std::free);
    if (!real || !base) return false;
    std::string inside(base.get());
    if (inside.back() != '/') inside += '/';
    return std::string_view(real.get()).substr(0, inside.size()) == inside;
}

void Treader::picture(int element) {
    TDIV& d = doc.divs[size_t(doc.focusedDiv)];
    TattributeCollection attrs(xml, element);
    const std::string src = attrs.value("src");
    const bool fromWeb = startsWithNoCase(src, "http://") || startsWithNoCase(src, "https://");
    if (fromWeb && options.confinePictures) {
        options.notice(located("Web picture not fetched (pictures are confined to the document's folder)", element), "");
        showPlaceholder(d, src);
    } else if (fromWeb) {
        TWeb web;
        web.url = src;
        // A picture that cannot be fetched is shown as a missing file is; its address is kept for saving.
        try {
            const int status = options.webRead(web);
            if (status == 200) {
                d.url = src;
                unreadable(decodeBytes(d, web.m), element);
            } else {
                options.notice(src + "\n" + web.statusText, "Error " + std::to_string(status));
                showPlaceholder(d, src);
            }
        } catch (const Exception& e) {
            options.notice(e.what(), "");
            showPlaceholder(d, src);
        }
    } else if (startsWithNoCase(src, "data:")) {
        const std::string_view header = commaPiece(src, 0), payload = commaPiece(src, 1);
        d.url.assign(header).append(",").append(attrs.value("alt"));
        d.mime.reserve(header.size() + 1 + payload.size());
        d.mime.assign(header).append(",").append(payload);
        auto [known, fresh] = inlinePictures.try_emplace(std::string(payload));
        if (fresh) {
            unreadable(decodeBytes(d, base64Decode(payload)), element);
            known->second = d.xbmp;
        } else {
            d.xbmp = known->second;
        }
    } else {
        d.mime.clear();
        std::string path = src;
        if (!isFile(path)) {
            path = startsWithNoCase(src, "file:") ? fileURLToPath(src) : resolveAgainstFolder(folder, src);
            if (path.empty() && startsWithNoCase(src, "file:")) fail("Could not read URL " + src, element);
            if (!isFile(path) && isFile(folder + src)) path = folder + src;
        }
        if (isFile(path) && !mayRead(path)) {
            options.notice(located("Picture outside the document's folder not read (pictures are confined to it)", element), "");
            showPlaceholder(d, src);
        } else if (isFile(path)) {
            d.url = path;
            unreadable(decodeFile(d, path), element);
        } else {
            options.notice("Image file \"" + path + "\" not found", "");
            showPlaceholder(d, path);
        }
    }
    if (!hasS || d.xbmp.width() <= 0) return;
    takeBox(d, s);
    const double horizontal = inches(d.dborder_Right.bWidth) + inches(d.dpadding_Right) + inches(d.dpadding_Left) +
                              inches(d.dborder_Left.bWidth);
    const double vertical = inches(d.dborder_Top.bWidth) + inches(d.dpadding_Top) + inches(d.dpadding_Bottom) +
                            inches(d.dborder_Bottom.bWidth);
    d.scale = (inches(d.width) - horizontal) / (d.xbmp.width() / 96.0);
    d.xheight = d.xbmp.height() * 100 * d.scale + vertical * 9600;
}
