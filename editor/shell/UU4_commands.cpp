// The command table: every window command once, with its menu, keys, undo step and handler.
#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QLocalServer>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStatusBar>

#include "UU4.h"
#include "uurl.h"
#include "updf.h"

namespace {

using K = QKeySequence;
using U = TundoKind;

// Each predicate below is a row's enabled test: runCommand refuses the row when it returns false,
// and an open menu greys out that row's action.
bool always(const TForm1&) { return true; }
// True only for a focused column that is neither a point nor a picture; addImageColumn gives
// picture columns a url, so they fail here.
bool textColumn(const TForm1& f) {
    const int i = f.doc.focusedDiv;
    // focusedDiv may be negative when no column has focus, or past the end, so it is checked
    // before it is used as an index.
    if (i < 0 || size_t(i) >= f.doc.divs.size()) return false;
    const TDIV& d = f.doc.divs[size_t(i)];
    return !isPoint(d) && d.url.empty();
}
// The && short-circuits, so selectionRange is read only after textColumn has shown that focusedDiv
// indexes a real column.
bool selection(const TForm1& f) { return textColumn(f) && f.doc.divs[size_t(f.doc.focusedDiv)].selectionRange > 0; }
// history_index counts the steps that are done. With three steps and an index of 3, undo is
// enabled and redo is not.
bool canUndo(const TForm1& f) { return f.history_index > 0; }
bool canRedo(const TForm1& f) { return f.history_index < int(f.history.size()); }
bool hasColumns(const TForm1& f) { return !f.doc.divs.empty(); }
bool focusedColumn(const TForm1& f) { return f.doc.focusedDiv >= 0 && size_t(f.doc.focusedDiv) < f.doc.divs.size(); }
// A named function rather than a lambda, so buildMenus can find this row's action by comparing
// c.run with it.
void gridRow(TForm1& f) { f.gridClick(); }
// Also named so buildMenus can recognise its row by comparing c.enabled with it. It is enabled in
// a text column or when isHTML holds.
bool pasteHTMLRow(const TForm1& f) { return textColumn(f) || f.isHTML(); }
// Enabled when tagAtCaret returns a positive value.
bool tagged(const TForm1& f) { return f.tagAtCaret() > 0; }

// The order of the rows is the order of the menus.
const std::vector<Tcommand> table = {
    {Tmenu::file, "&New", K::New, "", U::none, always, [](TForm1& f) { f.New1Click(); }},
    {Tmenu::file, "&Open ...", K::Open, "", U::none, always, [](TForm1& f) { f.Open1Click(); }},
    {Tmenu::file, nullptr, K::UnknownKey, "", U::none, always, nullptr},
    {Tmenu::file, "&Save", K::Save, "", U::none, always, [](TForm1& f) { f.savedNote(f.Save1click()); }},
    {Tmenu::file, "Save &as ...", K::SaveAs, "Shift+Ctrl+S", U::none, always, [](TForm1& f) { f.savedNote(f.Saveas1Click()); }},
    {Tmenu::file, "&Merge ...", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.Merge1Click(); }},
    {Tmenu::file, "-", K::UnknownKey, "", U::none, always, nullptr},
    {Tmenu::file, "&Print ...", K::Print, "", U::none, hasColumns, [](TForm1& f) { f.Print1Click(); }},
    {Tmenu::file, "-", K::UnknownKey, "", U::none, always, nullptr},
    {Tmenu::file, "E&xit", K::Quit, "Ctrl+Q", U::none, always, [](TForm1& f) { f.Exit1Click(); }},
    {Tmenu::edit, "&Undo", K::Undo, "", U::none, canUndo, [](TForm1& f) { f.undoHistory(false); }},
    {Tmenu::edit, "&Redo", K::Redo, "Shift+Ctrl+Z;Ctrl+Y", U::none, canRedo, [](TForm1& f) { f.undoHistory(true); }},
    {Tmenu::edit, "-", K::UnknownKey, "", U::none, always, nullptr},
    {Tmenu::edit, "Cu&t", K::Cut, "", U::cut, selection, [](TForm1& f) { f.cutClick(); }},
    {Tmenu::edit, "&Copy", K::Copy, "", U::none, selection, [](TForm1& f) { f.copyClick(); }},
    {Tmenu::edit, "&Paste", K::Paste, "", U::paste, textColumn, [](TForm1& f) { f.pasteClick(); }},
    {Tmenu::edit, "Paste &HTML", K::UnknownKey, "Shift+Ctrl+V", U::none, pasteHTMLRow, [](TForm1& f) { f.pasteHTMLOrText(); }},
    {Tmenu::edit, "Select &all", K::SelectAll, "", U::none, textColumn, [](TForm1& f) { f.selectAllClick(); }},
    {Tmenu::edit, "-", K::UnknownKey, "", U::none, always, nullptr},
    {Tmenu::edit, "&Find ...", K::Find, "", U::none, hasColumns, [](TForm1& f) { f.findText(true); }},
    {Tmenu::edit, "Find &next", K::FindNext, "F3", U::none, hasColumns, [](TForm1& f) { f.findNext(); }},
    {Tmenu::edit, "-", K::UnknownKey, "", U::none, always, nullptr},
    {Tmenu::edit, "Align to &grid", K::UnknownKey, "", U::none, always, gridRow},
    {Tmenu::edit, "Insert non-breaking space", K::UnknownKey, "Ctrl+Space", U::typing, textColumn,
     [](TForm1& f) { f.Insertnonbreakingspace1Click(); }},
    {Tmenu::edit, "Insert bullet", K::UnknownKey, "", U::typing, textColumn, [](TForm1& f) { f.Insertbullet1Click(); }},
    {Tmenu::edit, "Insert Horizontal Rule", K::UnknownKey, "F5", U::rule, textColumn, [](TForm1& f) { f.i1Click(); }},
    {Tmenu::edit, "-", K::UnknownKey, "", U::none, always, nullptr},
    {Tmenu::edit, "&Tag selected text", K::UnknownKey, "", U::none, selection, [](TForm1& f) { f.doTAGClick(); }},
    {Tmenu::edit, "&Edit markup", K::UnknownKey, "", U::none, tagged, [](TForm1& f) { f.PropertyTagClick(); }},
    {Tmenu::edit, "&Delete markup", K::UnknownKey, "", U::none, tagged, [](TForm1& f) { f.deleteTAGClick(); }},
    {Tmenu::edit, "Column &ID ...", K::UnknownKey, "", U::none, hasColumns, [](TForm1& f) { f.editIdClick(); }},
    {Tmenu::edit, "P&roperties ...", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.engageVLE(); }},
    {Tmenu::view, "&Browser", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.browser1Click(); }},
    {Tmenu::view, "&Lumetra", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.Lumetra1Click(); }},
    {Tmenu::edit, "Pa&ges ...", K::UnknownKey, "", U::document, always, [](TForm1& f) { f.Pages1Click(); }},
    {Tmenu::edit, "Paper si&ze ...", K::UnknownKey, "", U::document, always, [](TForm1& f) { f.paperSizeClick(); }},
    {Tmenu::edit, "Document tit&le ...", K::UnknownKey, "", U::document, always, [](TForm1& f) { f.titleClick(); }},
    {Tmenu::edit, "Z &order ...", K::UnknownKey, "", U::document, focusedColumn, [](TForm1& f) { f.zorderClick(); }},
    {Tmenu::view, "&Source", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.Notepad1Click(); }},
    {Tmenu::view, "&XML", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.ree1Click(); }},
    {Tmenu::view, "-", K::UnknownKey, "", U::none, always, nullptr},
    {Tmenu::view, "&Keyboard ...", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.kEYBOARD1Click(); }},
    {Tmenu::view, "-", K::UnknownKey, "", U::none, always, nullptr},
    {Tmenu::view, "Zoom &in", K::ZoomIn, "Ctrl++;Ctrl+=", U::none, always, [](TForm1& f) { f.zoomStep(1); }},
    {Tmenu::view, "Zoom &out", K::ZoomOut, "Ctrl+-", U::none, always, [](TForm1& f) { f.zoomStep(-1); }},
    {Tmenu::view, "&Actual size", K::UnknownKey, "Ctrl+0", U::none, always, [](TForm1& f) { f.zoomStep(0); }},
    {Tmenu::help, "&Web help", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.Webhelp1Click(); }},
    {Tmenu::help, "&About", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.About1Click(); }},
    {Tmenu::create, "Text column", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.xnewDivClick(); }},
    {Tmenu::create, "Image . . .", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.addNewImageClick(); }},
    {Tmenu::create, "Image from the web . . .", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.webImageClick(); }},
    {Tmenu::create, "Reference point", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.Point1Click(); }},
    {Tmenu::create, "Vector graphic  . . .", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.Draw1Click(); }},
    {Tmenu::tool, "Font", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.applyFontPart(TForm1::TfontPart::face); }, Ttool::faces},
    {Tmenu::tool, "Size", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.applyFontPart(TForm1::TfontPart::size); }, Ttool::sizes},
    {Tmenu::tool, "B", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.applyFontPart(TForm1::TfontPart::bold); }, Ttool::bold},
    {Tmenu::tool, "I", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.applyFontPart(TForm1::TfontPart::italic); }, Ttool::italic},
    {Tmenu::tool, "U", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.applyFontPart(TForm1::TfontPart::underline); }, Ttool::underline},
    {Tmenu::tool, "Colour", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.applyFontPart(TForm1::TfontPart::colour); }, Ttool::colours},
    {Tmenu::tool, "Left", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.leftjustifyButtonClick(); }, Ttool::left},
    {Tmenu::tool, "Center", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.leftjustifyButtonClick(); }, Ttool::center},
    {Tmenu::tool, "Fill", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.leftjustifyButtonClick(); }, Ttool::fill},
    {Tmenu::tool, "Right", K::UnknownKey, "", U::none, always, [](TForm1& f) { f.leftjustifyButtonClick(); }, Ttool::right},
    {Tmenu::none, "Window handle", K::UnknownKey, "F12", U::none, always,
     [](TForm1& f) { f.showMessage("Folant", f.server ? f.server->serverName() : QString()); }},
};

}  // namespace

