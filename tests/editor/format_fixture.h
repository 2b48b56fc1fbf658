// A fresh document per test, and documents written as text around a body.
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <string>

#include "UHTMLout.h"
#include "qwerror.h"
#include "u4defs.h"
#include "ureader.h"

// The folder of this test program's files (ctest runs every test as a program of its own,
// so every test has its own), removed when the program ends.
inline const std::string& testFolder() {
    static QTemporaryDir dir(QDir::tempPath() + "/quenwick-tests-XXXXXX");
    static const std::string path = dir.path().toStdString();
    return path;
}

class FormatTest : public testing::Test {
public:
    // The writer's prologue (title T, A4) followed by the given body lines.
    static std::string document(const std::string& body, const std::string& head = prologue()) {
        return head + " <body>\r\n" + body + " </body>\r\n</html>\r\n";
    }
    static std::string prologue() {
        static const std::string p = [] {
            TDocument doc;
            doc.newDocument();
            doc.documentTitle = "T";
            doc.overlays.clear();
            const std::string all = savetomemory(doc);
            return all.substr(0, all.find(" <body>\r\n"));
        }();
        return p;
    }
    static std::string page(const std::string& content, int n = 1) {
        return "  <div class=\"PAGE\" id=\"PAGE" + std::to_string(n) + "\" >\r\n  <!-- ************ -->\r\n" + content +
               "  </div><!-- PAGE" + std::to_string(n) + " -->\r\n\r\n";
    }

protected:
    TDocument doc;

    void SetUp() override {
        doc.view().screenDPI = 96;
        doc.paper = TPAPER("A4", ptPortrait);
        doc.newDocument();
        doc.filename = testFolder() + "/doc.html";
        notices.clear();
        options.notice = [this](const std::string& text, const std::string& caption) {
            notices.push_back(caption.empty() ? text : caption + ": " + text);
        };
    }
    void TearDown() override { doc.newDocument(); }

    // Reads text as the file commands do: New first.
    int read(const std::string& text) {
        const std::string keep = doc.filename;
        doc.newDocument();
        doc.filename = keep;
        const int r = readDocument(doc, doc.filename, &text, options);
        doc.pages = r - 1 < 1 ? 1 : r - 1;
        return r;
    }
    // The reader's message for a text; empty when it is read.
    std::string message(const std::string& text) {
        try {
            read(text);
        } catch (const Exception& e) {
            return e.what();
        }
        return {};
    }
    std::vector<std::string> notices;
    TreadOptions options;  // notices go to `notices`
};

// A picture filled with one colour, as PNG bytes.
inline QByteArray pngOf(int width, int height, Qt::GlobalColor colour) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// A text column with one paragraph of one run.
inline std::string column(const std::string& runs, const std::string& style = "width: 3.000in; position:absolute; top: 1.00in; left: 1.00in;",
                          const std::string& align = "left") {
    return "    <div style=\"" + style + "\" class=\"COLUMN\" id=\"C\">\r\n      <div style=\"line-height:8px;text-align: " +
           align + ";\" class=\"PARAGRAPH\" id=\"P\">\r\n" + runs + "</div>\r\n    </div>\r\n";
}

inline std::string run(const std::string& text, const std::string& style = "font: normal normal 12pt 'Arial';color:black;") {
    return "<span style=\"" + style + "\" class=\"TEXT\" id=\"T\">" + text + "</span>";
}
