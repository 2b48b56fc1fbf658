// The keyboard path: key hook, typed characters, caret, clipboard, find, fonts.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QScrollBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <cstdlib>

#include "UU4.h"
#include "Ufind.h"
#include "Uform6.h"
#include "qwerror.h"
#include "ulayoutmath.h"

namespace {

// Letters from..from+count-1 leave the column.
void eraseLetters(TDIV& d, int from, int count) {
    from = std::clamp(from, 0, int(d.content.size()));
    count = std::clamp(count, 0, int(d.content.size()) - from);
    if (count == 0) return;
    d.content.erase(d.content.begin() + from, d.content.begin() + from + count);
    ++d.revision;
}

// A line break typed (a space of the break's width) or read (CR).
bool breakLetter(const Tletter& l) { return l.isLineBreak() || l.letter == 13; }

// The selected letters' characters for the clipboard: a line break (with the no-break and
// zero-width spaces Enter types around it) is a line feed, as text on this system has it.
QString clipboardText(const TDIV& d) {
    QString s;
    const int end = std::min(int(d.content.size()), d.divCursor.insPos + d.selectionRange);
    for (int k = std::max(0, d.divCursor.insPos); k < end; ++k) {
        const Tletter& l = d.content[size_t(k)];
        const bool beforeBreak = l.letter == noBreakSpace && k + 1 < int(d.content.size()) && breakLetter(d.content[size_t(k + 1)]);
        const bool afterBreak = l.letter == zeroWidthSpace && k > 0 && breakLetter(d.content[size_t(k - 1)]);
        if (breakLetter(l))
            s += '\n';
        else if (!beforeBreak && !afterBreak)
            s += QChar(l.letter);
    }
    return s;
}

// Upper case for the letters a to z only, as find compares them.
QString upperAscii(QString s) {
    for (QChar& c : s)
        if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 32);
    return s;
}

}  // namespace

// ---------------------------------------------------------------- columns and the caret

void TForm1::afterLoad() {
    doc.focusedDiv = -1;
    cursVisible = false;
    selectionAnchor = -1;
    panels[1]->clear();
    panels[2]->clear();
    placeHolder->setFocus();
}

// The status bar is the window's focus widget, also while a closing dialog hands activation back.
bool TForm1::focusOnPlaceHolder() const { return placeHolder && focusWidget() == placeHolder; }

TDIV* TForm1::editedColumn() {
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size()) return nullptr;
    TDIV& d = doc.divs[size_t(f)];
    return isPoint(d) || !d.url.empty() ? nullptr : &d;
}

TcolumnLayout& TForm1::tablesOf(int divIndex) {
    TcolumnLayout& l = layouts.at(doc, divIndex);
    if (!l.current()) layouts.relayout(doc, divIndex);
    return l;
}

int TForm1::lineOfLetter(int divIndex, int k) {
    TcolumnLayout& l = tablesOf(divIndex);
    return l.run(size_t(doc.divAt(divIndex).content[size_t(k)].element)).line;
}

void TForm1::relayout(int divIndex) {
    if (divIndex < 0 || size_t(divIndex) >= doc.divs.size()) return;
    layouts.relayout(doc, divIndex);
    repaint();
    queueSnapshotSpare();
}

void TForm1::showCaret(const QRect& r) {
    curs = r;
    cursVisible = true;
    area->update();
}

void TForm1::displayCursoratIP() {
    const int dpi = doc.screenDPI();
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size()) return;
    TDIV& d = doc.divs[size_t(f)];
    const int X0 = d.grip.left + d.grip.width, Y0 = d.grip.top + d.grip.height;
    const int n = int(d.content.size());
    int& P = d.divCursor.insPos;
    QRect r(X0, Y0, curs.width(), 20);
    if (n == 0) {
        P = 0;
    } else if (P < n) {
        P = std::max(P, 0);
        const Tline& L = tablesOf(f).line(size_t(lineOfLetter(f, P)));
        r = QRect(X0 + toScreen(d.content[size_t(P)].hoffs, dpi), Y0 + toScreen(L.top, dpi), curs.width(), toScreen(L.baseline, dpi));
        if (spacePressed) {
            // Spaces collapse, so a space typed at the end of a paragraph shows by moving the caret.
            int k = P;
            while (k < n && d.content[size_t(k)].isSpace()) ++k;
            if (k == n || d.content[size_t(k)].letter == zeroWidthSpace) r.translate(toScreen(xspaceWidth, dpi), 0);
        }
    } else {
        P = n;
        const Tletter& last = d.content.back();
        const Tline& L = tablesOf(f).line(size_t(lineOfLetter(f, n - 1)));
        r = QRect(X0 + toScreen(last.hoffs, dpi) + toScreen(last.width, dpi), Y0 + toScreen(L.top, dpi), curs.width(),
                  toScreen(L.baseline, dpi));
        if (last.isLineBreak()) r.moveTo(X0, r.top() + toScreen(d.lastlinegap, dpi));
    }
    spacePressed = false;
    showCaret(r);
}

