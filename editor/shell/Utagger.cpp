/*
 * Builds the mark-up tag dialog and converts between its two-column grid and a tag entry made of
 * name=value lines. setRows clears the grid and splits each non-empty line at its first '='. rows
 * writes the grid back in row order, with each value collapsed to one line. Add puts the name
 * through addName's checks before appending a row with an empty value. Apply and Cancel only
 * accept or reject the dialog, so a caller reads rows() afterwards.
 */
#include "Utagger.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A name starts with a lower-case ASCII letter or an underscore, and later characters may also be
// digits or hyphens. Upper case never reaches these tests because addName lower-cases the name
// first.
bool nameStart(QChar c) { return (c >= 'a' && c <= 'z') || c == '_'; }
bool nameLetter(QChar c) { return nameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

TTagger::TTagger(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Edit mark-up tag");
    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setHorizontalHeaderLabels({"Name", "Value"});
    ValueListEditor1->setColumnWidth(0, 150);
    ValueListEditor1->setColumnWidth(1, 276);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->setMinimumWidth(430);
    Button1 = new QPushButton("Apply", this);
    Button2 = new QPushButton("Cancel", this);
    Button3 = new QPushButton("Add", this);
    Button1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ValueListEditor1);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TTagger::appendRow(const QString& name, const QString& value) {
    const int r = ValueListEditor1->rowCount();
    ValueListEditor1->insertRow(r);
    auto* key = new QTableWidgetItem(name);
    // Column 0 always holds an item from here, which lets rows() and hasRow read item(r, 0)
    // without a null check.
    key->setFlags(key->flags() & ~Qt::ItemIsEditable);  // names come from Add, values are typed
    ValueListEditor1->setItem(r, 0, key);
    ValueListEditor1->setItem(r, 1, new QTableWidgetItem(value));
}

void TTagger::setRows(const std::string& entry) {
    ValueListEditor1->setRowCount(0);
    for (const QString& line : QString::fromStdString(entry).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf('=');
        // A line without '=' becomes a name with an empty value. Otherwise the split is at the
        // first '=', so "a=b=c" gives the name "a" and the value "b=c".
        appendRow(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
    }
}

std::string TTagger::rows() const {
    std::string entry;
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r) {
        const QTableWidgetItem* value = ValueListEditor1->item(r, 1);
        // A value is one line: a line end would start another attribute.
        const QString v = value ? value->text().simplified() : QString();
        entry += (ValueListEditor1->item(r, 0)->text() + "=" + v).toStdString() + "\n";
    }
    return entry;
}

bool TTagger::hasRow(const QString& name) const {
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r)
        if (ValueListEditor1->item(r, 0)->text() == name) return true;
    return false;
}

QString TTagger::addName(const QString& asked) {
    const QString name = asked.toLower().trimmed();
    if (name.isEmpty()) return {};
    // The checks run in order and the first failure is returned. For example, "  Data-x " becomes
    // "data-x", passes the character and duplicate checks, and is then refused for its prefix.
    if (!nameStart(name[0])) return "Key name must start with alpha character";
    for (QChar c : name.mid(1))
        if (!nameLetter(c)) return "Illegal character in NAME = 0f" + QString::asprintf("%04X", unsigned(c.unicode()));
    if (hasRow(name)) return "Name \"" + name + "\" already exists";
    if (name.startsWith("data-")) return "Name may not start with \"data-\"";
    appendRow(name, {});
    return {};
}

void TTagger::Button3Click() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, "Add new", "Name", QLineEdit::Normal, {}, &ok);
    // Cancelling the input box ends here; an empty name passes addName without a message, so
    // nothing is reported for it either.
    if (!ok) return;
    const QString refused = addName(name);
    // A refusal is dropped silently when no report target is set.
    if (!refused.isEmpty() && report) report(refused);
}
