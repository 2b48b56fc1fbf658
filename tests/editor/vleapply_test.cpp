// The properties editor's rows without a window: what they show, what Apply stores or refuses.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "uvleapply.h"

namespace {

// Two pages, two columns on page 2 (grips 1in and 3in from the left, 0.5in below its top).
struct Twindowless : ::testing::Test {
    TDocument doc;
    int changes = 0, questions = 0;
    // The first hook counts each change Apply makes. The second, handed two dimensions, counts
    // each time Apply asks about a new page size, so a test can tell a silent apply from one that
    // stored or asked.
    TvleHooks hooks{[this] { ++changes; }, [this](const TDimension&, const TDimension&) { ++questions; }};

    void SetUp() override {
        doc.newDocument();
        doc.overlays.emplace_back(2);
        doc.pages = 2;
        const int32_t page2 = doc.pageStride();
        // 96 pixels is 1in at 96 dpi and 48 is 0.5in. The grip stands 10 pixels higher, and
        // RowsShowTheColumn reads it back as Top 0.500in.
        doc.newColumn(96, page2 + 48 - 10);
        doc.newColumn(288, page2 + 48 - 10);
        // Gives each column its identification, PAGE2COLUMN1 and PAGE2COLUMN2 here, which pick
        // lists and refusals name.
        doc.validateIDs();
    }
    TvleRows rowsOf(int32_t i) {
        bool border = false;
        // border comes back true when the column's border sides differ (see
        // SizePaddingBorderBackground); this helper drops it.
        return columnRows(doc, i, false, border);
    }
    static void set(TvleRows& rows, const std::string& name, const std::string& value) {
        // Overwrites the first row of that name, or adds the row when none has it, so a test can
        // also type into a row the editor did not show.
        for (TvleRow& r : rows)
            if (r.name == name) return void(r.value = value);
        rows.push_back({name, value});
    }
    // The message Apply refuses with; empty when it stored the rows.
    std::string apply(int32_t i, const TvleRows& rows, bool* close = nullptr) {
        // A refusal comes as TvleError, and rows applied before the refused one stay stored, as
        // BadLengthsAreRefusedAndEarlierRowsStay shows.
        try {
            applyRows(doc, i, rows, hooks);
        } catch (const TvleError& e) {
            // close is passed out only when the caller asks; PageSize shows it set for a too-small
            // page but not for a badly written length.
            if (close) *close = e.close;
            return e.what();
        }
        return {};
    }
};

const std::string tooSmall = "Page dimensions are too small";

}  // namespace

TEST_F(Twindowless, RowsShowTheColumn) {
    const TvleRows rows = rowsOf(1);
    // Top is the grip, 38 pixels below page 2's top, plus 10, which gives 48 pixels or 0.500in;
    // Left is 288 / 96 = 3.000in.
    EXPECT_EQ(*rowValue(rows, "Top"), "0.500in");
    EXPECT_EQ(*rowValue(rows, "Left"), "3.000in");
    EXPECT_EQ(*rowValue(rows, "Height"), "Auto");
    EXPECT_EQ(*rowValue(rows, "Padding"), "0.000in 0.000in 0.000in 0.000in");
    EXPECT_EQ(*rowValue(rows, "Border"), "none");
    EXPECT_EQ(*rowValue(rows, "Background-color"), "none");
    EXPECT_EQ(*rowValue(rows, "Visibility"), "visible");
    EXPECT_EQ(doc.divs[1].identification, "PAGE2COLUMN2");
}

TEST_F(Twindowless, UnchangedRowsChangeNothing) {
    const TDIV before = doc.divs[1];
    EXPECT_EQ(apply(1, rowsOf(1)), "");
    EXPECT_EQ(apply(1, documentRows(doc)), "");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(questions, 0);  // an unchanged page size asks nothing
    EXPECT_EQ(doc.divs[1].gripAbsoluteY, before.gripAbsoluteY);
    // The title stays '.' although the Title row shows 'Folant Document' (see
    // DocumentTitleMarginsPages), so the unchanged row is not stored.
    EXPECT_EQ(doc.documentTitle, ".");
}