bool TForm1::nextCaretRect(int divIndex, QRect& r) {
    const int dpi = doc.screenDPI();
    TDIV& d = doc.divAt(divIndex);
    const int X0 = d.grip.left + d.grip.width, Y0 = d.grip.top + d.grip.height;
    const int n = int(d.content.size());
    if (n == 0) {
        r = QRect(X0, Y0, curs.width(), 20);
        return false;
    }
    int& P = d.divCursor.insPos;
    int used, left;
    if (P < n - 1) {
        used = P = std::max(P + 1, 0);
        left = X0 + toScreen(d.content[size_t(used)].hoffs, dpi);
    } else {
        used = n - 1;
        left = X0 + toScreen(d.content[size_t(used)].hoffs, dpi) + toScreen(d.content[size_t(used)].width, dpi);
        P = n;
    }
    const Tline& L = tablesOf(divIndex).line(size_t(lineOfLetter(divIndex, used)));
    r = QRect(left, Y0 + toScreen(L.top, dpi), curs.width(), toScreen(L.baseline, dpi));
    return true;
}

bool TForm1::locateInsertionPoint(int divIndex, int x, int y) {
    const int dpi = doc.screenDPI();
    if (divIndex < 0 || size_t(divIndex) >= doc.divs.size()) return false;
    TDIV& d = doc.divs[size_t(divIndex)];
    if (isImage(d) || isPoint(d) || d.visibility != visibility_visible || y < d.grip.top) return false;
    const int X0 = d.grip.left + d.grip.width, Y0 = d.grip.top + d.grip.height;
    if (x < X0) return false;
    TanimateCursor& c = d.divCursor;
    if (d.content.empty()) {
        // No lines to hit: the caret goes to the start of the empty column.
        c.insPos = 0;
        c.screenX = X0, c.screenY = Y0, c.screenHeight = 20;
        return true;
    }
    TcolumnLayout& lay = tablesOf(divIndex);
    const double dy = double(y - Y0) * 9600 / doc.screenDPI();
    int line = -1;
    for (int k = 0; k <= lay.lineCount(); ++k) {
        const Tline& L = lay.line(size_t(k));
        if (L.top <= dy && dy <= L.top + L.height) {
            line = k;
            break;
        }
    }
    if (line < 0) return false;
    const Tline& L = lay.line(size_t(line));
    c.insPos = lay.run(size_t(L.firstRun)).start;
    int scanEnd = c.insPos;
    if (L.lastWordRun >= 0) scanEnd = lay.run(size_t(L.lastWordRun)).start + lay.run(size_t(L.lastWordRun)).count;
    const double inset = convertDimension(d.dpadding_Left, ut_px) + convertDimension(d.dborder_Left.bWidth, ut_px);
    QRect best(X0 + toPixels(inset * dpi / 96), Y0 + toScreen(L.top, dpi), curs.width(), toScreen(L.baseline, dpi));
    int bestPos = c.insPos, bestDistance = std::abs(best.left() - x);
    QRect r;
    while (c.insPos < scanEnd && nextCaretRect(divIndex, r)) {
        const int distance = std::abs(r.left() - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = r;
            bestPos = c.insPos;
        } else if (distance > bestDistance) {
            break;
        }
    }
    c.insPos = bestPos;
    c.screenX = best.left(), c.screenY = best.top(), c.screenHeight = best.height();
    return true;
}

// ---------------------------------------------------------------- the key-down hook

void TForm1::clearSelection(int divIndex) {
    TDIV& d = doc.divAt(divIndex);
    selectionAnchor = -1;
    if (d.selectionRange == 0) return;
    d.selectionRange = 0;
    relayout(divIndex);
}

