// The undo history: snapshots of one column's letters, place or existence, and the edit scope.
#include <QApplication>
#include <QScrollBar>
#include <QTimer>

#include "UU4.h"
#include "uheap.h"

// Records what undo needs for each kind. For create and document it keeps only scroll and focus.
// For merge it keeps a TaddedContent of the document. For markup it also keeps the tag texts and
// the user ID. Position steps keep the column's place; every other kind copies its letters.
THistoryElement::THistoryElement(const TForm1& form, TundoKind kind, int divIndex, std::vector<Tletter>* spare)
    : HE_focus(divIndex), HE_kind(kind) {
    // Without a scroll bar the view's stored scroll position is used.
    HE_VSCROLL = form.Vscroll ? form.Vscroll->value() : form.view.vScrollPos;
    // document: the edit hands its state over (pendingDocument) once it has made the change.
    if (kind == TundoKind::create || kind == TundoKind::document) return;
    if (kind == TundoKind::merge) {
        HE_added = std::make_unique<TaddedContent>(form.doc);
        return;
    }
    const TDIV& d = form.doc.divAt(divIndex);
    if (kind == TundoKind::markup) {
        HE_tagTexts = form.doc.tagTexts;
        HE_userId = d.userId;
    }
    HE_ip = d.divCursor.insPos;
    HE_WIDTH = d.sizer.left - d.grip.left;
    if (isPosition()) {
        HE_AbsoluteX = d.gripAbsoluteX;
        HE_absoluteY = d.gripAbsoluteY;
        HE_width = d.width;
        HE_scale = d.scale;
        HE_xheight = d.xheight;
    } else if (spare && spare->capacity() >= d.content.size()) {
        HE_content = std::move(*spare);
        spare->clear();
        HE_content.assign(d.content.begin(), d.content.end());
    } else {
        HE_content = d.content;
    }
}

// Letters of headroom: the next snapshot comes after some more typing.
constexpr size_t spareSlack = 1024;

// Letters of the focused column; 0 without one.
static size_t focusedLetters(const TForm1& form) {
    const int f = form.doc.focusedDiv;
    return f < 0 || size_t(f) >= form.doc.divs.size() ? 0 : form.doc.divs[size_t(f)].content.size();
}

// The refill runs from the event loop after the current edit. spareQueued folds repeated requests
// into one timer.
void TForm1::queueSnapshotSpare() {
    if (spareQueued) return;
    spareQueued = true;
    QTimer::singleShot(0, this, [this] {
        spareQueued = false;
        touchHeapAhead();
        const size_t held = focusedLetters(*this);
        // There is nothing to do when the spare already holds enough for the focused column.
        if (snapshotSpare.capacity() >= held) return;
        // Constructing the letters writes every page once; clear() keeps them.
        std::vector<Tletter>().swap(snapshotSpare);
        snapshotSpare.resize(held + spareSlack);
        snapshotSpare.clear();
    });
}

// Gives true only when a step was pushed. -2 means the focused column, and merge always uses -1. A
// further edit of a run kind on the same column, with no redo tail, joins the current step and
// gives false.
bool TForm1::makeHistory(TundoKind kind, int divIndex) {
    if (divIndex == -2) divIndex = doc.focusedDiv;
    if (kind == TundoKind::merge) divIndex = -1;
    const bool wholeDocument = kind == TundoKind::merge || kind == TundoKind::document;
    if (!wholeDocument && (divIndex < 0 || size_t(divIndex) >= doc.divs.size())) return false;
    if (runsTogether(kind) && kind == runKind && divIndex == runDiv && history_index == int(history.size()))
        return false;
    history.resize(size_t(history_index));  // an edit after undo drops the redo tail
    history.push_back(std::make_unique<THistoryElement>(*this, kind, divIndex, &snapshotSpare));
    queueSnapshotSpare();
    history_index = int(history.size());
    runKind = kind;
    runDiv = divIndex;
    return true;
}

// One flash of the caption and the task bar entry: nothing to undo or redo.
void TForm1::flashWindow() {
    ++flashes;
    QApplication::alert(this, 500);
    const QString title = windowTitle();
    // The caption gets a ● mark for 250 ms; the title captured before is then put back.
    setWindowTitle("\u25CF " + title);
    QTimer::singleShot(250, this, [this, title] { setWindowTitle(title); });
}

