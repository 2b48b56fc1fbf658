// The undo history: snapshots of one column's letters or place.
#include <QApplication>
#include <QScrollBar>
#include <QTimer>

#include "UU4.h"

THistoryElement::THistoryElement(const TForm1& form, const std::string& reason, int divIndex,
                                 std::vector<Tletter>* spare)
    : HE_focus(divIndex), HE_reason(reason) {
    const TDIV& d = form.doc.divAt(divIndex);
    HE_VSCROLL = form.Vscroll ? form.Vscroll->value() : form.view.vScrollPos;
    HE_ip = d.divCursor.insPos;
    HE_WIDTH = d.sizer.left - d.grip.left;
    if (isPosition()) {
        HE_AbsoluteX = d.gripAbsoluteX;
        HE_absoluteY = d.gripAbsoluteY;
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

void TForm1::queueSnapshotSpare() {
    if (spareQueued || snapshotSpare.capacity() >= focusedLetters(*this)) return;
    spareQueued = true;
    QTimer::singleShot(0, this, [this] {
        spareQueued = false;
        const size_t held = focusedLetters(*this);
        if (snapshotSpare.capacity() >= held) return;
        // Constructing the letters writes every page once; clear() keeps them.
        std::vector<Tletter>().swap(snapshotSpare);
        snapshotSpare.resize(held + spareSlack);
        snapshotSpare.clear();
    });
}

// Drops the redo tail and appends a snapshot of column divIndex.
static void appendSnapshot(TForm1& form, const std::string& reason, int divIndex) {
    while (form.history.size() > size_t(form.history_index)) {
        form.history_event = "resume";
        form.history.pop_back();
    }
    form.history.push_back(std::make_unique<THistoryElement>(form, reason, divIndex, &form.snapshotSpare));
    form.queueSnapshotSpare();
    form.history_index = int(form.history.size());
    form.history_event = reason;
}

void TForm1::makeHistory(const std::string& reason) {
    // A run of edits of one kind keeps the snapshot taken before its first.
    if (doc.focusedDiv == -1 || reason == history_event) return;
    appendSnapshot(*this, reason, doc.focusedDiv);
}

void TForm1::makegripHistory(const std::string& reason, int divIndex) { appendSnapshot(*this, reason, divIndex); }

// One flash of the caption and the task bar entry: nothing to undo or redo.
void TForm1::flashWindow() {
    ++flashes;
    QApplication::alert(this, 500);
    const QString title = windowTitle();
    setWindowTitle("\u25CF " + title);
    QTimer::singleShot(250, this, [this, title] { setWindowTitle(title); });
}

void TForm1::undoHistory(bool redoing) {
    const THistoryElement* h = nullptr;
    if (redoing) {
        if (history_index >= int(history.size())) return flashWindow();
        h = history[size_t(history_index++)].get();
    } else {
        if (history_index == 0) return flashWindow();
        h = history[size_t(--history_index)].get();
    }
    doc.focusedDiv = h->HE_focus;
    TDIV& d = doc.divAt(h->HE_focus);
    if (h->isPosition()) {
        d.gripAbsoluteX = h->HE_AbsoluteX;
        d.gripAbsoluteY = h->HE_absoluteY;
    } else {
        d.content = h->HE_content;
        d.selectionRange = 0;
        ++d.revision;
    }
    d.divCursor.insPos = std::clamp(h->HE_ip, 0, int(d.content.size()));
    // The scroll handler sets every handle from the absolute positions.
    if (Vscroll->value() != h->HE_VSCROLL) Vscroll->setValue(h->HE_VSCROLL);
    view.vScrollPos = Vscroll->value();
    placeHandles(doc);
    if (h->isPosition()) d.sizer.left = d.grip.left + h->HE_WIDTH;
    relayout(doc.focusedDiv);
    displayCursoratIP();
}

void TForm1::clearHistory() {
    history.clear();
    history_index = 0;
    history_event = "start";
}
