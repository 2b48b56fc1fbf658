// A fresh editor window per test, with a settings folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "UU4.h"

// Failures show texts, not code units.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class GuiTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    // Messages shown to the user, as "caption: text", when captured; otherwise they are boxes.
    bool captureMessages = false;
    QStringList messages;

    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    }

    // The window as a person starts it: `folant` or `folant FILE`.
    std::unique_ptr<TForm1> start(const QStringList& args = {}) {
        auto form = std::make_unique<TForm1>(args);
        if (captureMessages)
            form->onMessage = [this](const QString& caption, const QString& text) { messages << caption + ": " + text; };
        form->show();
        if (!args.isEmpty()) QTest::qWait(50);  // the launcher opens the file after 10 ms
        QApplication::processEvents();
        return form;
    }

    QString settingsFile() const { return home.path() + "/config/quenwick/folant/folant.ini"; }

    // Writes a settings file before the window starts.
    void presetSettings(const std::function<void(QSettings&)>& fill) {
        QSettings ini(settingsFile(), QSettings::IniFormat);
        fill(ini);
    }

    // Hands the next modal dialog of type T to answer, once it is up.
    template <class T>
    static void whenModal(const std::function<void(T*)>& answer) {
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, answer] {
            if (T* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                answer(w);
            }
        });
        timer->start();
    }

    // Answers the next message box with button; its title and text go to seen.
    static void answerBox(QMessageBox::StandardButton button, QString* seen = nullptr) {
        whenModal<QMessageBox>([button, seen](QMessageBox* box) {
            if (seen) *seen = box->windowTitle() + "|" + box->text();
            box->button(button)->click();
        });
    }

    // Chooses path in the next file dialog; an empty path cancels it.
    static void chooseFile(const QString& path) {
        whenModal<QFileDialog>([path](QFileDialog* dialog) {
            if (path.isEmpty()) return dialog->reject();
            dialog->selectFile(path);
            // selectFile leaves the name field alone once it has the focus, which the
            // dialog may already have given it: the name goes in directly.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

public:
    // A document with its last column's top removed: the reader fails after adding columns.
    static QByteArray halfReadable(const QString& document) {
        QByteArray text = readAll(document);
        const qsizetype column = text.lastIndexOf("class=\"COLUMN\"");
        const qsizetype top = text.lastIndexOf("top:", column);
        text.replace(top, 4, "tpo:");
        return text;
    }
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void writeAll(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    }
};
