// The keyboard path: key hook, typed characters, caret, clipboard, find, fonts.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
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

namespace {

// Centipixels to screen pixels at the view's resolution.
int scr(const TDocument& doc, double v) { return toPixels(doc.screenDPI() * v / 9600); }

// Letters from..from+count-1 leave the column.
void eraseLetters(TDIV& d, int from, int count) {
    from = std::clamp(from, 0, int(d.content.size()));
    count = std::clamp(count, 0, int(d.content.size()) - from);
    if (count == 0) return;
    d.content.erase(d.content.begin() + from, d.content.begin() + from + count);
    ++d.revision;
}

// The selected letters' characters for the clipboard: a no-break space stands for a line break.
QString clipboardText(const TDIV& d) {
    QString s;
    const int end = std::min(int(d.content.size()), d.divCursor.insPos + d.selectionRange);
    for (int k = std::max(0, d.divCursor.insPos); k < end; ++k) {
        const char16_t c = d.content[size_t(k)].letter;
        if (c == noBreakSpace)
            s += "\r\n";
        else
            s += QChar(c);
    }
    return s;
}

// Upper case for the letters a to z only, as find compares them.
QString upperAscii(QString s) {
    for (QChar& c : s)
        if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 32);
    return s;
}

constexpr char16_t ctrl(char c) { return char16_t(c - 'A' + 1); }

}  // namespace

// ---------------------------------------------------------------- columns and the caret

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
        r = QRect(X0 + scr(doc, d.content[size_t(P)].hoffs), Y0 + scr(doc, L.top), curs.width(), scr(doc, L.baseline));
        if (spacePressed) {
            // Spaces collapse, so a space typed at the end of a paragraph shows by moving the caret.
            int k = P;
            while (k < n && d.content[size_t(k)].isSpace()) ++k;
            if (k == n || d.content[size_t(k)].letter == zeroWidthSpace) r.translate(scr(doc, xspaceWidth), 0);
        }
    } else {
        P = n;
        const Tletter& last = d.content.back();
        const Tline& L = tablesOf(f).line(size_t(lineOfLetter(f, n - 1)));
        r = QRect(X0 + scr(doc, last.hoffs) + scr(doc, last.width), Y0 + scr(doc, L.top), curs.width(),
                  scr(doc, L.baseline));
        if (last.isLineBreak()) r.moveTo(X0, r.top() + scr(doc, d.lastlinegap));
    }
    spacePressed = false;
    showCaret(r);
}

bool TForm1::nextCaretRect(int divIndex, QRect& r) {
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
        left = X0 + scr(doc, d.content[size_t(used)].hoffs);
    } else {
        used = n - 1;
        left = X0 + scr(doc, d.content[size_t(used)].hoffs) + scr(doc, d.content[size_t(used)].width);
        P = n;
    }
    const Tline& L = tablesOf(divIndex).line(size_t(lineOfLetter(divIndex, used)));
    r = QRect(left, Y0 + scr(doc, L.top), curs.width(), scr(doc, L.baseline));
    return true;
}

bool TForm1::locateInsertionPoint(int divIndex, int x, int y) {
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
    QRect best(X0 + toPixels(inset * doc.screenDPI() / 96), Y0 + scr(doc, L.top), curs.width(), scr(doc, L.baseline));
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
    if (d.selectionRange == 0) return;
    d.selectionRange = 0;
    relayout(divIndex);
}

// Home: to the start of the paragraph, or of the one before when already there.
static int paragraphStart(const TDIV& d, int P) {
    if (P <= 1) return P;
    if (d.content[size_t(P - 1)].letter == zeroWidthSpace) --P;
    if (P > 0 && d.content[size_t(P - 1)].isLineBreak()) --P;
    while (P > 0 && !d.content[size_t(P - 1)].isLineBreak()) --P;
    return P;
}

