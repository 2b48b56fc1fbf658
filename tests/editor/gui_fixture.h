// A fresh editor window per test, with a settings folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "UU4.h"

class GuiTest : public ::testing::Test {
protected:
    QTemporaryDir home;

    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    }

    // The window as a person starts it: `folant` or `folant FILE`.
    std::unique_ptr<TForm1> start(const QStringList& args = {}) {
        auto form = std::make_unique<TForm1>(args);
        form->show();
        if (!args.isEmpty()) QTest::qWait(50);  // the launcher opens the file after 10 ms
        QApplication::processEvents();
        return form;
    }

    QString settingsFile() const { return home.path() + "/config/quenwick/folant/folant.ini"; }
};
