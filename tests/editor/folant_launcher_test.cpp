// folant as users type it: it becomes folant-window or folant-headless from its own folder,
// and what those say and return reaches the user unchanged; a missing one is named.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QProcess>
#include <filesystem>
#include <string>
#include <vector>

#include "qwtestproc.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

Result run(const fs::path& program, const QStringList& args) {
    QProcess p;
    p.start(QString::fromStdString(program.string()), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << program << " did not end within a minute";
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

const fs::path folant = FOLANT;

// The usage every program prints for a command line it does not take is the help.
std::string usage() {
    static const std::string help = run(folant, {"--help"}).out;
    EXPECT_EQ(help.rfind("usage: folant --check FILE [--fields]\n", 0), 0u) << help;
    return help;
}

const std::string document =
    "<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html><head><title>.</title><style>@page{size:4in 3in;margin:0}.PAGE{width:4in;height:3in}"
    "</style></head><body><div class=\"PAGE\"><div class=\"IMAGE\" style=\"top: 0.1in; left: 0.1in; width: 1in\">"
    "<img src=\"http://127.0.0.1:1/p.png\" style=\"width:100%;height:auto;\" class=\"IMAGE\" alt=\"p\"/></div><div class=\"COLUMN\" style=\"top: 1in; left: 1in; width: 1in\">"
    "<div class=\"PARAGRAPH\" style=\"text-align: left\"><span class=\"TEXT\" style=\"font: 12pt 'Arial'\">Ab</span>"
    "</div></div></div></body></html>";

struct Case {
    QStringList args;
    int code;
    std::string out, err;
};

void expectRuns(const fs::path& program, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Result r = run(program, c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, c.err) << c.args.join(' ').toStdString();
    }
}

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(FolantLauncher, WhatTheCommandsSayAndReturnPassesThrough) {
    qwtest::TScratch s;
    const fs::path missing = s.dir / "none.html";
    std::ofstream(s.dir / "doc.html", std::ios::binary) << document;
    expectRuns(folant, {
        {{"--version"}, 0, "folant 0.1\n", ""},
        {{"--check", q(missing)}, 1, "", "folant: " + missing.string() + ": File does not exist - " + missing.string() + "\n"},
        {{"--metrics", "css", "--check", q(missing)}, 2, "", "folant: --metrics takes browser or gdi\n"},
        {{"--bogus"}, 2, "", usage()},
        {{"one.html", "two.html"}, 2, "", usage()},
        // The picture's server is not there: a notice, and the document is accepted.
        {{"--check", q(s.dir / "doc.html")}, 0, "", "?Web read of http://127.0.0.1:1/p.png failed: Connection refused\n"},
    });
}

// Copies of the launcher and of the programs given, alone in a folder.
fs::path installed(const qwtest::TScratch& s, const std::vector<std::string>& siblings) {
    fs::copy_file(folant, s.dir / "folant");
    for (const std::string& name : siblings) fs::copy_file(folant.parent_path() / name, s.dir / name);
    return s.dir / "folant";
}

TEST(FolantLauncher, AProgramThatIsNotBesideItIsNamed) {
    qwtest::TScratch s;
    const fs::path alone = installed(s, {});
    std::ofstream(s.dir / "folant-window") << "not a program\n";
    fs::permissions(s.dir / "folant-window", fs::perms::owner_read | fs::perms::owner_write);
    const std::string dir = s.dir.string();
    expectRuns(alone, {
        {{"--version"}, 0, "folant 0.1\n", ""},
        {{"--help"}, 0, usage(), ""},
        {{"--check", "x.html"}, 127, "", "folant: cannot start " + dir + "/folant-headless: No such file or directory\n"},
        {{"x.html"}, 126, "", "folant: cannot start " + dir + "/folant-window: Permission denied\n"},
        {{}, 126, "", "folant: cannot start " + dir + "/folant-window: Permission denied\n"},
    });
}

// Without its web module the headless program still reads the document; the picture is
// missing, with the reason.
TEST(FolantLauncher, WithoutTheWebModuleAWebPictureIsMissingWithTheReason) {
    qwtest::TScratch s;
    const fs::path program = installed(s, {"folant-headless"});
    std::ofstream(s.dir / "doc.html", std::ios::binary) << document;
    expectRuns(program, {
        {{"--check", q(s.dir / "doc.html")}, 0, "",
         "?Web read of http://127.0.0.1:1/p.png needs " + s.dir.string() +
             "/folant-web.so: cannot open shared object file: No such file or directory\n"},
    });
}

}  // namespace
