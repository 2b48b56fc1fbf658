/*
 * Builds the page chooser: a label naming the file, a combo of its pages, and OK and Cancel.
 */
#include "Upagechoose.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "udialogrow.h"

TpageChoose::TpageChoose(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Select page");
    Label1 = new QLabel(this);
    ComboBox1 = new QComboBox(this);
    const TokCancel buttons = okCancelRow(*this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ComboBox1);
    layout->addLayout(buttons.row);
    resize(360, 120);
}

void TpageChoose::fill(const QString& file, int pages) {
    Label1->setText(file);
    ComboBox1->clear();
    // Each item carries its page number as data, so chosenPage reads it back without parsing the
    // text.
    for (int n = 1; n <= pages; ++n) ComboBox1->addItem("Page " + QString::number(n), n);
    // With no pages, nothing is selected and chosenPage gives 0.
    ComboBox1->setCurrentIndex(pages > 0 ? 0 : -1);
}

int TpageChoose::chosenPage() const { return ComboBox1->currentIndex() < 0 ? 0 : ComboBox1->currentData().toInt(); }
