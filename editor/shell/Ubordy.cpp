/*
 * Lets the user set a border's width, units, style and colour in a value list and tick the sides
 * it applies to. Apply composes these into borderString, for example "1.50px solid black"; Cancel
 * empties it. showEvent calls FormActivate, so every showing starts from one solid black pixel on
 * all four sides. Callers read borderString and side() after the dialog closes.
 */
#include "Ubordy.h"

#include <cmath>

#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "udialogrow.h"
#include "uvaluelist.h"
#include "uvlecolour.h"

namespace {
const char* sideNames[4] = {"top", "right", "bottom", "left"};
}

TBordy::TBordy(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Border properties");
    ValueListEditor1 = new TvalueList(this);
    ValueListEditor1->setTitles("Style", "Value");
    ValueListEditor1->pickList = [](const QString& name) {
        if (name == "Units") return QStringList{"px", "cm", "in"};
        if (name == "Style") return QStringList{"none", "solid", "dotted", "dashed"};
        return QStringList();
    };
    ValueListEditor1->ellipsis = [this](const QString& name) { ValueListEditor1EditButtonClick(name); };
    auto* checks = new QHBoxLayout;
    for (int k = 0; k < 4; ++k) {
        // Labels capitalise the first letter, so "top" becomes "Top". sides[k] matches
        // sideNames[k], which side() relies on.
        sides[k] = new QCheckBox(QString(sideNames[k]).replace(0, 1, QString(sideNames[k][0]).toUpper()), this);
        checks->addWidget(sides[k]);
    }
    TokCancel row = okCancelRow(*this, "Apply");
    applyButton = row.ok;
    cancelButton = row.cancel;
    // okCancelRow's own connections are removed so that both buttons go through applyClick and
    // CancelClick, which set borderString first.
    disconnect(applyButton, nullptr, this, nullptr);
    disconnect(cancelButton, nullptr, this, nullptr);
    connect(applyButton, &QPushButton::clicked, this, [this] { applyClick(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ValueListEditor1);
    layout->addLayout(checks);
    layout->addLayout(row.row);
    resize(360, 260);
    FormActivate();
}

void TBordy::FormActivate() {
    borderString.clear();
    for (QCheckBox* c : sides) c->setChecked(true);
    ValueListEditor1->setRows({{"Width", "1.00"},
                               {"Units", "px", TrowStyle::pick, true},
                               {"Style", "solid", TrowStyle::pick, true},
                               {"Colour", "black", TrowStyle::ellipsis, true}});
}

void TBordy::showEvent(QShowEvent* e) {
    FormActivate();
    QDialog::showEvent(e);
}

void TBordy::applyClick() {
    double width = 1.0;
    bool ok = false;
    const double typed = ValueListEditor1->value("Width").trimmed().toDouble(&ok);
    // A width that does not parse or is infinite falls back to 1.0, so "abc" with px gives
    // "1.00px".
    if (ok && std::isfinite(typed)) width = typed;
    borderString = QString::fromStdString(formatFixed(width, 2, 2)) + ValueListEditor1->value("Units") + " " +
                   ValueListEditor1->value("Style") + " " + ValueListEditor1->value("Colour");
    accept();
}

void TBordy::CancelClick() {
    borderString.clear();
    reject();
}

void TBordy::ValueListEditor1EditButtonClick(const QString& name) {
    if (name != "Colour") return;
    QColor c = qcolorOfText(ValueListEditor1->value(name));
    // The colour is replaced only when the colour dialog is accepted.
    if (askColour(this, c)) ValueListEditor1->setValue(name, cssColour(c));
}

// Matches the side name ignoring case; an unknown name gives false.
bool TBordy::side(const QString& name) const {
    for (int k = 0; k < 4; ++k)
        if (name.compare(sideNames[k], Qt::CaseInsensitive) == 0) return sides[k]->isChecked();
    return false;
}
