/*
 * Runs small Lua scripts that call the console functions pause, popup and Wait, and compares the
 * child's exit code, standard output and standard error with a table of expected texts. Each case
 * writes its script as c.lua into a fresh temporary folder, which is why "c.lua" appears in the
 * box headers, and times the run to show that no box waits when there is no terminal.
 */
#include <chrono>
#include <gtest/gtest.h>

#include "tarvik_run.h"

namespace {

// One expected error box serves four malformed pause calls; print then shows the false that the
// failing call returns.
const std::string pauseUsage = "+-- Tarvik\n| ?Function \"pause\" parameter error\n| \n| pause(\"string to display\"[,secondstowait])\n+-- OK\n";
const std::string popupUsage = "+-- Tarvik\n| ?Function \"popop\" parameter error\n| \n| popup(\"string to display\")\n+-- OK\n";

struct ConsoleCase {
    const char* lua;
    std::string out, err;
};

// In these cases popup picks its label from the number: 0 and -1 give none, 2.5 gives warning, 3
// gives error, and 5 or no number gives information. Popup joins line breaks into one line with
// spaces, while pause puts each line on its own box row.
const ConsoleCase consoleCases[] = {
    {"print(pause('Done', 60000))", "\n", "+-- Tarvik - c.lua\n| Done\n+-- OK\n"},
    {"print(pause('two\\nlines'))", "\n", "+-- Tarvik - c.lua\n| two\n| lines\n+-- OK\n"},
    {"print(pause(5))", "false\n", pauseUsage},
    {"print(pause('a', 'b'))", "false\n", pauseUsage},
    {"print(pause())", "false\n", pauseUsage},
    {"print(pause('a', 1, 2))", "false\n", pauseUsage},
    {"print(popup(5))", "false\n", popupUsage},
    {"popup('x', 3)", "", "[Tarvik - c.lua] (error) x\n"},
    {"popup('x', 5)", "", "[Tarvik - c.lua] (information) x\n"},
    {"popup('x')", "", "[Tarvik - c.lua] (information) x\n"},
    {"popup('x', 2.5)", "", "[Tarvik - c.lua] (warning) x\n"},
    {"popup('x', -1)", "", "[Tarvik - c.lua] (none) x\n"},
    {"popup('one\\ntwo', 0)", "", "[Tarvik - c.lua] (none) one two\n"},
    {"Wait()", "waiting ... 04294967295\n...exiting\n", ""},
};

class Console : public testing::TestWithParam<ConsoleCase> {};

TEST_P(Console, TextOnTheConsole) {
    TempDir dir;
    dir.write("c.lua", GetParam().lua);
    auto start = std::chrono::steady_clock::now();
    TarvikRun r = runTarvik({"c.lua"}, dir.path());
    // Without a terminal a box never waits, time-out or not: far under the minute of the
    // longest box, with room for a slow start on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, GetParam().err);
}

// Makes gtest show a failing case by its Lua source instead of as raw bytes.
void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.lua; }

INSTANTIATE_TEST_SUITE_P(Functions, Console, testing::ValuesIn(consoleCases));

}  // namespace
