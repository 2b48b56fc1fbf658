// The image format dialog: an image column's picture as inline data or as an external file.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QRadioButton;
class TForm1;

class TForm3 : public QDialog {
public:
    TForm3(TForm1& form, QWidget* parent = nullptr);
    // Takes mime and url of column divN and shows which form the picture has.
    void FormActivate();
    // The format chosen: Inline data or External URL.
    void TrinsicClick();
    void Button1Click();  // OK: mime and url to the column
    void Button3Click();  // Cancel

    int divN = -1;
    std::string mime, url;
    bool ready = false;
    QRadioButton* inlineButton = nullptr;
    QRadioButton* externalButton = nullptr;

private:
    void toInline();
    void toExternal();
    // The picture stays inline: the radio shows so without converting anything.
    void keepInline();
    void caption(const char* what);
    TForm1& form;
};
