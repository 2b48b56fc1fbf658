// The border dialog: width, units, style and colour composed into one CSS border value, and
// the sides it is for.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QColorDialog;
class QPushButton;
class TvalueList;

class TBordy : public QDialog {
public:
    explicit TBordy(QWidget* parent = nullptr);
    // The rows and sides as every showing starts.
    void FormActivate();
    void applyClick();
    void CancelClick();
    void ValueListEditor1EditButtonClick(const QString& name);
    // The side's check box is ticked; side is "top", "right", "bottom" or "left".
    bool side(const QString& name) const;

    // "%2.2f%s %s %s" of width, units, style, colour; empty when cancelled.
    QString borderString;
    TvalueList* ValueListEditor1 = nullptr;
    QCheckBox* sides[4] = {};
    QPushButton* applyButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
