// The main window: its widgets, the command table, painting and scrolling.
#include "UU4.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Ufind.h"
#include "UIDATTRIBUTE.h"
#include "Uform6.h"
#include "Utagger.h"
#include "UwebRead_dialog.h"
#include "Ubulk_form.h"
#include "Ufz.h"
#include "Uovredit.h"
#include "Upagechoose.h"
#include "Upagesel.h"
#include "Usvg.h"
#include "Uvle.h"
#include "Ubordy.h"
#include "Uform3.h"
#include "ureader.h"

namespace {

// Windows colour values (0x00BBGGRR) offered by the colour box, as its standard colours.
struct TnamedColor {
    const char* name;
    TColor value;
};
// The values are 0x00BBGGRR, so Red is 0x0000FF and Blue is 0xFF0000. Each value becomes its
// item's data, and selectedColor and selectColor match on that data.
constexpr TnamedColor standardColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000},  {"Olive", 0x008080},
    {"Navy", 0x800000},  {"Purple", 0x800080}, {"Teal", 0x808000},   {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},   {"Lime", 0x00FF00},   {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

// A status panel of its designed width that gives way in a narrow window.
class TstatusPanel : public QLabel {
public:
    TstatusPanel(int width, QWidget* parent) : QLabel(parent), fWidth(width) {
        // With Maximum, the panel never grows past its hint. sizeHint keeps the designed width,
        // and a minimum width of 0 lets the status bar squeeze the panel down to nothing.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {fWidth, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int fWidth;
};


}  // namespace

// ---------------------------------------------------------------- TpageArea

TpageArea::TpageArea(TForm1& f) : QWidget(&f), form(f) {
    // FormPaint fills its clip with white itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button pressed also reach FormMouseMove.
    setMouseTracking(true);
    // Keyboard focus stays on the status bar, whose event filter turns keys into commands and
    // typing.
    setFocusPolicy(Qt::NoFocus);
}

void TpageArea::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    form.FormPaint(p, e->rect());
}

void TpageArea::mousePressEvent(QMouseEvent* e) {
    // pressed records that the press began on the area, which the release needs before it counts a
    // click. Every handler gets the event in unzoomed view pixels.
    pressed = true;
    QMouseEvent seen = unzoomed(*e, form.zoom());
    form.FormMouseDown(&seen);
}

void TpageArea::mouseMoveEvent(QMouseEvent* e) {
    QMouseEvent seen = unzoomed(*e, form.zoom());
    form.FormMouseMove(&seen);
}

void TpageArea::mouseReleaseEvent(QMouseEvent* e) {
    QMouseEvent seen = unzoomed(*e, form.zoom());
    form.FormMouseUp(&seen);
    // A click is a press and release on the area; the right button already clicked on its press.
    if (pressed && rect().contains(e->position().toPoint()) && e->button() != Qt::RightButton) form.FormClick();
    pressed = false;
}

void TpageArea::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(e);
    // The release that follows a double click would otherwise also run FormClick.
    pressed = false;  // its release is no click
    const QPointF at = form.fromArea(e->position());
    form.selectWord(int(at.x()), int(at.y()));
}

void TpageArea::resizeEvent(QResizeEvent*) { form.FormResize(); }

void TpageArea::wheelEvent(QWheelEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        // Zoom about the mouse; a touchpad's small turns add up to a step.
        wheelRest += e->angleDelta().y();
        for (; std::abs(wheelRest) >= 120; wheelRest -= wheelRest > 0 ? 120 : -120)
            form.zoomStep(wheelRest > 0 ? 1 : -1, e->position());
        return;
    }
    // Integer division drops turns of less than a notch here, unlike zoom. Each notch moves one
    // singleStep (200) up for a positive delta.
    const int steps = e->angleDelta().y() / 120;
    if (steps && form.Vscroll) form.Vscroll->setValue(form.Vscroll->value() - steps * form.Vscroll->singleStep());
}

// ---------------------------------------------------------------- ThandleWidget

