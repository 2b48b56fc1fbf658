// Tables inside a page: every cell becomes a text column. Rows after the
// first are placed by the heights their cells took: a row is as tall as its
// tallest cell (its laid-out content or its explicit height).
#include "qwerror.h"
#include "ureader_impl.h"
#include "utable.h"
#include "utextlayout.h"

namespace {

// The tr elements of a table: its children, or those of a table, tbody, thead
// or tfoot child.
std::vector<int> rowsOf(const TqwkXML& xml, int table) {
    std::vector<int> rows;
    auto scan = [&](int parent, int depth, auto& self) -> void {
        const TElement& open = xml.elements[size_t(parent)];
        for (int i = parent + 1; i < open.elementNext; i = xml.nextSibling(i)) {
            const TElement& e = xml.elements[size_t(i)];
            if (e.elementType == tt_opennode) {
                if (e.tag == "tr")
                    rows.push_back(i);
                else if (depth == 0 && (e.tag == "table" || e.tag == "tbody" || e.tag == "thead" || e.tag == "tfoot"))
                    self(i, 1, self);
            }
        }
    };
    scan(table, 0, scan);
    return rows;
}

std::vector<int> cellsOf(const TqwkXML& xml, int row) {
    std::vector<int> cells;
    const TElement& open = xml.elements[size_t(row)];
    for (int i = row + 1; i < open.elementNext; i = xml.nextSibling(i)) {
        const TElement& e = xml.elements[size_t(i)];
        if (e.elementType == tt_opennode && e.tag == "td") cells.push_back(i);
    }
    return cells;
}

}  // namespace

namespace {

struct TtableRead {
    Treader& r;
    Table grid;
    const char* widthMessage;

    void read(int table) {
        for (int row : rowsOf(r.xml, table)) {
            const int y = grid.rows();
            double height = 0;  // CSS pixels
            int x = 0;
            for (int cell : cellsOf(r.xml, row)) height = std::max(height, readCell(cell, x++, y));
            grid.addRow({height, ut_px});
        }
    }

    // Returns the height the cell's column took, in CSS pixels.
    double readCell(int cell, int x, int y) {
        const TCStyle& st = r.styleOf(cell);
        if (x >= grid.columns()) {
            if (!st.hasStyles || st.width.u == ut_unknown) r.fail(widthMessage, cell);
            grid.addColumn(st.width);
        }
        TDocument& doc = r.doc;
        r.createColumn(st, cell, doc.dimToPixels(grid.cellTop(y)), doc.dimToPixels(grid.cellLeft(x)));
        TDIV& d = doc.divs[size_t(doc.focusedDiv)];
        d.width = grid.cellWidth(x);
        d.sizer.left = toPixels(double(d.grip.left) + 10 + doc.dimToPixels(d.width));
        const TElement& open = r.el(cell);
        for (int i = cell + 1; i < open.elementNext; i = r.xml.nextSibling(i)) {
            const TElement& e = r.el(i);
            if (e.elementType == tt_opennode && r.className(i) == "paragraph") r.paragraph(i);
        }
        const double h = r.scratch.layout(doc, doc.focusedDiv);
        r.scratch.place();
        const double content = d.content.empty() ? 0 : h / 100;
        return st.height.u == ut_unknown ? content : std::max(content, convertDimension(st.height, ut_px));
    }
};

}  // namespace

void Treader::classTable(int element) {
    TtableRead t{*this, Table(s.left, s.top), "Column width undefined"};
    t.read(element);
}

void Treader::tableElement(int element) {
    const TCStyle& st = styleOf(element);
    if (!st.hasStyles || st.top.u == ut_unknown) fail("Table TOP position undefined", element);
    if (!st.hasStyles || st.left.u == ut_unknown) fail("Table LEFT position undefined", element);
    TtableRead t{*this, Table(st.left, st.top), "Table column width not defined undefined"};
    t.read(element);
}
