// The editor's main window: owns the open document, its view, the column
// layouts and the undo history. Each concern lives in its own file:
// UU4.cpp (window, tool bars, painting, scrolling), UU4_settings.cpp (settings,
// start, reload, close), UU4_files.cpp (New, Open, Save), UU4_keys.cpp
// (keyboard, caret, clipboard, find, fonts), UU4_columns.cpp (new columns),
// UU4_undo.cpp (history), UU4_mouse.cpp (clicks and drags), UU4_zoom.cpp (zoom),
// UU4_commands.cpp (the command table: menus, keys, tool bar).
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "u4defs.h"
#include "u4defs_state.h"
#include "udocedits.h"
#include "upaint.h"
#include "usave.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QLocalServer;
class QMenu;
class QKeyEvent;
class QMouseEvent;
class QScrollBar;
class QSettings;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWidgetAction;
class TFind;
class TForm1;
class TForm6;
class TIDx;
class TWebDialog;
class QUrl;
class TTagger;
class TForm4;
class TpageChoose;
class TovrEdit;
class TFORMZ;
class TForm5;
class Tsvg;
class Tvle;
class TBordy;
class TForm3;
class QPrinter;

// The window's dialogs, each made once when the window is built, in the order the system
// makes them; a new dialog is one more member here and one line in the constructor.
struct Tdialogs {
    explicit Tdialogs(QWidget* parent);
    TFind* find;
    TForm4* pages;
    TpageChoose* pageChoose;
    TovrEdit* overlay;
    TFORMZ* zorder;
    TForm5* paper;
    TForm6* face;
    TTagger* tagger;
    TIDx* idx;
    TWebDialog* web;
    Tsvg* svg;
    Tvle* vle;
    TBordy* bordy;
    TForm3* form3;
};

enum Tkim { kmInsert, kmOverwrite };

// A settings value as the text the file holds (QSettings reads an unquoted "5,6" as a list).
QString iniText(QSettings& ini, const QString& key, const QString& fallback = {});

// The point sizes the size box offers.
const QStringList& pointSizeList();

// File names are the system's bytes; a QString of one is for showing only.
QString shownName(const std::string& path);
std::string systemName(const QString& path);

// What an undo step holds and how it comes back: letters, a place, or a whole new column.
// document: the whole document (pages, paper, title, paint order), kept as a copy of its state.
enum class TundoKind { none, typing, erase, paste, cut, fonts, fill, rule, place, create, sample, markup, merge, document };

// Typing and deleting go in runs: one snapshot before the run's first letter.
constexpr bool runsTogether(TundoKind k) { return k == TundoKind::typing || k == TundoKind::erase; }

// One undo step of one column: its letters, its place and width, or (create) the column itself.
// Undo and redo swap the step with the column's present state, so a step holds "before" while
// it is done and "after" while it is undone.
class THistoryElement {
public:
    // spare, when given and large enough, lends its already touched memory to the copy.
    THistoryElement(const TForm1& form, TundoKind kind, int divIndex, std::vector<Tletter>* spare = nullptr);
    bool isPosition() const { return HE_kind == TundoKind::place; }

    int32_t HE_VSCROLL = 0;
    int32_t HE_WIDTH = 0;
    int32_t HE_AbsoluteX = 0;
    int32_t HE_absoluteY = 0;
    int32_t HE_focus = 0;
    int32_t HE_ip = 0;
    TDimension HE_width;
    double HE_scale = 1, HE_xheight = 0;
    TundoKind HE_kind = TundoKind::none;
    std::vector<Tletter> HE_content;
    std::unique_ptr<TDIV> HE_column;  // create: the column while its creation is undone
    std::vector<std::string> HE_tagTexts;  // markup: the tag entries and the column's ID
    std::string HE_userId;
    std::unique_ptr<TaddedContent> HE_added;  // merge: what a read added to the document
    std::unique_ptr<TdocumentState> HE_document;  // document: the other state of the whole document
};

// The menus a command can sit in; none: a key only; tool: the tool bar only.
enum class Tmenu { file, edit, view, create, help, none, tool };

// The tool bar control a row is, in the order of the rows.
enum class Ttool { none, faces, sizes, bold, italic, underline, colours, left, center, fill, right };

