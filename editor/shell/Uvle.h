// The properties editor: a selector of every column, point and graphic and the document, and
// the chosen one's properties as rows. Apply stores the rows as one undo step.
#pragma once

#include <QComboBox>
#include <QWidget>

#include "uxml_style.h"

class QPushButton;
class QSlider;
class QTimer;
class TForm1;
class TvalueList;

// Selector item codes: column or image i, the document, point i, graphic j.
constexpr int vleDocument = 10000, vlePoint = 10001, vleGraphic = 20000;

// The selector: each item's text, and at its right end the hidden marker, or the graphic glyph
// with the point glyph beside it when the graphic uses the focused point.
class TvleSelector : public QComboBox {
public:
    explicit TvleSelector(QWidget* parent);
    enum Tmark { hidden = 1, graphic = 2, onPoint = 4 };
    void addEntry(const QString& text, int code, int marks);
    int code(int index) const;
};

class Tvle : public QWidget {
public:
    explicit Tvle(TForm1& form);
    // Shows the focused column's rows (the document's without one), the selector filled again.
    void xDisplay();
    // Placed, shown, raised and focused, every row from the model.
    void engage();
    void ComboBox1CloseUp(int index);
    void showGraphic(int j);
    void ValueListEditor1EditButtonClick(const QString& name);
    void propApplyClick();
    void propCancelClick();
    void deleteButtonClick();
    void TrackBar1Change(int position);
    // The document's rows, the selector on DOCUMENT.
    void showDocument();

    bool expandPadding = false, expandBorder = false;
    bool scalechanged = false;
    TvleSelector* ComboBox1 = nullptr;
    TvalueList* ValueListEditor1 = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* applyButton = nullptr;
    QWidget* trackPanel = nullptr;
    QSlider* TrackBar1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void fillSelector();
    void showRows(int div);
    void updateDeleteButton();
    void borderRowsFromDialog();
    void paperRowsFromDialog();
    void imageFormat();
    void zorderRow();
    void idRow();
    void askPageDefault(const TDimension& width, const TDimension& height);
    QStringList pickList(const QString& name);
    TForm1& form;
    QTimer* placeTimer = nullptr;  // the end of a move or resize
    bool placed = false;
};