ThandleWidget::ThandleWidget(TForm1& f, ThandleKind kind, int tag)
    : QWidget(f.area), form(f), fKind(kind), fTag(tag) {
    // Only the painted shape shows over the page.
    setAttribute(Qt::WA_TranslucentBackground);
    // A margin marker is 16×16, the size placeMarginMarkers gives it. syncHandles later sets grip
    // and sizer geometry from the model.
    switch (kind) {
    case ThandleKind::grip: setCursor(Qt::SizeAllCursor); resize(10, 10); break;
    case ThandleKind::sizer: setCursor(Qt::SizeHorCursor); resize(10, 10); break;
    case ThandleKind::margin: setCursor(Qt::SizeHorCursor); resize(16, 16); break;
    }
}

void ThandleWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The shapes are drawn in view pixels, while the widget's geometry is already zoomed through
    // toArea.
    p.scale(form.zoom(), form.zoom());
    switch (fKind) {
    case ThandleKind::grip:
        // A grip whose tag is beyond the document's columns paints nothing.
        if (size_t(fTag) < form.doc.divs.size()) {
            const TDIV& d = form.doc.divs[size_t(fTag)];
            paintGripShape(p, d, !d.userId.empty());
        }
        break;
    case ThandleKind::sizer: paintResizeShape(p); break;
    case ThandleKind::margin: paintMarginShape(p, form.smallDown); break;
    }
}

void ThandleWidget::mousePressEvent(QMouseEvent* event) {
    // The event is made unzoomed, then goes to the window's handler for this kind. The tag is the
    // column index, or 0 for the left and 1 for the right margin marker.
    QMouseEvent seen = unzoomed(*event, form.zoom());
    QMouseEvent* e = &seen;
    switch (fKind) {
    case ThandleKind::grip: form.gripMouseDown(fTag, e); break;
    case ThandleKind::sizer: form.sizerMouseDown(fTag, e); break;
    case ThandleKind::margin: form.marginMouseDown(fTag, e); break;
    }
}

void ThandleWidget::mouseMoveEvent(QMouseEvent* event) {
    QMouseEvent seen = unzoomed(*event, form.zoom());
    QMouseEvent* e = &seen;
    switch (fKind) {
    case ThandleKind::grip: form.gripMouseMove(fTag, e); break;
    case ThandleKind::sizer: form.sizerMouseMove(fTag, e); break;
    case ThandleKind::margin: form.marginMouseMove(fTag, e); break;
    }
}

void ThandleWidget::mouseReleaseEvent(QMouseEvent* event) {
    QMouseEvent seen = unzoomed(*event, form.zoom());
    QMouseEvent* e = &seen;
    switch (fKind) {
    case ThandleKind::grip: form.gripMouseUp(fTag, e); break;
    case ThandleKind::sizer: form.sizerMouseUp(fTag, e); break;
    case ThandleKind::margin: form.marginMouseUp(fTag, e); break;
    }
}

void ThandleWidget::enterEvent(QEnterEvent*) {
    // Only grips report entry; the window uses it for point picking.
    if (fKind == ThandleKind::grip) form.Shape1MouseEnter(fTag);
}

// ---------------------------------------------------------------- TForm1

