// Mark-up tags on selected letters, and column IDs with their groups and clashes.
#include <QLabel>

#include "UIDATTRIBUTE.h"
#include "UU4.h"
#include "Utagger.h"
#include "u4defs_ids.h"

namespace {

// Neighbouring letters in a tagged run must agree on face, point size, features and font colour;
// doTAGClick compares each letter of the selection with the one before it.
bool sameStyle(const Tletter& a, const Tletter& b) {
    return a.face == b.face && a.pointSize == b.pointSize && a.features == b.features && a.fontcolor == b.fontcolor;
}

// The dialog's caption: TAG "Hello", or the first ten characters and "...".
QString tagCaption(const TDIV& d) {
    QString text;
    // Reads selectionRange letters from the caret, which doTAGClick has already walked. A
    // 12-letter selection "Hello world!" gives the caption TAG "Hello worl...".
    for (int k = 0; k < d.selectionRange; ++k) text += QChar(d.content[size_t(d.divCursor.insPos + k)].letter);
    return "TAG \"" + (text.size() > 10 ? text.left(10) + "..." : text) + "\"";
}

}  // namespace

// Gives the tag number of the letter just after the caret. It gives 0 when no column is focused,
// when text is selected, when the caret is at or past the end, or when the letter is untagged. Tag
// n has its text in doc.tagTexts[n - 1].
int TForm1::tagAtCaret() const {
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size()) return 0;
    const TDIV& d = doc.divs[size_t(f)];
    const int p = d.divCursor.insPos;
    if (d.selectionRange > 0 || p < 0 || p >= int(d.content.size())) return 0;
    return d.content[size_t(p)].tagNumber;
}

void TForm1::PopuptagPopup() {
    if (const int n = tagAtCaret()) panels[1]->setText("TAG" + QString::number(n));
}

void TForm1::doTAGClick() {
    TDIV* d = editedColumn();
    if (!d) return showMessage("Folant", "No text selected");
    // An empty selection does nothing. A style change or a letter that is already tagged anywhere
    // in the range stops the whole action before the dialog opens.
    if (d->selectionRange < 1) return;
    const size_t from = size_t(d->divCursor.insPos), to = from + size_t(d->selectionRange);
    for (size_t k = from; k < to; ++k) {
        if (k > from && !sameStyle(d->content[k], d->content[k - 1]))
            return showMessage("Folant", "Font change not allowed in tagged text");
        if (d->content[k].tagNumber > 0) return showMessage("Folant", "Selection is already tagged");
    }
    TTagger& t = *dialogs->tagger;
    t.setWindowTitle(tagCaption(*d));
    t.setRows("href=..\nlmfield=\n");
    if (t.exec() != QDialog::Accepted) return;
    // The scope is opened only after the dialog is accepted, so a cancelled dialog leaves no undo
    // step.
    TeditScope scope(*this, TundoKind::markup);
    doc.tagTexts.push_back(t.rows());
    // The new number is the count after push_back, so the first tag is 1 and 0 stays free to mean
    // untagged.
    for (size_t k = from; k < to; ++k) d->content[k].tagNumber = int32_t(doc.tagTexts.size());
    ++d->revision;
}

void TForm1::PropertyTagClick() {
    const int n = tagAtCaret();
    if (n < 1 || size_t(n) > doc.tagTexts.size()) return;
    TTagger& t = *dialogs->tagger;
    t.setRows(doc.tagTexts[size_t(n - 1)]);
    // An older tag without an lmfield row gets one before editing.
    if (!t.hasRow("lmfield")) t.addName("lmfield");
    // When the dialog is cancelled or the rows come back unchanged, no scope is opened and no undo
    // step is made.
    if (t.exec() != QDialog::Accepted || t.rows() == doc.tagTexts[size_t(n - 1)]) return;
    TeditScope scope(*this, TundoKind::markup);
    doc.tagTexts[size_t(n - 1)] = t.rows();
    ++doc.divs[size_t(doc.focusedDiv)].revision;  // the column's letters mean something else now
}

void TForm1::deleteTAGClick() {
    if (tagAtCaret() < 1) return;
    TeditScope scope(*this, TundoKind::markup);
    TDIV& d = doc.divs[size_t(doc.focusedDiv)];
    // The whole touching tagged run around the caret, even when it holds several tags.
    const int p = d.divCursor.insPos;
    // Clears leftward from the caret letter and rightward from the next one, stopping at the first
    // untagged letter on each side. Its text stays in doc.tagTexts, so the numbers of other tags
    // do not shift.
    for (int k = p; k >= 0 && d.content[size_t(k)].tagNumber >= 1; --k) d.content[size_t(k)].tagNumber = 0;
    for (int k = p + 1; k < int(d.content.size()) && d.content[size_t(k)].tagNumber >= 1; ++k)
        d.content[size_t(k)].tagNumber = 0;
    ++d.revision;
}

void TForm1::validateIDs() {
    doc.validateIDs();
    if (dialogs) dialogs->idx->setGroups(idGroups(doc));
}

void TForm1::editIdClick() {
    const int f = doc.focusedDiv;
    if (f < 0 || size_t(f) >= doc.divs.size() || isPoint(doc.divs[size_t(f)]))
        return showMessage("Folant", "Focus a column first");
    validateIDs();
    TIDx& dialog = *dialogs->idx;
    const std::string& stored = doc.divs[size_t(f)].userId;
    // The stored ID carries a leading underscore, which the dialog does not show.
    dialog.IDn = QString::fromStdString(stored.empty() ? stored : stored.substr(1));
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string id = dialog.IDn.trimmed().toLower().toStdString();
    if (!id.empty() && !isValidId(id)) return showMessage("Folant", "ID must be Alphanumeric");
    // An empty entry clears the ID and skips the clash lookup: holder is -1.
    const std::string wanted = id.empty() ? id : "_" + id;
    if (const int32_t holder = wanted.empty() ? -1 : idHolder(doc, wanted, f); holder >= 0)
        return showMessage("Folant", "?ID " + QString::fromStdString(id) + " is already used by " +
                                         QString::fromStdString(doc.divs[size_t(holder)].identification));
    // The scope comes after every check. If the ID is unchanged, the early return leaves the
    // revision as it was, so the scope drops its snapshot.
    TeditScope scope(*this, TundoKind::markup, f);
    TDIV& d = doc.divs[size_t(f)];
    if (d.userId == wanted) return;
    d.userId = wanted;
    ++d.revision;
    validateIDs();
    updatePanel(f);
}

// Shows the clash list and gives false when any two columns share an ID.
bool TForm1::idsAreUnique() {
    doc.validateIDs();
    const std::vector<TidClash> clashes = findIdClashes(doc);
    if (clashes.empty()) return true;
    showMessage("Folant", QString::fromStdString(idClashMessage(doc, clashes)) +
                              "\nGive each column an ID of its own (Edit, Column ID) before saving.");
    return false;
}
