/*
 * getz collects one page's items from the document's zorderList in paint order and finds the named
 * one. showEvent then lists them numbered, makes that item current and enables only the moves that
 * are possible. A move button records its direction in moveBy and accepts, and the caller makes
 * the move through zindex.
 */
#include "Ufz.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "udocedits.h"

TFORMZ::TFORMZ(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Edit Z order");
    ListBox1 = new QListWidget(this);
    ListBox1->setStyleSheet("QListWidget::item { height: 22px; }"
                            "QListWidget::item:selected { background: #A6D2FF; color: white; }");
    upbut = new QPushButton("Move up ", this);
    dwnBut = new QPushButton("Move down", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(upbut);
    buttons->addWidget(dwnBut);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1);
    layout->addLayout(buttons);
    // +1 moves toward the end of the list, -1 toward the start.
    auto press = [this](int by) {
        moveBy = by;
        accept();
    };
    connect(upbut, &QPushButton::clicked, this, [press] { press(+1); });
    connect(dwnBut, &QPushButton::clicked, this, [press] { press(-1); });
    resize(320, 300);
}

QString TFORMZ::getz(const TDocument& doc, const QString& s) {
    QString name = s.trimmed();
    // A selector item: the name, two blanks, the file name part.
    if (const qsizetype blanks = name.indexOf("  "); blanks >= 0) name = name.left(blanks).trimmed();
    const int page = pageOfName(name.toStdString());
    if (page < 0) return {};
    zlist.clear();
    zindex.clear();
    for (size_t i = 0; i < doc.zorderList.size(); ++i) {
        const std::string n = zorderName(doc, i);
        if (pageOfName(n) != page) continue;
        zlist << QString::fromStdString(n).toUpper();
        zindex << int(i);
    }
    // Names compare upper-cased; the second of three items on the page gives "2 of 3".
    selindex = int(zlist.indexOf(name.toUpper()));
    return selindex < 0 ? QString() : QString("%1 of %2").arg(selindex + 1).arg(zlist.size());
}

void TFORMZ::showEvent(QShowEvent* e) {
    // Cleared on each show, so closing without pressing a button reports no move.
    moveBy = 0;
    ListBox1->clear();
    for (qsizetype i = 0; i < zlist.size(); ++i) ListBox1->addItem(" " + QString::number(i + 1) + ". " + zlist[i]);
    ListBox1->setCurrentRow(selindex);
    ListBox1->setEnabled(false);  // display only
    // Up needs an item after the current one and down needs one before it; with no current item
    // both stay off.
    upbut->setEnabled(selindex >= 0 && selindex < zlist.size() - 1);
    dwnBut->setEnabled(selindex > 0);
    QDialog::showEvent(e);
}
