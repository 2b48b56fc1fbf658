/*
 * Builds a two-column table with a read-only name item in the first column and a value editor in
 * the second: a line edit, an editable pick box, or a line edit beside an ellipsis button. setRows
 * picks each editor by the row's style, and watch sends Enter and text changes to the enter and
 * changed callbacks. Lookups go through rowOf and editorOf, so value, setValue and focusValue work
 * the same for all three kinds of editor.
 */
#include "uvaluelist.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>

namespace {

// A pick list whose entries come from the caller each time it drops down.
class TpickBox : public QComboBox {
public:
    TpickBox(QWidget* parent, std::function<QStringList()> entries) : QComboBox(parent), fentries(std::move(entries)) {}
    // The entries are rebuilt at each drop-down from the callback, or left empty when there is
    // none. Signals are blocked while the list is refilled, so clearing and reselecting send no
    // text changes. The earlier text is then put back. findText gives -1 for text that is no
    // entry, which leaves nothing selected.
    void showPopup() override {
        const QString now = currentText();
        blockSignals(true);
        clear();
        addItems(fentries ? fentries() : QStringList());
        setCurrentIndex(findText(now));
        if (isEditable()) setEditText(now);
        blockSignals(false);
        QComboBox::showPopup();
    }

private:
    std::function<QStringList()> fentries;
};

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Starts with two columns and no rows; the table never edits a cell itself, since each value lives
// in its own cell widget.
TvalueList::TvalueList(QWidget* parent) : QTableWidget(0, 2, parent) {
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setColumnWidth(0, 160);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
}

void TvalueList::setTitles(const QString& name, const QString& value) { setHorizontalHeaderLabels({name, value}); }

// Replaces all rows: each gets a name that can be selected but not edited, and a value widget
// built for its style.
void TvalueList::setRows(const TvleRows& rows) {
    clearContents();
    setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        auto* name = new QTableWidgetItem(q(rows[size_t(r)].name));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(r, 0, name);
        setCellWidget(r, 1, valueWidget(rows[size_t(r)]));
    }
}

// Any style other than pick or ellipsis gets a plain line edit.
QWidget* TvalueList::valueWidget(const TvleRow& row) {
    const QString name = q(row.name);
    if (row.style == TrowStyle::pick) return pickWidget(row, name);
    if (row.style == TrowStyle::ellipsis) return ellipsisWidget(row, name);
    auto* edit = new QLineEdit(q(row.value));
    edit->setReadOnly(row.readOnly);
    watch(edit, name);
    return edit;
}

QWidget* TvalueList::pickWidget(const TvleRow& row, const QString& name) {
    // Made without a parent because setCellWidget in setRows takes it over; each drop-down asks
    // pickList with this row's name.
    auto* box = new TpickBox(nullptr, [this, name] { return pickList ? pickList(name) : QStringList(); });
    box->setEditable(true);
    box->setEditText(q(row.value));
    box->lineEdit()->setReadOnly(row.readOnly);
    watch(box->lineEdit(), name);
    // A choice from the list puts its whole text in the row.
    connect(box, &QComboBox::textActivated, this, [box](const QString& t) { box->setEditText(t); });
    return box;
}

// A margin-free layout makes the edit and the button look like one field; a click calls ellipsis
// with the row's name.
QWidget* TvalueList::ellipsisWidget(const TvleRow& row, const QString& name) {
    auto* cell = new QWidget;
    auto* edit = new QLineEdit(q(row.value), cell);
    edit->setReadOnly(row.readOnly);
    auto* button = new QToolButton(cell);
    button->setText("...");
    button->setObjectName("ellipsis");
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit);
    layout->addWidget(button);
    watch(edit, name);
    connect(button, &QToolButton::clicked, this, [this, name] {
        if (ellipsis) ellipsis(name);
    });
    return cell;
}

// Enter reaches enter without the name, a text change reaches changed with it; either callback may
// be empty.
void TvalueList::watch(QLineEdit* edit, const QString& name) {
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        if (enter) enter();
    });
    connect(edit, &QLineEdit::textChanged, this, [this, name] {
        if (changed) changed(name);
    });
}

// Linear search of the name column: the first match wins, and -1 means no row has that name.
int TvalueList::rowOf(const QString& name) const {
    for (int r = 0; r < rowCount(); ++r)
        if (item(r, 0) && item(r, 0)->text() == name) return r;
    return -1;
}

// Handles all three value widgets: a bare line edit, a pick box's own line edit, or the line edit
// inside an ellipsis cell.
QLineEdit* TvalueList::editorOf(const QString& name) const {
    const int r = rowOf(name);
    if (r < 0) return nullptr;
    QWidget* w = cellWidget(r, 1);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit;
    if (auto* box = qobject_cast<QComboBox*>(w)) return box->lineEdit();
    return w ? w->findChild<QLineEdit*>() : nullptr;
}

QString TvalueList::value(const QString& name) const {
    const QLineEdit* edit = editorOf(name);
    return edit ? edit->text() : QString();
}

void TvalueList::setValue(const QString& name, const QString& value) {
    if (QLineEdit* edit = editorOf(name)) edit->setText(value);
}

void TvalueList::focusValue(const QString& name) {
    const int r = rowOf(name);
    if (r < 0) return;
    setCurrentCell(r, 1);
    setFocus();
    if (QLineEdit* edit = editorOf(name)) edit->setFocus();
}

// Only name and value are filled; the style and read-only flag given to setRows are not read back.
TvleRows TvalueList::rows() const {
    TvleRows list;
    for (int r = 0; r < rowCount(); ++r) {
        const QString name = item(r, 0) ? item(r, 0)->text() : QString();
        list.push_back({name.toStdString(), value(name).toStdString()});
    }
    return list;
}
