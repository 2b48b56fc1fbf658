/*
 * Runs lumetra's /PNG page rendering on small PDFs built in memory and checks the picture it
 * writes. The checks cover size and pixel colours at 96 dpi, and one stderr line with a non-zero
 * exit for bad input. They also cover the pixel size named for oversized pages, an untouched old
 * picture on a full disk, refused FIFOs and devices, and writing through symbolic links.
 * twoPagePdf makes the input, renderArgs the command line, and readPng reads the result back as
 * gray.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "qwfullfs.h"
#include "qwtestproc.h"

using namespace qwtest;

namespace {

// A two-page PDF, 2 in by 1 in (or `box` in points); page 2 is black on its left half.
std::string twoPagePdf(const std::string& box = "0 0 144 72") {
    // Objects are numbered 1 to 6 by position, matching the references: pages 3 and 4 use streams
    // 5 and 6, and stream 6 fills 0 0 72 72, the left half of a 144-point-wide page, in black.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents 6 0 R >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        "<< /Length 24 >>\nstream\n0 0 0 rg 0 0 72 72 re f\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's first
        // byte as the xref table needs.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    // The count includes free entry 0, so six objects give "0 7"; each entry line is 20 bytes.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// One byte of gray per pixel, rows packed with no padding; at() does no range check.
struct TPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> gray;
    uint8_t at(uint32_t x, uint32_t y) const { return gray[y * width + x]; }
};

TPicture readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    TPicture p;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    // PNG_FORMAT_GRAY makes libpng convert to 8-bit gray, and a row stride of 0 matches the buffer
    // sized by PNG_IMAGE_SIZE. Width and height are set only on success, so a bad file reads as 0
    // x 0.
    image.format = PNG_FORMAT_GRAY;
    p.gray.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, p.gray.data(), 0, nullptr)) {
        p.width = image.width;
        p.height = image.height;
    }
    return p;
}

TRun lumetra(const std::vector<std::string>& args) { return runProgram(LUMETRA_PATH, args); }

std::vector<std::string> renderArgs(const std::string& pdf, const std::string& page, const std::string& png) {
    return {pdf, "/PNG", "/RES", "96", "/page", page, "/run", "n", "/to", png, "/x"};
}

}  // namespace

TEST(lumetraRender, PageBecomesA96DpiPng) {
    TScratch s;
    std::string pdf = (s.dir / "two.pdf").string(), png = (s.dir / "two.pdf_002.png").string();
    std::ofstream(pdf, std::ios::binary) << twoPagePdf();
    TRun r = lumetra(renderArgs(pdf, "2", png));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TPicture p = readPng(png);
    // The default page is 144 x 72 points, 2 in x 1 in, so 192 x 96 pixels at 96 dpi; x 20 falls
    // in the black left 96 columns, x 170 in the white half.
    ASSERT_EQ(p.width, 192u);
    ASSERT_EQ(p.height, 96u);
    EXPECT_LT(p.at(20, 48), 10);    // the black half
    EXPECT_GT(p.at(170, 48), 245);  // the white half
}

TEST(lumetraRender, FailuresEndNonZeroWithOneLine) {
    TScratch s;
    std::string pdf = (s.dir / "two.pdf").string(), junk = (s.dir / "junk.pdf").string();
    std::ofstream(pdf, std::ios::binary) << twoPagePdf();
    std::ofstream(junk, std::ios::binary) << "this is not a PDF";
    std::string png = (s.dir / "out.png").string();
    // Covers a missing file, page past the end, page 0, a non-number, out-of-range numbers, a
    // negative resolution, trailing space, a non-PDF, a missing output folder, missing /RES and
    // /to, and no arguments.
    const std::vector<std::string> cases[] = {
        renderArgs((s.dir / "missing.pdf").string(), "1", png),
        renderArgs(pdf, "3", png),
        renderArgs(pdf, "0", png),
        renderArgs(pdf, "one", png),
        // Numbers that would wrap to page 1 and to 96 dpi in 32 bits.
        renderArgs(pdf, "4294967297", png),
        {pdf, "/PNG", "/RES", "4294967392", "/page", "1", "/run", "n", "/to", png, "/x"},
        {pdf, "/PNG", "/RES", "-96", "/page", "1", "/run", "n", "/to", png, "/x"},
        renderArgs(pdf, "1 ", png),
        renderArgs(junk, "1", png),
        renderArgs(pdf, "1", (s.dir / "no" / "folder.png").string()),
        {pdf, "/PNG", "/page", "1"},
        {},
    };
    for (const auto& args : cases) {
        TRun r = lumetra(args);
        EXPECT_NE(r.exitCode, 0) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
    }
    // All cases share this output path, so none may have left a picture.
    EXPECT_FALSE(std::filesystem::exists(png));
}

// A page too large for a picture at the resolution asked is refused before rendering, with
// its size: not a 1 x 1 picture, not a crash. 200 in at 96 dpi is 19,200 pixels a side.
TEST(lumetraRender, APageTooLargeIsRefusedWithItsSize) {
    TScratch s;
    const std::string pdf = (s.dir / "huge.pdf").string(), png = (s.dir / "page.png").string();
    std::ofstream(pdf, std::ios::binary) << twoPagePdf("0 0 14400 14400");
    TRun r = lumetra(renderArgs(pdf, "1", png));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("too large to render at 96 dpi: 19200 x 19200 pixels"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(lumetraRender, FullDiskLeavesTheOldPictureAndNoTemporary) {
    TFullFolder full;
    if (!full.unusable.empty()) GTEST_SKIP() << full.unusable;
    TScratch s;
    std::string pdf = (s.dir / "two.pdf").string(), png = (full.dir / "page.png").string();
    std::ofstream(pdf, std::ios::binary) << twoPagePdf();
    // Written before the fill, so a failed render must leave these bytes intact.
    std::ofstream(png, std::ios::binary) << "the old picture";
    full.fill();
    TRun r = lumetra(renderArgs(pdf, "2", png));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot write " + png), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(readFile(png), "the old picture");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(full.dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the filler and the old picture may remain, with no temporary from the failed write.
    EXPECT_EQ(left, (std::vector<std::string>{".fill", "page.png"}));
}

TEST(lumetra, VersionOnStandardOutput) {
    TScratch s;
    TRun r = runProgram(LUMETRA_PATH, {"--version"}, (s.dir / "out").string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("lumetra ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
}

// A FIFO or device named by /to is refused and stays; links to pictures are followed.
TEST(lumetraRender, OutputsThatAreNoFilesAreRefusedAndLinksFollowed) {
    TScratch s;
    const std::string pdf = (s.dir / "two.pdf").string(), fifo = (s.dir / "fifo").string();
    std::ofstream(pdf, std::ios::binary) << twoPagePdf();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::vector<std::string> nodes{fifo};
    // Making a character device needs root, so only the FIFO is tested otherwise.
    if (geteuid() == 0) {
        nodes.push_back((s.dir / "null").string());
        ASSERT_EQ(mknod(nodes.back().c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    for (const std::string& node : nodes) {
        TRun r = lumetra(renderArgs(pdf, "2", node));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        struct stat st {};
        // lstat looks at the node itself, which must still exist and still not be a regular file.
        ASSERT_EQ(lstat(node.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
    }
    const auto link = s.dir / "link.png", target = s.dir / "target.png";
    for (const bool dangling : {true, false}) {
        std::filesystem::remove(link);
        std::filesystem::remove(target);
        if (!dangling) std::ofstream(target) << "old";
        // The relative target resolves beside the link. Whether or not target.png exists, the PNG
        // must land there while link.png stays a link.
        std::filesystem::create_symlink("target.png", link);
        TRun r = lumetra(renderArgs(pdf, "2", link.string()));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(readPng(target.string()).width, 192u);
    }
}