namespace {

bool isZeroWidth(const TDIV& d, int k) { return k >= 0 && k < int(d.content.size()) && d.content[size_t(k)].letter == zeroWidthSpace; }
bool isBreak(const TDIV& d, int k) { return k >= 0 && k < int(d.content.size()) && breakLetter(d.content[size_t(k)]); }
bool isNoBreak(const TDIV& d, int k) { return k >= 0 && k < int(d.content.size()) && d.content[size_t(k)].letter == noBreakSpace; }

// The letters [from, to) of the line-break unit Enter types (no-break space, break, zero-width
// space) that letter k belongs to; from == to when k is no part of one.
std::pair<int, int> breakUnit(const TDIV& d, int k) {
    int at = k;
    if (isZeroWidth(d, at) && isBreak(d, at - 1)) --at;
    else if (isNoBreak(d, at) && isBreak(d, at + 1)) ++at;
    if (!isBreak(d, at)) return {k, k};
    return {isNoBreak(d, at - 1) ? at - 1 : at, isZeroWidth(d, at + 1) ? at + 2 : at + 1};
}

// Where Backspace (forward false) or Delete starts deleting from the caret P: the letter
// next to it, Enter's letters as one, a run of spaces whole.
std::pair<int, int> deletedAt(const TDIV& d, int P, bool forward) {
    const int n = int(d.content.size());
    const int k = forward ? P : P - 1;
    if (k < 0 || k >= n) return {P, P};
    const auto unit = breakUnit(d, k);
    if (unit.first != unit.second) return unit;
    int from = k, to = k + 1;
    if (d.content[size_t(k)].isSpace()) {
        while (from > 0 && d.content[size_t(from - 1)].isSpace() && !isBreak(d, from - 1)) --from;
        while (to < n && d.content[size_t(to)].isSpace() && !isBreak(d, to)) ++to;
        if (forward) from = k; else to = k + 1;
    }
    return {from, to};
}

// Left and Right: one letter, Enter's letters as one, a run of spaces (shown as one) as one.
int stepLeft(const TDIV& d, int P) {
    int k = std::max(P - 1, 0);
    const auto unit = breakUnit(d, k);
    if (unit.first != unit.second) return unit.first;
    if (k < int(d.content.size()) && d.content[size_t(k)].isSpace())
        while (k > 0 && d.content[size_t(k - 1)].isSpace() && !isBreak(d, k - 1)) --k;
    return k;
}

int stepRight(const TDIV& d, int P) {
    const int n = int(d.content.size());
    const auto unit = breakUnit(d, P);
    if (unit.first != unit.second) return unit.second;
    if (P < n && d.content[size_t(P)].isSpace()) {
        while (P < n && d.content[size_t(P)].isSpace() && !isBreak(d, P)) ++P;
        return P;
    }
    return P + 1;
}

// The letter among first..last (inclusive) whose hoffs is nearest to x; the first wins ties.
int nearestLetter(const TDIV& d, int first, int last, double x) {
    int best = first;
    double distance = 900000;
    for (int k = first; k <= last; ++k) {
        const double dk = std::nearbyint(std::abs(d.content[size_t(k)].hoffs - x));
        if (dk < distance) {
            distance = dk;
            best = k;
        }
    }
    return best;
}

}  // namespace

// The line the caret at P is shown on: that of the letter at P, or at the end that of the last
// letter (after a line break, the empty line below: -1).
static int caretLine(const TDIV& d, int P) {
    const int n = int(d.content.size());
    if (P < n) return d.content[size_t(P)].line;
    if (n == 0 || isBreak(d, n - 1) || (isZeroWidth(d, n - 1) && isBreak(d, n - 2))) return -1;
    return d.content[size_t(n - 1)].line;
}

// The first and one past the last letter of line L.
static std::pair<int, int> lineLetters(TcolumnLayout& lay, const TDIV& d, int L) {
    int from = lay.run(size_t(lay.line(size_t(L)).firstRun)).start;
    while (from > 0 && d.content[size_t(from - 1)].line == L) --from;
    int to = from;
    while (to < int(d.content.size()) && d.content[size_t(to)].line == L) ++to;
    return {from, to};
}

// Home: the start of the caret's line, after the zero-width space that opens a paragraph.
static int lineStart(TcolumnLayout& lay, const TDIV& d, int P) {
    const int L = caretLine(d, P);
    if (L < 0) return P;
    int from = lineLetters(lay, d, L).first;
    if (isZeroWidth(d, from) && isBreak(d, from - 1)) ++from;
    return std::min(from, P < int(d.content.size()) ? std::max(from, 0) : from);
}

// End: the end of the caret's line, before its line break (and the no-break space Enter put
// there) or before the space a wrapped line ends with.
static int lineEnd(TcolumnLayout& lay, const TDIV& d, int P) {
    const int L = caretLine(d, P);
    if (L < 0) return P;
    const auto [from, to] = lineLetters(lay, d, L);
    int end = to;
    const auto unit = breakUnit(d, to - 1);
    if (unit.first != unit.second) end = unit.first;
    else if (to < int(d.content.size()) && to > from && d.content[size_t(to - 1)].isSpace()) end = to - 1;
    return std::max(end, from);
}

