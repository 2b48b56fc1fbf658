// The vector graphic dialog in the window: graphics of every kind made from reference points,
// saved and read back; edits of a graphic as single undo steps; the dialog's refusals.
#include <QCheckBox>
#include <QColorDialog>
#include <QEnterEvent>
#include <QFontDialog>
#include <QMenu>
#include <QPushButton>

#include "Ufz.h"
#include "Usvg.h"
#include "gui_fixture.h"

namespace {

// Each test starts a fresh window from an empty home. Helpers place reference points as the Create
// menu does and fill the dialog by row name. Messages are collected into messages so tests can
// compare refusals word for word.
class SvgTest : public GuiTest {
protected:
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        GuiTest::SetUp();
        // This is set before start(), so the window made next reports its messages into the
        // captured list.
        captureMessages = true;
        form = start();
        // The tests' numbers rely on 96 pixels per inch: 1in is 96 px and 3in is 288 px.
        ASSERT_EQ(form->view.screenDPI, 96);
    }

    // The form keeps this dialog object between openings, so tests can read its rows after it has
    // closed.
    Tsvg& dialog() { return *form->dialogs->svg; }

    // A reference point whose grip corner lies (x, y) pixels from page 1's top left, as the
    // Create menu makes it.
    int placePoint(int x, int y) {
        // The +10 here and the -10 in at() cancel each other. At zero scroll, placePoint(96, 96)
        // clicks at 106, and at() then reads the point back as (96, 96).
        form->view.downX = x + 10 - form->view.hScrollPos;
        // clientTopMemo is added and the vertical scroll taken off, so y counts from page 1's top
        // rather than from the window's top.
        form->view.downY = y + form->view.clientTopMemo - form->view.vScrollPos;
        runCaption(*form, "Reference point");
        // The new point is the last div, and its index is the number that Points rows such as "0 1
        // 2 3" refer to.
        return int(form->doc.divs.size()) - 1;
    }
    // The dialog from the Create menu opened at page 1's top.
    void openCreate() {
        // The click is 5 pixels into page 1, and the dialog offers only the reference points of
        // that page (see NoPointsOnThePageNoDialog).
        form->view.downY = form->view.clientTopMemo + 5;
        runCaption(*form, "Vector graphic  . . .");
    }
    void choose(const char* item) {
        const int at = dialog().ComboBox1->findText(item);
        ASSERT_GE(at, 0) << item;
        dialog().ComboBox1->setCurrentIndex(at);
        // xdisplay is called after the index change, and the tests then read the chosen kind's
        // rows, such as From and To for a Line.
        dialog().xdisplay();
    }
    // Opens the dialog, chooses kind, sets the rows and presses Create.
    void create(const char* item, std::initializer_list<std::pair<const char*, const char*>> rows) {
        openCreate();
        ASSERT_TRUE(dialog().isVisible());
        choose(item);
        // Rows that are not named keep the dialog's defaults, for example Center POINT0 or the
        // previous graphic's stroke width.
        for (auto [key, value] : rows) dialog().setValue(key, value);
        // This button reads Create when the dialog comes from the menu and Apply when it is
        // editing a graphic.
        dialog().goButton->click();
    }
    // A point's grip corner on its page, in pixels.
    QPoint at(int32_t point) const {
        const TDIV& d = form->doc.divs[size_t(point)];
        // Subtracts the same 10 that placePoint added, so the result compares directly with A to
        // D.
        return {d.gripAbsoluteX - 10, d.gripAbsoluteY - 10};
    }
    // Four points: A (1in, 1in), B (3in, 2in), C (2in, 3in), D (1in, 3in).
    void fourPoints() {
        // Points 0 to 3 are A to D; for example, B at (288, 192) is (3in, 2in) at 96 px per inch.
        for (auto [x, y] : {std::pair{96, 96}, {288, 192}, {192, 288}, {96, 288}}) placePoint(x, y);
    }
    // Pixels of the drawing area (its handles left out) that are clearly red.
    int redPixels() {
        QImage shot(form->area->size(), QImage::Format_ARGB32);
        // Only DrawWindowBackground is passed, without DrawChildren, so the grip handles, which
        // are child widgets, are not painted into the shot.
        form->area->render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Only strong red with little green and blue is counted, so pale or blended edge
                // pixels mostly drop out. The bool adds 0 or 1.
                n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    }
    // Undo goes through Ctrl+Z on the placeholder, the keyboard path, rather than through a direct
    // call to undoHistory.
    void undo() { QTest::keyClick(form->placeHolder, Qt::Key_Z, Qt::ControlModifier); }
};

