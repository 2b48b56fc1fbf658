// The vector graphic dialog: a graphic made from a page's reference points, or one edited.
// Modeless; the rows, their checks and the graphics they make live in usvgedit (model).
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <functional>
#include <vector>

#include "usvgedit.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TForm1;

// The combo box of kinds or graphics: closed it reads "CREATE - ..." or "EDIT - ...", and in
// the list a hidden or deleted graphic carries a marker.
class TsvgCombo : public QComboBox {
public:
    explicit TsvgCombo(QWidget* parent);
    QImage FBmp;  // the marker
    // True for an item that is a graphic not visible.
    std::function<bool(int item)> marked;
    QString closedText() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

// One grid value: a text, a pick list, or a text with an ellipsis button.
struct TsvgValue {
    QLineEdit* edit = nullptr;
    QComboBox* pick = nullptr;
    QToolButton* more = nullptr;
};

class Tsvg : public QDialog {
public:
    explicit Tsvg(TForm1& form);

    int requestSVG = -1;
    bool dorequest = false;
    TpointNames pointNames;
    int pageNumber = 1;
    bool pointyMode = false;
    QString activeMode;
    TsvgDefaults defaults;

    TsvgCombo* ComboBox1 = nullptr;
    QTableWidget* ValueListEditor1 = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* Button1 = nullptr;  // Cancel
    QPushButton* goButton = nullptr;
    QCheckBox* selectBox = nullptr;

    void FormShow();
    void xdisplay();
    void goButtonClick();
    void Button1Click();
    void DeleteButtonClick();
    void ValueListEditor1EditButtonClick(const QString& key);
    // Point picking: the point of grip hint entered the mouse.
    void Shape1MouseEnter(const std::string& hint);

    // The grid as rows, and one row's value.
    TsvgRows rows() const;
    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& text);

protected:
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void FormCreate();
    void addRow(const TsvgRow& row);
    QStringList pickList(const QString& key);
    int graphicOfItem() const;
    bool graphicGone() const;
    void create();
    void apply(int index);
    void colourClick(const QString& key);
    void fontClick();
    void zorderClick();
    void done();
    TSvgObjectType kindOfItem() const;

    TForm1& form;
    std::vector<TsvgValue> values;
};