// Up and Down: the letter of the line above or below nearest to the caret's x.
static int lineStep(TcolumnLayout& lay, const TDIV& d, int P, int direction) {
    const int n = int(d.content.size());
    if (n == 0) return P;
    int L = caretLine(d, P);
    const double x = P < n ? d.content[size_t(P)].hoffs : L < 0 ? 0 : double(d.content[size_t(n - 1)].hoffs) + d.content[size_t(n - 1)].width;
    if (L < 0) L = lay.lineCount() + 1;
    const int target = L + direction;
    if (target < 0) return 0;
    if (target > lay.lineCount()) return n;
    auto [from, to] = lineLetters(lay, d, target);
    if (from >= to) return P;
    // The end of the line is a place too: after its last letter, or before its break.
    const auto unit = breakUnit(d, to - 1);
    const int last = unit.first != unit.second ? unit.first : to == n ? n : to - 1;
    if (isZeroWidth(d, from) && isBreak(d, from - 1)) ++from;
    if (last == n && (n == from || x >= d.content[size_t(n - 1)].hoffs + d.content[size_t(n - 1)].width / 2.0)) return n;
    return nearestLetter(d, from, std::max(from, std::min(last, n - 1)), x);
}

int TForm1::caretEnd(const TDIV& d) const {
    if (d.selectionRange > 0 && selectionAnchor == d.divCursor.insPos + d.selectionRange) return d.divCursor.insPos;
    return d.divCursor.insPos + (d.selectionRange > 0 && selectionAnchor == d.divCursor.insPos ? d.selectionRange : 0);
}

void TForm1::moveCaret(int P, bool extend) {
    TDIV* d = editedColumn();
    if (!d) return;
    breakRun();
    P = std::clamp(P, 0, int(d->content.size()));
    const int before = d->selectionRange;
    if (extend) {
        const int anchor = d->selectionRange > 0 && selectionAnchor >= 0 ? selectionAnchor : d->divCursor.insPos;
        d->divCursor.insPos = std::min(anchor, P);
        d->selectionRange = std::abs(P - anchor);
        selectionAnchor = anchor;
    } else {
        d->divCursor.insPos = P;
        d->selectionRange = 0;
        selectionAnchor = -1;
    }
    if (before != d->selectionRange) relayout(doc.focusedDiv);
    displayCursoratIP();
    validateMenu();
}

// Backspace (forward false) and Delete: the selection alone, or what deletedAt names.
void TForm1::eraseKey(bool forward) {
    TDIV* d = editedColumn();
    if (!d) return;
    TeditScope scope(*this, TundoKind::erase);
    if (d->selectionRange > 0) return deleteSelection();
    const auto [from, to] = deletedAt(*d, d->divCursor.insPos, forward);
    eraseLetters(*d, from, to - from);
    d->divCursor.insPos = from;
}

bool TForm1::MsgHandler(QKeyEvent* e) {
    TDIV* d = editedColumn();
    if (!d || !focusOnPlaceHolder()) return false;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool shift = mods & Qt::ShiftModifier, control = mods & Qt::ControlModifier;
    if (mods & (Qt::AltModifier | Qt::MetaModifier)) return false;
    const int f = doc.focusedDiv;
    const int P = caretEnd(*d);
    switch (e->key()) {
    case Qt::Key_Backspace: eraseKey(false); return true;
    case Qt::Key_Delete: eraseKey(true); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: typeText("\n"); return true;
    case Qt::Key_Left: moveCaret(stepLeft(*d, P), shift); return true;
    case Qt::Key_Right: moveCaret(stepRight(*d, P), shift); return true;
    case Qt::Key_Up: moveCaret(lineStep(tablesOf(f), *d, P, -1), shift); return true;
    case Qt::Key_Down: moveCaret(lineStep(tablesOf(f), *d, P, 1), shift); return true;
    case Qt::Key_Home: moveCaret(control ? 0 : lineStart(tablesOf(f), *d, P), shift); return true;
    case Qt::Key_End: moveCaret(control ? int(d->content.size()) : lineEnd(tablesOf(f), *d, P), shift); return true;
    case Qt::Key_PageUp: pageKey(-1, shift); return true;
    case Qt::Key_PageDown: pageKey(1, shift); return true;
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier) return false;  // Shift+Insert and Ctrl+Insert are the old paste and copy
        toggleInsertMode();
        return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- typed characters and commands

void TForm1::FormKeyPress(char16_t key) { typeText(QString(QChar(key))); }

// Typed or pasted text at the caret. A line break (CR LF, LF or CR) is Enter's three letters;
// other characters below 32 are skipped.
void TForm1::insertLetters(TDIV& d, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 13 || c == 10) {
            if (c == 13 && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            for (char16_t part : {noBreakSpace, char16_t(13), zeroWidthSpace})
                if (!typeLetter(d, part)) return;
        } else if (c >= 32 && c != 127 && !typeLetter(d, c)) {
            return;
        }
    }
}