// Every kind is made from points A to D and checked. Then the document is saved, the file text is
// checked line by line, and the file is reopened and checked again with the same functions.
TEST_F(SvgTest, EveryKindMadeSavedAndReadBack) {
    fourPoints();
    const QPoint A(96, 96), B(288, 192), C(192, 288), D(96, 288);
    struct Case {
        const char* item;
        std::initializer_list<std::pair<const char*, const char*>> rows;
        std::vector<std::string> saved;  // lines of the svg element, as written
        // Each check runs twice: first on the graphic as made, then on the graphic read back from
        // the saved file.
        std::function<void(const TForm1&, const TSVG&)> check;
    };
    const std::vector<Case> cases = {
        {"*    Circle", {{"Stroke", "red"}, {"Stroke-width", "3px"}, {"Radius", "0.5in"}, {"Fill", "yellow"}},
         {"<g style=\"stroke:red; stroke-width:3.000px;\">", "<circle cx=\"2.00in\" cy=\"3.00in\" fill=\"yellow\" r=\"0.500in\"/>"},
         [&](const TForm1&, const TSVG& g) {
             EXPECT_EQ(g.element, TSOT_CIRCLE);
             EXPECT_EQ(at(g.center), C);
             // Colours are stored low byte first as red: red is 0x0000FF and yellow is 0x00FFFF.
             EXPECT_EQ(g.stroke, 0x0000FFu);
             EXPECT_EQ(g.fill, 0x00FFFFu);
             EXPECT_EQ(g.radius.v, 0.5);
             EXPECT_EQ(g.radius.u, ut_inch);
             EXPECT_EQ(g.stroke_width.v, 3);
         }},
        {"*    Line", {{"Stroke", "blue"}, {"Stroke-width", "2px"}, {"Style", "dotted"}},
         {"<g style=\"stroke:blue; stroke-width:2.000px;stroke-dasharray:1,4;\">",
          "<line x1=\"2.00in\" y1=\"3.00in\" x2=\"1.00in\" y2=\"3.00in\"/>"},
         [&](const TForm1&, const TSVG& g) {
             EXPECT_EQ(g.element, TSOT_LINE);
             EXPECT_EQ(at(g.fromPoint), C);
             EXPECT_EQ(at(g.toPoint), D);
             EXPECT_EQ(g.stroke, 0xFF0000u);
             // dashStyle 2 is "dotted", which is written as stroke-dasharray:1,4.
             EXPECT_EQ(g.dashStyle, 2);
         }},
        {"*    Rectangle", {{"Topleft", "POINT0"}, {"Bottomright", "POINT1"}, {"Stroke", "black"}, {"Fill", "#123456"}},
         {"<rect x=\"96\" y=\"96\" width=\"192\" height=\"96\" fill=\"#123456\"/>"},
         [&](const TForm1&, const TSVG& g) {
             EXPECT_EQ(g.element, TSOT_RECTANGLE);
             EXPECT_EQ(at(g.topleft), A);
             EXPECT_EQ(at(g.bottomRight), B);
             // "#123456" is stored with its bytes reversed as 0x563412, following the same
             // low-byte-red rule.
             EXPECT_EQ(g.fill, 0x563412u);
         }},
        {"*    Round rectangle", {{"Topleft", "POINT0"}, {"Bottomright", "POINT1"}, {"Corner radius", "8px"}},
         {"<rect x=\"96\" y=\"96\" width=\"192\" height=\"96\" rx=\"8.000px\" fill=\"none\"/>"},
         [&](const TForm1&, const TSVG& g) {
             EXPECT_EQ(g.element, TSOT_ROUNDRECTANGLE);
             EXPECT_EQ(at(g.rrtopleft), A);
             EXPECT_EQ(at(g.rrbottomRight), B);
             EXPECT_EQ(g.rrcorner.v, 8);
             // With no Fill row given, fill stays clNone and is written as fill="none".
             EXPECT_EQ(g.fill, clNone);
         }},
        {"*    Bezier polyline", {{"Points", "0 1 2 3"}, {"Stroke", "green"}, {"Stroke-width", "1px"}},
         {"<g style=\"stroke:green; stroke-width:1.000px;\">", "<path fill=\"none\" d=\"M96,96 C288,192 192,288 96,288 \" />"},
         [&](const TForm1&, const TSVG& g) {
             EXPECT_EQ(g.element, TSOT_POLYLINE);
             ASSERT_EQ(g.polydrawlist.size(), 4u);
             EXPECT_EQ(at(g.polydrawlist[1]), B);
             EXPECT_EQ(at(g.polydrawlist[3]), D);
             EXPECT_EQ(g.stroke, 0x008000u);
         }},
        {"*    Shape", {{"Points", "point0 2 3"}, {"Fill", "lime"}},
         {"<path fill=\"lime\" d=\"M96,96 L192,288 96,288 \" />"},
         [&](const TForm1&, const TSVG& g) {
             EXPECT_EQ(g.element, TSOT_SHAPE);
             ASSERT_EQ(g.polydrawlist.size(), 3u);
             EXPECT_EQ(at(g.polydrawlist[0]), A);
             EXPECT_EQ(at(g.polydrawlist[1]), C);
             EXPECT_EQ(g.fill, 0x00FF00u);
         }},
        {"*    Arrow", {{"Width", "12px"}},
         {"<g style=\"stroke:none; stroke-width:0.000px;\">", "<desc>Arrow from 192 288 to 96 288; width:12.000px;</desc>"},
         [&](const TForm1&, const TSVG& g) {
             EXPECT_EQ(g.element, TSOT_ARROW);
             EXPECT_EQ(at(g.arrowfromPoint), C);
             EXPECT_EQ(at(g.arrowtoPoint), D);
             EXPECT_EQ(g.arrowWidth.v, 12);
             EXPECT_EQ(g.fill, 0xEBCE87u);  // skyblue
             EXPECT_EQ(g.stroke, clNone);
             EXPECT_TRUE(g.arrow.has_value());
         }},
        {"*    Text caption",
         {{"Caption", "Fish & <chips>"}, {"Rotate", "30"}, {"Align", "middle"}, {"Font", "bold 14pt 'Liberation Serif'"},
          {"Fill", "navy"}},
         {"<text x=\"2.00in\" y=\"3.00in\" transform=\"rotate(-30,192,288)\" style=\"fill:navy;stroke:none;font:bold 14pt "
          "'Liberation Serif';text-anchor:middle;\" >",
          "Fish &amp; &lt;chips&gt;"},
         [&](const TForm1&, const TSVG& g) {
             EXPECT_EQ(g.element, TSOT_TEXT);
             EXPECT_EQ(at(g.textorigin), C);
             EXPECT_EQ(g.labelText, "Fish & <chips>");
             EXPECT_EQ(g.rotation, 30);
             EXPECT_EQ(g.Anchor, AT_Middle);
             EXPECT_EQ(g.fill, 0x800000u);
             EXPECT_EQ(g.textFontCSS.fontName, "Liberation Serif");
             EXPECT_EQ(g.textFontCSS.fontSize.v, 14);
             EXPECT_TRUE(g.textFontCSS.fontStyle.has(ffBold));
         }},
    };
    // A successful create closes the dialog. On failure the captured messages are shown.
    for (const Case& c : cases) {
        create(c.item, c.rows);
        EXPECT_FALSE(dialog().isVisible()) << c.item << " " << messages.join("|").toStdString();
    }
    ASSERT_EQ(form->doc.svgs.size(), cases.size());
    // Names are made from the page, the kind and the graphic's index.
    EXPECT_EQ(form->doc.svgs[0].name, "PAGE1 Circle 0");
    EXPECT_EQ(form->doc.svgs[7].name, "PAGE1 Text caption 7");
    // Every point and every graphic is one undo step: 4 + 8 = 12.
    EXPECT_EQ(form->history_index, 4 + 8);  // four points, eight graphics
    EXPECT_TRUE(form->doc.changed);
    // Every graphic as made, then as read back from the saved file.
    for (size_t i = 0; i < cases.size(); ++i) cases[i].check(*form, form->doc.svgs[i]);
    const QString file = home.path() + "/graphics.html";
    form->doc.filename = file.toStdString();
    // Save1click writes to doc.filename, which is set just above.
    ASSERT_TRUE(form->Save1click());
    const QString saved = QString::fromUtf8(readAll(file));
    for (const Case& c : cases)
        for (const std::string& line : c.saved) EXPECT_TRUE(saved.contains(QString::fromStdString(line))) << line;
    // The window is replaced, so everything checked from here comes from the file.
    form = start({file});
    ASSERT_EQ(form->doc.svgs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].item);
        cases[i].check(*form, form->doc.svgs[i]);
    }
    // Saving and reading back must raise no message at all.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// Each edit goes through the dialog's Apply, adds exactly one step and marks the document changed,