TForm1::TForm1(const QStringList& args, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Folant II");
    resize(900, 700);
    // The drawing area starts below a strip that holds the margin markers.
    view.clientTopMemo = 16;

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    area = new TpageArea(*this);
    Vscroll = new QScrollBar(Qt::Vertical, central);
    // The wheel handler scrolls by singleStep per notch.
    Vscroll->setSingleStep(200);
    Vscroll->setPageStep(400);
    row->addWidget(area, 1);
    row->addWidget(Vscroll);
    outer->addLayout(row, 1);
    // Panel1 wraps Hscroll so the bar hides with it; hpos then reads 0.
    Panel1 = new QWidget(central);
    auto* hrow = new QHBoxLayout(Panel1);
    hrow->setContentsMargins(0, 0, 0, 0);
    Hscroll = new QScrollBar(Qt::Horizontal, Panel1);
    hrow->addWidget(Hscroll);
    outer->addWidget(Panel1);
    setCentralWidget(central);
    // Both handlers move the handles and the caret by the change in position.
    connect(Vscroll, &QScrollBar::valueChanged, this, [this] { VscrollChange(); });
    connect(Hscroll, &QScrollBar::valueChanged, this, [this] { HscrollChange(); });

    placeHolder = new QStatusBar(this);
    placeHolder->setObjectName("placeHolder");
    // The status bar takes keyboard focus; the event filter installed on it below handles the
    // keys.
    placeHolder->setFocusPolicy(Qt::StrongFocus);
    placeHolder->setSizeGripEnabled(true);
    const int widths[4] = {80, 250, 250, 50};
    for (int i = 0; i < 4; ++i) {
        panels[i] = new TstatusPanel(widths[i], placeHolder);
        placeHolder->addWidget(panels[i]);
    }
    zoomPanel = new QLabel("100%", placeHolder);
    zoomPanel->setObjectName("zoomPanel");
    zoomPanel->setToolTip("Zoom");
    placeHolder->addPermanentWidget(zoomPanel);
    setStatusBar(placeHolder);
    placeHolder->installEventFilter(this);

    cursorTimer = new QTimer(this);
    // The caret blinks on each 500 ms tick.
    cursorTimer->setInterval(500);
    connect(cursorTimer, &QTimer::timeout, this, [this] { cursorTimerTimer(); });
    launcher = new QTimer(this);
    // A single 10 ms shot runs launcherTimer once the event loop is running.
    launcher->setInterval(10);
    launcher->setSingleShot(true);
    connect(launcher, &QTimer::timeout, this, [this] { launcherTimer(); });

    buildMenus();
    buildToolBars();
    // Tag 0 is the left marker and tag 1 the right one; the margin handlers tell them apart by
    // tag.
    leftmarginmarker = new ThandleWidget(*this, ThandleKind::margin, 0);
    rightMarginmarker = new ThandleWidget(*this, ThandleKind::margin, 1);
    FormCreate(args);
    // After the creation handler, which must not touch a dialog.
    dialogs = std::make_unique<Tdialogs>(this);
    // The tagger's reports go through showMessage, so onMessage sees them too.
    dialogs->tagger->report = [this](const QString& text) { showMessage("Folant", text); };
    setAcceptDrops(true);
}

TForm1::~TForm1() = default;

Tdialogs::Tdialogs(QWidget* parent)
    : find(new TFind(parent)),
      pages(nullptr),
      pageChoose(new TpageChoose(parent)),
      overlay(new TovrEdit(parent)),
      zorder(new TFORMZ(parent)),
      paper(new TForm5(parent)),
      face(new TForm6(parent)),
      tagger(new TTagger(parent)),
      idx(new TIDx(parent)),
      web(new TWebDialog(parent)),
      svg(new Tsvg(*static_cast<TForm1*>(parent))) {  // the window makes its dialogs
    // pages is declared before pageChoose and overlay, so it is initialized first, as null. It is
    // built here, in the body, once both exist.
    pages = new TForm4(parent, *pageChoose, *overlay);
    TForm1& form = static_cast<TForm1&>(*parent);
    // The properties editor and TForm3 take the window itself, not only a parent widget.
    vle = new Tvle(form);
    bordy = new TBordy(parent);
    form3 = new TForm3(form, parent);
}

void TForm1::buildToolBars() {
    ToolBar2 = addToolBar("Font");
    ToolBar2->setObjectName("ToolBar2");
    ToolBar2->installEventFilter(this);  // a double click adds the sample text
    fillModeGroup = new QButtonGroup(this);
    fillModeGroup->setExclusive(true);
    // Controls are added in the order of the command table, one for each row whose menu is tool.
    for (const Tcommand& c : commandTable())
        if (c.menu == Tmenu::tool) ToolBar2->addWidget(toolControl(c));
    // With left justify checked, the group's checkedId is 1, so fillModeOfButtons starts at fmLJ.
    leftjustifyButton->setChecked(true);
}