void TForm1::typeText(const QString& text) {
    TDIV* d = editedColumn();
    if (!d || !focusOnPlaceHolder()) return;
    TeditScope scope(*this, TundoKind::typing);
    spacePressed = text == " ";
    deleteSelection();
    insertLetters(*d, text);
}

void TForm1::pasteClick() {
    TDIV* d = editedColumn();
    if (!d) return;
    const QString text = QApplication::clipboard()->text();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    deleteSelection();
    insertLetters(*d, text);
    QApplication::restoreOverrideCursor();
}

void TForm1::cutClick() {
    TDIV* d = editedColumn();
    if (!d || d->selectionRange <= 0) return;
    QApplication::clipboard()->setText(clipboardText(*d));
    deleteSelection();
}

void TForm1::copyClick() {
    if (TDIV* d = editedColumn(); d && d->selectionRange > 0) QApplication::clipboard()->setText(clipboardText(*d));
}

void TForm1::selectAllClick() {
    TDIV* d = editedColumn();
    if (!d) return;
    d->divCursor.insPos = 0;
    selectionAnchor = 0;
    d->selectionRange = int(d->content.size());
    relayout(doc.focusedDiv);
    displayCursoratIP();
}

// A typed letter joins the field marker it is typed in: the letters on both sides carry its tag.
bool TForm1::typeLetter(TDIV& d, char16_t key) {
    const int f = doc.focusedDiv;
    int& P = d.divCursor.insPos;
    const int n = int(d.content.size());
    if (insertMode == kmOverwrite && P < n && key != 13 && !isBreak(d, P)) eraseLetters(d, P, 1);
    const int tag = P > 0 && P < int(d.content.size()) && d.content[size_t(P - 1)].tagNumber == d.content[size_t(P)].tagNumber
                        ? d.content[size_t(P)].tagNumber
                        : 0;
    try {
        xspaceWidth = addLetter(doc, lmInsert, f, key, face, features, pointSize, selectedColor(), tag);
    } catch (const std::exception& e) {
        showMessage("Folant", QString::fromUtf8(e.what()));
        return false;
    }
    ++P;
    return true;
}

void TForm1::deleteSelection() {
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size()) return;
    TDIV& d = doc.divs[size_t(f)];
    selectionAnchor = -1;
    if (d.selectionRange == 0) return;
    eraseLetters(d, d.divCursor.insPos, d.selectionRange);
    d.selectionRange = 0;
    if (editDepth == 0) relayout(f);
}

void TForm1::setInsertMode(Tkim im) {
    insertMode = im;
    panels[0]->setText(im == kmInsert ? "Insert" : "Overwite");
}

void TForm1::toggleInsertMode() { setInsertMode(insertMode == kmInsert ? kmOverwrite : kmInsert); }

void TForm1::Insertnonbreakingspace1Click() {
    if (editedColumn()) FormKeyPress(noBreakSpace);
}

void TForm1::Insertbullet1Click() {
    if (editedColumn()) FormKeyPress(u'\u2022');
}

// A rule stands alone on its line: a line break before it unless the caret starts a line, one
// after it. The rule letter carries the rule feature, as the reader makes it, so it is saved as
// a rule.
void TForm1::i1Click() {
    TDIV* d = editedColumn();
    if (!d) return;
    TeditScope scope(*this, TundoKind::rule);
    const int f = doc.focusedDiv;
    deleteSelection();
    const int P = d->divCursor.insPos;
    const int n = int(d->content.size());
    if (P > 0 && (P >= n || lineOfLetter(f, P - 1) == lineOfLetter(f, P))) {
        if (!typeLetter(*d, u' ') || !typeLetter(*d, 13)) return;
    }
    if (!typeLetter(*d, u'\u20AC')) return;  // typed for its metrics, then made a rule about one pixel thick
    Tletter& rule = d->content[size_t(d->divCursor.insPos - 1)];
    rule.letter = ruleLetter;
    rule.features.include(ffHR);
    rule.height = rule.descent = 96;
    rule.fontcolor = 0;
    ++d->revision;
    typeLetter(*d, 13);
}

// ---------------------------------------------------------------- find