// The table is a namespace-scope const vector, so its rows live for the whole run. buildMenus
// keeps pointers and references to them in keyCommands and in its lambdas.
const std::vector<Tcommand>& commandTable() { return table; }

QList<QKeySequence> Tcommand::shortcuts() const {
    // The platform's bindings for the standard key come first. UnknownKey contributes none.
    QList<QKeySequence> list = standard == K::UnknownKey ? QList<QKeySequence>() : K::keyBindings(standard);
    // keys holds extra sequences in portable text, separated by ';'. "Shift+Ctrl+Z;Ctrl+Y" adds
    // two sequences, and "" adds none. A sequence already among the standard bindings is not added
    // again.
    for (const QString& text : QString(keys).split(';', Qt::SkipEmptyParts)) {
        const QKeySequence k(text, K::PortableText);
        if (!list.contains(k)) list << k;
    }
    return list;
}

// Builds the four menu-bar menus plus the Create menu, then turns every row of the table into an
// action, in table order.
void TForm1::buildMenus() {
    fileMenu = menuBar()->addMenu("&File");
    editMenu = menuBar()->addMenu("&Edit");
    viewMenu = menuBar()->addMenu("&View");
    helpMenu = menuBar()->addMenu("&Help");
    createMenu = new QMenu("Create", this);
    // The array is indexed by int(c.menu), so its order must follow the Tmenu values. A row that
    // maps to a null entry gets its action added to the window itself, so only its keys reach it.
    QMenu* menus[] = {fileMenu, editMenu, viewMenu, createMenu, helpMenu, nullptr, nullptr};
    for (const Tcommand& c : table) {
        // Tool rows are skipped here and again in aboutToShow. Both places must skip the same rows
        // for the actions to line up with the table.
        if (c.menu == Tmenu::tool) continue;  // the tool bar makes its own controls of these
        QMenu* menu = menus[int(c.menu)];
        // A row with no caption marks where the Reopen submenu goes. It makes no action and no key
        // binding.
        if (!c.caption) {
            reopenMenu = menu->addMenu("&Reopen");
            continue;
        }
        // Separator rows also make no action, so commandActions ends up holding only the captioned
        // rows that are not tool rows.
        if (QString(c.caption) == "-") {
            menu->addSeparator();
            continue;
        }
        auto* a = new QAction(c.caption, this);
        // Window-wide keys: a focused line edit still takes its own Ctrl+Z, Ctrl+C, Ctrl+V first.
        a->setShortcuts(c.shortcuts());
        // Only the first chord of each sequence is indexed, for commandOfKey. If two rows share a
        // key, the later row replaces the earlier one in the map.
        for (const QKeySequence& k : a->shortcuts()) keyCommands.insert(k[0].toCombined(), &c);
        a->setShortcutContext(Qt::WindowShortcut);
        if (menu)
            menu->addAction(a);
        else
            addAction(a);
        // c is captured by reference; this is valid because the rows sit in the static table.
        connect(a, &QAction::triggered, this, [this, &c] { runCommand(c); });
        commandActions.push_back(a);
        // The grid and paste-HTML actions are remembered so other code can reach them. The grid
        // action is made checkable below.
        if (c.run == gridRow) gridAction = a;
        if (c.enabled == pasteHTMLRow) pasteHTMLAction = a;
    }
    gridAction->setCheckable(true);
    // An open menu shows which commands can run now; closed, every key reaches its runner.
    for (QMenu* m : {fileMenu, editMenu, viewMenu, createMenu, helpMenu}) {
        // Walks the table with the same filters used when the actions were built, so the k-th
        // counted row matches commandActions[k]. Then it calls Edit1Click.
        connect(m, &QMenu::aboutToShow, this, [this] {
            size_t k = 0;
            for (const Tcommand& c : table)
                if (c.caption && QString(c.caption) != "-" && c.menu != Tmenu::tool)
                    commandActions[k++]->setEnabled(c.enabled(*this));
            Edit1Click();
        });
        // Once the menu closes, every action is enabled again so its shortcut fires. runCommand
        // still checks the row's enabled test and flashes the window when it fails.
        connect(m, &QMenu::aboutToHide, this, [this] {
            for (QAction* a : commandActions) a->setEnabled(true);
        });
    }
}

