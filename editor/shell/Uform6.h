// The font face dialog: a sorted list of the installed faces and a sample in the chosen one.
#pragma once

#include <QDialog>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QCommandLinkButton;

class TForm6 : public QDialog {
public:
    explicit TForm6(QWidget* parent = nullptr);

    // Fills the list; the selection follows chosenFace.
    void setFaces(const QStringList& faces);
    void ListBox1Click();
    // Starts the on-screen keyboard with the sample as its target.
    void Button3Click();

    QString chosenFace;
    QListWidget* ListBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QCommandLinkButton* Button3 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void sampleSize();
};

// Starts the on-screen keyboard "tapboard" with target's window id in decimal; false when it
// is not installed, after saying so.
bool startTapboard(QWidget* target, QWidget* messageParent);
