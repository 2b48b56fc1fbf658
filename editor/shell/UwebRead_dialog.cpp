/*
 * Shows a fetch's outcome: webRead keeps web's status, and every show of the dialog puts the
 * address and status text in the read-only memo and the status in the title.
 */
#include "UwebRead_dialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TWebDialog::TWebDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Web");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(480, 160);
}

int TWebDialog::webRead() { return status = web.webRead(); }

void TWebDialog::FormShow() {
    Memo1->setPlainText(QString::fromStdString(web.url) + "\n" + QString::fromStdString(web.statusText));
    setWindowTitle("Error " + QString::number(status));
}

// Filled before the base class shows the window, so the text is in place when it appears.
void TWebDialog::showEvent(QShowEvent* e) {
    FormShow();
    QDialog::showEvent(e);
}