// The columns in reading order: by page, then top to bottom, then left to right.
static std::vector<int> readingOrder(const TDocument& doc) {
    std::vector<int> order;
    for (size_t i = 0; i < doc.divs.size(); ++i)
        if (!isPoint(doc.divs[i]) && doc.divs[i].url.empty()) order.push_back(int(i));
    std::stable_sort(order.begin(), order.end(), [&doc](int a, int b) {
        const TDIV &x = doc.divs[size_t(a)], &y = doc.divs[size_t(b)];
        return std::pair(x.gripAbsoluteY, x.gripAbsoluteX) < std::pair(y.gripAbsoluteY, y.gripAbsoluteX);
    });
    return order;
}

// The first hit of pattern in column d at or after letter from; -1 when none.
static int findIn(const TDIV& d, const QString& pattern, int from, bool ignoreCase) {
    const int m = int(pattern.size()), n = int(d.content.size());
    for (int k = std::max(from, 0); k + m <= n; ++k) {
        int j = 0;
        for (; j < m; ++j) {
            QChar a(d.content[size_t(k + j)].letter), b = pattern[j];
            if (ignoreCase && a.unicode() < 128) a = a.toUpper();
            if (a != b) break;
        }
        if (j == m) return k;
    }
    return -1;
}

std::pair<int, int> TForm1::findFrom(const QString& text, bool ignoreCase, int div, int from) const {
    const QString pattern = ignoreCase ? upperAscii(text) : text;
    const std::vector<int> order = readingOrder(doc);
    auto at = std::find(order.begin(), order.end(), div);
    const size_t start = at == order.end() ? 0 : size_t(at - order.begin());
    // From the caret to the end of the document, then from its start back to the caret.
    for (size_t step = 0; step <= order.size(); ++step) {
        const size_t i = (start + step) % order.size();
        const bool first = step == 0 && at != order.end();
        const bool last = step == order.size();
        if (last && at == order.end()) break;
        const TDIV& d = doc.divs[size_t(order[i])];
        const int hit = findIn(d, pattern, first ? from : 0, ignoreCase);
        if (hit >= 0 && (!last || hit < from)) return {order[i], hit};
    }
    return {-1, -1};
}

// Ctrl+F asks for the pattern; Ctrl+F and F3 search the document from the caret on.
void TForm1::findText(bool ask) {
    TFind& dialog = *dialogs->find;
    if (ask) {
        dialog.Edit1->selectAll();
        dialog.setWindowTitle("Find");
        const int result = dialog.exec();
        placeHolder->setFocus();
        if (result != QDialog::Accepted) return;
    }
    const QString pattern = dialog.Edit1->text();
    if (pattern.isEmpty()) return;
    int div = doc.focusedDiv, from = 0;
    if (div >= 0 && size_t(div) < doc.divs.size()) {
        const TDIV& d = doc.divs[size_t(div)];
        // A selection made by the last search is passed over; a new search starts at the caret.
        from = d.divCursor.insPos + (ask ? 0 : std::min(d.selectionRange, 1));
    }
    const auto [hitDiv, hit] = findFrom(pattern, dialog.Ignorecase->isChecked(), div, from);
    if (hitDiv < 0) return showMessage("Find", "\"" + pattern + "\" was not found");
    if (hitDiv != doc.focusedDiv && doc.focusedDiv >= 0) clearSelection(doc.focusedDiv);
    doc.focusedDiv = hitDiv;
    TDIV& d = doc.divs[size_t(hitDiv)];
    d.divCursor.insPos = hit;
    d.selectionRange = int(pattern.size());
    selectionAnchor = hit;
    relayout(hitDiv);
    scrollToColumn(hitDiv);
    displayCursoratIP();
    validateMenu();
    updatePanel(hitDiv);
    placeHolder->setFocus();
    cursorTimer->start();
}

// Scrolls so that the caret of column i is in view.
void TForm1::scrollToColumn(int i) {
    TDIV& d = doc.divAt(i);
    int y = d.gripAbsoluteY;
    const int P = std::clamp(d.divCursor.insPos, 0, int(d.content.size()) - 1);
    if (P >= 0 && !d.content.empty()) y += toPixels(doc.screenDPI() * tablesOf(i).line(size_t(lineOfLetter(i, P))).top / 9600);
    const int top = Vscroll->value();
    const int high = viewSize().height();
    if (y < top || y > top + high - 60) Vscroll->setValue(std::max(0, y - high / 3));
}

void TForm1::findNext() { findText(false); }

// ---------------------------------------------------------------- tool bar

// Selects face in Fontlist, adding it in sorted place when missing.
void TForm1::selectFace(const QString& name) {
    int i = Fontlist->findText(name);
    if (i < 0) {
        i = 0;
        while (i < Fontlist->count() && QString::compare(Fontlist->itemText(i), name, Qt::CaseInsensitive) < 0) ++i;
        Fontlist->insertItem(i, name);
    }
    Fontlist->setCurrentIndex(i);
}

