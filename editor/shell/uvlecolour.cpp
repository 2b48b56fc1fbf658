/*
 * Converts between QColor and a row's colour text through TColor, which keeps red in the low byte,
 * then green, then blue.
 */
#include "uvlecolour.h"

#include <QColorDialog>

#include "uxml_style.h"

QColor qcolorOfText(const QString& text) {
    TColor c = colorFromText(text.trimmed().toStdString());
    // No colour reads as 0, black.
    if (c == clNone) c = 0;
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QString cssColour(const QColor& c) {
    const TColor t = TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16;
    return QString::fromStdString(colorToText(t));
}

bool askColour(QWidget* parent, QColor& c) {
    const QColor chosen = QColorDialog::getColor(c, parent, "Colour", QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid()) return false;
    c = chosen;
    return true;
}
