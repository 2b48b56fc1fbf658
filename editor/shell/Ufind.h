// The find dialog: supplies the pattern, the Ignore case choice and where the next search starts.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TFind : public QDialog {
public:
    explicit TFind(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QCheckBox* Ignorecase = nullptr;
    QPushButton* findButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