// and one undo restores the field.
TEST_F(SvgTest, EditsAreOneUndoStepEach) {
    fourPoints();
    create("*    Circle", {{"Stroke", "red"}, {"Fill", "none"}});
    create("*    Text caption", {{"Caption", "before"}, {"Fill", "black"}});
    ASSERT_EQ(form->doc.svgs.size(), 2u);
    const struct {
        int graphic;
        const char* key;
        const char* value;
        std::function<std::string(const TSVG&)> field;
        std::string before, after;
    } cases[] = {
        {0, "Stroke", "green", [](const TSVG& g) { return colorToText(g.stroke); }, "red", "green"},
        {0, "Fill", "#0A0B0C", [](const TSVG& g) { return colorToText(g.fill); }, "none", "#0A0B0C"},
        {1, "Caption", "after", [](const TSVG& g) { return g.labelText; }, "before", "after"},
        {1, "Fill", "olive", [](const TSVG& g) { return colorToText(g.fill); }, "black", "olive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        form->editGraphic(c.graphic);
        ASSERT_TRUE(dialog().isVisible());
        EXPECT_EQ(dialog().windowTitle(), "Edit SVG property");
        EXPECT_EQ(dialog().goButton->text(), "Apply");
        EXPECT_EQ(dialog().value(c.key).toStdString(), c.before);
        dialog().setValue(c.key, c.value);
        const int steps = form->history_index;
        // The changed flag is cleared first, so the changed flag and the '*' in the title can only
        // come from this Apply.
        form->setChanged(false);
        dialog().goButton->click();
        EXPECT_FALSE(dialog().isVisible());
        EXPECT_EQ(c.field(form->doc.svgs[size_t(c.graphic)]), c.after);
        EXPECT_EQ(form->history_index, steps + 1);
        EXPECT_TRUE(form->doc.changed);
        EXPECT_TRUE(form->windowTitle().startsWith('*'));
        undo();
        EXPECT_EQ(c.field(form->doc.svgs[size_t(c.graphic)]), c.before);
        EXPECT_EQ(form->history_index, steps);
    }
    // Undo takes a created graphic away again.
    undo();
    EXPECT_EQ(form->doc.svgs.size(), 1u);
}

// Button1 closes the dialog without creating anything. Refused values leave the dialog open.
// Neither case adds an undo step.
TEST_F(SvgTest, CancelAndRefusalsChangeNothing) {
    fourPoints();
    const int steps = form->history_index;
    openCreate();
    choose("*    Line");
    dialog().Button1->click();
    EXPECT_FALSE(dialog().isVisible());
    create("*    Text caption", {{"Rotate", "360"}});
    // 360 is outside 0 to 359 and is refused; the message list then holds exactly this one entry.
    EXPECT_EQ(messages, QStringList{"Folant: Rotate angle in degrees must be between 0 and 359"});
    EXPECT_TRUE(dialog().isVisible());  // left open with its rows
    EXPECT_EQ(dialog().value("Rotate"), "360");
    dialog().close();
    openCreate();
    choose("*    Bezier polyline");
    // Five points are refused for a Bezier polyline; only the start of the message is compared.
    dialog().setValue("Points", "0 1 2 3 0");
    dialog().goButton->click();
    EXPECT_TRUE(messages.last().startsWith("Folant: 5 points defined \nBezier polyline must be at least 4 points"));
    dialog().close();
    EXPECT_TRUE(form->doc.svgs.empty());
    EXPECT_EQ(form->history_index, steps);
}

// With a single point, Circle is offered first with Center POINT0, and a Line has no default end.
TEST_F(SvgTest, OnePointOffersACircleAndALineWithoutEnd) {
    placePoint(100, 100);
    openCreate();
    ASSERT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().windowTitle(), "Create SVG graphic");
    EXPECT_EQ(dialog().ComboBox1->currentText(), "*    Circle");
    // The closed combo shows "CREATE -" in place of the '*' marker; in edit mode it shows "EDIT -"
    // and the graphic's name.
    EXPECT_EQ(dialog().ComboBox1->closedText(), "CREATE -     Circle");
    EXPECT_EQ(dialog().ComboBox1->count(), 8);
    EXPECT_EQ(dialog().value("Center"), "POINT0");
    choose("*    Line");
    EXPECT_EQ(dialog().value("From"), "POINT0");
    EXPECT_EQ(dialog().value("To"), "");
    dialog().goButton->click();
    // Create with an empty To row is refused with this message, and no graphic is made.
    EXPECT_EQ(messages, QStringList{"Folant: Destination point \"TO\" not specified"});
    EXPECT_TRUE(form->doc.svgs.empty());
}

