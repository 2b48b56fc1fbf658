// The page chooser: one page of another document.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TpageChoose : public QDialog {
public:
    explicit TpageChoose(QWidget* parent = nullptr);
    // "Page 1" … "Page pages", each carrying its number, the first selected; file in the label.
    void fill(const QString& file, int pages);
    // The chosen page's number; 0 when there is none.
    int chosenPage() const;

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
