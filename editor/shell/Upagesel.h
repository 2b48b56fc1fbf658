// The paper size dialog: a known size or a custom width and height, portrait or landscape.
#pragma once

#include <QDialog>

#include "uxml_style.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TPAPER;

class TForm5 : public QDialog {
public:
    explicit TForm5(QWidget* parent = nullptr);
    // Shows paper: its sides in the boxes, its entry (or CUSTOM) chosen, its orientation.
    void FormShow(const TPAPER& paper);
    void ComboBox2Change(int index);
    // Swaps the sides when they disagree with the orientation chosen.
    void RadioGroup1Click();
    // The sides the boxes say; a side that reads as neither inches nor centimetres is A4's.
    TDimension paperWidth() const;
    TDimension paperHeight() const;
    // The entry's name, or CUSTOM.
    QString paperName() const;

    bool landscape = false;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* wbox = nullptr;
    QLineEdit* hbox = nullptr;
    QRadioButton* portraitButton = nullptr;
    QRadioButton* landscapeButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// "0.####in": at most four decimals, no trailing zeros.
QString inchText(double inches);