// One window command: the menus, the keys and the tool bar read this row, and nothing else
// names its key. keys: Qt's standard key (UnknownKey for none) and further portable key texts,
// separated by ';'. undo: the step the command makes (none: the command makes its own or none).
struct Tcommand {
    Tmenu menu;
    const char* caption;  // null: the Reopen submenu; "-": a separator
    QKeySequence::StandardKey standard;
    const char* keys;
    TundoKind undo;
    bool (*enabled)(const TForm1&);
    void (*run)(TForm1&);
    Ttool tool = Ttool::none;
    QList<QKeySequence> shortcuts() const;
};
const std::vector<Tcommand>& commandTable();

// Every edit of a column runs inside one: it takes the undo snapshot, and at its end, when
// the column changed, marks the document changed, lays the column out and places the caret;
// an edit that changed nothing leaves no undo step. Scopes inside another do nothing.
class TeditScope {
public:
    TeditScope(TForm1& form, TundoKind kind, int divIndex = -2);
    ~TeditScope();
    TeditScope(const TeditScope&) = delete;
    TeditScope& operator=(const TeditScope&) = delete;

private:
    bool changed() const;
    TForm1& form;
    int div = -1;
    bool outer = false, snapshot = false, kindCreate = false, kindDocument = false;
    bool kindMerge = false;  // a read into the document: the step holds what it added
    uint64_t revision = 0;
    int32_t x = 0, y = 0, width = 0;
};

// The drawing area: pages through the page painter, then the window-only parts.
class TpageArea : public QWidget {
public:
    explicit TpageArea(TForm1& form);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    TForm1& form;
    bool pressed = false;
    int wheelRest = 0;  // Ctrl+wheel turns short of one zoom step
};

// A mouse event of the drawing area or a handle as the handlers see it: in unzoomed pixels.
QMouseEvent unzoomed(const QMouseEvent& e, double zoom);

enum class ThandleKind { grip, sizer, margin };