void TForm1::validateMenu() {
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size() || doc.divs[size_t(f)].content.empty()) return;
    const TDIV& d = doc.divs[size_t(f)];
    const int k = std::clamp(d.divCursor.insPos - 1, 0, int(d.content.size()) - 1);
    const Tletter& l = d.content[size_t(k)];
    switch (l.justification) {
    case fmLJ: leftjustifyButton->setChecked(true); break;
    case fmCJ: centerJustifyButton->setChecked(true); break;
    case fmFill: fillButton->setChecked(true); break;
    case fmRJ: RightjustifyButton->setChecked(true); break;
    }
    face = l.face;
    selectFace(QString::fromStdString(l.face));
    selectColor(l.fontcolor);
    pointSize = l.pointSize;
    pointSizeBox->setCurrentText(QString::number(l.pointSize));
    boldButton->setChecked(l.features.has(ffBold));
    italicButton->setChecked(l.features.has(ffItalic));
    underscoreButton->setChecked(l.features.has(ffUnderline));
    features = l.features;
}

// The font face dialog near the size box; Arial when cancelled.
QString TForm1::askFace() {
    TForm6* faceDialog = dialogs->face;
    faceDialog->setFaces(installedFonts);
    const QPoint at(pointSizeBox->mapTo(this, QPoint(0, 0)).x() + 30, ToolBar2->mapTo(this, QPoint(0, 0)).y() + 30);
    const QPoint screenAt = mapToGlobal(at);
    faceDialog->move(screenAt.x() + 30, screenAt.y());
    return faceDialog->exec() == QDialog::Accepted && !faceDialog->chosenFace.isEmpty() ? faceDialog->chosenFace
                                                                                          : QString("Arial");
}

// The tool bar's typing style; "..." asks for a face (Cancel: Arial in 12 points).
void TForm1::fontlistChange() {
    features = {};
    if (boldButton->isChecked()) features.include(ffBold);
    if (italicButton->isChecked()) features.include(ffItalic);
    if (underscoreButton->isChecked()) features.include(ffUnderline);
    bool ok = false;
    const int size = pointSizeBox->currentText().trimmed().toInt(&ok);
    pointSize = ok ? size : 5;
    QString chosen = Fontlist->currentIndex() < 0 ? QString("Arial") : Fontlist->currentText();
    if (chosen == "...") {
        chosen = askFace();
        pointSize = 12;
        pointSizeBox->setCurrentText("12");
        selectFace(chosen);
    }
    face = chosen.toStdString();
    placeHolder->setFocus();
}

void TForm1::applyFontPart(TfontPart part) {
    TDIV* d = editedColumn();
    if (isHR && d) return ruleThickness(*d);
    fontlistChange();
    if (!d || d->selectionRange <= 0) return;
    TeditScope scope(*this, TundoKind::fonts);
    const int f = doc.focusedDiv;
    const int end = std::min(int(d->content.size()), d->divCursor.insPos + d->selectionRange);
    const auto flag = [this](TfontFeature x, TfontFeatures& to) {
        features.has(x) ? to.include(x) : to.exclude(x);
    };
    try {
        for (int k = d->divCursor.insPos; k < end; ++k) {
            // Each letter keeps all but the part that changed.
            const Tletter& l = d->content[size_t(k)];
            std::string letterFace = l.face;
            TfontFeatures letterFeatures = l.features;
            int size = l.pointSize;
            TColor colour = l.fontcolor;
            switch (part) {
            case TfontPart::face: letterFace = face; break;
            case TfontPart::size: size = pointSize; break;
            case TfontPart::bold: flag(ffBold, letterFeatures); break;
            case TfontPart::italic: flag(ffItalic, letterFeatures); break;
            case TfontPart::underline: flag(ffUnderline, letterFeatures); break;
            case TfontPart::colour: colour = selectedColor(); break;
            }
            setLetterFont(doc, f, k, letterFace, colour, size, letterFeatures);
        }
    } catch (const std::exception& e) {
        showMessage("Folant", QString::fromUtf8(e.what()));
    }
}

// Rule mode: the size box gives the rule's thickness as a CSS length, the colour box its colour.
void TForm1::ruleThickness(TDIV& d) {
    cursorTimer->stop();  // until the mouse comes back over the window
    const int P = d.divCursor.insPos;
    if (P < 0 || P >= int(d.content.size())) return;
    Tletter& rule = d.content[size_t(P)];
    TeditScope scope(*this, TundoKind::rule);
    rule.fontcolor = selectedColor();
    const TCStyle s = TCStyle::createfromString("Height:" + pointSizeBox->currentText().toStdString() + ";");
    double h = convertDimension(s.height, ut_px) * 100;
    if (!(h > 0)) h = 96;
    rule.descent = rule.height = std::nearbyint(h);
    ++d.revision;
}