namespace {

// A column's creation undone takes it out (it is the last: later steps are undone first);
// redone puts it back.
void swapCreation(TDocument& doc, THistoryElement& h) {
    // Redo: the kept column is appended, gets a new z-order entry (zo is the list's new size) and
    // takes the focus.
    if (h.HE_column) {
        doc.divs.push_back(std::move(*h.HE_column));
        h.HE_column.reset();
        doc.zorderList.emplace_back(h.HE_focus, ZO_DIV);
        doc.divs.back().zo = int32_t(doc.zorderList.size());
        doc.focusedDiv = h.HE_focus;
        return;
    }
    // Undo takes the column out only when it is the last one in divs; otherwise nothing changes.
    if (size_t(h.HE_focus) + 1 != doc.divs.size()) return;
    h.HE_column = std::make_unique<TDIV>(std::move(doc.divs.back()));
    doc.divs.pop_back();
    std::erase_if(doc.zorderList, [&h](const TZorderElement& z) { return z.ZO == ZO_DIV && z.entry == h.HE_focus; });
    doc.focusedDiv = -1;
}

// Each call exchanges the column's place with the stored one, so one element serves both undo and
// redo.
void swapPlace(TDocument& doc, THistoryElement& h) {
    TDIV& d = doc.divAt(h.HE_focus);
    std::swap(d.gripAbsoluteX, h.HE_AbsoluteX);
    std::swap(d.gripAbsoluteY, h.HE_absoluteY);
    std::swap(d.width, h.HE_width);
    std::swap(d.scale, h.HE_scale);
    std::swap(d.xheight, h.HE_xheight);
    // The width is read before placeHandles moves the grip. The sizer is then set from the stored
    // width, and the old width is stored for the next swap.
    const int32_t width = d.sizer.left - d.grip.left;
    placeHandles(doc);
    d.sizer.left = d.grip.left + h.HE_WIDTH;
    h.HE_WIDTH = width;
    ++d.revision;
}

void swapLetters(TDocument& doc, THistoryElement& h) {
    TDIV& d = doc.divAt(h.HE_focus);
    if (h.HE_kind == TundoKind::markup) {
        std::swap(doc.tagTexts, h.HE_tagTexts);
        std::swap(d.userId, h.HE_userId);
    }
    std::swap(d.content, h.HE_content);
    std::swap(d.divCursor.insPos, h.HE_ip);
    // Keeps the caret within 0 and the restored letter count.
    d.divCursor.insPos = std::clamp(d.divCursor.insPos, 0, int(d.content.size()));
    d.selectionRange = 0;
    ++d.revision;
}

}  // namespace

// Undo steps back and then uses history[index]; redo uses history[index] and then steps forward.
// With three steps and index 3, undo uses history[2] and leaves index 2, and redo uses history[2]
// and leaves index 3.
void TForm1::undoHistory(bool redoing) {
    // Ends the typing run so the next edit starts a new step instead of joining the one undone.
    breakRun();
    if (redoing ? history_index >= int(history.size()) : history_index == 0) return flashWindow();
    THistoryElement& h = *history[size_t(redoing ? history_index++ : --history_index)];
    // The scroll position goes back with the step; the scroll handler places every handle.
    const int scroll = Vscroll->value();
    if (scroll != h.HE_VSCROLL) Vscroll->setValue(h.HE_VSCROLL);
    // Stores the scroll position being left, so the opposite move returns to it.
    h.HE_VSCROLL = scroll;
    view.vScrollPos = Vscroll->value();
    placeHandles(doc);
    if (h.HE_kind == TundoKind::merge) return undoMerge(h);
    if (h.HE_kind == TundoKind::document) {
        if (h.HE_document) swapState(doc, *h.HE_document);
        return afterDocumentEdit();
    }
    if (h.HE_kind == TundoKind::create) {
        swapCreation(doc, h);
        layouts.clear();
        cursVisible = doc.focusedDiv >= 0 && cursVisible;
    } else {
        doc.focusedDiv = h.HE_focus;
        h.isPosition() ? swapPlace(doc, h) : swapLetters(doc, h);
    }
    setChanged(true);
    // When no column has the focus, as after undoing a creation, only a repaint is needed.
    if (doc.focusedDiv < 0) return repaint();
    relayout(doc.focusedDiv);
    displayCursoratIP();
    validateMenu();
    updatePanel(doc.focusedDiv);
}

