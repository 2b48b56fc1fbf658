// The pages dialog: the document's pages as rows to move, delete, add, take from another
// document and give a background overlay; OK makes the new document, Cancel leaves it alone.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ubulk.h"

class QMenu;
class QPushButton;
class QTreeWidget;
class TovrEdit;
class TpageChoose;

class TForm4 : public QDialog {
public:
    TForm4(QWidget* parent, TpageChoose& chooser, TovrEdit& overlayDialog);
    ~TForm4() override;

    // The rows of doc's pages; doc stays as it is until the caller takes `result`.
    void FormShow(TDocument& doc);
    // The popup menu's commands on a row.
    void moveRow(int row, int by);
    void deleteRow(int row);
    void newRow(int row);
    // Asks for the file, then for its page.
    void mergeRow(int row);
    void mergeFile(int row, const QString& file);
    void overlayRow(int row);
    // OK: the rows read back as the new document; the dialog stays open when that fails.
    void Button1Click();

    // Every message to the user; the window's by default.
    std::function<void(const QString&)> message;
    std::unique_ptr<TpageRows> rows;
    // Set by OK when the pages changed: the document to take over.
    std::optional<TdocumentState> result;
    // IDs of merged pages renamed by OK, as "old -> new".
    std::vector<std::string> renamed;
    QString lastoverlayused;
    int lastPageused = 0;
    QTreeWidget* ListBox1 = nullptr;
    QMenu* popup = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void refill();
    // Row's texts from its entry.
    void showRow(int row);
    void popupAt(const QPoint& global);
    // The document's folder, with a trailing "/".
    QString folder() const;
    void pdfOverlay(TpageRow& row, const QString& pdf, const QString& pageText);

    TDocument* doc = nullptr;
    std::string shownText;  // the rows' document when shown: OK without a change reads nothing
    TpageChoose& chooser;
    TovrEdit& overlayDialog;
    QAction* upAction = nullptr;
    QAction* downAction = nullptr;
};