// The keypad modifier is dropped, so the keypad's + finds the same row as the main keyboard's +.
const Tcommand* TForm1::commandOfKey(const QKeyEvent& k) const {
    const QKeyCombination key(k.modifiers() & ~Qt::KeypadModifier, Qt::Key(k.key()));
    // An exact match of modifiers plus key wins.
    if (const Tcommand* c = keyCommands.value(key.toCombined())) return c;
    // A sign typed with Shift (Ctrl++ on most keyboards) is the sign's key without it.
    const bool sign = k.key() > Qt::Key_Space && k.key() <= Qt::Key_AsciiTilde && !(k.key() >= Qt::Key_A && k.key() <= Qt::Key_Z);
    if (!sign || !(key.keyboardModifiers() & Qt::ShiftModifier)) return nullptr;
    return keyCommands.value(QKeyCombination(key.keyboardModifiers() & ~Qt::ShiftModifier, key.key()).toCombined());
}

// Runs a row only if its enabled test passes. Otherwise the window flashes and nothing changes.
void TForm1::runCommand(const Tcommand& c) {
    if (!c.enabled(*this)) return flashWindow();
    // Rows with no undo kind run bare; their handlers either do not edit or open their own
    // TeditScope, as newDivClick does.
    if (c.undo == TundoKind::none) {
        c.run(*this);
    } else {
        // The scope spans the whole handler and closes at the end of this block, before the
        // caption is refreshed.
        TeditScope scope(*this, c.undo);
        c.run(*this);
    }
    setCaption();  // saved, opened or edited: the title's unsaved mark follows
}

