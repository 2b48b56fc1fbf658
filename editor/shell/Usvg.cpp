/*
 * Runs the modeless SVG graphic dialog over the main window. The combo lists either the kinds that
 * can be created, each with data createItem, or the document's graphics, each with its index.
 * xdisplay turns the chosen item into property rows of a table, where each value is a line edit or
 * a pick list, some with a "..." button for a colour, font, Z-order or point-picking helper.
 * goButtonClick checks the rows on a copy of the graphic, then creates or applies it as one
 * document edit and hides the dialog through done. Defaults for new graphics come from the
 * settings file.
 */
#include "Usvg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QPushButton>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "UU4.h"
#include "Ufz.h"

namespace {

// Items of the combo that create: the object every kind carries.
constexpr int createItem = 10000;

// These rows get a non-editable pick list of the page's point names, so only an existing point can
// be chosen.
const QStringList pointKeys = {"From", "To", "Center", "Origin", "Topleft", "Bottomright"};
// These rows get an editable pick list with fixed choices.
const QStringList pickKeys = {"Visibility", "Align", "Style"};
// These rows get a "..." button, which ValueListEditor1EditButtonClick dispatches on the key.
const QStringList ellipsisKeys = {"Points", "Stroke", "Fill", "Font", "Z Order"};

// A pick list that asks for its items again each time it drops down.
class TpickCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<QStringList()> items;

    // Refilling on each drop-down shows points added since the row was built; the current text is
    // put back after the refill.
    void showPopup() override {
        if (items) {
            const QString now = currentText();
            clear();
            addItems(items());
            setCurrentText(now);
        }
        QComboBox::showPopup();
    }
};

// List items 20 pixels high; a hidden or deleted graphic gets the marker at its right end.
class TsvgItemDelegate : public QStyledItemDelegate {
public:
    // Parented to the combo, so the combo deletes it.
    explicit TsvgItemDelegate(TsvgCombo& combo) : QStyledItemDelegate(&combo), combo(combo) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        // No marker is drawn when marked is unset or says no for this row.
        if (!combo.marked || !combo.marked(index.row())) return;
        // The 14 pixel marker sits 2 pixels in from the right and 3 down, which centres it in the
        // 20 pixel row.
        const QPoint FBmpPos(option.rect.right() - combo.FBmp.width() - 2, option.rect.top());
        p->drawImage(FBmpPos + QPoint(0, 3), combo.FBmp);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 20};
    }

private:
    TsvgCombo& combo;
};

QImage markerImage() {
    QImage bmp(14, 14, QImage::Format_ARGB32_Premultiplied);
    bmp.fill(Qt::transparent);
    QPainter p(&bmp);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xC0, 0x20, 0x20));
    p.setPen(Qt::NoPen);
    p.drawEllipse(bmp.rect());
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(4, 4, 10, 10);
    p.drawLine(10, 4, 4, 10);
    return bmp;
}

// TColor holds red in the lowest byte, then green, then blue, so 0x0000FF is pure red. clNone
// shows as white, and tcolour packs the same way without alpha.
QColor qcolour(TColor c) { return c == clNone ? QColor(Qt::white) : QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
TColor tcolour(const QColor& c) { return TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16; }

}  // namespace

// ---------------------------------------------------------------- TsvgCombo

TsvgCombo::TsvgCombo(QWidget* parent) : QComboBox(parent), FBmp(markerImage()) {
    setItemDelegate(new TsvgItemDelegate(*this));
    // The combo holds one current item from the start; FormShow replaces the list.
    addItem("oink");
    setCurrentIndex(0);
}

QString TsvgCombo::closedText() const {
    const QString text = currentText();
    // An item containing '*' is shown as a kind to create, with its first character dropped, so
    // "*Line" reads "CREATE - Line"; any other item reads "EDIT - " and its name.
    return text.contains('*') ? "CREATE - " + text.mid(1) : "EDIT - " + text;
}

