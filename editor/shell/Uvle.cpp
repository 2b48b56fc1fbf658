/*
 * Drives the modeless properties window over the editor's document. A selector lists every column,
 * then every graphic, then a final DOCUMENT entry, and a value list shows the rows for the chosen
 * entry. xDisplay rebuilds the selector and the rows from the focused column, and falls back to
 * the document rows when no column is focused. Ellipsis buttons open helper dialogs that write
 * into the rows, which reach the document when Apply runs applyRows inside an edit scope; the
 * image format dialog is the exception and writes the document at once. Moves and resizes save the
 * window's place after a 300 ms pause.
 */
#include "Uvle.h"
#include "usvgedit.h"
#include "usvgpoints.h"

#include <QFileInfo>
#include <cmath>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "UIDATTRIBUTE.h"
#include "UU4.h"
#include "Ubordy.h"
#include "Uform3.h"
#include "Ufz.h"
#include "Upagesel.h"
#include "uvaluelist.h"
#include "uvlecolour.h"
#include "uvleapply.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The three glyphs of the selector, drawn here rather than taken from pictures.
void hiddenGlyph(QPainter& p, const QRect& r) {
    p.setPen(QPen(Qt::darkGray, 1.5));
    p.drawEllipse(r.adjusted(2, 4, -2, -4));
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(r.bottomLeft() + QPoint(2, -2), r.topRight() + QPoint(-2, 2));
}

void graphicGlyph(QPainter& p, const QRect& r) {
    p.setPen(QPen(Qt::darkBlue, 1.5));
    p.setBrush(QColor(0xA6, 0xD2, 0xFF));
    p.drawPolygon(QPolygon({r.bottomLeft() + QPoint(2, -2), QPoint(r.center().x(), r.top() + 2),
                            r.bottomRight() + QPoint(-2, -2)}));
}

void pointGlyph(QPainter& p, const QRect& r) {
    p.setPen(QPen(Qt::darkGreen, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(3, 3, -3, -3));
    p.drawLine(r.center().x(), r.top() + 1, r.center().x(), r.bottom() - 1);
    p.drawLine(r.left() + 1, r.center().y(), r.right() - 1, r.center().y());
}

constexpr int glyphSize = 14;
// The item data role that holds the mark bits. The selector code stays in the default user role,
// where addItem puts it.
constexpr int marksRole = Qt::UserRole + 1;

class TselectorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the standard item background with its text removed, then the text, then at most two
    // glyphs at the right edge. Hidden takes precedence over graphic, and the on-point glyph sits
    // 16 px left of the graphic glyph only for a visible graphic.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QString text = o.text;
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        p->save();
        p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(o.rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        p->setRenderHint(QPainter::Antialiasing);
        const int marks = index.data(marksRole).toInt();
        QRect glyph(o.rect.right() - glyphSize - 2, o.rect.center().y() - glyphSize / 2, glyphSize, glyphSize);
        if (marks & TvleSelector::hidden) {
            hiddenGlyph(*p, glyph);
        } else if (marks & TvleSelector::graphic) {
            graphicGlyph(*p, glyph);
            if (marks & TvleSelector::onPoint) pointGlyph(*p, glyph.translated(-16, 0));
        }
        p->restore();
    }
};

// What the selector shows for column i: its identification, and an image's file name.
QString itemText(const TDIV& d) {
    QString text = q(d.identification);
    // For example, identification "IMG1" with url "pics/cat.png" reads "IMG1  CAT.PNG".
    if (!d.url.empty()) text += "  " + QFileInfo(q(d.url)).fileName().toUpper();
    return text;
}

// Whether graphic g uses point n (a shape's points never count).
bool usesPoint(const TSVG& g, int n) {
    if (g.element == TSOT_SHAPE) return false;
    const std::vector<int32_t> points = graphicPoints(g);
    return std::find(points.begin(), points.end(), n) != points.end();
}

