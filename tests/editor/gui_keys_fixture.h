// A window with one new text column that has the keyboard, as after Create, Text column.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include "gui_fixture.h"

// Each test gets a fresh window, made active, with one empty text column already holding the
// keyboard, placed at (100, 100).
class ColumnTest : public GuiTest {
protected:
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        GuiTest::SetUp();
        form = start();
        QApplication::setActiveWindow(form.get());
        // Keys sent with QTest only count once the window is active, so setup fails here if
        // activation never arrives.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        newColumn(100, 100);
    }

    // Sets the click point that newDivClick reads, then requires the focus on placeHolder, where
    // every key helper sends its events.
    void newColumn(int x, int y) {
        form->view.downX = x;
        form->view.downY = y;
        form->newDivClick();
        ASSERT_TRUE(form->focusOnPlaceHolder());
    }

    TDIV& col() { return form->doc.divs[size_t(form->doc.focusedDiv)]; }
    int& insPos() { return col().divCursor.insPos; }

    static QString textOf(const TDIV& d) {
        QString s;
        // Line breaks become '\n' so that expected texts can be written as plain strings.
        for (const Tletter& l : d.content) s += l.isLineBreak() ? QChar('\n') : QChar(l.letter);
        return s;
    }
    QString text() { return textOf(col()); }

    void type(const QString& s) { QTest::keyClicks(form->placeHolder, s); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(form->placeHolder, k, mods); }
    void ctrl(Qt::Key k, Qt::KeyboardModifiers more = Qt::NoModifier) { key(k, Qt::ControlModifier | more); }

    // Runs f on the modal dialog that the next step opens.
    static void onModal(std::function<void(QWidget*)> f) {
        // A zero-delay timer fires inside the modal dialog's own event loop, after the step that
        // opens it has started; ASSERT_NE only returns from this lambda.
        QTimer::singleShot(0, [f] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            f(w);
        });
    }
};