// The letter among first..last (inclusive) whose hoffs is nearest to x; the first wins ties.
static int nearestLetter(const TDIV& d, int first, int last, double x) {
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

bool TForm1::MsgHandler(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    const int key = e->key();
    // Ctrl+letter as its character code, made from key and modifiers: Qt's text for it differs by platform.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        FormKeyPress(char16_t(key - Qt::Key_A + 1), mods);
        return true;
    }
    TDIV* d = editedColumn();
    if (!d || !focusOnPlaceHolder()) return false;
    const int f = doc.focusedDiv;
    int& P = d->divCursor.insPos;
    const int n = int(d->content.size());
    switch (key) {
    case Qt::Key_Backspace: {
        makeHistory("BACKSPACE");
        doc.changed = true;
        deleteSelection();
        if (!d->content.empty() && P > 0) {
            int from = P - 1;
            if (d->content[size_t(from)].isSpace())
                while (from > 0 && d->content[size_t(from - 1)].isSpace()) --from;
            eraseLetters(*d, from, P - from);
            P = from;
        }
        relayout(f);
        displayCursoratIP();
        return true;
    }
    case Qt::Key_Delete:
        if (P >= 0 && P < n) {
            makeHistory("delete");
            doc.changed = true;
            if (d->selectionRange != 0) {
                deleteSelection();
            } else {
                int count = 1;
                if (d->content[size_t(P)].isSpace()) {
                    while (P + count < n && d->content[size_t(P + count)].isSpace()) ++count;
                } else if (P + 1 < n && d->content[size_t(P + 1)].isLineBreak()) {
                    count = P + 2 < n && d->content[size_t(P + 2)].letter == zeroWidthSpace ? 3 : 2;
                }
                eraseLetters(*d, P, count);
            }
            relayout(f);
            displayCursoratIP();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        deleteSelection();
        for (char16_t c : {noBreakSpace, char16_t(13), zeroWidthSpace}) FormKeyPress(c);
        return true;
    case Qt::Key_Space:
        if (!(mods & Qt::ControlModifier)) return false;
        FormKeyPress(noBreakSpace);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (mods & Qt::ShiftModifier) {
            extendSelection(key == Qt::Key_Right);
            return true;
        }
        if (key == Qt::Key_Left) {
            P = std::max(P - 1, 0);
            if (P < n && d->content[size_t(P)].isSpace())
                while (P > 0 && d->content[size_t(P - 1)].isSpace()) --P;
        } else if (P < n) {
            if (d->content[size_t(P)].isSpace())
                while (P < n && d->content[size_t(P)].isSpace()) ++P;
            else
                ++P;
        }
        displayCursoratIP();
        clearSelection(f);
        return true;
    case Qt::Key_Up:
        if (n > 0 && P >= 0) {
            P = std::min(P, n - 1);
            relayout(f);
            const double x = d->content[size_t(P)].hoffs;
            const int L = d->content[size_t(P)].line;
            if (L > 0) {
                while (P > 0 && d->content[size_t(P)].line >= L) --P;
                const int first = tablesOf(f).run(size_t(tablesOf(f).line(size_t(L - 1)).firstRun)).start;
                P = nearestLetter(*d, first, P, x);
            }
            displayCursoratIP();
            clearSelection(f);
        }
        return true;
    case Qt::Key_Down:
        if (P >= 0 && P < n - 1) {
            relayout(f);
            TcolumnLayout& lay = tablesOf(f);
            const double x = d->content[size_t(P)].hoffs;
            const int L = d->content[size_t(P)].line;
            if (L + 1 <= lay.lineCount()) {
                const Tline& next = lay.line(size_t(L + 1));
                const int first = lay.run(size_t(next.firstRun)).start;
                int last = first;
                if (next.lastWordRun >= 0) last = lay.run(size_t(next.lastWordRun)).start + lay.run(size_t(next.lastWordRun)).count;
                // The scan reaching past the text ends at the end.
                P = last >= n ? n : nearestLetter(*d, first, last, x);
            }
            displayCursoratIP();
            clearSelection(f);
        }
        return true;
    case Qt::Key_Home:
        P = paragraphStart(*d, P);
        clearSelection(f);
        displayCursoratIP();
        return true;
    case Qt::Key_End: {
        QRect r;
        while (nextCaretRect(f, r) && P < n && !d->content[size_t(P)].isLineBreak()) {
        }
        clearSelection(f);
        displayCursoratIP();
        return true;
    }
    case Qt::Key_Insert: toggleInsertMode(); return true;
    case Qt::Key_F3: findNext(); return true;
    case Qt::Key_F5: i1Click(); return true;
    case Qt::Key_F12:
        showMessage("Folant", server ? server->serverName() : QString());
        return true;
    default: return false;
    }
}

// Shift+Left and Shift+Right grow or shrink the selection, which starts at the caret.
void TForm1::extendSelection(bool right) {
    TDIV* d = editedColumn();
    if (!d) return;
    int& P = d->divCursor.insPos;
    const int n = int(d->content.size());
    if (right && P + d->selectionRange < n)
        ++d->selectionRange;
    else if (!right && P > 0) {
        --P;
        ++d->selectionRange;
    }
    relayout(doc.focusedDiv);
    displayCursoratIP();
}

// ---------------------------------------------------------------- typed characters and commands

void TForm1::FormKeyPress(char16_t key, Qt::KeyboardModifiers mods) {
    if (ToolBar1) ToolBar1->setEnabled(true);
    if (doc.divs.empty()) return;
    if (key == ctrl('Z')) {
        makeHistory("undo");
        undoHistory(mods & Qt::ShiftModifier);
        validateMenu();
        return;
    }
    TDIV* d = editedColumn();
    if (!d || !focusOnPlaceHolder()) return;
    const int f = doc.focusedDiv;
    switch (key) {
    case ctrl('V'): {
        // Paste HTML belongs to a later command; until then Shift+Ctrl+V pastes the text too.
        const QString text = QApplication::clipboard()->text();
        doc.changed = true;
        makeHistory("paste");
        deleteSelection();
        validateMenu();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        typeText(text);
        QApplication::restoreOverrideCursor();
        return;
    }
    case ctrl('X'):
        if (d->selectionRange > 0) {
            doc.changed = true;
            makeHistory("cut");
            const QString text = clipboardText(*d);
            deleteSelection();
            QApplication::clipboard()->setText(text);
        }
        return;
    case ctrl('A'):
        d->divCursor.insPos = 0;
        d->selectionRange = int(d->content.size());
        relayout(f);
        return;
    case ctrl('F'): findText(true); return;
    case ctrl('C'):
        if (d->selectionRange > 0) {
            QApplication::clipboard()->setText(clipboardText(*d));
            relayout(f);
        }
        return;
    default: break;
    }
    // Other control codes (Tab, Escape, Delete's 127, unused Ctrl letters) are no letters.
    if ((key < 32 && key != 13) || key == 127) return;
    typeLetter(*d, key);
}

// Pasted text: characters below 32 are skipped except CR, so CR LF is one line break.
// The column is laid out once at the end, not per letter.
void TForm1::typeText(const QString& text) {
    batchTyping = true;
    try {
        for (QChar c : text)
            if (c.unicode() >= 32 || c.unicode() == 13) FormKeyPress(c.unicode());
    } catch (...) {
        batchTyping = false;
        throw;
    }
    batchTyping = false;
    if (doc.focusedDiv < 0) return;
    relayout(doc.focusedDiv);
    displayCursoratIP();
    validateMenu();
}

void TForm1::typeLetter(TDIV& d, char16_t key) {
    const int f = doc.focusedDiv;
    doc.changed = true;
    spacePressed = key == 32;
    makeHistory("key");
    int& P = d.divCursor.insPos;
    if (d.selectionRange != 0) {
        deleteSelection();
    } else if (insertMode == kmOverwrite && P < int(d.content.size())) {
        eraseLetters(d, P, 1);
        if (!batchTyping) relayout(f);
    }
    try {
        xspaceWidth = addLetter(doc, lmInsert, f, key, face, features, pointSize, selectedColor(), 0);
    } catch (const std::exception& e) {
        showMessage("Folant", QString::fromUtf8(e.what()));
        return;
    }
    ++P;
    if (batchTyping) return;
    relayout(f);
    displayCursoratIP();
    validateMenu();
}

void TForm1::deleteSelection() {
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size()) return;
    TDIV& d = doc.divs[size_t(f)];
    if (d.selectionRange == 0) return;
    eraseLetters(d, d.divCursor.insPos, d.selectionRange);
    validateMenu();
    d.selectionRange = 0;
    if (!batchTyping) relayout(f);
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

// A rule stands alone on its line: a line break before it unless the caret starts a line, one after it.
void TForm1::i1Click() {
    TDIV* d = editedColumn();
    if (!d || !focusOnPlaceHolder()) return;
    const int f = doc.focusedDiv;
    deleteSelection();
    const int P = d->divCursor.insPos;
    const int n = int(d->content.size());
    if (P > 0 && (P >= n || lineOfLetter(f, P - 1) == lineOfLetter(f, P))) {
        FormKeyPress(u' ');
        FormKeyPress(13);
    }
    const size_t before = d->content.size();
    FormKeyPress(u'\u20AC');  // typed for its metrics, then made a rule about one pixel thick
    if (d->content.size() == before + 1) {
        Tletter& rule = d->content[size_t(d->divCursor.insPos - 1)];
        rule.letter = ruleLetter;
        rule.height = rule.descent = 96;
        rule.fontcolor = 0;
        ++d->revision;
    }
    FormKeyPress(13);
}

// ---------------------------------------------------------------- find

// Ctrl+F asks for the pattern and searches from the start; F3 goes on from offsetBy.
void TForm1::findText(bool ask) {
    TDIV* d = editedColumn();
    if (!d) return;
    if (!findDialog) findDialog = new TFind(this);
    if (ask) {
        findDialog->Edit1->clear();
        findDialog->setWindowTitle("Find - " + QString::fromStdString(d->identification + d->userId));
        findDialog->offsetBy = 0;
        const int result = findDialog->exec();
        placeHolder->setFocus();
        if (result != QDialog::Accepted) return;
    }
    QString pattern = findDialog->Edit1->text();
    if (pattern.isEmpty()) return;
    QString text;
    text.reserve(qsizetype(d->content.size()));
    for (const Tletter& l : d->content) text += QChar(l.letter);
    if (findDialog->Ignorecase->isChecked()) {
        pattern = upperAscii(pattern);
        text = upperAscii(text);
    }
    const qsizetype from = ask ? 0 : std::max(findDialog->offsetBy - 1, 0);
    const qsizetype hit = text.indexOf(pattern, from);
    if (hit < 0) {
        findDialog->offsetBy = 1;  // the next F3 starts again from the beginning
        return;
    }
    findDialog->offsetBy = int(hit) + 2;
    d->divCursor.insPos = int(hit);
    d->selectionRange = int(pattern.size());
    relayout(doc.focusedDiv);
    displayCursoratIP();
    validateMenu();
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
    if (!faceDialog) faceDialog = new TForm6(this);
    faceDialog->setFaces(installedFonts);
    const QPoint at(pointSizeBox->mapTo(this, QPoint(0, 0)).x() + 30, ToolBar2->mapTo(this, QPoint(0, 0)).y() + 30);
    const QPoint screenAt = mapToGlobal(at);
    faceDialog->move(screenAt.x() + 30, screenAt.y());
    return faceDialog->exec() == QDialog::Accepted && !faceDialog->chosenFace.isEmpty() ? faceDialog->chosenFace
                                                                                          : QString("Arial");
}

void TForm1::fontlistChange() {
    TDIV* d = editedColumn();
    const int f = doc.focusedDiv;
    if (isHR && d) {
        ruleThickness(*d);
        return;
    }
    makeHistory("fonts");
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
    if (!d || d->selectionRange <= 0) return;
    doc.changed = true;
    const int end = std::min(int(d->content.size()), d->divCursor.insPos + d->selectionRange);
    try {
        for (int k = d->divCursor.insPos; k < end; ++k) setLetterFont(doc, f, k, face, selectedColor(), pointSize, features);
    } catch (const std::exception& e) {
        showMessage("Folant", QString::fromUtf8(e.what()));
    }
    relayout(f);
    displayCursoratIP();
}

// Rule mode: the size box gives the rule's thickness as a CSS length, the colour box its colour.
void TForm1::ruleThickness(TDIV& d) {
    cursorTimer->stop();  // until the mouse comes back over the window
    const int P = d.divCursor.insPos;
    if (P < 0 || P >= int(d.content.size())) return;
    Tletter& rule = d.content[size_t(P)];
    rule.fontcolor = selectedColor();
    const TCStyle s = TCStyle::createfromString("Height:" + pointSizeBox->currentText().toStdString() + ";");
    double h = convertDimension(s.height, ut_px) * 100;
    if (!(h > 0)) h = 96;
    rule.descent = rule.height = std::nearbyint(h);
    ++d.revision;
    doc.changed = true;
    relayout(doc.focusedDiv);
    displayCursoratIP();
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
    setFillMode(doc, f, from, to, fillModeOfButtons());
    doc.changed = true;
    relayout(f);
    displayCursoratIP();
    placeHolder->setFocus();
}

// ---------------------------------------------------------------- caret blink and rule mode

static const QStringList pointSizes = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                       "20", "22", "24", "26", "28", "36", "48", "72"};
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
    if (n > 0 && d.url.empty() && !isPoint(d)) {
        const int a = std::clamp(d.divCursor.insPos, 0, n - 1);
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
                   QString::number(std::lround(d.content[size_t(d.divCursor.insPos)].height / 100)) + "px");
    } else {
        curs.setWidth(3);
        cursColor = Qt::blue;
        panels[2]->clear();
        if (wasHR) offerSizes(pointSizeBox, pointSizes, QString::number(pointSize));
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
}

bool TForm1::isHTML() const {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasHtml();
}

std::string TForm1::clipboardHTML() const {
    if (!isHTML()) return {};
    const QByteArray data = QApplication::clipboard()->mimeData()->data("text/html");
    if (data.isEmpty()) throw Exception("Clipboard data Error");
    // Only HTML that this system made is taken.
    if (!data.contains("Quenwick")) return {};
    return data.toStdString();
}