// A grip, sizer or margin marker: a small child widget of the drawing area
// made from the model's numbers; its mouse events go to the window.
class ThandleWidget : public QWidget {
public:
    ThandleWidget(TForm1& form, ThandleKind kind, int tag);
    ThandleKind kind() const { return fKind; }
    int tag() const { return fTag; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;

private:
    TForm1& form;
    ThandleKind fKind;
    int fTag;
};

class TForm1 : public QMainWindow {
public:
    // args: the command line after the program name; the first names a file to open.
    explicit TForm1(const QStringList& args, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- the document and how it is shown
    TView view;
    TDocument doc{view};
    TcolumnLayouts layouts;

    // --- typing style and editing state
    TfontFeatures features;
    std::string face = "Arial";
    int pointSize = 12;
    Tkim insertMode = kmInsert;
    bool spacePressed = false;
    double xspaceWidth = 0;
    QStringList installedFonts;
    int hrAnimation = 0;
    bool isHR = false;
    bool extras = false;
    // The caret shape `curs` in drawing-area pixels.
    QRect curs{0, 0, 3, 10};
    bool cursVisible = false;
    QColor cursColor{Qt::blue};

    // --- mouse state
    int XUP = 0, YUP = 0;
    Qt::MouseButton xButton = Qt::NoButton;
    Qt::KeyboardModifiers Shift;
    bool marginTracking = false;
    QPoint gripPressedAt;  // where in the grip or sizer the press was
    bool gripMoved = false;
    int marginDownX = 0, marginDownY = 0;
    bool focusRectVisible = false;
    QRect xfr;

    // --- files, settings, automation
    QString inifileDir;
    QStringList mru;
    int threadToken = 0;
    // The version on disk the user knows of: read, saved, or kept over.
    TdiskStamp diskStamp;
    // The file could not be read: Save asks for a name rather than overwrite it.
    bool saveNeedsName = false;
    bool askingAboutDisk = false;
    // The margin markers' glyph, drawn at the screen's pixel ratio.
    QImage smallDown;

    // --- undo history: history_index steps are done, the rest are undone (the redo tail)
    std::vector<std::unique_ptr<THistoryElement>> history;
    int history_index = 0;
    // The kind and column of the run being typed; none after anything that ends a run.
    TundoKind runKind = TundoKind::none;
    int runDiv = -1;
    int editDepth = 0;  // open edit scopes
    // Memory for the next snapshot, touched while the window is idle: fresh pages cost a
    // page fault each, too much for the first keystroke of a run in a long column.
    std::vector<Tletter> snapshotSpare;
    bool spareQueued = false;
    // Once the window idles: the snapshot spare made ready, and the heap touched ahead.
    void queueSnapshotSpare();

    // --- widgets
    TpageArea* area = nullptr;
    QToolBar* ToolBar2 = nullptr;  // fonts, colour, fill modes
    QComboBox* Fontlist = nullptr;
    QComboBox* pointSizeBox = nullptr;
    QToolButton* boldButton = nullptr;
    QToolButton* italicButton = nullptr;
    QToolButton* underscoreButton = nullptr;
    QComboBox* ColorBox1 = nullptr;
    QToolButton* leftjustifyButton = nullptr;
    QToolButton* centerJustifyButton = nullptr;
    QToolButton* fillButton = nullptr;
    QToolButton* RightjustifyButton = nullptr;
    QButtonGroup* fillModeGroup = nullptr;
    QScrollBar* Vscroll = nullptr;
    QScrollBar* Hscroll = nullptr;
    QWidget* Panel1 = nullptr;  // holds Hscroll; hidden when the page fits
    QStatusBar* placeHolder = nullptr;
    QLabel* panels[4] = {};
    QTimer* cursorTimer = nullptr;
    QTimer* launcher = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QMenu* reopenMenu = nullptr;
    QMenu* createMenu = nullptr;
    QAction* gridAction = nullptr;    // Edit, Align to grid (checkable)
    QAction* pasteHTMLAction = nullptr;
    std::vector<QPointer<ThandleWidget>> grips, sizers;
    ThandleWidget* leftmarginmarker = nullptr;
    ThandleWidget* rightMarginmarker = nullptr;
    std::unique_ptr<Tdialogs> dialogs;
    std::vector<QAction*> commandActions;  // one per row of the command table, in its order
    QHash<int, const Tcommand*> keyCommands;  // every key of the table, as a key combination
    QLocalServer* server = nullptr;
    QFileSystemWatcher* watcher = nullptr;

    // --- UU4.cpp: window, painting, scrolling
    // Repaints the drawing area after making handle widgets match the model.
    void repaint();
    void syncHandles();
    // The page strip as the paint handler draws it, then caret and rubber band.
    void FormPaint(QPainter& p, const QRect& clip);
    // Scroll bar handlers: handles follow the scroll positions.
    void VscrollChange();
    void HscrollChange();
    // hpos as painting and dragging use it: 0 while Panel1 is hidden.
    int hpos() const;
    // "Folant II - FILE", with a leading "*" while there are unsaved changes.
    void setCaption();
    // Marks the document changed (or saved) and shows it in the title.
    void setChanged(bool changed);
    // --- UU4_zoom.cpp: the view drawn larger or smaller. The model, the caret, the rubber band
    // and every mouse position the handlers see stay in unzoomed view pixels; only painting,
    // the handle widgets and the scroll ranges meet the zoom.
    int zoomPercent = 100;
    double zoom() const { return zoomPercent / 100.0; }
    // Zooms so that the drawing-area point anchor shows the same place as before.
    void setZoom(int percent, QPointF anchor);
    // One step in (+1) or out (-1) of the zoom ladder, or (0) back to 100%, about the
    // drawing-area point anchor (none: the middle of the view).
    void zoomStep(int step, std::optional<QPointF> anchor = {});
    // Drawing-area pixels to view pixels and back.
    QPointF fromArea(QPointF p) const { return p / zoom(); }
    QRect toArea(const QRect& r) const;
    // The drawing area's size in view pixels.
    QSize viewSize() const;
    // The rightmost place for a grip, and where dragging starts to scroll right, in view pixels.
    int viewRight() const;
    QLabel* zoomPanel = nullptr;

    // --- UU4_commands.cpp: the command table's rows at work
    void runCommand(const Tcommand& c);
    // The command a key event is, or null.
    const Tcommand* commandOfKey(const QKeyEvent& k) const;
    // The status bar says so when saved is true.
    void savedNote(bool saved);
    void Print1Click();
    void printDocument(QPrinter& printer);
    // PageUp/PageDown (pages = -1/+1), Ctrl+Home (-2), Ctrl+End (+2): scroll and move the caret.
    void pageKey(int pages, bool extend);
    // Colour selected in ColorBox1 as a Windows colour value.
    TColor selectedColor() const;
    void selectColor(TColor c);
    // The fill mode of the button that is down.
    tFillMode fillModeOfButtons() const;

    // --- UU4_settings.cpp: settings file, start, reload, close
    // Opens the settings file for one access (nothing is cached).
    std::unique_ptr<QSettings> settings() const;
    // Every message to the user goes through here; tests set onMessage to read them.
    void showMessage(const QString& caption, const QString& text);
    std::function<void(const QString& caption, const QString& text)> onMessage;
    void FormCreate(const QStringList& args);
    void launcherTimer();
    void wmUser();
    // New, then the file read again; unsaved changes are dropped.
    void reloadFromDisk();
    void FormResize();
    // The window's place and size into the settings.
    void saveWindowPlace();
    // The properties editor and the graphic dialog share one placement, default/windowP.
    void placeDialog(QWidget& dialog) const;
    void saveDialogPlace(const QWidget& dialog) const;
    void updatePanel(int i);
    // False when the user cancels closing.
    bool FormCloseQuery();
    void Exit1Click();
    std::string FilePathTorelativeURL(const std::string& path) const;
    void startFileWatch();
    // View, Source: the system's text editor on the file, then a file watch.
    void Notepad1Click();
    // Listens on a local socket private to this user and writes its name as automation/handle.
    void publishHandle();
    // A4 portrait, or the page size the settings name.
    void readPaperDefaults();
    void makeGlyphs();
    // Loads path into the open document; sets pages, runs FormResize. False when refused.
    bool loadFile(const std::string& path, const std::string* stream = nullptr);
    // Reads path (or stream) into the document; false, after the reader's message, when refused.
    bool readInto(const std::string& path, const std::string* stream, int& result);
    // After a read: pages from its result, IDs, layouts, handles, scroll ranges, repaint.
    void showRead(int result);
    // The watch saw the folder or file change: reload, or ask when there are unsaved changes.
    void fileChangedOnDisk();
    // Another window of this user with path open is raised; false when there is none.
    static bool raiseWindowOf(const std::string& path);
    // Raised when this window has path open (the same file, by any name).
    bool raiseFor(const std::string& path);

    // --- UU4_files.cpp: File menu
    void New1Click();
    void Open1Click();
    void mruClick(int index);
    // False when nothing was written (cancelled or failed).
    bool Save1click();
    bool Saveas1Click();
    void rebuildReopenMenu();
    // Yes/No, No the default.
    bool askYesNo(const QString& text);
    // True unless the file changed on disk since it was read and the user keeps it.
    bool mayOverwrite();
    // The saved file at the top of the Reopen list and the settings.
    void rememberSaved();
    // The open or save dialog; start names the file shown first. Empty when cancelled.
    QString fileDialog(bool forSave, const QString& filter, const QString& start = {}, const QString& suffix = "html");
    // Loads path as the document named target (a backup loads as its main file).
    void loadAs(const std::string& target, const std::string& path);

    // --- UU4_keys.cpp: keyboard, caret, clipboard, find, fonts
    // Key-down hook; true when handled.
    bool MsgHandler(QKeyEvent* e);
    void FormKeyPress(char16_t key);
    // The command table's edit commands.
    void cutClick();
    void copyClick();
    void pasteClick();
    void selectAllClick();
    void eraseKey(bool forward);
    // Moves the caret to P; with extend the selection runs from the anchor to P.
    void moveCaret(int P, bool extend);
    // The selection's fixed end while Shift moves the other.
    int selectionAnchor = -1;
    // A double click: the word at window point (x, y) of the column there becomes the selection.
    void selectWord(int x, int y);
    // After a file is read: no column has the caret until one is clicked, and the window says so
    // (the caller decides about the history: a merge is a step of it).
    void afterLoad();
    void deleteSelection();
    void setInsertMode(Tkim im);
    void toggleInsertMode();
    void validateMenu();
    void fontlistChange();
    void leftjustifyButtonClick();
    void cursorTimerTimer();
    void displayCursoratIP();
    bool locateInsertionPoint(int divIndex, int x, int y);
    bool nextCaretRect(int divIndex, QRect& r);
    void relayout(int divIndex);
    void Insertnonbreakingspace1Click();
    void Insertbullet1Click();
    void i1Click();  // horizontal rule
    void findNext();  // F3
    void Edit1Click();
    bool isHTML() const;
    // The clipboard's HTML when it carries the maker's mark; empty otherwise.
    std::string clipboardHTML() const;
    bool focusOnPlaceHolder() const;
    // The current column when it takes typing (a text column, not a point); null otherwise.
    TDIV* editedColumn();
    // Column divIndex's layout tables, laid out again when they are stale.
    TcolumnLayout& tablesOf(int divIndex);
    int lineOfLetter(int divIndex, int k);
    void showCaret(const QRect& r);
    void clearSelection(int divIndex);
    // One letter at the caret, without layout; false, after saying why, when it cannot be made.
    bool typeLetter(TDIV& d, char16_t key);
    // Where the caret is within a selection Shift made: the end that moves.
    int caretEnd(const TDIV& d) const;
    void typeText(const QString& text);
    // Letters typed at the caret, as one step: the caller's edit scope lays out once.
    void insertLetters(TDIV& d, const QString& text);
    // Ctrl+F (ask) or F3.
    void findText(bool ask);
    // The next hit of text from letter from of column div on, through the columns in reading
    // order and round to the caret again: {column, letter}, or {-1, -1}.
    std::pair<int, int> findFrom(const QString& text, bool ignoreCase, int div, int from) const;
    void scrollToColumn(int i);
    void selectFace(const QString& name);
    QString askFace();
    void ruleThickness(TDIV& d);
    // What a tool bar change applies to the selection: only the control that changed.
    enum class TfontPart { face, size, bold, italic, underline, colour };
    void applyFontPart(TfontPart part);

    // --- UU4_columns.cpp: new columns
    void newDivClick();
    void xnewDivClick();
    void addNewImageClick();
    // A new image column showing the picture file name; false, after saying why, when unreadable.
    bool addImageColumn(const QString& name);
    // --- UU4_web.cpp: pictures by web address, the keyboard tool, Help
    static bool isWebAddress(const QString& name);
    // The picture at a web address through the web reader; false, after its window or a
    // message, when there is none.
    bool webPicture(const QString& url, QImage& picture);
    // Create, Image from the web: asks for the address.
    void webImageClick();
    void kEYBOARD1Click();
    void About1Click();
    void Webhelp1Click();
    // The default browser on url (xdg-open where the platform has no desktop services).
    bool openInBrowser(const QUrl& url);
    void sampleText();

    // --- UU4_tags.cpp: mark-up tags and IDs
    // What the tag menu offers at the caret: "TAG n" in status panel 1.
    void PopuptagPopup();
    void doTAGClick();
    void PropertyTagClick();
    void deleteTAGClick();
    // The focused column's ID through the ID dialog; refused when another column holds it.
    void editIdClick();
    // Home pages, identifications and the ID dialog's groups.
    void validateIDs();
    // The tag number at the caret of the focused text column, 0 without one.
    int tagAtCaret() const;
    // The ID clashes said once; false when there are some.
    bool idsAreUnique();

    // --- UU4_docfiles.cpp: Merge, Paste HTML, dropped files, views
    void Merge1Click();
    void PasteHTML1Click();
    // Shift+Ctrl+V: Paste HTML when the clipboard holds HTML, else the plain paste.
    void pasteHTMLOrText();
    // Reads path (or stream) into the open document as one undo step; a refused read
    // leaves it as it was. False when refused.
    bool mergeFrom(const std::string& path, const std::string* stream);
    // Files dropped at window point at.
    void WMDROPFILES(const QStringList& files, QPoint at);
    bool dropText(const QString& file);
    void browser1Click();
    void Lumetra1Click();
    void ree1Click();
    // Starts program with args (no shell) on the document, then watches its file.
    void startView(const QString& program, const QStringList& args);
    // The program's path when installed (PATH, then this program's folder); empty otherwise.
    static QString installed(const QString& program);
    // Open and Reopen: path read as the document named target, or, when refused, the open
    // document kept as it was. False when refused.
    bool openAs(const std::string& target, const std::string& path);
    qint64 viewerPid = 0;
    std::string viewerFile;

    // --- UU4_undo.cpp
    // A snapshot of column divIndex (the focused one when -2) before an edit of kind; a run of
    // typing or deleting in one column keeps the snapshot taken before its first letter.
    // False when none was taken.
    bool makeHistory(TundoKind kind, int divIndex = -2);
    // A click, a caret move or an undo ends the run: the next edit gets a step of its own.
    void breakRun() { runKind = TundoKind::none; }
    void undoHistory(bool redoing);
    // A merge undone takes out what its read added; redone puts it back.
    void undoMerge(THistoryElement& h);
    void clearHistory();
    // One flash of the caption and task bar entry: nothing to undo or redo.
    void flashWindow();
    int flashes = 0;

    // --- UU4_pages.cpp: edits of the whole document (pages, paper size, title, paint order)
    void Pages1Click();
    void paperSizeClick();
    void titleClick();
    void zorderClick();
    // Bumped by each whole-document edit; an edit scope of kind document compares it.
    uint64_t documentRevision = 0;
    // The state before the whole-document edit under way, for its undo step.
    std::unique_ptr<TdocumentState> pendingDocument;
    // Before a whole-document edit changes the model in place.
    void editDocument();
    // A whole-document edit that replaces the model by next (which gets the old state).
    void replaceDocument(TdocumentState& next);
    // After a whole-document edit or its undo: identifications, handles, page count, window.
    void afterDocumentEdit();

    // --- UU4_svg.cpp: vector graphics
    // Create, Vector graphic: the graphic dialog in create mode for the page under downY.
    void Draw1Click();
    // The graphic dialog in edit mode for graphic svgIndex.
    void editGraphic(int svgIndex);
    // The mouse entered the grip of column tag: point picking of the graphic dialog.
    void Shape1MouseEnter(int tag);

    // --- UU4_props.cpp: the properties editor
    // Shows and focuses the properties editor for the focused column (the document without one).
    void engageVLE();
    // Column or point i shown and hidden in turn, 8 times 60 ms, so the eye finds it; the
    // document is not touched (only painting and its handles).
    void blinkColumn(int i);
    void blinkTick();
    int blinkDiv = -1, blinkTicks = 0;
    bool blinkHidden = false;
    QTimer* blinkTimer = nullptr;
    // The properties editor, when shown, shows the focused column again.
    void refreshVLE();

    // --- UU4_mouse.cpp: clicks and drags
    void FormMouseDown(QMouseEvent* e);
    void FormMouseMove(QMouseEvent* e);
    void FormMouseUp(QMouseEvent* e);
    void FormClick();
    void gripMouseDown(int tag, QMouseEvent* e);
    void gripMouseMove(int tag, QMouseEvent* e);
    void gripMouseUp(int tag, QMouseEvent* e);
    void sizerMouseDown(int tag, QMouseEvent* e);
    void sizerMouseMove(int tag, QMouseEvent* e);
    void sizerMouseUp(int tag, QMouseEvent* e);
    void marginMouseDown(int tag, QMouseEvent* e);
    void marginMouseMove(int tag, QMouseEvent* e);
    void marginMouseUp(int tag, QMouseEvent* e);
    void gridClick();
    void Point1Click();
    void moveGroup(int tag, int xDelta, int yDelta);
    // Index of the visible column under window point (x, y), or -1.
    int hitTest(int x, int y, bool pointsCount) const;
    void placeMarginMarkers();
    // The Create menu at a drawing-area point, its header added on first use.
    void popupCreateMenu(QPoint at);
    QWidgetAction* createHeader = nullptr;
    // Caret where the last located point of the column is, shown and blinking, keys to the status bar.
    void showCaretAtLocated(int divIndex);
    // Scrolls toward a dragged grip that has left the drawing area.
    void autoScroll(int px, int py);
    void focusColumn(int tag);
    void pressHandle(int tag, QMouseEvent* e, bool TDIV::*dragging, THandleBox TDIV::*handle);
    // Passes the drawing area's mouse events to the grip or sizer being dragged; false when none is.
    bool forwardDrag(QMouseEvent* e);

protected:
    void closeEvent(QCloseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildMenus();
    void buildToolBars();
    QWidget* toolControl(const Tcommand& c);
    QComboBox* toolChoice(const Tcommand& c, const char* name);
};