// Shows the five-second note only when the save reported success. A cancelled or failed save shows
// nothing.
void TForm1::savedNote(bool saved) {
    if (saved) placeHolder->showMessage("Saved " + shownName(doc.filename), 5000);
}

// ---------------------------------------------------------------- print

void TForm1::Print1Click() {
    // Full-page mode places the origin at the paper's corner, so the layout from paperLayout
    // describes the whole sheet.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(paperLayout(doc));
    // printNames gives the job name and a PDF path; the path may be empty.
    const TprintNames names = printNames(doc.documentTitle, doc.filename);
    printer.setDocName(QString::fromStdString(names.job));
    // With no printer but the PDF one, the dialog offers the file beside the document.
    if (!names.pdf.empty() && QPrinterInfo::availablePrinterNames().isEmpty())
        printer.setOutputFileName(QFile::decodeName(names.pdf.c_str()));
    QPrintDialog dialog(&printer, this);
    // The dialog's page choice is limited to 1 through doc.pages.
    dialog.setMinMax(1, doc.pages);
    if (dialog.exec() == QDialog::Accepted) printDocument(printer);
    placeHolder->setFocus();
}

// Prints every page unless a page range was chosen. A fromPage of 0 means no range. With 5 pages
// and a range of 3 to 9, pages 3 to 5 print.
void TForm1::printDocument(QPrinter& printer) {
    int first = 1, last = doc.pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(printer.fromPage(), 1);
        last = std::min(printer.toPage(), last);
    }
    // When the clamped range is empty, nothing is started and no message is shown.
    if (first > last) return;
    QPainter p;
    // If the painter cannot start on the printer, a message is shown and nothing is printed.
    if (!p.begin(&printer)) return showMessage("Folant", "?Could not start printing");
    paintPages(p, printer, doc, first, last);
    p.end();
    // The count is inclusive: printing pages 3 to 5 reports 3 page(s).
    placeHolder->showMessage("Printed " + QString::number(last - first + 1) + " page(s)", 5000);
}