void TsvgCombo::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style draws the frame with no text. The text is drawn below, in create mode on a
    // sky-blue field with white letters.
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    const bool create = currentText().contains('*');
    if (create) p.fillRect(field, QColor(0xA6, 0xCA, 0xF0));  // sky blue
    p.setPen(create ? QColor(Qt::white) : palette().color(QPalette::Text));
    p.drawText(field.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, closedText());
}

// ---------------------------------------------------------------- Tsvg

Tsvg::Tsvg(TForm1& f) : QDialog(&f), form(f) { FormCreate(); }

void Tsvg::FormCreate() {
    setWindowTitle("Scalable Vector Graphics");
    setModal(false);
    // The shared placement starts at 200 x 200, too small for the grid's values and buttons.
    setMinimumSize(360, 300);
    ComboBox1 = new TsvgCombo(this);
    // Only graphic items get the marker: valid data below createItem, still inside svgs, and not
    // visible. The bound check covers graphics removed after the list was filled.
    ComboBox1->marked = [this](int item) {
        bool ok = false;
        const int i = ComboBox1->itemData(item).toInt(&ok);
        return ok && i >= 0 && i < createItem && size_t(i) < form.doc.svgs.size() &&
               form.doc.svgs[size_t(i)].visibility != visibility_visible;
    };
    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setHorizontalHeaderLabels({"Property", "Value"});
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->setColumnWidth(0, 110);
    ValueListEditor1->verticalHeader()->hide();
    DeleteButton = new QPushButton("Delete", this);
    Button1 = new QPushButton("Cancel", this);
    goButton = new QPushButton("Create", this);
    goButton->setDefault(true);
    selectBox = new QCheckBox("Select", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectBox);
    buttons->addStretch();
    for (QPushButton* b : {DeleteButton, Button1, goButton}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ComboBox1);
    layout->addWidget(ValueListEditor1);
    layout->addLayout(buttons);
    connect(ComboBox1, &QComboBox::activated, this, [this] { xdisplay(); });
    connect(goButton, &QPushButton::clicked, this, [this] { goButtonClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    // Without a settings folder the built-in defaults stay.
    if (form.inifileDir.isEmpty()) return;
    auto ini = form.settings();
    TsvgDefaults& d = defaults;
    // Each default is read under default/, with its current value as the fallback.
    for (auto [key, field] : {std::pair{"fontshorthand", &d.fontshorthand}, {"rotate", &d.rotate}, {"align", &d.align},
                              {"fill", &d.fill}, {"stroke", &d.stroke}, {"caption", &d.caption},
                              {"strokewidth", &d.strokewidth}, {"radius", &d.radius}, {"arrowfill", &d.arrowfill},
                              {"arrowwidth", &d.arrowwidth}})
        *field = iniText(*ini, QString("default/") + key, QString::fromStdString(*field)).toStdString();
}

void Tsvg::showEvent(QShowEvent* e) {
    // Shows from the window system, such as restoring a minimised window, keep the dialog's state;
    // only a show from code starts it afresh.
    if (!e->spontaneous()) FormShow();
    QDialog::showEvent(e);
}

void Tsvg::FormShow() {
    pointyMode = false;  // the rows picking was for are gone
    // Every column's svgSelected, set by an earlier Apply with Select checked, is cleared.
    for (TDIV& d : form.doc.divs) d.svgSelected = false;
    selectBox->setChecked(false);
    ComboBox1->clear();
    // dorequest is one-shot. The caller sets it together with requestSVG to open on that graphic,
    // and the next show without it lists the kinds to create.
    if (dorequest) {
        setWindowTitle("Edit SVG property");
        dorequest = false;
        for (size_t i = 0; i < form.doc.svgs.size(); ++i)
            ComboBox1->addItem(QString::fromStdString(form.doc.svgs[i].name), int(i));
        ComboBox1->setCurrentIndex(requestSVG);
        selectBox->show();
    } else {
        setWindowTitle("Create SVG graphic");
        for (const TsvgKind& k : createKinds()) ComboBox1->addItem(k.item, createItem);
        ComboBox1->setCurrentIndex(0);
        selectBox->hide();
    }
    form.repaint();  // selected points are red no more
    xdisplay();
}

// The graphic the combo's item edits; -1 for a kind to create.
int Tsvg::graphicOfItem() const {
    bool ok = false;
    const int i = ComboBox1->currentData().toInt(&ok);
    // For example, data 3 gives 3, while createItem or data that is not a number gives -1.
    return ok && i < createItem ? i : -1;
}

bool Tsvg::graphicGone() const {
    const int i = graphicOfItem();
    // True for a graphic item whose index is now past the end of svgs, as after an undo.
    return i >= 0 && size_t(i) >= form.doc.svgs.size();
}

TSvgObjectType Tsvg::kindOfItem() const {
    for (const TsvgKind& k : createKinds())
        if (ComboBox1->currentText() == k.item) return k.type;
    // Text that matches no kind is taken as a circle.
    return TSOT_CIRCLE;
}

void Tsvg::xdisplay() {
    // A graphic that is gone from the document closes the dialog instead of showing rows for it.
    if (graphicGone()) return done();
    const int index = graphicOfItem();
    TsvgRows rows;
    if (index < 0) {
        // New graphics use the defaults and the point names last read, which are those of
        // pageNumber.
        rows = createRows(kindOfItem(), pointNames, defaults);
    } else {
        const TSVG& g = form.doc.svgAt(index);
        // Editing sets pageNumber from the graphic, so pick lists and a later create use its page.
        pageNumber = g.page;
        pointNames = pointsOnPage(form.doc, pageNumber);
        rows = editRows(form.doc, index);
        // getz also readies the Z-order dialog for this graphic.
        setRowValue(rows, "Z Order", form.dialogs->zorder->getz(form.doc, QString::fromStdString(g.name)).toStdString());
    }
    ValueListEditor1->setRowCount(0);
    // values is cleared together with the rows, so entry i belongs to table row i.
    values.clear();
    for (const TsvgRow& r : rows) addRow(r);
    goButton->setText(index < 0 ? "Create" : "Apply");
    // Delete is offered only for a visible graphic; hidden or deleted ones change through the
    // Visibility row.
    DeleteButton->setVisible(index >= 0 && form.doc.svgAt(index).visibility == visibility_visible);
}

void Tsvg::addRow(const TsvgRow& row) {
    const QString key = QString::fromStdString(row.key), text = QString::fromStdString(row.value);
    const int at = ValueListEditor1->rowCount();
    ValueListEditor1->insertRow(at);
    auto* name = new QTableWidgetItem(key);
    // The property name is shown but cannot be selected or edited.
    name->setFlags(Qt::ItemIsEnabled);
    ValueListEditor1->setItem(at, 0, name);
    TsvgValue v;
    QWidget* cell = nullptr;
    if (pointKeys.contains(key) || pickKeys.contains(key)) {
        auto* pick = new TpickCombo;
        pick->setEditable(!pointKeys.contains(key));  // a point is only chosen
        pick->items = [this, key] { return pickList(key); };
        pick->addItems(pickList(key));
        // A value that is not in the list is added so the row keeps it.
        if (pick->findText(text) < 0) pick->addItem(text);
        pick->setCurrentText(text);
        cell = v.pick = pick;
    } else {
        cell = v.edit = new QLineEdit(text);
        v.edit->setFrame(false);
        // Z Order changes only through its "..." dialog.
        v.edit->setReadOnly(key == "Z Order");
    }
    if (ellipsisKeys.contains(key)) {
        auto* box = new QWidget;
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(cell);
        v.more = new QToolButton;
        v.more->setText("...");
        line->addWidget(v.more);
        connect(v.more, &QToolButton::clicked, this, [this, key] { ValueListEditor1EditButtonClick(key); });
        cell = box;
    }
    ValueListEditor1->setCellWidget(at, 1, cell);
    // Pushed in the same order as the rows, which keeps values aligned with the table.
    values.push_back(v);
}

QStringList Tsvg::pickList(const QString& key) {
    if (key == "Visibility") return {"visible", "hidden", "deleted"};
    if (key == "Align") return {"start", "middle", "end"};
    if (key == "Style") return {"solid", "dotted", "dashed"};
    // Any other key is a point key: the page's points are read again, which also refreshes
    // pointNames.
    pointNames = pointsOnPage(form.doc, pageNumber);
    QStringList names;
    for (const TpointName& p : pointNames) names << QString::fromStdString(p.name);
    return names;
}

TsvgRows Tsvg::rows() const {
    TsvgRows r;
    // Each row's name and value in table order, the form that rowsToGraphic and applyRows take.
    for (int i = 0; i < ValueListEditor1->rowCount(); ++i)
        r.push_back({ValueListEditor1->item(i, 0)->text().toStdString(), value(ValueListEditor1->item(i, 0)->text()).toStdString()});
    return r;
}

QString Tsvg::value(const QString& key) const {
    // The first row with key gives its edit's text or its pick's current text; the result is empty
    // when no row has that key.
    for (int i = 0; i < ValueListEditor1->rowCount(); ++i)
        if (ValueListEditor1->item(i, 0)->text() == key)
            return values[size_t(i)].edit ? values[size_t(i)].edit->text() : values[size_t(i)].pick->currentText();
    return {};
}

void Tsvg::setValue(const QString& key, const QString& text) {
    for (int i = 0; i < ValueListEditor1->rowCount(); ++i) {
        if (ValueListEditor1->item(i, 0)->text() != key) continue;
        const TsvgValue& v = values[size_t(i)];
        if (v.edit) v.edit->setText(text);
        // A text missing from a pick list is added first so setCurrentText can select it.
        if (v.pick && v.pick->findText(text) < 0) v.pick->addItem(text);
        if (v.pick) v.pick->setCurrentText(text);
    }
}

void Tsvg::goButtonClick() {
    activeMode = ComboBox1->currentText();
    if (graphicGone()) return done();  // undone since the dialog opened
    const int index = graphicOfItem();
    // The page's points as they are now: an undo may have taken some away.
    pointNames = pointsOnPage(form.doc, pageNumber);
    // The rows are checked on a copy, for a new graphic a blank one of the chosen kind, so an
    // error leaves both the document and the dialog as they are.
    TSVG probe = index < 0 ? TSVG{} : form.doc.svgAt(index);
    if (index < 0) probe.element = kindOfItem();
    const TsvgRows r = rows();
    if (const std::string error = rowsToGraphic(r, pointNames, form.doc.screenDPI(), probe); !error.empty())
        return form.showMessage("Folant", QString::fromStdString(error));
    {
        // The edit is scoped to this block; done runs after the block ends.
        TeditScope scope(form, TundoKind::document);
        form.editDocument();
        if (index < 0) {
            std::string error;
            const int made = createGraphic(form.doc, probe.element, pageNumber, r, pointNames, error);
            // followDefaults runs only when createGraphic returned an index.
            if (made >= 0) followDefaults(defaults, form.doc.svgAt(made), r);
        } else {
            applyRows(form.doc, index, r, pointNames);
            // The graphic's points take the Select box's state; point numbers outside divs are
            // skipped.
            for (int32_t p : graphicPoints(form.doc.svgAt(index)))
                if (p >= 0 && size_t(p) < form.doc.divs.size()) form.doc.divs[size_t(p)].svgSelected = selectBox->isChecked();
        }
    }
    done();
}

void Tsvg::done() {
    // The dialog hides rather than closes, so closeEvent does not run; point picking is ended here
    // as well.
    pointyMode = false;
    hide();
    form.repaint();
}

void Tsvg::Button1Click() { done(); }

void Tsvg::DeleteButtonClick() {
    // Only the Visibility row changes; the graphic stays until Apply.
    DeleteButton->hide();
    setValue("Visibility", "Deleted");
}

void Tsvg::closeEvent(QCloseEvent* e) {
    pointyMode = false;
    QDialog::closeEvent(e);
}

void Tsvg::moveEvent(QMoveEvent* e) {
    QDialog::moveEvent(e);
    // Every move and every resize saves the dialog's place at once.
    form.saveDialogPlace(*this);
}

void Tsvg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    form.saveDialogPlace(*this);
}

void Tsvg::ValueListEditor1EditButtonClick(const QString& key) {
    // Points starts picking: each later Shape1MouseEnter with a hint adds a point.
    if (key == "Points") pointyMode = true;
    else if (key == "Stroke" || key == "Fill") colourClick(key);
    else if (key == "Font") fontClick();
    else if (key == "Z Order") zorderClick();
}

void Tsvg::Shape1MouseEnter(const std::string& hint) {
    // Appends a blank and the point number taken from the hint to the Points row; hints are
    // ignored outside picking.
    if (pointyMode && !hint.empty()) setValue("Points", value("Points") + " " + QString::fromStdString(pointNumber(hint)));
}

void Tsvg::colourClick(const QString& key) {
    // The row's text is parsed as a CSS background colour so the colour dialog starts from it;
    // cancelling returns an invalid colour and leaves the row as it was.
    const TColor now = TCStyle::createfromString("Background-color:" + value(key).toStdString() + ";").background_color;
    const QColor chosen = QColorDialog::getColor(qcolour(now), this, key);
    if (chosen.isValid()) setValue(key, QString::fromStdString(colorToText(tcolour(chosen))));
}

void Tsvg::fontClick() {
    const TCStyle now = TCStyle::createfromString("font:" + value("Font").toStdString() + ";");
    QFont initial(QString::fromStdString(now.fontName));
    const double size = convertDimension(now.fontSize, ut_pt);
    // A size outside 0 to 1000 points keeps the font's default size.
    if (size > 0 && size < 1000) initial.setPointSizeF(size);
    initial.setBold(now.fontStyle.has(ffBold));
    initial.setItalic(now.fontStyle.has(ffItalic));
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, this, "Font");
    if (!ok) return;
    // For example, a bold 12 point Serif font gives "bold 12pt 'Serif'".
    const QString text = QString(font.bold() ? "bold " : "") + (font.italic() ? "italic " : "") +
                         QString::number(font.pointSize()) + "pt '" + font.family() + "'";
    setValue("Font", text);
}

// The graphic's place in its page's paint order; a move there is an edit of its own.
void Tsvg::zorderClick() {
    const int index = graphicOfItem();
    // A kind to create has no place in the paint order yet.
    if (index < 0) return;
    TFORMZ& dialog = *form.dialogs->zorder;
    const QString name = QString::fromStdString(form.doc.svgAt(index).name);
    if (dialog.getz(form.doc, name).isEmpty()) return;
    if (dialog.exec() == QDialog::Accepted && dialog.moveBy != 0) {
        // For example, moving the second of three up gives other 2, the third item; the two
        // zorderList entries then swap as an edit of their own.
        const int other = dialog.selindex + dialog.moveBy;
        if (other >= 0 && other < dialog.zindex.size()) {
            TeditScope scope(form, TundoKind::document);
            form.editDocument();
            swapZorder(form.doc, size_t(dialog.zindex[dialog.selindex]), size_t(dialog.zindex[other]));
        }
    }
    // The row shows the place after the move, such as "3 of 3", or the old place when nothing
    // moved.
    setValue("Z Order", dialog.getz(form.doc, name));
}
