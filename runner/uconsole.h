// Console interaction on Linux: message boxes and balloons on standard error,
// desktop notices, detaching from the console, waiting for the viewer.
#pragma once

#include <cstdint>
#include <string>

enum TBoxIcon : uint8_t { bi_none, bi_information, bi_warning, bi_error };

// The box's text framed by its caption on standard error. Waits for Enter when
// standard input is a terminal (at most timeoutMs when that is not 0).
void messageBox(const std::string& caption, const std::string& text, int64_t timeoutMs = 0);
// A one-line notice on standard error; also a desktop notification when a session bus
// is there. Replaces the notice shown before.
void balloon(const std::string& caption, const std::string& text, int icon);
// "/silent": console output goes nowhere.
void detachConsole();

constexpr uint32_t waitFailed = 4294967295u;
constexpr uint32_t waitTimedOut = 258;
// 0 when the viewer process `pid` is ready, waitTimedOut, or waitFailed (no viewer).
uint32_t waitForInputIdle(uint32_t pid, int timeoutMs);
