/*
 * A dialog that edits an ID as two parts: a group, picked from a list or typed, and the ID within
 * it. IDn carries the value both ways. Each show splits IDn into the two fields through FormShow,
 * and OK joins them back into IDn through Button1Click before the dialog closes. Cancel leaves IDn
 * as it was. setGroups fills the pick list, and each call replaces the previous list.
 */
#include "UIDATTRIBUTE.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "u4defs_ids.h"

TIDx::TIDx(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Edit ID attribute");
    auto* group = new QGroupBox("Group", this);
    GroupId = new QComboBox(group);
    GroupId->setEditable(true);
    // A typed group becomes the current text but is never added to the list, so the list stays as
    // setGroups made it.
    GroupId->setInsertPolicy(QComboBox::NoInsert);
    (new QVBoxLayout(group))->addWidget(GroupId);
    auto* id = new QGroupBox("ID", this);
    SubID = new QLineEdit(id);
    (new QVBoxLayout(id))->addWidget(SubID);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(id);
    layout->addWidget(buttons);
    // Button1Click runs before accept, so IDn already holds the joined value when exec returns.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Button1Click();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TIDx::setGroups(const std::vector<std::string>& groups) {
    GroupId->clear();
    for (const std::string& g : groups) GroupId->addItem(QString::fromStdString(g));
}

void TIDx::FormShow() {
    const TidParts p = splitId(IDn.toStdString());
    // On an editable box this shows the group even when it is not one of the listed groups.
    GroupId->setCurrentText(QString::fromStdString(p.group));
    SubID->setText(QString::fromStdString(p.sub));
}

void TIDx::Button1Click() {
    IDn = QString::fromStdString(joinId({GroupId->currentText().toStdString(), SubID->text().toStdString()}));
}

void TIDx::showEvent(QShowEvent* e) {
    // The fields are filled again on every show, so a reused dialog starts from the present IDn
    // rather than from what was last typed. Focus goes to SubID after the base class has shown the
    // dialog.
    FormShow();
    QDialog::showEvent(e);
    SubID->setFocus();
}