void TForm1::leftjustifyButtonClick() {
    TDIV* d = editedColumn();
    if (!d) return;
    const int f = doc.focusedDiv;
    const int P = d->divCursor.insPos, n = int(d->content.size());
    int from = P, to = P;
    if (P >= 0 && P < n) {
        while (from > 0 && !d->content[size_t(from - 1)].isLineBreak()) --from;
        while (to < n && !d->content[size_t(to)].isLineBreak()) ++to;
        while (to < n && d->content[size_t(to)].isLineBreak()) ++to;
    }
    {
        TeditScope scope(*this, TundoKind::fill);
        setFillMode(doc, f, from, to, fillModeOfButtons());
    }
    placeHolder->setFocus();
}

// ---------------------------------------------------------------- caret blink and rule mode

const QStringList& pointSizeList() {
    static const QStringList sizes = {"8", "9", "10", "11", "12", "14", "16", "18",
                                      "20", "22", "24", "26", "28", "36", "48", "72"};
    return sizes;
}
static const QStringList ruleSizes = {"1px", "2px", "3px", "4px", "12px", "24px", "48px"};

static void offerSizes(QComboBox* box, const QStringList& sizes, const QString& text) {
    if (box->count() != sizes.size() || box->itemText(0) != sizes[0]) {
        box->clear();
        box->addItems(sizes);
    }
    if (box->currentText() != text) box->setCurrentText(text);
}

void TForm1::cursorTimerTimer() {
    if (!focusOnPlaceHolder()) {
        if (cursVisible) {
            cursVisible = false;
            area->update();
        }
        return;
    }
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size()) return;
    TDIV& d = doc.divs[size_t(f)];
    if (cursVisible) ++hrAnimation;
    const bool wasHR = isHR;
    isHR = false;
    const int n = int(d.content.size());
    // At the end, after the rule's line break, the caret is on the empty line below the rule.
    if (d.divCursor.insPos >= 0 && d.divCursor.insPos < n && d.url.empty() && !isPoint(d)) {
        const int a = d.divCursor.insPos;
        TcolumnLayout& lay = tablesOf(f);
        const int first = lay.run(size_t(lay.line(size_t(lineOfLetter(f, a))).firstRun)).start;
        if (first > 0 && d.content[size_t(first)].letter == ruleLetter) {
            d.divCursor.insPos = first;
            d.selectionRange = 2;  // the rule and its line break: typing replaces them
            isHR = true;
            if (!wasHR) {
                relayout(f);
                displayCursoratIP();
            }
        }
    }
    if (isHR) {
        curs.setSize({10, 10});
        cursColor = hrAnimation % 2 ? Qt::white : Qt::blue;
        panels[2]->setText("Horizontal Rule");
        offerSizes(pointSizeBox, ruleSizes,
                   QString::number(std::lround(d.content[size_t(d.divCursor.insPos)].height / 100.0)) + "px");
    } else {
        curs.setWidth(3);
        cursColor = Qt::blue;
        panels[2]->clear();
        if (wasHR) offerSizes(pointSizeBox, pointSizeList(), QString::number(pointSize));
    }
    if (d.visibility != visibility_visible || !d.url.empty() || isPoint(d)) {
        cursVisible = false;
    } else {
        cursVisible = !cursVisible;
        if (curs.height() < 5) curs.setHeight(10);
    }
    area->update();
}

// ---------------------------------------------------------------- clipboard

void TForm1::Edit1Click() {
    if (pasteHTMLAction) pasteHTMLAction->setEnabled(isHTML());
    PopuptagPopup();
}

bool TForm1::isHTML() const {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasHtml();
}

std::string TForm1::clipboardHTML() const {
    if (!isHTML()) return {};
    const QByteArray data = QApplication::clipboard()->mimeData()->data("text/html");
    if (data.isEmpty()) throw Exception("Clipboard data Error");
    // Only HTML that this system made is taken: its mark is a comment, not text of a page.
    for (qsizetype open = data.indexOf("<!--"); open >= 0; open = data.indexOf("<!--", open + 4)) {
        const qsizetype close = data.indexOf("-->", open + 4);
        if (close < 0) break;
        if (data.mid(open, close - open).contains("Quenwick")) return data.toStdString();
    }
    return {};
}