TEST_F(Twindowless, IdRule) {
    struct Tcase {
        std::string typed, error, stored;
    };
    // Accepted IDs are trimmed, lower-cased and stored with a leading underscore. A leading digit,
    // a space inside or a hyphen is refused, and an empty ID stores nothing.
    const std::vector<Tcase> cases = {
        {"9abc", "ID must be Alphanumeric", ""},
        {"a b", "ID must be Alphanumeric", ""},
        {"a-b", "ID must be Alphanumeric", ""},
        {"Abc_1", "", "_abc_1"},
        {"  Grp_Sub ", "", "_grp_sub"},
        {"taken", "?ID taken is already used by PAGE2COLUMN1", ""},
        {"", "", ""},
    };
    // This is the stored form, so typing 'taken' clashes with it and the message names the first
    // column, PAGE2COLUMN1.
    doc.divs[0].userId = "_taken";
    for (const Tcase& c : cases) {
        // Cleared each round, so an ID stored by an earlier case cannot show up as this case's
        // result.
        doc.divs[1].userId.clear();
        TvleRows rows = rowsOf(1);
        set(rows, "ID", c.typed);
        EXPECT_EQ(apply(1, rows), c.error) << c.typed;
        EXPECT_EQ(doc.divs[1].userId, c.stored) << c.typed;
    }
}

TEST_F(Twindowless, TopAndLeftFromPickListEntries) {
    const std::vector<std::string> tops = pickList(doc, 1, "Top");
    // Only the other column appears; the column's own top is not offered.
    ASSERT_EQ(tops, std::vector<std::string>{"PAGE2COLUMN1=0.500in"});
    // Right margin: round(8.267in x 96) - 24 = 770 pixels.
    const std::vector<std::string> lefts = pickList(doc, 1, "Left");
    // 770 / 96 = 8.021in; the left margin is 24 pixels, and 24 / 96 = 0.250in.
    EXPECT_EQ(lefts, (std::vector<std::string>{"Left margin=0.250in", "Right margin=8.021in", "PAGE2COLUMN1=1.000in"}));
    TvleRows rows = rowsOf(1);
    set(rows, "Top", "PAGE1COLUMN2=1.250in");
    set(rows, "Left", "Left margin=0.250in");
    EXPECT_EQ(apply(1, rows), "");
    // 1.25in below page 2's top, at 96 dpi.
    EXPECT_EQ(doc.divs[1].gripAbsoluteY, doc.pageStride() + 120);
    EXPECT_EQ(doc.divs[1].gripAbsoluteX, 24);
    EXPECT_GT(changes, 0);
}

TEST_F(Twindowless, BadLengthsAreRefusedAndEarlierRowsStay) {
    struct Tcase {
        std::string row, typed, error;
    };
    // The row name opens the message; Top and Left are named in capitals, Width and Padding as
    // written.
    const std::string msg = "\nDimension and units must be specified\nformat <Number><CSS unit name>\ne.g. 0.12in";
    // A percentage, an unknown unit, an empty length and a padding with 'auto' are all refused.
    const std::vector<Tcase> cases = {
        {"Top", "abc", "TOP" + msg},
        {"Left", "50%", "LEFT" + msg},
        {"Width", "3furlongs", "Width" + msg},
        {"Width", "", "Width" + msg},
        {"Padding", "1px auto", "Padding" + msg},
    };
    for (const Tcase& c : cases) {
        const TDIV before = doc.divs[1];
        TvleRows rows = rowsOf(1);
        set(rows, "Background-color", "#123456");
        set(rows, c.row, c.typed);
        EXPECT_EQ(apply(1, rows), c.error) << c.row << " " << c.typed;
        const TDIV& d = doc.divs[1];
        EXPECT_EQ(d.gripAbsoluteY, before.gripAbsoluteY);
        EXPECT_EQ(d.gripAbsoluteX, before.gripAbsoluteX);
        EXPECT_EQ(d.width.v, before.width.v);
        // The padding top stays 0 in every case, '1px auto' included, so no side of a refused
        // padding is stored.
        EXPECT_EQ(d.dpadding_Top.v, 0);
        // Background comes before the refused row: it stays applied.
        EXPECT_EQ(d.dbackGround_Color, 0x563412u);
        // Reset, so the next case's check sees only what that case stored.
        doc.divs[1].dbackGround_Color = clNone;
    }
}

