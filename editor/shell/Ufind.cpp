/*
 * Builds the find dialog: a pattern edit, an Ignore case box that starts checked, and Find and
 * Cancel buttons. Find accepts and Cancel rejects, and the caller reads the fields after exec.
 */
#include "Ufind.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFind::TFind(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Find");
    Edit1 = new QLineEdit(this);
    Ignorecase = new QCheckBox("Ignore case", this);
    Ignorecase->setChecked(true);
    findButton = new QPushButton("Find", this);
    cancelButton = new QPushButton("Cancel", this);
    // Find is the default button, so Enter elsewhere in the dialog also accepts.
    findButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(findButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Edit1);
    layout->addWidget(Ignorecase);
    layout->addLayout(buttons);
    connect(findButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the edit ends the dialog as Find.
    connect(Edit1, &QLineEdit::returnPressed, this, &QDialog::accept);
}

// Focus goes to the pattern edit on every show, so typing can begin at once.
void TFind::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Edit1->setFocus();
}
