// A two-column name/value grid as the properties editor and the border dialog use it: each
// value is plain text, a pick list rebuilt on every drop-down, or text with an ellipsis button.
#pragma once

#include <QTableWidget>
#include <functional>

#include "uvleapply.h"

class QLineEdit;

class TvalueList : public QTableWidget {
public:
    explicit TvalueList(QWidget* parent = nullptr);
    void setTitles(const QString& name, const QString& value);
    void setRows(const TvleRows& rows);
    TvleRows rows() const;
    bool has(const QString& name) const { return rowOf(name) >= 0; }
    QString value(const QString& name) const;
    void setValue(const QString& name, const QString& value);
    // Selects the row's value and gives it the keyboard.
    void focusValue(const QString& name);
    // The value editor of a row (line edit, or the pick list's); null when there is no such row.
    QLineEdit* editorOf(const QString& name) const;
    int rowOf(const QString& name) const;

    std::function<QStringList(const QString& name)> pickList;
    std::function<void(const QString& name)> ellipsis;
    std::function<void()> enter;
    std::function<void(const QString& name)> changed;

private:
    QWidget* valueWidget(const TvleRow& row);
    QWidget* pickWidget(const TvleRow& row, const QString& name);
    QWidget* ellipsisWidget(const TvleRow& row, const QString& name);
    void watch(QLineEdit* edit, const QString& name);
};