// A combo box of the tool bar; choosing in it runs its row.
QComboBox* TForm1::toolChoice(const Tcommand& c, const char* name) {
    auto* box = new QComboBox(ToolBar2);
    box->setObjectName(name);
    box->setToolTip(c.caption);
    // activated fires only on the user's choice, so selectColor's setCurrentIndex runs no command.
    // The row is captured by reference, so the table's rows must outlive the box.
    connect(box, &QComboBox::activated, this, [this, &c] { runCommand(c); });
    return box;
}

// The control of tool bar row c: each one applies its own part of the style, nothing else.
QWidget* TForm1::toolControl(const Tcommand& c) {
    switch (c.tool) {
    case Ttool::faces:
        Fontlist = toolChoice(c, "Fontlist");
        Fontlist->setMinimumContentsLength(14);
        return Fontlist;
    case Ttool::sizes:
        pointSizeBox = toolChoice(c, "pointSizeBox");
        pointSizeBox->setEditable(true);
        pointSizeBox->addItems(pointSizeList());
        pointSizeBox->setCurrentText("12");
        // Return in the size box's editor also runs the command, so a typed size that is not in
        // the list is applied.
        connect(pointSizeBox->lineEdit(), &QLineEdit::returnPressed, this, [this, &c] { runCommand(c); });
        return pointSizeBox;
    case Ttool::colours:
        ColorBox1 = toolChoice(c, "ColorBox1");
        for (const TnamedColor& named : standardColors) {
            QPixmap swatch(12, 12);
            swatch.fill(qcolor(named.value));
            // The item data holds the colour value as uint, which findData in selectColor compares
            // against.
            ColorBox1->addItem(QIcon(swatch), named.name, QVariant::fromValue(uint(named.value)));
        }
        return ColorBox1;
    default: break;
    }
    auto* b = new QToolButton(ToolBar2);
    b->setText(c.caption);
    b->setCheckable(true);
    connect(b, &QToolButton::clicked, this, [this, &c] { runCommand(c); });
    // Each tool names the member the button is stored in and its id in the exclusive group. Ids 1
    // to 4 are the ones fillModeOfButtons switches on. Id 0 keeps bold, italic and underline out
    // of the group, so they toggle on their own.
    const struct {
        Ttool tool;
        QToolButton* TForm1::*member;
        const char* name;
        int fillMode;  // the button's id in the fill mode group; 0: none
    } buttons[] = {
        {Ttool::bold, &TForm1::boldButton, "boldButton", 0},
        {Ttool::italic, &TForm1::italicButton, "italicButton", 0},
        {Ttool::underline, &TForm1::underscoreButton, "underscoreButton", 0},
        {Ttool::left, &TForm1::leftjustifyButton, "leftjustifyButton", 1},
        {Ttool::center, &TForm1::centerJustifyButton, "centerJustifyButton", 2},
        {Ttool::fill, &TForm1::fillButton, "fillButton", 3},
        {Ttool::right, &TForm1::RightjustifyButton, "RightjustifyButton", 4},
    };
    for (const auto& k : buttons) {
        if (k.tool != c.tool) continue;
        // The new button is stored through the pointer to member, e.g. &TForm1::fillButton.
        this->*k.member = b;
        b->setObjectName(k.name);
        if (k.fillMode) fillModeGroup->addButton(b, k.fillMode);
    }
    return b;
}

TColor TForm1::selectedColor() const {
    const QVariant v = ColorBox1->currentData();
    // With no current item the data is invalid, and black (0) is returned.
    return v.isValid() ? TColor(v.toUInt()) : 0;
}

