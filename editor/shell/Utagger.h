// The mark-up tag dialog: a tag's attributes as name/value rows, Apply, Cancel and Add.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QPushButton;
class QTableWidget;

class TTagger : public QDialog {
public:
    explicit TTagger(QWidget* parent = nullptr);

    QTableWidget* ValueListEditor1 = nullptr;
    QPushButton* Button1 = nullptr;  // Apply
    QPushButton* Button2 = nullptr;  // Cancel
    QPushButton* Button3 = nullptr;  // Add
    // Where a refused name's message goes (the window's message path).
    std::function<void(const QString&)> report;

    // The rows as a tag entry holds them: name=value lines; and back.
    void setRows(const std::string& entry);
    std::string rows() const;
    // Appends a row for name (lower-cased, trimmed) with an empty value; the rule's
    // message when the name is refused, empty when it is added or empty.
    QString addName(const QString& name);
    // Add: asks for a name.
    void Button3Click();
    bool hasRow(const QString& name) const;

private:
    void appendRow(const QString& name, const QString& value);
};
