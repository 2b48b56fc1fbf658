// The overlay dialog (source file and page of a page's background) and the viewer run that
// renders a PDF page into the overlay picture.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TovrEdit : public QDialog {
public:
    explicit TovrEdit(QWidget* parent = nullptr);
    // "...": the file dialog for a PDF or PNG, starting at the edit's name.
    void browseClick();

    QLineEdit* fileEdit = nullptr;
    QLineEdit* pageEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// lumetra beside this program, else on PATH; empty when there is none.
QString lumetraProgram();

// Page `page` of pdf rendered at 96 dots per inch into png by lumetra, started with its
// arguments one by one (no shell). Waits up to 120 times 250 ms, keeping the window
// responsive. Returns "" or what went wrong, with lumetra's own message when it gave one.
QString makeOverlay(const QString& pdf, int page, const QString& png);