void TForm1::selectColor(TColor c) {
    // A colour not yet listed is appended as "#%06X" of its value, e.g. 0x123456 gives "#123456",
    // and selected. The next call finds it, so each colour is added once.
    int i = ColorBox1->findData(QVariant::fromValue(uint(c)));
    if (i < 0) {
        QPixmap swatch(12, 12);
        swatch.fill(qcolor(c));
        ColorBox1->addItem(QIcon(swatch), QString::asprintf("#%06X", unsigned(c)), QVariant::fromValue(uint(c)));
        i = ColorBox1->count() - 1;
    }
    ColorBox1->setCurrentIndex(i);
}

tFillMode TForm1::fillModeOfButtons() const {
    switch (fillModeGroup->checkedId()) {
    // These are the ids toolControl gives: 2 centre, 3 fill, 4 right. Id 1, or -1 with no button
    // checked, means left.
    case 2: return fmCJ;
    case 3: return fmFill;
    case 4: return fmRJ;
    default: return fmLJ;
    }
}

int TForm1::hpos() const { return Panel1->isVisible() ? Hscroll->value() : 0; }

void TForm1::setCaption() {
    // For example, "Folant II - a.html" becomes "*Folant II - a.html" while changed.
    const QString title = doc.filename.empty() ? QString("Folant II") : "Folant II - " + shownName(doc.filename);
    setWindowTitle(doc.changed ? "*" + title : title);
}

void TForm1::setChanged(bool changed) {
    const bool was = doc.changed;
    doc.changed = changed;
    // The caption is redone when the flag flips, and also when the title's star disagrees with the
    // flag. This covers doc.changed having been set elsewhere without updating the title.
    if (was != changed || windowTitle().startsWith('*') != changed) setCaption();
}

void TForm1::repaint() {
    // The handles are moved first, so the widgets and the repainted page agree.
    syncHandles();
    area->update();
}

void TForm1::syncHandles() {
    const auto sync = [this](std::vector<QPointer<ThandleWidget>>& list, ThandleKind kind, size_t i,
                             const THandleBox& box) {
        // A QPointer whose widget was deleted reads null, so that slot gets a new widget. The tag
        // is the column index.
        if (list.size() <= i) list.resize(i + 1);
        if (!list[i]) list[i] = new ThandleWidget(*this, kind, int(i));
        ThandleWidget* w = list[i];
        // The box is in view pixels; toArea turns it into zoomed area pixels. Geometry, tooltip,
        // visibility and cursor are set only when they differ.
        const QRect r = toArea(QRect(box.left, box.top, box.width, box.height));
        if (w->geometry() != r) w->setGeometry(r);
        const QString hint = QString::fromStdString(box.hint);
        if (w->toolTip() != hint) w->setToolTip(hint);
        // A point blinks by its grip, a column by its painting only.
        const bool visible = box.visible && !(blinkHidden && int(i) == blinkDiv && !box.hint.empty());
        if (w->isVisible() != visible) w->setVisible(visible);
        // A point's grip gets the up arrow instead of the size-all cursor the constructor gave it.
        if (kind == ThandleKind::grip && !box.hint.empty() && w->cursor().shape() != Qt::UpArrowCursor)
            w->setCursor(Qt::UpArrowCursor);
        w->update();
    };
    for (size_t i = 0; i < doc.divs.size(); ++i) {
        sync(grips, ThandleKind::grip, i, doc.divs[i].grip);
        sync(sizers, ThandleKind::sizer, i, doc.divs[i].sizer);
    }
    // Columns gone with New lose their handles.
    for (auto* list : {&grips, &sizers}) {
        // Deleting through data() also nulls the QPointer. resize then drops the slots beyond the
        // last column.
        for (size_t i = doc.divs.size(); i < list->size(); ++i) delete (*list)[i].data();
        if (list->size() > doc.divs.size()) list->resize(doc.divs.size());
    }
    placeMarginMarkers();
}