TEST_F(Twindowless, SizePaddingBorderBackground) {
    TvleRows rows = rowsOf(0);
    set(rows, "Width", "2.5in");
    set(rows, "Height", "3cm");
    set(rows, "Padding", "1px 2px");
    set(rows, "Border", "2px dashed red");
    set(rows, "Background-color", "yellow");
    EXPECT_EQ(apply(0, rows), "");
    const TDIV& d = doc.divs[0];
    // Width and height keep the unit typed rather than a converted value.
    EXPECT_EQ(d.width.v, 2.5);
    EXPECT_EQ(d.width.u, ut_inch);
    EXPECT_EQ(d.columnHeight.v, 3);
    EXPECT_EQ(d.columnHeight.u, ut_cm);
    // With two padding values the top takes the first, 1px, and the left the second, 2px.
    EXPECT_EQ(dimensionToText(d.dpadding_Top), "1.000px");
    EXPECT_EQ(dimensionToText(d.dpadding_Left), "2.000px");
    // The single Border row reaches the left side here and the top below.
    EXPECT_EQ(borderToText(d.dborder_Left), "2.000px dashed red");
    // Colours store red in the low byte: yellow, full red and green, is 0x00FFFF, and #123456
    // above is 0x563412.
    EXPECT_EQ(d.dbackGround_Color, 0x00FFFFu);
    // Sides of their own show as four rows.
    doc.divs[0].dborder_Right = TCStyle::encodeBorder("1px solid blue");
    bool border = false;
    const TvleRows four = columnRows(doc, 0, false, border);
    // border turns true once one side differs, and the rows split into per-side rows such as
    // Border-top and Border-right.
    EXPECT_TRUE(border);
    EXPECT_EQ(*rowValue(four, "Border-right"), "1.000px solid blue");
    EXPECT_EQ(*rowValue(four, "Border-top"), "2.000px dashed red");
}

TEST_F(Twindowless, BadColourIsRefused) {
    TvleRows rows = rowsOf(0);
    set(rows, "Background-color", "Reddish");
    EXPECT_NE(apply(0, rows), "");
    EXPECT_EQ(doc.divs[0].dbackGround_Color, clNone);
    EXPECT_EQ(changes, 0);
}

TEST_F(Twindowless, DeleteMarksDeletedAndHidesHandles) {
    TvleRows rows = rowsOf(0);
    set(rows, "Visibility", "Deleted");
    EXPECT_EQ(apply(0, rows), "");
    // 'Deleted' is stored as a visibility: divs[0] itself is still there.
    EXPECT_EQ(doc.divs[0].visibility, visibility_deleted);
    EXPECT_FALSE(doc.divs[0].grip.visible);
    EXPECT_FALSE(doc.divs[0].sizer.visible);
    // Gone from the other column's lists.
    EXPECT_TRUE(pickList(doc, 1, "Top").empty());
}

TEST_F(Twindowless, PageSize) {
    struct Tcase {
        std::string width, error;
        bool asked;
    };
    // 21.59cm is 21.59 / 2.54 = 8.5in, so both accepted widths store the same page; only accepted
    // sizes ask the question.
    const std::vector<Tcase> cases = {
        {"1.5in", tooSmall, false},
        {"8.3", tooSmall, false},  // 8.3 pixels
        {"8.5in", "", true},
        {"21.59cm", "", true},
        {"wide", "Page-width\nDimension and units must be specified\nformat <Number><CSS unit name>\ne.g. 8.3in", false},
    };
    for (const Tcase& c : cases) {
        // Reset to A4 portrait each round, 8.267in wide, so a refused width can be checked against
        // it.
        doc.paper = TPAPER("A4", ptPortrait);
        questions = 0;
        TvleRows rows = documentRows(doc);
        set(rows, "Page-width", c.width);
        bool close = false;
        EXPECT_EQ(apply(-1, rows, &close), c.error) << c.width;
        EXPECT_EQ(close, c.error == tooSmall) << c.width;
        EXPECT_EQ(questions, c.asked ? 1 : 0) << c.width;
        // Accepted widths leave 8.5in, and refused ones leave A4's 8.267in.
        if (c.error.empty()) EXPECT_NEAR(convertDimension(doc.paper.width, ut_inch), 8.5, 1e-3);
        else EXPECT_NEAR(convertDimension(doc.paper.width, ut_inch), 8.267, 1e-3);
    }
}