void TForm1::undoMerge(THistoryElement& h) {
    h.HE_added->swap(doc);
    setChanged(true);
    cursVisible = false;
    setCaption();
    showRead(doc.pages + 1);
}

void TForm1::clearHistory() {
    history.clear();
    history_index = 0;
    breakRun();
}

// ---------------------------------------------------------------- the edit scope

TeditScope::TeditScope(TForm1& f, TundoKind kind, int divIndex) : form(f) {
    // Only the outermost scope records and finishes anything; nested scopes just count the depth.
    outer = form.editDepth++ == 0;
    if (!outer) return;
    if (kind == TundoKind::merge) {
        kindMerge = true;
        snapshot = form.makeHistory(kind);
        return;
    }
    div = divIndex == -2 ? form.doc.focusedDiv : divIndex;
    if (kind == TundoKind::document) {
        kindDocument = true;
        revision = form.documentRevision;
        // A document edit fills pendingDocument, which the destructor moves into a step made after
        // the change.
        form.pendingDocument.reset();
        return;
    }
    if (kind == TundoKind::create) {
        // div is the column count before creation; the edit counts as changed when exactly one
        // column was added.
        div = int(form.doc.divs.size());
        kindCreate = true;
        return;
    }
    if (div < 0 || size_t(div) >= form.doc.divs.size()) {
        div = -1;
        return;
    }
    const TDIV& d = form.doc.divs[size_t(div)];
    revision = d.revision;
    x = d.gripAbsoluteX, y = d.gripAbsoluteY, width = d.sizer.left - d.grip.left;
    // Kind none notes the revision and place for change detection but pushes no step.
    snapshot = kind != TundoKind::none && form.makeHistory(kind, div);
}

bool TeditScope::changed() const {
    if (kindMerge) return snapshot && form.history.back()->HE_added->differs(form.doc);
    if (kindDocument) return form.documentRevision != revision;
    if (kindCreate) return form.doc.divs.size() == size_t(div) + 1;
    if (div < 0 || size_t(div) >= form.doc.divs.size()) return false;
    const TDIV& d = form.doc.divs[size_t(div)];
    return d.revision != revision || d.gripAbsoluteX != x || d.gripAbsoluteY != y || d.sizer.left - d.grip.left != width;
}

// An unchanged outermost edit removes its snapshot, which must still be the last step. A changed
// one records any document or create step after the fact, marks the document changed and lays out
// the column. Exceptions are shown, not thrown, because this is a destructor.
TeditScope::~TeditScope() {
    --form.editDepth;
    if (!outer) return;
    try {
        if (!changed()) {
            // Nothing changed: no undo step, no unsaved mark.
            if (snapshot) {
                form.history.pop_back();
                form.history_index = int(form.history.size());
                form.breakRun();
            }
            return;
        }
        if (kindDocument) {
            form.makeHistory(TundoKind::document, -1);
            form.history.back()->HE_document = std::move(form.pendingDocument);
            form.afterDocumentEdit();
            return;
        }
        if (kindCreate) {
            // A creation step is made once the column exists, and the run is broken so nothing
            // joins it.
            form.makeHistory(TundoKind::create, div);
            form.breakRun();
        }
        form.setChanged(true);
        if (kindMerge) {
            form.breakRun();  // the reader's caller shows what it read
            return;
        }
        if (isPoint(form.doc.divAt(div)))
            form.repaint();  // a point has no letters to lay out
        else
            form.relayout(div);
        if (div == form.doc.focusedDiv && form.editedColumn()) {
            form.displayCursoratIP();
            form.validateMenu();
        }
    } catch (const std::exception& e) {
        form.showMessage("Folant", QString::fromUtf8(e.what()));
    }
}