void TForm1::placeMarginMarkers() {
    // The markers sit at clientTopMemo - 6 in view pixels, 10 with the strip of 16.
    const int top = view.clientTopMemo - 6;
    leftmarginmarker->setGeometry(toArea(QRect(doc.dimToPixels(view.leftMargin) - hpos() + 2, top, 16, 16)));
    // The right marker sits at paper width minus the right margin. For example, 794 - 96 + 3 - 0 =
    // 701 with no horizontal scroll.
    rightMarginmarker->setGeometry(
        toArea(QRect(doc.dimToPixels(doc.paper.width) - doc.dimToPixels(view.rightMargin) - hpos() + 3, top, 16, 16)));
    // Raising keeps the markers above grips and sizers made after them.
    leftmarginmarker->raise();
    rightMarginmarker->raise();
}

void TForm1::FormPaint(QPainter& p, const QRect& clip) {
    // The fill is in area pixels, before the scale applies.
    p.fillRect(clip, Qt::white);
    const double z = zoom();
    p.scale(z, z);
    p.setRenderHint(QPainter::SmoothPixmapTransform, z != 1);
    TpaintOptions options;
    options.grid = gridAction && gridAction->isChecked();
    // The clip goes back to view pixels, widened by a pixel on each side so that rounding at
    // fractional zoom leaves no edge unpainted. At zoom 1.5, an area clip of 150×150 becomes
    // (-1,-1) with size 102×102.
    options.clip = QRectF(QPointF(clip.topLeft()) / z, QSizeF(clip.size()) / z).toAlignedRect().adjusted(-1, -1, 1, 1);
    // -1 hides no column.
    options.hidden = blinkHidden ? blinkDiv : -1;
    paintDocument(p, doc, layouts, options);
    // The caret and the rubber band are drawn after the scale, so they stay in view pixels.
    if (cursVisible) p.fillRect(curs, cursColor);
    if (focusRectVisible) {
        // XOR with white inverts what lies under the dotted outline, so it shows on any
        // background. Shrinking by one keeps a 1-pixel pen inside xfr.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(xfr.adjusted(0, 0, -1, -1));
    }
}

void TForm1::VscrollChange() {
    // The caret moves opposite to the scroll: scrolling down by 200 moves it up by 200.
    const int delta = Vscroll->value() - view.vScrollPos;
    view.vScrollPos = Vscroll->value();
    placeHandles(doc);
    curs.translate(0, -delta);
    repaint();
    // Focus returns to the status bar, so typing still reaches the event filter after the bar was
    // clicked.
    placeHolder->setFocus();
}

void TForm1::HscrollChange() {
    // hpos is used so that a hidden horizontal bar counts as position 0.
    const int now = hpos();
    const int delta = now - view.hScrollPos;
    view.hScrollPos = now;
    placeHandles(doc);
    curs.translate(-delta, 0);
    repaint();
    placeHolder->setFocus();
}

void TForm1::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TForm1::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    saveWindowPlace();
}

void TForm1::closeEvent(QCloseEvent* e) {
    // FormCloseQuery false leaves the window open.
    if (FormCloseQuery())
        e->accept();
    else
        e->ignore();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const bool override = event->type() == QEvent::ShortcutOverride;
    // The key events of the status bar are handled here.
    if (watched == placeHolder && (override || event->type() == QEvent::KeyPress)) {
        auto* k = static_cast<QKeyEvent*>(event);
        // While a column is edited a command's key comes here as the key it is, whether or
        // not the window is active; the table says which command it is.
        if (const Tcommand* c = commandOfKey(*k)) {
            // Accepting ShortcutOverride for a command key keeps Qt's menu shortcuts from taking
            // it. The command runs only on the KeyPress that follows, so it runs once.
            k->accept();
            if (!override) runCommand(*c);
            return true;
        }
        // A key that is no command passes ShortcutOverride on unchanged.
        if (override) return false;
        if (MsgHandler(k)) return true;
        // A Ctrl or Alt combination is a command or nothing, never a letter.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
        const QString text = k->text();
        // Keys without text, such as bare modifiers, go on to the base class.
        if (text.isEmpty()) return false;
        typeText(text);
        return true;
    }
    // The tool bar's double clicks are consumed here.
    if (watched == ToolBar2 && event->type() == QEvent::MouseButtonDblClick) {
        sampleText();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