TEST_F(Twindowless, DocumentTitleMarginsPages) {
    TvleRows rows = documentRows(doc);
    EXPECT_EQ(*rowValue(rows, "Title"), "Folant Document");
    set(rows, "Title", "  ");
    bool close = false;
    // Spaces alone count as blank, and this refusal sets close.
    EXPECT_EQ(apply(-1, rows, &close), "Document title property may not be blank");
    EXPECT_TRUE(close);
    rows = documentRows(doc);
    set(rows, "Title", "Report");
    set(rows, "Margin-width-left", "auto");
    EXPECT_EQ(apply(-1, rows),
              "Margin-width-leftt\nDimension and units must be specified\nformat <Number><CSS unit name>\ne.g. 8.3in");
    EXPECT_EQ(doc.documentTitle, "Report");  // applied before the refused margin
    set(rows, "Margin-width-left", "0.5in");
    set(rows, "Pages", "4");
    EXPECT_EQ(apply(-1, rows), "");
    EXPECT_EQ(doc.view().leftMargin.v, 0.5);
    EXPECT_EQ(doc.pages, 4);
    EXPECT_EQ(doc.overlays.size(), 4u);
    set(rows, "Pages", "1");  // page 2 holds columns
    EXPECT_NE(apply(-1, rows), "");
    EXPECT_EQ(doc.pages, 4);
}

TEST(VleImage, InlineAndBackGiveTheSameBytes) {
    QTemporaryDir dir;
    const QString png = dir.path() + "/logo.png";
    // A 7 x 5 magenta picture written as a real PNG file, so its bytes can be compared after the
    // round trip.
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    ASSERT_TRUE(picture.save(png));
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const TinlineImage in = inlineImage(png.toStdString());
    // url keeps the data-URL prefix followed by the file's own name; mime holds the full data URL,
    // whose decoded bytes equal the file's.
    EXPECT_EQ(in.url, "data:image/png;base64,logo.png");
    EXPECT_EQ(in.mime.rfind("data:image/png;base64,", 0), 0u);
    EXPECT_EQ(dataUrlBytes(in.mime), bytes.toStdString());
    // A picture beside the document is found by its relative name.
    EXPECT_EQ(imageFile("logo.png", (dir.path() + "/doc.html").toStdString()), png.toStdString());
}

TEST(VleImage, MissingFileAndNoPicture) {
    QTemporaryDir dir;
    const std::string missing = (dir.path() + "/none.png").toStdString();
    try {
        inlineImage(missing);
        ADD_FAILURE();
    } catch (const TvleError& e) {
        EXPECT_EQ(std::string(e.what()), "File not found " + missing);
    }
    const QString text = dir.path() + "/notes.png";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
    f.close();
    try {
        inlineImage(text.toStdString());
        ADD_FAILURE();
    } catch (const TvleError& e) {
        // A file that exists but holds no picture is refused with some other message, not 'File
        // not found'.
        EXPECT_NE(std::string(e.what()), "");
        EXPECT_EQ(std::string(e.what()).rfind("File not found", 0), std::string::npos);
    }
}

// A point's rows count from its centre, 10 pixels in from its grip; it may be hidden or deleted.
TEST_F(Twindowless, PointRows) {
    const int32_t p = doc.makePoint(96 + 10, 96 - 10 + 10);
    doc.validateIDs();
    bool border = false;
    TvleRows rows = columnRows(doc, p, false, border);
    // A point shows three rows, where a column shows many more.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(*rowValue(rows, "Top"), "1.000in");
    EXPECT_EQ(*rowValue(rows, "Left"), "1.000in");
    set(rows, "Top", "2in");
    set(rows, "Visibility", "hidden");
    EXPECT_EQ(apply(p, rows), "");
    // Top 2in is 192 pixels from page 1's top; the grip is stored 10 pixels lower, at 202.
    EXPECT_EQ(doc.divs[size_t(p)].gripAbsoluteY, 192 + 10);
    EXPECT_EQ(doc.divs[size_t(p)].visibility, visibility_hidden);
}
