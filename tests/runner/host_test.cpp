/*
 * Checks tarvik as a command-line host. The tests cover how arguments reach a script through the
 * cmd table, arg and the varargs, and the usual --help and --version options. They also cover the
 * /silent switch, finding a script with or without .lua, and an init.lua in the program folder.
 * Finally they check how script errors, bad handles and escaped exceptions become messages and
 * exit codes. Each test writes or copies small scripts into a temporary folder and inspects the
 * run's standard output, error text and exit code.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "tarvik_run.h"

namespace fs = std::filesystem;

namespace {

// cmd.str0 is expected to be this folder, with a trailing slash.
std::string programFolder() { return fs::path(TARVIK).parent_path().string() + "/"; }

TEST(TarvikHost, CommandTableHoldsEveryArgumentAsTyped) {
    TempDir dir;
    fs::copy_file(scriptPath("args.lua"), dir.file("args.lua"));
    // Backslashes, both kinds of quote and square brackets must pass through unchanged.
    const std::string odd = "C:\\data\\'single' \"double\" [square]";
    // The script is named without .lua, and an argument holding a newline shows that nothing
    // splits arguments on line breaks.
    TarvikRun r = runTarvik({"args", odd, "/SILENT", "line\nbreak"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // cmd.str1 is the script as typed and each later cmd.strN the next argument, /SILENT included.
    EXPECT_EQ(r.out, "str0=" + programFolder() + "\nstr1=args\nstr2=" + odd + "\nstr3=/SILENT\nstr4=line\nbreak\n");
}

// What people expect of a command-line program, as a table of cases.
TEST(TarvikHost, CommandLineHabits) {
    TempDir dir;
    // arg[-1] is compared with the program path built from cmd.str0, arg[0] is the script as
    // typed, and the trailing ... repeats the arguments as varargs.
    dir.write("args.lua", "print(arg[-1] == cmd.str0 .. 'tarvik', arg[0], #arg, arg[1], arg[2], ...)");
    // With '-' as the script name, the script is read from standard input; in the last case
    // /silent is only part of a longer argument and is passed on unchanged.
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string out;  // standard output begins with this
        std::string err;
    } cases[] = {
        {{"--help"}, "", "Usage: tarvik [--shard K/N] SCRIPT [ARGUMENT ...]\n", ""},
        {{"--version"}, "", "tarvik ", ""},
        {{"args.lua", "a b", "/x"}, "", "true\targs.lua\t2\ta b\t/x\ta b\t/x\n", ""},
        {{"args"}, "", "true\targs\t0\tnil\tnil\n", ""},
        {{"-", "one"}, "print('from stdin', cmd.str1, arg[0], arg[1], ...)", "from stdin\t-\t-\tone\tone\n", ""},
        {{"args.lua", "x\"/silent"}, "", "true\targs.lua\t1\tx\"/silent\tnil\tx\"/silent\n", ""},
    };
    fs::copy_file(TARVIK, dir.file("tarvik"));  // arg[-1] is the program as started
    for (const Case& c : cases) {
        TarvikRun r = runTarvik(c.args, dir.path(), {}, dir.file("tarvik"), c.input);
        EXPECT_EQ(r.exitCode, 0) << c.args[0] << r.err;
        // Only the start of standard output is compared, so --version may go on with more text.
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
        EXPECT_EQ(r.err, c.err);
    }
    // These two runs use the built program directly; only the help and version text are searched.
    EXPECT_NE(runTarvik({"--help"}, dir.path()).out.find("docs/scripting.md"), std::string::npos);
    EXPECT_NE(runTarvik({"--version"}, dir.path()).out.find("Lua 5.3"), std::string::npos);
}

TEST(TarvikHost, SilentDetachesTheConsole) {
    TempDir dir;
    // Printed output, the pause box and the error message would all appear without /silent; with
    // it, all are hidden, yet the error still gives exit code 1.
    dir.write("noisy.lua", "print('out') pause('box') error('failed')");
    TarvikRun r = runTarvik({"noisy.lua", "/silent"}, dir.path());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 1);
}

// "/silent" is tarvik's: cmd keeps every argument as typed, arg only the script's own.
TEST(TarvikHost, SilentIsNoArgumentOfTheScript) {
    TempDir dir;
    dir.write("a.lua", "io.open('seen', 'w'):write(#arg, ' ', table.concat(arg, ' '), ' ', select('#', ...), ' ', cmd.str3)");
    // /silent may sit between script arguments: cmd.str3 still holds it, while arg and ... see
    // only x and y.
    TarvikRun r = runTarvik({"a.lua", "x", "/silent", "y"}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(dir.read("seen"), "2 x y 2 /silent");
}

TEST(TarvikHost, ScriptNameGetsLuaOnlyWithoutExtension) {
    TempDir dir;
    dir.write("job.lua", "print('ran')");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {{"job"}, 0, "ran\n", ""},
        {{"job.txt"}, 1, "", "cannot open job.txt"},
        {{}, 1, "", "cannot open .lua"},
    };
    for (const Case& c : cases) {
        TarvikRun r = runTarvik(c.args, dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST(TarvikHost, RuntimeErrorShowsMessageWithTracebackAndFails) {
    TempDir dir;
    dir.write("bad.lua", "local function f() error('broken here') end\nf()\n");
    TarvikRun r = runTarvik({"bad.lua"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("bad.lua:1: broken here"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("stack traceback:"), std::string::npos);
    // A syntax error fails while loading, again with exit code 1.
    dir.write("syntax.lua", "print(");
    r = runTarvik({"syntax.lua"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("syntax.lua:1:"), std::string::npos) << r.err;
}

TEST(TarvikHost, InitScriptFromTheProgramFolderRunsFirst) {
    TempDir dir;
    // init.lua is looked for next to the program, so the program is copied into the folder where
    // init.lua is written.
    fs::copy_file(TARVIK, dir.file("tarvik"), fs::copy_options::overwrite_existing);
    dir.write("init.lua", "greeting = 'from init'");
    dir.write("main.lua", "print(greeting)");
    TarvikRun r = runTarvik({"main.lua"}, dir.path(), {}, dir.file("tarvik"));
    EXPECT_EQ(r.out, "from init\n");
    // A failing init.lua does not stop the main script: greeting stays nil and the run still
    // succeeds.
    dir.write("init.lua", "error('init fails')");
    r = runTarvik({"main.lua"}, dir.path(), {}, dir.file("tarvik"));
    EXPECT_EQ(r.out, "nil\n");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(TarvikHost, BadHandlesRaiseErrorsNamingTheFunction) {
    TempDir dir;
    // Each line is a pcall result that names the failing function and the argument it rejected.
    TarvikRun r = runTarvik({scriptPath("handles.lua"), dataPath("letter.html")}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "false\tQWsaveBody: argument 1 is not a live fill handle\n"
              "false\tQWfindAttribute: argument 1 is not a live fill handle\n"
              "false\tQWReset: argument 1 is not a live fill handle\n"
              "false\tQWsaveString: argument 1 is not a live stream handle\n"
              "false\tQWsaveString: argument 1 is not a live stream handle\n"
              "false\tQWmemoryStreamFree: argument 1 is not a live stream handle\n"
              "false\tQWsaveToStream: argument 1 is not a live stream handle\n"
              "false\tQWsavePrologue: argument 2 is not a table holding a stream handle\n"
              "false\tQWsaveBody: the table in argument 2 holds no live stream handle\n"
              "false\tQWsaveEpilogue: the table in argument 2 holds no live stream handle\n"
              "false\tcsvrecord: argument 1 is not a CSV handle returned by csvopen\n"
              "false\tcsvrecord: argument 1 is not a CSV handle returned by csvopen\n"
              "saved nothing\n");
}

TEST(TarvikHost, EscapedExceptionIsOneConsoleLineAndFails) {
    TempDir dir;
    // Writing into a folder that does not exist raises EFCreateError, which comes out as one error
    // line and exit code 1 after the script's earlier output.
    TarvikRun r = runTarvik({scriptPath("escape.lua"), dir.file("missing/x.html")}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_EQ(r.err, "EFCreateError: Cannot create file \"" + dir.file("missing/x.html") + "\". No such file or directory\n");
}

TEST(TarvikHost, PrintJoinsWithTabsAndNeedsStringsFromTostring) {
    TempDir dir;
    TarvikRun r = runTarvik({scriptPath("print.lua")}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // print separates values with tabs and prints an empty line when given no values; a tostring
    // result that is not a string makes it fail, as the caught message shows.
    EXPECT_EQ(r.out, "1\ttwo\tnil\ttrue\t2.5\n\nshown\nfalse\t'tostring' must return a string to 'print'\n");
}

}  // namespace
