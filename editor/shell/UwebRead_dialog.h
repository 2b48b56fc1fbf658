// The web reader's window: the address and the answer of a fetch that did not give 200.
#pragma once

#include <QDialog>

#include "UwebRead.h"

class QPlainTextEdit;

class TWebDialog : public QDialog {
public:
    explicit TWebDialog(QWidget* parent = nullptr);

    TWeb web;  // url in, m (the body of a 200 answer) out
    QPlainTextEdit* Memo1 = nullptr;
    int status = 0;

    // Fetches web.url; the HTTP status. Transport errors raise.
    int webRead();
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
};
