// The viewer's window: received documents in a list, newest first; the chosen
// one's pages one under another through the page painter, zoomed; printing.
#pragma once

#include <QMainWindow>
#include <QWidget>
#include <memory>

#include "upaint.h"

class QListWidget;
class QPrinter;
class QScrollArea;

// The pages of one document, drawn at a zoom factor.
class TpagesView : public QWidget {
public:
    explicit TpagesView(QWidget* parent = nullptr);
    ~TpagesView() override;
    void setDocument(std::unique_ptr<TDocument> doc);
    TDocument* document() const { return fdoc.get(); }
    void setZoom(double zoom);
    double zoom() const { return fzoom; }
    // Widget y of page k's top edge (1-based).
    int pageTop(int k) const;
    // The page whose top is nearest above y (1-based).
    int pageAt(int y) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resizeToPages();
    std::unique_ptr<TDocument> fdoc;
    TcolumnLayouts flayouts;
    double fzoom = 1;
};

class TviewerWindow : public QMainWindow {
public:
    TviewerWindow();
    ~TviewerWindow() override;
    // A document just filed at path as number n: first in the list, and shown.
    void received(uint32_t n, const QString& path);
    // Shows the document of list row (0 = newest); false when it cannot be read.
    bool showRow(int row);
    // Shows the file at path, read again when it is in the list already; "" or why it could not.
    QString openFile(const QString& path);
    const QString& shownPath() const { return fshown; }
    QListWidget* documents() const { return flist; }
    TpagesView* pagesView() const { return fpages; }
    QScrollArea* scrollArea() const { return fscroll; }
    void zoomBy(double factor);
    // Scrolls to the next (+1) or previous (-1) page.
    void turnPage(int direction);
    // Prints the shown document's pages (the printer's range, or all) onto printer.
    void printDocument(QPrinter& printer);
    void print();

private:
    QListWidget* flist;
    QScrollArea* fscroll;
    TpagesView* fpages;
    QString fshown;
    QString lastFailure;  // why the last showRow could not show its document
};
