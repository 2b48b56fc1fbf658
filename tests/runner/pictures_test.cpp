// A filled document keeps its template's pictures wherever it is written: Chromium shows
// them in copies written into another folder and in the documents the viewer files.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "tarvik_run.h"
#include "upng.h"

namespace fs = std::filesystem;

namespace {

// The folder name needs percent-encoding: the expected src values below spell it tpl%20%C3%A4, so
// a link that copied the name raw would fail that check even when Chromium could still find the
// file.
const std::string folder = "tpl \xC3\xA4";  // a space and a letter a URL must encode

// One 100mm x 150mm page with a "name" field and a picture linked only as logo.png, so a copy
// finds the picture only while it sits in the same folder as logo.png.
const std::string labelTemplate =
    "<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html>\r\n <head>\r\n  <title>L</title>\r\n"
    "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>\r\n"
    "  <style>\r\n   @page { size: 100mm 150mm; margin: 0 }\r\n   body { margin: 0 }\r\n"
    "   @media screen,print { .PAGE { width:100mm; height:150mm; position:relative; } }\r\n  </style>\r\n"
    " </head>\r\n <body>\r\n  <div class=\"PAGE\" id=\"PAGE1\" >\r\n"
    "    <div style=\"width: 2.000in; position:absolute; top: 0.20in; left: 0.20in;\" class=\"COLUMN\" id=\"C1\">\r\n"
    "      <div style=\"line-height:8px;text-align: left;\" class=\"PARAGRAPH\" id=\"P1\">\r\n"
    "<span style=\"font: normal normal 12pt 'Arial';color:black;\" class=\"TEXT\" id=\"T1\"><a data-lmfield=\"name\">N</a>"
    "</span></div>\r\n    </div>\r\n"
    "    <div style=\"width: 1.000in; position:absolute; top: 1.00in; left: 0.20in;\" class=\"COLUMN\" id=\"C2\">\r\n"
    "      <img src=\"logo.png\" style=\"width:100%;height:auto;\" class=\"IMAGE\" id=\"I1\"/>\r\n    </div>\r\n"
    "  </div>\r\n </body>\r\n</html>\r\n";

// A 40 x 40 picture of pure red: 3 bytes a pixel and rows of 40 * 3 = 120 bytes, all zero but the
// red channel.
std::string redSquare() {
    std::vector<uint8_t> rows(40 * 40 * 3, 0);
    // k runs 0, 3, 6, ..., the first byte of each pixel, so only red is set to 255.
    for (size_t k = 0; k < rows.size(); k += 3) rows[k] = 255;
    return writePng({rows.data(), 40 * 3, 40, 40, TpngPixels::rgb});
}

// Pixels Chromium paints red when it shows the document.
int redPixelsInChromium(const std::string& doc, const TempDir& dir) {
    const std::string shot = dir.file("shot.png");
    // The old shot is removed so that, if Chromium writes none, the read below fails with -1
    // instead of counting the previous document's pixels.
    fs::remove(shot);
    // The profile and HOME sit inside the test folder, so Chromium keeps no state between calls or
    // outside the test.
    runTarvik({"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
               "--user-data-dir=" + dir.file("profile"), "--window-size=400,600", "--screenshot=" + shot,
               "file://" + doc},
              dir.path(), {"HOME=" + dir.path()}, CHROMIUM);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, shot.c_str())) return -1;
    // Asking libpng for RGB turns whatever the shot holds into 3 bytes a pixel for the count
    // below.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return -1;
    int red = 0;
    // A pixel counts as red when R > 200 and G and B are both below 60, which lets some
    // anti-aliasing pass.
    for (size_t k = 0; k + 2 < rgb.size(); k += 3) red += rgb[k] > 200 && rgb[k + 1] < 60 && rgb[k + 2] < 60;
    return red;
}

TEST(Pictures, TravelWithTheFilledCopyAndToTheViewer) {
    TempDir dir;
    fs::create_directories(dir.file(folder));
    fs::create_directories(dir.file("out/sub"));
    fs::create_directories(dir.file("run"));
    dir.write(folder + "/label.html", labelTemplate);
    dir.write(folder + "/logo.png", redSquare());
    // A control: this copy is two folders away from logo.png, so its relative link finds nothing.
    dir.write("out/sub/unfilled.html", labelTemplate);  // the picture is not beside it
    // The script writes one filled stream to two places, one beside the template and one two
    // folders away, then sends another fill to the viewer named PICTURES before telling it to
    // EXIT.
    dir.write("fill.lua",
              "local t = '" + folder + "/label.html'\n"
              "local fill = QWHTML{filename = t}\n"
              "QWreplaceElement(fill, QWfindAttribute(fill, 'data-lmfield', 'name'), 'Ann')\n"
              "local s = QWmemoryStream{}\n"
              "QWsavePrologue(fill, {s}) QWsaveBody(fill, {s}) QWsaveEpilogue(fill, {s})\n"
              "QWsaveToStream(s, 'out/sub/ann.html')\n"
              "QWsaveToStream(s, '" + folder + "/beside.html')\n"
              "local viewer = QWPipe{Name = 'PICTURES'}\nQWwait(viewer)\n"
              "assert(html(t, {name = 'Bo'}))\nhtml('', nil)\nprint(QWsend(viewer, 'EXIT'))\n");
    // XDG_RUNTIME_DIR and --inbox keep the viewer's socket and its filed documents inside the test
    // folder.
    TarvikRun r = runTarvik({"fill.lua"}, dir.path(), {"XDG_RUNTIME_DIR=" + dir.file("run"), "LUMETRA_OPTIONS=--inbox " + dir.file("inbox")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string real = fs::canonical(dir.path()).string();
    // The expected links: ../../ climbs from out/sub back to the test folder, the copy beside the
    // template keeps logo.png, and the filed copy gets an absolute file URL.
    const struct {
        std::string file, src;
    } copies[] = {
        {"out/sub/ann.html", "src=\"../../tpl%20%C3%A4/logo.png\""},
        {folder + "/beside.html", "src=\"logo.png\""},
        {"inbox/000001.html", "src=\"file://" + real + "/tpl%20%C3%A4/logo.png\""},
    };
    EXPECT_EQ(redPixelsInChromium(dir.file("out/sub/unfilled.html"), dir), 0) << "a broken picture shows no red";
    for (const auto& c : copies) {
        EXPECT_NE(dir.read(c.file).find(c.src), std::string::npos) << c.file << "\n" << dir.read(c.file);
        // The picture is 1in wide at CSS's 96 px per inch, about 96 x 96 = 9216 pixels, so more
        // than 80 * 80 = 6400 red pixels means it was drawn.
        EXPECT_GT(redPixelsInChromium(dir.file(c.file), dir), 80 * 80) << c.file;
    }
}

}  // namespace
