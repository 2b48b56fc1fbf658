/*
 * Builds the paper size dialog: a combo of known sizes plus CUSTOM, width and height boxes, and a
 * portrait or landscape choice. FormShow fills the boxes from a paper and picks its entry.
 * Choosing an entry writes its sides in inches, after which the orientation swaps them if needed.
 * paperWidth and paperHeight parse the boxes back through side and fall back to A4's sides.
 */
#include "Upagesel.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "udialogrow.h"
#include "upaper.h"

namespace {

// The combo offers every size but the last (C5), then CUSTOM.
constexpr int offered = 27;

// A side as the boxes give it: empty gives the A4 side, a plain number is inches, and a
// length in any unit but inches or centimetres (or not above 0, or above 1000 inches) is
// replaced by the A4 side.
TDimension side(const QString& box, const char* a4) {
    // For example "8.5" parses as a nonzero number and becomes "8.5in", while "21cm" stays as it
    // is. "0" gets no unit and, like "1200in", fails the check below and gives the A4 side.
    std::string text = box.trimmed().toStdString();
    if (text.empty()) text = a4;
    double plain = 0;
    if (parseDecimal(text, plain) && plain != 0) text += "in";
    TDimension d{0, ut_unknown};
    textToDimension(text, d);
    // A page of no size, or one beyond any printer, would leave nothing to place columns on.
    const bool usable = (d.u == ut_inch || d.u == ut_cm) && d.v > 0 && convertDimension(d, ut_inch) <= 1000;
    if (!usable) textToDimension(a4, d);
    return d;
}

// Sides match within a thousandth of an inch, so values rounded in text still find their entry.
bool near(double a, double b) { return std::fabs(a - b) < 1e-3; }

}  // namespace

// The zero loop stops at the dot, so 8.2670 gives 8.267in and 10.0000 gives 10in rather than 1in.
QString inchText(double inches) {
    QString s = QString::fromStdString(formatFixed(inches, 4));
    if (s.contains('.')) {
        while (s.endsWith('0')) s.chop(1);
        if (s.endsWith('.')) s.chop(1);
    }
    return s + "in";
}

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Paper size");
    ComboBox2 = new QComboBox(this);
    ComboBox2->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (int i = 0; i < offered; ++i) {
        const TpaperSize& p = paperSizes[i];
        // Names padded to 15 characters line the sizes up in the fixed-width font; each item
        // carries its table index as data, and CUSTOM carries -1.
        ComboBox2->addItem(QString(p.name).leftJustified(15, ' ') + " (" + inchText(p.width) + "x" + inchText(p.height) + ")",
                           i);
    }
    ComboBox2->addItem("CUSTOM", -1);
    wbox = new QLineEdit(this);
    hbox = new QLineEdit(this);
    auto* group = new QGroupBox("Orientation", this);
    portraitButton = new QRadioButton("Portrait", group);
    landscapeButton = new QRadioButton("Landscape", group);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(portraitButton);
    groupLayout->addWidget(landscapeButton);
    const TokCancel buttons = okCancelRow(*this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    auto* form = new QFormLayout;
    form->addRow(ComboBox2);
    form->addRow("Width (inches)", wbox);
    form->addRow("Height (inches)", hbox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addLayout(buttons.row);
    // activated fires only on the user's choice, so setCurrentIndex in FormShow leaves the boxes
    // as the paper gave them.
    connect(ComboBox2, &QComboBox::activated, this, [this](int index) { ComboBox2Change(index); });
    connect(portraitButton, &QRadioButton::clicked, this, [this] { RadioGroup1Click(); });
    connect(landscapeButton, &QRadioButton::clicked, this, [this] { RadioGroup1Click(); });
}

void TForm5::FormShow(const TPAPER& paper) {
    wbox->setText(QString::fromStdString(dimensionToText(paper.width)));
    hbox->setText(QString::fromStdString(dimensionToText(paper.height)));
    const double w = convertDimension(paper.width, ut_inch), h = convertDimension(paper.height, ut_inch);
    // offered is the index of CUSTOM and is kept when no entry matches. A size matches in either
    // orientation, and a later matching entry overrides an earlier one.
    int chosen = offered;
    for (int i = 0; i < offered; ++i) {
        const TpaperSize& p = paperSizes[i];
        if ((near(p.width, w) && near(p.height, h)) || (near(p.width, h) && near(p.height, w))) chosen = i;
    }
    ComboBox2->setCurrentIndex(chosen);
    // Square paper counts as portrait.
    landscape = w > h;
    (landscape ? landscapeButton : portraitButton)->setChecked(true);
}

void TForm5::ComboBox2Change(int index) {
    const int entry = ComboBox2->itemData(index).toInt();
    // CUSTOM leaves the boxes for the user to type in.
    if (entry < 0) return;
    wbox->setText(inchText(paperSizes[entry].width));
    hbox->setText(inchText(paperSizes[entry].height));
    RadioGroup1Click();
}

void TForm5::RadioGroup1Click() {
    double w = convertDimension(paperWidth(), ut_inch), h = convertDimension(paperHeight(), ut_inch);
    landscape = landscapeButton->isChecked();
    // For example, landscape with 8.267 x 11.69 swaps to 11.69 x 8.267; equal sides swap to no
    // effect.
    if (landscape ? w <= h : w >= h) std::swap(w, h);
    // Both boxes are rewritten in inches, so 21cm becomes 8.2677in.
    wbox->setText(inchText(w));
    hbox->setText(inchText(h));
}

// An empty or unusable box reads as A4: 8.267 by 11.69 inches.
TDimension TForm5::paperWidth() const { return side(wbox->text(), "8.267in"); }
TDimension TForm5::paperHeight() const { return side(hbox->text(), "11.69in"); }

QString TForm5::paperName() const {
    // CUSTOM's data is -1, so any other value indexes paperSizes.
    const int entry = ComboBox2->currentData().toInt();
    return entry < 0 ? QString("CUSTOM") : QString(paperSizes[entry].name);
}