TEST_F(SvgTest, NoPointsOnThePageNoDialog) {
    // Adding pageStride puts the point on page 2, so page 1 has no points to offer.
    placePoint(100, 100 + form->doc.pageStride());  // on page 2
    openCreate();
    EXPECT_EQ(messages, QStringList{"Folant: To create a vector graphic\nadd reference points to the page"});
    EXPECT_FALSE(dialog().isVisible());
    // The menu row sits after "Reference point".
    QStringList rows;
    for (QAction* a : form->createMenu->actions()) rows << a->text();
    const qsizetype point = rows.indexOf("Reference point");
    ASSERT_GE(point, 0);
    EXPECT_EQ(rows.value(point + 1), "Vector graphic  . . .");
}

TEST_F(SvgTest, PointNumbersPickingAndDefaults) {
    // Ten points, numbered 0 to 9 in creation order.
    for (int i = 0; i < 10; ++i) placePoint(50 + 30 * i, 60 + 20 * i);
    create("*    Shape", {{"Points", "3 7 9"}, {"Stroke", "red"}, {"Stroke-width", "3px"}});
    ASSERT_EQ(form->doc.svgs.size(), 1u);
    // polydrawlist holds the points' div indexes as typed in the row.
    EXPECT_EQ(form->doc.svgs[0].polydrawlist, (std::vector<int32_t>{3, 7, 9}));
    // The defaults follow it: a line offers its width, a rectangle its stroke.
    openCreate();
    choose("*    Line");
    // After the shape, a Line offers the shape's stroke width but a black stroke, while a
    // Rectangle offers its red stroke.
    EXPECT_EQ(dialog().value("Stroke-width"), "3.000px");
    EXPECT_EQ(dialog().value("Stroke"), "black");
    choose("*    Rectangle");
    EXPECT_EQ(dialog().value("Stroke"), "red");
    // Picking: the Points row's button, then the mouse over two grips.
    choose("*    Shape");
    dialog().setValue("Points", "");
    // The Points row's button turns picking on; each grip the mouse enters then adds its number
    // after a space, giving " 4 8".
    dialog().ValueListEditor1EditButtonClick("Points");
    EXPECT_TRUE(dialog().pointyMode);
    for (int point : {4, 8}) {
        // The enter event is sent straight to the grip widget, so no real mouse movement is
        // needed.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QApplication::sendEvent(form->grips[size_t(point)], &enter);
    }
    EXPECT_EQ(dialog().value("Points"), " 4 8");
    // Button1 ends picking, so entering grip 1 afterwards leaves the row unchanged.
    dialog().Button1->click();
    EXPECT_FALSE(dialog().pointyMode);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(form->grips[1], &enter);  // picking is off
    EXPECT_EQ(dialog().value("Points"), " 4 8");
}

