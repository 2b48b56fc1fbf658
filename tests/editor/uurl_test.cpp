/*
 * Checks how picture paths become URLs relative to a document and back. Paths beside or below the
 * document's folder become relative, percent-encoded names, and other paths become file URLs. Web
 * addresses and bare names pass through as typed. The reverse helpers resolve and decode names
 * against a folder, and a file URL naming a host yields an empty path.
 */
#include <gtest/gtest.h>

#include "uurl.h"

namespace {

TEST(RelativeURL, BesideBelowElsewhereAndWeb) {
    const std::string documentName = "/home/u/docs/letter.html";
    struct Case {
        const char* path;
        const char* url;
    } cases[] = {
        {"/home/u/docs/logo.png", "logo.png"},
        {"/home/u/docs/img/logo.png", "img/logo.png"},
        {"/home/u/other/logo.png", "file:///home/u/other/logo.png"},
        {"/home/u/docs/my logo.png", "my%20logo.png"},
        {"HTTPS://example.com/a.png", "HTTPS://example.com/a.png"},
        {"http://example.com/a b.png", "http://example.com/a b.png"},
        {"logo.png", "logo.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(FilePathTorelativeURL(c.path, documentName), c.url) << c.path;
}

TEST(RelativeURL, ResolvesAgainstTheDocumentFolder) {
    EXPECT_EQ(resolveAgainstFolder("/home/u/docs/", "img/a%20b.png"), "/home/u/docs/img/a b.png");
    EXPECT_EQ(resolveAgainstFolder("/home/u/docs/", "../x.png"), "/home/u/x.png");
    EXPECT_EQ(fileURLToPath("file:///tmp/a%20b.png"), "/tmp/a b.png");
    EXPECT_EQ(fileURLToPath("file://server/share/a.png"), "");
    EXPECT_EQ(fileNamePart("/a/b/c.png"), "c.png");
}

}  // namespace
