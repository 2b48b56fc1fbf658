// Colours between the colour dialog and the CSS text the rows hold.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The colour a row names (a CSS keyword, #RRGGBB, rgb()); black when unknown.
QColor qcolorOfText(const QString& text);
// The CSS text of a colour: a keyword where one fits, else #RRGGBB.
QString cssColour(const QColor& c);
// The colour dialog on c, every colour offered; false when cancelled.
bool askColour(QWidget* parent, QColor& c);