TEST_F(SvgTest, ColourButtonWritesTheColourText) {
    placePoint(100, 100);
    openCreate();
    // whenModal answers the next modal dialog of this type when it opens, so the button call below
    // returns with the colour chosen.
    whenModal<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(0x12, 0x34, 0x56));
        d->accept();
    });
    dialog().ValueListEditor1EditButtonClick("Stroke");
    EXPECT_EQ(dialog().value("Stroke"), "#123456");
    dialog().close();
}

TEST_F(SvgTest, FontButtonWritesTheFontText) {
    placePoint(100, 100);
    openCreate();
    choose("*    Text caption");
    whenModal<QFontDialog>([](QFontDialog* d) {
        QFont f("Liberation Sans");
        f.setPointSize(18);
        f.setBold(true);
        f.setItalic(true);
        d->setCurrentFont(f);
        d->accept();
    });
    dialog().ValueListEditor1EditButtonClick("Font");
    // The font row is written as weight, style, point size, and then the family in quotes.
    EXPECT_EQ(dialog().value("Font"), "bold italic 18pt 'Liberation Sans'");
    dialog().close();
}

// Defaults come from the settings' default section and are not written back.
TEST_F(SvgTest, DefaultsFromTheSettings) {
    // The settings are written before start() so that the new window reads them.
    presetSettings([](QSettings& ini) {
        ini.setValue("default/stroke", "green");
        ini.setValue("default/strokewidth", "5px");
        ini.setValue("default/caption", "hello");
    });
    // This window replaces the one made in SetUp.
    form = start();
    placePoint(100, 100);
    openCreate();
    EXPECT_EQ(dialog().value("Stroke-width"), "5px");
    choose("*    Text caption");
    EXPECT_EQ(dialog().value("Caption"), "hello");
    // The caption's Fill row takes its default from default/stroke, while Rotate keeps 45 because
    // no setting is given for it.
    EXPECT_EQ(dialog().value("Fill"), "green");
    EXPECT_EQ(dialog().value("Rotate"), "45");
    dialog().close();
    create("*    Circle", {{"Stroke", "red"}, {"Stroke-width", "3px"}});
    ASSERT_EQ(form->doc.svgs.size(), 1u);
    // After a circle is made with red and 3px, the file still holds the preset values, so creating
    // writes nothing back.
    QSettings ini(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(iniText(ini, "default/stroke"), "green");
    EXPECT_EQ(iniText(ini, "default/strokewidth"), "5px");
}

TEST_F(SvgTest, ZOrderButtonMovesTheGraphicAsOneStep) {
    placePoint(100, 100);
    create("*    Circle", {});
    create("*    Circle", {});
    form->editGraphic(0);
    // Two circles read 1 of 2, because reference points are not counted in the dialog.
    EXPECT_EQ(dialog().value("Z Order"), "1 of 2");  // points are not listed
    const int steps = form->history_index;
    whenModal<TFORMZ>([](TFORMZ* z) { z->upbut->click(); });
    dialog().ValueListEditor1EditButtonClick("Z Order");
    EXPECT_EQ(dialog().value("Z Order"), "2 of 2");
    // zo counts the point too, so the dialog's "2 of 2" is zo 3 here, and undo restores it to 2.
    EXPECT_EQ(form->doc.svgs[0].zo, 3);
    EXPECT_EQ(form->history_index, steps + 1);
    dialog().close();
    undo();
    EXPECT_EQ(form->doc.svgs[0].zo, 2);
}

TEST_F(SvgTest, DeletedGraphicIsPaintedNoMoreButStaysListed) {
    fourPoints();
    create("*    Circle", {{"Stroke", "red"}, {"Stroke-width", "4px"}, {"Radius", "40px"}});
    create("*    Line", {});
    ASSERT_EQ(form->doc.svgs.size(), 2u);
    // A red ring of radius 40px drawn with a 4px stroke gives well over 100 red pixels.
    EXPECT_GT(redPixels(), 100);  // the ring
    form->editGraphic(0);
    // Checking selectBox makes DeleteButton visible.
    dialog().selectBox->setChecked(true);
    ASSERT_TRUE(dialog().DeleteButton->isVisible());
    // Delete only sets the Visibility row. The graphic itself changes when Apply is pressed.
    dialog().DeleteButton->click();
    EXPECT_EQ(dialog().value("Visibility"), "Deleted");
    EXPECT_FALSE(dialog().DeleteButton->isVisible());
    EXPECT_EQ(form->doc.svgs[0].visibility, visibility_visible);  // only Apply deletes
    dialog().goButton->click();
    EXPECT_EQ(form->doc.svgs[0].visibility, visibility_deleted);
    // After the deletion, the circle's center point stays marked svgSelected until the dialog is
    // shown again (see below).
    EXPECT_TRUE(form->doc.divs[size_t(form->doc.svgs[0].center)].svgSelected);
    EXPECT_EQ(redPixels(), 0);
    form->editGraphic(1);
    ASSERT_EQ(dialog().ComboBox1->count(), 2);
    EXPECT_EQ(dialog().ComboBox1->itemText(0), "PAGE1 Circle 0");
    // In the list, the deleted circle is marked and the line is not.
    EXPECT_TRUE(dialog().ComboBox1->marked(0));
    EXPECT_FALSE(dialog().ComboBox1->marked(1));
    EXPECT_EQ(dialog().ComboBox1->closedText(), "EDIT - PAGE1 Line 1");
    EXPECT_FALSE(dialog().selectBox->isChecked());
    EXPECT_FALSE(form->doc.divs[size_t(form->doc.svgs[0].center)].svgSelected);  // showing clears it
    dialog().close();
}

TEST_F(SvgTest, ReopensWhereItWasLeft) {
    placePoint(100, 100);
    openCreate();
    dialog().move(140, 120);
    dialog().resize(420, 330);
    // processEvents lets the new geometry take effect before Button1 closes the dialog, which
    // writes x,y,w,h to default/windowP.
    QApplication::processEvents();
    dialog().Button1->click();
    QSettings ini(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(iniText(ini, "default/windowP"), "140,120,420,330");
    openCreate();
    EXPECT_EQ(dialog().pos(), QPoint(140, 120));
    EXPECT_EQ(dialog().size(), QSize(420, 330));
    dialog().close();
}

}  // namespace
