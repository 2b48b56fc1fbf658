// lumetra FILE /reload: the first call becomes the user's file viewer; later calls have that
// viewer show their file (reading it again each time) and end; failures say why, exit 2.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "qwtestproc.h"

using namespace qwtest;
namespace fs = std::filesystem;

namespace {

const std::string document =
    "\xEF\xBB\xBF<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html>\r\n <head>\r\n"
    "  <title>\r\nt\r\n  </title>\r\n  <style>\r\n    .PAGE {\r\n      width:2.000in;\r\n      height:1.000in;\r\n"
    "    }\r\n  </style>\r\n </head>\r\n <body>\r\n  <div class=\"PAGE\" id=\"PAGE1\" >\r\n  </div>\r\n </body>\r\n</html>\r\n";

// Viewers of this test meet in a runtime folder of its own, on Qt's offscreen platform.
struct TreloadTest : testing::Test {
    TScratch scratch;
    std::string file(const std::string& name, const std::string& bytes = document) {
        const std::string path = (scratch.dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void SetUp() override {
        fs::create_directories(scratch.dir / "run");
        fs::permissions(scratch.dir / "run", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (scratch.dir / "run").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override {
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("XDG_RUNTIME_DIR");
    }
};

}  // namespace

TEST_F(TreloadTest, SecondCallShowsItsFileInTheRunningViewer) {
    const std::string a = file("a.html"), b = file("b.html");
    TProc viewer(LUMETRA_PATH, {a, "/reload"}, scratch.dir, "viewer");
    ASSERT_TRUE(eventually([&] { return fs::exists(scratch.dir / "run/quenwick/lumetra-files"); }, 30000))
        << viewer.err();
    struct Tcase {
        std::string file, bytes;
        int exitCode;
        std::string says;  // on standard error
    };
    const std::vector<Tcase> cases = {
        {"b.html", document, 0, ""},
        {"a.html", document, 0, ""},                                 // shown already: read again
        {"b.html", "<html>changed</html>", 2, "b.html: Not a valid Quenwick HTML5 document"},  // refused now
        {"missing.html", "", 2, "missing.html: "},
    };
    for (const Tcase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = (scratch.dir / c.file).string();
        if (!c.bytes.empty()) file(c.file, c.bytes);
        const TRun r = runProgram(LUMETRA_PATH, {path, "/reload"}, "", 60);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.says.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(waitpid(viewer.pid, nullptr, WNOHANG), 0);  // still the one viewer
    kill(viewer.pid, SIGTERM);
    waitExit(viewer.pid, 10000);
}

// Without a running viewer: a file that cannot be read ends at once; so does a call without
// any display (the reason on standard error, exit code 2).
TEST_F(TreloadTest, FailuresWithoutAViewerSayWhy) {
    const std::string a = file("a.html");
    TRun r = runProgram(LUMETRA_PATH, {(scratch.dir / "none.html").string(), "/reload"}, "", 60);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("none.html: "), std::string::npos) << r.err;
    unsetenv("QT_QPA_PLATFORM");
    const char* display = getenv("DISPLAY");
    const std::string kept = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    r = runProgram(LUMETRA_PATH, {a, "/reload"}, "", 60);
    if (!kept.empty()) setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "lumetra: no display to show " + a + " on\n");
}