// The point number of a focused point's identification ("POINT7" is 7), -1 for others.
int focusedPoint(const TDocument& doc) {
    if (doc.focusedDiv < 0 || size_t(doc.focusedDiv) >= doc.divs.size()) return -1;
    const std::string& id = doc.divs[size_t(doc.focusedDiv)].identification;
    if (id.find("POINT") == std::string::npos || id.size() <= 5) return -1;
    bool ok = false;
    const int n = q(id.substr(5)).toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

TvleSelector::TvleSelector(QWidget* parent) : QComboBox(parent) { setItemDelegate(new TselectorDelegate(this)); }

void TvleSelector::addEntry(const QString& text, int code, int marks) {
    addItem(text, code);
    // The marks go on the item just added, which is at count() - 1.
    setItemData(count() - 1, marks, marksRole);
}

int TvleSelector::code(int index) const { return itemData(index).toInt(); }

Tvle::Tvle(TForm1& f) : QWidget(&f, Qt::Tool), form(f) {
    setWindowTitle("Edit properties");
    ComboBox1 = new TvleSelector(this);
    ValueListEditor1 = new TvalueList(this);
    ValueListEditor1->setColumnWidth(0, 318 / 2);
    // The value list calls back through these hooks: pick lists, ellipsis buttons, Enter (which
    // applies, like the Apply button) and every change (which decides again whether Delete shows).
    ValueListEditor1->pickList = [this](const QString& name) { return pickList(name); };
    ValueListEditor1->ellipsis = [this](const QString& name) { ValueListEditor1EditButtonClick(name); };
    ValueListEditor1->enter = [this] { propApplyClick(); };
    ValueListEditor1->changed = [this](const QString&) { updateDeleteButton(); };
    trackPanel = new QWidget(this);
    TrackBar1 = new QSlider(Qt::Horizontal, trackPanel);
    // The slider covers 10% to 500% in steps of one percent. It stays hidden until the Scale row's
    // ellipsis shows it.
    TrackBar1->setRange(10, 500);
    TrackBar1->setValue(100);
    TrackBar1->setPageStep(10);
    TrackBar1->setTickInterval(10);
    TrackBar1->setTickPosition(QSlider::TicksBothSides);
    (new QHBoxLayout(trackPanel))->addWidget(TrackBar1);
    trackPanel->hide();
    deleteButton = new QPushButton("Delete", this);
    cancelButton = new QPushButton("Cancel", this);
    applyButton = new QPushButton("Apply", this);
    applyButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(applyButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ComboBox1);
    layout->addWidget(ValueListEditor1, 1);
    layout->addWidget(trackPanel);
    layout->addLayout(buttons);
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) { ComboBox1CloseUp(i); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteButtonClick(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { propCancelClick(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { propApplyClick(); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) { TrackBar1Change(v); });
    // Single-shot and restarted on every move or resize, so a drag saves the placement once, 300
    // ms after it stops.
    placeTimer = new QTimer(this);
    placeTimer->setSingleShot(true);
    placeTimer->setInterval(300);
    connect(placeTimer, &QTimer::timeout, this, [this] { form.saveDialogPlace(*this); });
    resize(420, 480);
}

void Tvle::engage() {
    // The form places the window only on the first opening. Later openings keep wherever the
    // window was left.
    if (!placed) {
        form.placeDialog(*this);
        // The shared placement's default (200 x 200) is too small for the rows.
        resize(size().expandedTo(QSize(380, 420)));
    }
    placed = true;
    // Every opening starts with the padding and border groups collapsed.
    expandPadding = expandBorder = false;
    show();
    raise();
    activateWindow();
    xDisplay();
    ValueListEditor1->setFocus();
}

void Tvle::fillSelector() {
    TDocument& doc = form.doc;
    const int n = focusedPoint(doc);
    ComboBox1->clear();
    for (size_t i = 0; i < doc.divs.size(); ++i) {
        const TDIV& d = doc.divs[i];
        // Points never get the hidden mark, whatever their visibility.
        const int hiddenMark = d.visibility != visibility_visible && !isPoint(d) ? TvleSelector::hidden : 0;
        ComboBox1->addEntry(itemText(d), isPoint(d) ? vlePoint + int(i) : int(i), hiddenMark);
    }
    for (size_t j = 0; j < doc.svgs.size(); ++j) {
        TSVG& g = doc.svgs[j];
        // flagUP is written into the document's graphics while the list is filled. It is true only
        // when a point column is focused and the graphic's points include that point.
        g.flagUP = n >= 0 && usesPoint(g, n);
        const int marks = g.visibility != visibility_visible ? TvleSelector::hidden
                                                             : TvleSelector::graphic | (g.flagUP ? TvleSelector::onPoint : 0);
        ComboBox1->addEntry(q(g.name), vleGraphic + int(j), marks);
    }
    // DOCUMENT is always the last item, which showDocument relies on when it selects count() - 1.
    ComboBox1->addEntry("DOCUMENT", vleDocument, 0);
}

void Tvle::xDisplay() {
    TDocument& doc = form.doc;
    ValueListEditor1->setTitles("Style", "Value");
    form.validateIDs();
    fillSelector();
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size()) return showDocument();
    // The selector index equals the column index because the columns are listed first, in document
    // order.
    ComboBox1->setCurrentIndex(f);
    form.scrollToColumn(f);
    if (!scalechanged) form.blinkColumn(f);  // not while the scale track bar is being dragged
    // The flag lasts for one pass, so the next redisplay blinks again.
    scalechanged = false;
    showRows(f);
}

void Tvle::showRows(int div) {
    TDocument& doc = form.doc;
    const TvleRows rows = columnRows(doc, div, expandPadding, expandBorder);
    ValueListEditor1->setRows(rows);
    // The column's Z Order value is replaced by what the z-order dialog reports for the selector's
    // current text.
    if (ValueListEditor1->has("Z Order")) ValueListEditor1->setValue("Z Order", form.dialogs->zorder->getz(doc, ComboBox1->currentText()));
    updateDeleteButton();
}

void Tvle::showDocument() {
    ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
    ValueListEditor1->setTitles("Name", "Value");
    ValueListEditor1->setRows(documentRows(form.doc));
    updateDeleteButton();
}

void Tvle::ComboBox1CloseUp(int index) {
    const int code = ComboBox1->code(index);
    if (code == vleDocument) return showDocument();
    if (code >= vleGraphic) return showGraphic(code - vleGraphic);
    // The graphics were handled above, so codes above vleDocument here are points and lose the
    // vlePoint offset. Smaller codes are already column indices.
    form.doc.focusedDiv = code > vleDocument ? code - vlePoint : code;
    xDisplay();
}

// A graphic goes to the graphic dialog; its page's topmost point gets the focus and is shown.
void Tvle::showGraphic(int j) {
    TDocument& doc = form.doc;
    if (j < 0 || size_t(j) >= doc.svgs.size()) return;
    int top = -1;
    // Keeps the point with the smallest gripAbsoluteY on the graphic's page, which is the topmost.
    // With no points, top stays -1 and the focus is left as it was.
    for (const TpointName& p : pointsOnPage(doc, doc.svgs[size_t(j)].page))
        if (top < 0 || doc.divs[size_t(p.index)].gripAbsoluteY < doc.divs[size_t(top)].gripAbsoluteY) top = p.index;
    if (top >= 0) {
        doc.focusedDiv = top;
        form.scrollToColumn(top);
    }
    form.editGraphic(j);
    form.blinkColumn(top);
}

QStringList Tvle::pickList(const QString& name) {
    QStringList list;
    const int f = form.doc.focusedDiv;
    if (f < 0 || size_t(f) >= form.doc.divs.size()) return list;
    for (const std::string& s : ::pickList(form.doc, f, name.toStdString())) list << q(s);
    return list;
}

void Tvle::updateDeleteButton() {
    // Delete is offered only when a Visibility row exists and its value is not "deleted", compared
    // without case.
    const bool live = ValueListEditor1->has("Visibility") &&
                      ValueListEditor1->value("Visibility").compare("deleted", Qt::CaseInsensitive) != 0;
    deleteButton->setVisible(live);
}

void Tvle::deleteButtonClick() {
    // Delete only changes the row; the document changes when the rows are applied.
    ValueListEditor1->setValue("Visibility", "Deleted");
    ValueListEditor1->focusValue("Visibility");
}

void Tvle::ValueListEditor1EditButtonClick(const QString& name) {
    // Names are matched by substring in this order, so the first match wins. For example, a name
    // containing both "ID" and "-" goes to the ID dialog. A name that matches none of the tests
    // expands Padding if it is exactly "Padding", and the border group otherwise.
    if (name.contains("ID")) return idRow();
    if (name.contains("Pages")) {
        hide();
        for (const Tcommand& c : commandTable())
            if (c.caption && QString(c.caption) == "Pa&ges ...") form.runCommand(c);
        return;
    }
    if (name.contains("URL")) return imageFormat();
    if (name.contains("Scale")) {
        const int f = form.doc.focusedDiv;
        TrackBar1->blockSignals(true);
        // The slider position is the scale in percent, so a scale of 1.25 gives 125. Signals are
        // blocked so that setting it does not also write the rows.
        TrackBar1->setValue(f < 0 ? 100 : int(std::lround(form.doc.divAt(f).scale * 100)));
        TrackBar1->blockSignals(false);
        trackPanel->show();
        // Set so that the redisplays during dragging skip the column blink.
        scalechanged = true;
        TrackBar1->setFocus();
        return;
    }
    if (name.contains("Background-color")) {
        QColor c = qcolorOfText(ValueListEditor1->value(name));
        if (askColour(this, c)) ValueListEditor1->setValue(name, cssColour(c));
        return;
    }
    // Page- rows must be tested before the general "-" test, which sends the remaining hyphenated
    // rows to the border dialog.
    if (name.startsWith("Page-")) return paperRowsFromDialog();
    if (name.contains("-")) return borderRowsFromDialog();
    if (name.contains("Z")) return zorderRow();
    (name == "Padding" ? expandPadding : expandBorder) = true;
    // What was typed but not yet applied stays in the rows that are there again.
    const TvleRows typed = ValueListEditor1->rows();
    xDisplay();
    for (const TvleRow& row : typed) {
        const QString rowName = q(row.name);
        // Read-only rows and rows that are no longer present are skipped, and only values that
        // differ are written back.
        if (!row.readOnly && ValueListEditor1->has(rowName) && ValueListEditor1->value(rowName) != q(row.value))
            ValueListEditor1->setValue(rowName, q(row.value));
    }
}

void Tvle::idRow() {
    form.validateIDs();
    TIDx& dialog = *form.dialogs->idx;
    dialog.IDn = ValueListEditor1->value("ID");
    // A rejected dialog leaves the ID row as it was.
    if (dialog.exec() == QDialog::Accepted) ValueListEditor1->setValue("ID", dialog.IDn);
}

void Tvle::paperRowsFromDialog() {
    TForm5& dialog = *form.dialogs->paper;
    dialog.FormShow(form.doc.paper);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // On Cancel the rows go back to the document's stored paper size, not to what was typed.
    const TDimension w = ok ? dialog.paperWidth() : form.doc.paper.width;
    const TDimension h = ok ? dialog.paperHeight() : form.doc.paper.height;
    ValueListEditor1->setValue("Page-height", q(dimensionToText(h)));
    ValueListEditor1->setValue("Page-width", q(dimensionToText(w)));
}

void Tvle::borderRowsFromDialog() {
    TBordy& dialog = *form.dialogs->bordy;
    dialog.move(mapToGlobal(QPoint(0, 0)));
    dialog.exec();
    // An empty border string means nothing was chosen. Otherwise every side the dialog marks gets
    // the same string.
    if (dialog.borderString.isEmpty()) return;
    for (const char* side : {"top", "left", "right", "bottom"})
        if (dialog.side(side)) ValueListEditor1->setValue(QString("Border-") + side, dialog.borderString);
}

void Tvle::zorderRow() {
    for (const Tcommand& c : commandTable())
        if (c.caption && QString(c.caption) == "Z &order ...") form.runCommand(c);
    // The z-order menu command changes the order, and then the row shows the resulting value.
    ValueListEditor1->setValue("Z Order", form.dialogs->zorder->getz(form.doc, ComboBox1->currentText()));
}

void Tvle::imageFormat() {
    const int f = form.doc.focusedDiv;
    // Without a focused column there is no image to format.
    if (f < 0 || size_t(f) >= form.doc.divs.size()) return;
    TForm3& dialog = *form.dialogs->form3;
    dialog.divN = f;
    dialog.FormActivate();
    if (dialog.exec() != QDialog::Accepted) return;
    TDIV& d = form.doc.divAt(f);
    // Nothing has changed, so no edit scope is opened.
    if (d.mime == dialog.mime && d.url == dialog.url) return;
    {
        // The URL and mime type are written straight to the document inside a document-kind edit
        // scope, which closes before the redisplay.
        TeditScope scope(form, TundoKind::document);
        form.editDocument();
        form.doc.divAt(f).mime = dialog.mime;
        form.doc.divAt(f).url = dialog.url;
    }
    xDisplay();
}

void Tvle::TrackBar1Change(int position) {
    scalechanged = true;
    const int f = form.doc.focusedDiv;
    // Only an image column takes its scale from the slider; any other move is ignored, although
    // scalechanged is still set.
    if (f < 0 || size_t(f) >= form.doc.divs.size() || !isImage(form.doc.divs[size_t(f)])) return;
    const TDIV& d = form.doc.divs[size_t(f)];
    // The rows take the scale; Apply stores it with the rest.
    ValueListEditor1->setValue("Scale", q(formatFixed(position, 3, 3)) + "%");
    // For example, position 125 sets Width to the width that widthForScale gives for a scale of
    // 1.25.
    ValueListEditor1->setValue("Width", q(dimensionToText(widthForScale(d, position / 100.0))));
}

void Tvle::askPageDefault(const TDimension& width, const TDimension& height) {
    const auto answer = QMessageBox::question(this, "Folant", "The page dimensions have changed\nSave as default?",
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // No and Cancel both leave the stored defaults untouched.
    if (answer != QMessageBox::Yes) return;
    auto ini = form.settings();
    ini->setValue("default/Page-height", q(dimensionToText(height)));
    ini->setValue("default/Page-width", q(dimensionToText(width)));
}

void Tvle::propApplyClick() {
    trackPanel->hide();
    const TvleRows rows = ValueListEditor1->rows();
    const int f = form.doc.focusedDiv;
    // With no Title row and no focused column there is nothing to apply to, so the window only
    // closes.
    if (!rowValue(rows, "Title") && (f < 0 || size_t(f) >= form.doc.divs.size())) return hide();
    QString error;
    bool close = true;
    form.saveDialogPlace(*this);
    {
        TeditScope scope(form, TundoKind::document);
        // applyRows reaches the form through these hooks: one marks the document as edited, and
        // the other asks whether changed page dimensions become the default.
        const TvleHooks hooks{[this] { form.editDocument(); },
                              [this](const TDimension& w, const TDimension& h) { askPageDefault(w, h); }};
        try {
            applyRows(form.doc, f, rows, hooks);
        } catch (const TvleError& e) {
            error = q(e.what());
            close = e.close;
        } catch (const std::exception& e) {
            error = q(e.what());
            close = false;
        }
    }
    form.syncHandles();
    form.repaint();
    if (close) hide();
    if (!error.isEmpty()) return form.showMessage("Folant", error);
}

void Tvle::propCancelClick() {
    trackPanel->hide();
    hide();
}

void Tvle::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Each resize restarts the wait, so only the final size is saved.
    placeTimer->start();
}

void Tvle::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    placeTimer->start();
}

void Tvle::closeEvent(QCloseEvent* e) {
    // Hiding the slider here keeps it from reappearing on the next opening.
    trackPanel->hide();
    QWidget::closeEvent(e);
}
