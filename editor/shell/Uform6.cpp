/*
 * Builds the font face dialog and the helper that launches the tapboard on-screen keyboard.
 * setFaces fills a sorted list. Choosing a row, by click or by moving the current row, sets
 * chosenFace and shows the sample text in that face, sized from the sample's width on every
 * resize. On show, the row matching chosenFace becomes current. The keyboard button starts
 * tapboard aimed at the sample and then brings the dialog back to the front.
 */
#include "Uform6.h"

#include "UU4.h"

#include <QCommandLinkButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Select font face");
    ListBox1 = new QListWidget(this);
    ListBox1->setSortingEnabled(true);
    auto* group = new QGroupBox("Sample", this);
    Memo1 = new QPlainTextEdit("1234567890\nABCDEFGHI\nabcdefghi", group);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(Memo1);
    okButton = new QPushButton("OK", this);
    cancelButton = new QPushButton("Cancel", this);
    okButton->setDefault(true);
    Button3 = new QCommandLinkButton(this);
    Button3->setToolTip("Unicode keyboard");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* top = new QHBoxLayout;
    top->addWidget(ListBox1, 1);
    top->addWidget(group, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(520, 300);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    // Both signals lead here, so keyboard moves and the selection made in showEvent also update
    // the sample.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TForm6::setFaces(const QStringList& faces) {
    ListBox1->clear();
    ListBox1->addItems(faces);
}

void TForm6::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // MatchFixedString compares the whole text ignoring case, so "arial" finds "Arial"; when
    // nothing matches, the current row stays as it was.
    const QList<QListWidgetItem*> hits = ListBox1->findItems(chosenFace, Qt::MatchFixedString);
    if (!hits.isEmpty()) ListBox1->setCurrentItem(hits.first());
}

void TForm6::ListBox1Click() {
    if (!ListBox1->currentItem()) return;
    chosenFace = ListBox1->currentItem()->text();
    QFont font = Memo1->font();
    font.setFamily(chosenFace);
    Memo1->setFont(font);
    sampleSize();
}

// The sample's letters grow with the dialog: a twelfth of the sample's width.
void TForm6::sampleSize() {
    QFont font = Memo1->font();
    // For example, a 240 pixel wide sample gets 20 pixel letters; max keeps the size at least 1
    // for a very narrow sample.
    font.setPixelSize(std::max(1, Memo1->width() / 12));
    Memo1->setFont(font);
}

void TForm6::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    sampleSize();
}

void TForm6::Button3Click() {
    if (!startTapboard(Memo1, parentWidget())) return;
    // One second after the keyboard starts, the dialog is raised, activated and given back its
    // focus on the sample.
    QTimer::singleShot(1000, this, [this] {
        raise();
        activateWindow();
        Memo1->setFocus();
    });
}

// Looks tapboard up on PATH; when it is missing, the message goes through the main window's
// showMessage if messageParent is that window, else through a message box.
bool startTapboard(QWidget* target, QWidget* messageParent) {
    const QString program = QStandardPaths::findExecutable("tapboard");
    if (program.isEmpty()) {
        const QString text = "?The on-screen keyboard tapboard is not installed";
        if (auto* form = dynamic_cast<TForm1*>(messageParent))
            form->showMessage("Folant", text);
        else
            QMessageBox::information(messageParent, "Folant", text);
        return false;
    }
    // The window id is passed as an unsigned decimal number; the result is whether the detached
    // start succeeded.
    return QProcess::startDetached(program, {QString::number(quint64(target->winId()))});
}
