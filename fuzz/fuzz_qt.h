// What every fuzz target that reads documents needs of Qt: an application on the offscreen
// platform, and the caches Qt, fontconfig and HarfBuzz keep for the process not called leaks.
#pragma once

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Gui.so\nleak:libQt6Core.so\nleak:libfontconfig.so\nleak:libharfbuzz.so\nleak:libfreetype.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(*argc, *argv));
    return 0;
}
