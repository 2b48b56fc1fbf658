// The Z-order dialog: the paint order of one page's columns and graphics; an item moves one
// place up (painted later, on top) or down.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QListWidget;
class QPushButton;
class TDocument;

class TFORMZ : public QDialog {
public:
    explicit TFORMZ(QWidget* parent = nullptr);
    // The place of the item named s among the items of its page ("2 of 3") and the dialog made
    // ready for it; empty, leaving the dialog as it was, when s names no page or no such item.
    QString getz(const TDocument& doc, const QString& s);

    QStringList zlist;    // upper-cased names in paint order
    QList<int> zindex;    // each name's entry in the document's zorderList
    int selindex = -1;
    // What the button pressed asks for: +1 up, -1 down, 0 nothing.
    int moveBy = 0;
    QListWidget* ListBox1 = nullptr;
    QPushButton* upbut = nullptr;
    QPushButton* dwnBut = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
