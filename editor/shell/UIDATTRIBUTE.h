// The ID dialog: a group (chosen from the document's groups or typed) and an ID.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

class TIDx : public QDialog {
public:
    explicit TIDx(QWidget* parent = nullptr);

    QComboBox* GroupId = nullptr;
    QLineEdit* SubID = nullptr;
    // The ID without its leading "_", in and out.
    QString IDn;

    // The group list, as validateIDs makes it.
    void setGroups(const std::vector<std::string>& groups);
    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;
};