// ---------------------------------------------------------------- page keys

void TForm1::pageKey(int pages, bool extend) {
    // pages is ±1 for one screen and ±2 for the document's ends. extend grows the selection rather
    // than moving the caret alone.
    const int high = viewSize().height();
    // For ±2 the step overshoots the scroll range, and the scroll bar clamps it to an end. For ±1,
    // 40 pixels of the old view stay visible.
    const int step = std::abs(pages) == 2 ? Vscroll->maximum() + high : high - 40;
    const int before = Vscroll->value();
    Vscroll->setValue(before + (pages < 0 ? -step : step));
    // Without an edited column the view scrolls and the caret stays where it is.
    TDIV* d = editedColumn();
    if (!d) return;
    const int n = int(d->content.size());
    // A negative insPos skips the line search and goes to moveCaret unchanged.
    int P = d->divCursor.insPos;
    // Home or end of the document: the caret goes before the first letter (0) or after the last
    // (n).
    if (std::abs(pages) == 2) {
        P = pages < 0 ? 0 : n;
    } else if (n > 0 && P >= 0) {
        // The caret moves by the height of the view, in the column's own lines.
        TcolumnLayout& lay = tablesOf(doc.focusedDiv);
        // A caret after the last letter is measured from that letter's position.
        const int from = std::min(P, n - 1);
        const double x = d->content[size_t(from)].hoffs;
        // 9600/dpi turns screen pixels into the layout's hundredths of a CSS pixel. At 96 dpi a
        // view 540 pixels high moves 500 pixels, or 50000 units.
        const double y = lay.line(size_t(d->content[size_t(from)].line)).top +
                         (pages < 0 ? -1.0 : 1.0) * (high - 40) * 9600.0 / doc.screenDPI();
        // line ends as the last line whose top is at or above y.
        int line = 0;
        while (line < lay.lineCount() && lay.line(size_t(line + 1)).top <= y) ++line;
        // A target above the first line puts the caret at the start. A target below the bottom of
        // the last line puts it at the end.
        if (y < 0)
            P = 0;
        else if (y > lay.line(size_t(lay.lineCount())).top + lay.line(size_t(lay.lineCount())).height)
            P = n;
        else {
            // Starts at the first letter of the target line, then steps right while the next
            // letter on that line is nearer to the old horizontal offset x, so the caret keeps its
            // column as closely as it can.
            P = lay.run(size_t(lay.line(size_t(line)).firstRun)).start;
            while (P + 1 < n && d->content[size_t(P + 1)].line == line &&
                   std::abs(d->content[size_t(P + 1)].hoffs - x) < std::abs(d->content[size_t(P)].hoffs - x))
                ++P;
        }
    }
    // Moves the caret to P in every case, extending the selection when extend is set.
    moveCaret(P, extend);
}
