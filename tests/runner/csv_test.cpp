/*
 * Drives the CSV reader through Lua scripts run by the program. A table of byte-level edge cases
 * is dumped by csvdump.lua and compared exactly. Malformed records must raise errors that pcall
 * can catch, and short records must give one summary warning per file. Four hundred random files
 * are compared with Python's csv module. Further tests cover handle numbering, missing files,
 * directories, script errors raised while a record is being handled, and currency text under two
 * locales. Each test writes its inputs into its own TempDir and runs the child there, so bare
 * names like data.csv resolve inside it.
 */
#include <algorithm>
#include <random>
#include <gtest/gtest.h>

#include "tarvik_run.h"

namespace {

// separator and csv1 become csvdump.lua's third and fourth arguments. With both empty, the cases
// read commas and take names from a header. The case with ";" and "false" shows csv1 "false"
// naming the fields field1, field2 and so on instead.
struct CsvCase {
    const char* name;
    std::string bytes;
    std::string separator, csv1;
    std::string expected;  // records as csvdump.lua prints them, after "handle 1"
};

// Joins prefix plus 1..n with commas, e.g. fields(3, "v") gives "v1,v2,v3"; n of zero or less
// gives an empty string.
std::string fields(int n, const char* prefix) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += (i > 1 ? "," : "") + std::string(prefix) + std::to_string(i);
    return s;
}

// field1=<v1> ... field30=<v30> in the sorted order the dump prints.
std::string thirtyFields() {
    // Sorting compares strings, so field10 comes before field2. n.substr(5) drops "field", so
    // "field10" pairs with "<v10>".
    std::vector<std::string> names;
    for (int i = 1; i <= 30; ++i) names.push_back("field" + std::to_string(i));
    std::sort(names.begin(), names.end());
    std::string line;
    for (const std::string& n : names) line += (line.empty() ? "" : " ") + n + "=<v" + n.substr(5) + ">";
    return line + "\n";
}

// Notes on some cases. "thirty names" feeds 32 fields yet expects only field1..field30, so the
// fields past the thirtieth are dropped. "zero byte" passes length 8 because the constructor would
// otherwise stop at the embedded \0. The huge field is 3 << 20 = 3145728 bytes, and the dump
// prints it as "#" followed by its length. A header with no record, and an empty file, give no
// records.
const CsvCase csvCases[] = {
    {"header and one record", "name,amount\r\nAnn,12.5\r\n", "", "", "amount=<12.5> name=<Ann>\n"},
    {"no header, other separator", "a;b\r\nc;d\r\n", ";", "false", "field1=<a> field2=<b>\nfield1=<c> field2=<d>\n"},
    {"quoted separator", "n,v\r\n\"a, b\",x\r\n", "", "", "n=<a, b> v=<x>\n"},
    {"quoted line break", "n,v\r\n\"one\r\ntwo\",x\r\n", "", "", "n=<one\\r\\ntwo> v=<x>\n"},
    {"doubled quote", "n\r\n\"say \"\"hi\"\"\"\r\n", "", "", "n=<say \"hi\">\n"},
    {"two adjacent quotes stay two", "n\r\n\"a\"\"\"\"b\"\r\n", "", "", "n=<a\"\"b>\n"},
    {"thirty names without header", fields(32, "v") + "\n", "", "false", thirtyFields()},
    {"last line without line break", "n,v\r\n1,2\r\n3,4", "", "", "n=<1> v=<2>\nn=<3> v=<4>\n"},
    {"byte order mark", "\xEF\xBB\xBFname\nAnn\n", "", "", "name=<Ann>\n"},
    {"latin-1 first byte is data", "\xC4pfel\n1\n", "", "", "\xC4pfel=<1>\n"},
    {"zero byte separates", std::string("a,b\n1\0" "2\n", 8), "", "", "a=<1> b=<2>\n"},
    {"empty line gives an empty record", "a\r\n\r\n2\r\n", "", "", "\na=<2>\n"},
    {"LF LF ends one record", "a\n1\n\n2\n", "", "", "a=<1>\na=<2>\n"},
    {"empty last field is empty text", "a,b\n1,\n", "", "", "a=<1> b=<>\n"},
    {"empty fields wherever they stand", "a,b,c\n,,\n1,,\n,2,\n", "", "", "a=<> b=<> c=<>\na=<1> b=<> c=<>\na=<> b=<2> c=<>\n"},
    {"empty last field at the end of the file", "a,b\n1,", "", "", "a=<1> b=<>\n"},
    {"quoted empty field", "a,b\n\"\",\"\"\n", "", "", "a=<> b=<>\n"},
    {"header ending in a separator names a column \"\"", "a,b,\n1,2,3\n", "", "", "=<3> a=<1> b=<2>\n"},
    {"CR, LF CR and CR CR end records", "a\r1\n\r2\r\r3\r", "", "", "a=<1>\na=<2>\na=<3>\n"},
    {"quote in the middle of a field is a letter", "a,b,c\nx\"y,z\"w,v\n", "", "", "a=<x\"y> b=<z\"w> c=<v>\n"},
    {"stray quote loses no record", "n,c\nPat O\"Brien,Cork\nAnn,Dublin\n", "", "", "c=<Cork> n=<Pat O\"Brien>\nc=<Dublin> n=<Ann>\n"},
    {"quote after a space is a letter", "a,b\n \"x\",y\n", "", "", "a=< \"x\"> b=<y>\n"},
    {"text after a closing quote joins the field", "a,b\n\"x\"yz,\"p\" q\n", "", "", "a=<xyz> b=<p q>\n"},
    {"quote after a closing quote's text is a letter", "a\n\"x\"y\"z\n", "", "", "a=<xy\"z>\n"},
    {"later equal name wins", "a,a\n1,2\n", "", "", "a=<2>\n"},
    {"header without line break", "a,b", "", "", ""},
    {"empty file", "", "", "", ""},
    {"huge field", "a\n\"" + std::string(3 << 20, 'x') + "\"\n", "", "", "a=<#3145728>\n"},
};

class CsvRead : public testing::TestWithParam<CsvCase> {};

// The dump's whole output is checked: "handle 1", then the records, then "end". On a bad exit
// code, standard error is shown.
TEST_P(CsvRead, RecordsAsTheScriptSeesThem) {
    const CsvCase& c = GetParam();
    TempDir dir;
    dir.write("data.csv", c.bytes);
    TarvikRun r = runTarvik({scriptPath("csvdump.lua"), "data.csv", c.separator, c.csv1}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "handle 1\n" + c.expected + "end\n");
}

void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }

// The fourth argument is gtest's generator that names each instance.
INSTANTIATE_TEST_SUITE_P(EdgeCases, CsvRead, testing::ValuesIn(csvCases), caseName<testing::TestParamInfo<CsvCase>>);

// A record that does not fit the header is an error naming file, line and record, which
// the script can catch and go on with the next record.
struct BadShape {
    const char* name;
    std::string bytes;
    std::string error;  // after "csvrecord: "
};

const BadShape badShapes[] = {
    {"more fields than the header", "a,b\n1,2,3\nx,y\n", "data.csv:2: record 1 has 3 fields where the header has 2"},
    {"an empty last field counts", "a,b\n1,2,\nx,y\n", "data.csv:2: record 1 has 3 fields where the header has 2"},
    {"lines counted inside quotes", "a,b\n\"x\r\ny\",1\n2,3,4\nx,y\n", "data.csv:4: record 2 has 3 fields where the header has 2"},
    {"quote left open", "a,b\n1,2\n\"x,y\nz\n", "data.csv:3: record 2: the quote opened here is not closed by the end of the file"},
    {"quote left open names its own line", "a,b\n\"p\nq\",\"y\nz\n",
     "data.csv:3: record 1: the quote opened here is not closed by the end of the file"},
};

class CsvShape : public testing::TestWithParam<BadShape> {};

TEST_P(CsvShape, IsACatchableErrorWithFileLineAndRecord) {
    const BadShape& c = GetParam();
    TempDir dir;
    dir.write("data.csv", c.bytes);
    // pcall gives ok false with the message when csvrecord raises, and the loop goes on to the
    // next record. ok true with no record ends the loop. Otherwise the loop prints "record" with
    // the third value csvrecord returns.
    dir.write("t.lua",
              "local h = csvopen('data.csv')\n"
              "while true do\n"
              "  local ok, r, n = pcall(csvrecord, h)\n"
              "  if ok and not r then break end\n"
              "  print(ok and ('record ' .. n) or r)\n"
              "end\n");
    TarvikRun r = runTarvik({"t.lua"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("csvrecord: " + c.error + "\n"), std::string::npos) << r.out;
    // The absence of a traceback shows the error reached the script as a plain message, not as an
    // uncaught failure.
    EXPECT_EQ(r.out.find("stack traceback"), std::string::npos);
}

void PrintTo(const BadShape& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Records, CsvShape, testing::ValuesIn(badShapes), caseName<testing::TestParamInfo<BadShape>>);

// Exporters leave trailing empty fields out: such records are read, and said once.
TEST(CsvRecord, ShortRecordsAreReadWithTheirFieldsAbsentAndSaidOnce) {
    TempDir dir;
    dir.write("data.csv", "a,b,c\n1,2,3\n4,5\n\"x\ny\"\n7,8,9\n");
    dir.write("early.csv", "a,b\n1\n2\n3,4\n");
    dir.write("t.lua",
              "local h = csvopen('data.csv')\n"
              "while true do\n"
              "  local r = csvrecord(h)\n"
              "  if not r then break end\n"
              "  print(r.a, r.b, r.c)\n"
              "end\n"
              "print(csvrecord(h))\n"
              "local e = csvopen('early.csv')\n"
              "print(csvrecord(e).a)\n");
    TarvikRun r = runTarvik({"t.lua"}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The empty line comes from the second print(csvrecord(h)): after the last record, csvrecord
    // returns no values at all, not nil.
    EXPECT_EQ(r.out, "1\t2\t3\n4\t5\tnil\nx\ny\tnil\tnil\n7\t8\t9\n\n1\n");
    EXPECT_EQ(r.err,
              "tarvik: data.csv: 2 records have fewer fields than the header; the missing fields are absent (the first "
              "at data.csv:3)\n"
              "tarvik: early.csv: 1 record has fewer fields than the header; the missing fields are absent (the first "
              "at early.csv:2)\n");
}

// Generated files read by tarvik and by Python's csv module (default dialect) give the
// same records; a quote left open is an error exactly where Python's strict mode finds
// the data ending inside quotes.
TEST(CsvRead, AgreesWithPythonsCsvModuleOnGeneratedFiles) {
    // Repeating "," and the quote raises their odds, and "\xE9" adds a byte outside ASCII. The
    // fixed seed makes the same 400 files, each of 0 to 30 pieces, on every run.
    const char* pieces[] = {"a", "b", "c", " ", "\xE9", ",", ",", "\"", "\"", "\"\"", "\n", "\r\n", "\r", "x\"y"};
    std::mt19937 random(20261214);
    TempDir dir;
    std::vector<std::string> names;
    for (int n = 0; n < 400; ++n) {
        std::string bytes;
        for (int k = std::uniform_int_distribution<int>(0, 30)(random); k > 0; --k)
            bytes += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
        names.push_back("g" + std::to_string(n) + ".csv");
        dir.write(names.back(), bytes);
    }
    std::vector<std::string> args{scriptPath("csvrows.lua")};
    args.insert(args.end(), names.begin(), names.end());
    TarvikRun ours = runTarvik(args, dir.path());
    ASSERT_EQ(ours.exitCode, 0) << ours.err;
    // A line "END" after the data stays a record of its own unless a quote is left open.
    std::vector<std::string> pyArgs{"-c",
        "import csv, io, sys\n"
        "for name in sys.argv[1:]:\n"
        "    print('file ' + name)\n"
        "    with open(name, newline='', encoding='latin-1') as f: text = f.read()\n"
        "    rows = list(csv.reader(io.StringIO(text + '\\nEND\\n', newline='')))\n"
        "    closed = rows[-1] == ['END']\n"
        "    for row in rows[:-1]:\n"
        "        if row: print('[' + ' '.join(v.encode('latin-1').hex() for v in row[:30]) + ']')\n"
        "    if not closed: print('open quote')\n"};
    pyArgs.insert(pyArgs.end(), names.begin(), names.end());
    // The fourth argument names the program to run, here python3 with the same file list.
    TarvikRun python = runTarvik(pyArgs, dir.path(), {}, "/usr/bin/python3");
    ASSERT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(ours.out, python.out);
    // More than 400 rows guards against the comparison passing on nearly empty output.
    EXPECT_GT(std::count(python.out.begin(), python.out.end(), '['), 400);
}

TEST(CsvRecord, AScriptErrorNamesTheRecordAndLineItWasHandling) {
    TempDir dir;
    dir.write("data.csv", "name,price\nAnn,1\n\"Bo\nB\",x\nCy,3\n");
    dir.write("t.lua",
              "local h = csvopen('data.csv')\n"
              "while true do\n"
              "  local r = csvrecord(h)\n"
              "  if not r then break end\n"
              "  if not tonumber(r.price) then error('no price for ' .. r.name) end\n"
              "end\n");
    TarvikRun r = runTarvik({"t.lua"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("t.lua:5: no price for Bo\n| B\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(the last CSV record taken: record 2 of data.csv, line 3)"), std::string::npos) << r.err;
}

TEST(CsvOpen, MissingFileGivesMinusOneAndTheMessage) {
    TempDir dir;
    TarvikRun r = runTarvik({scriptPath("csvdump.lua"), "nothere.csv"}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    // A missing file is not fatal: the message goes to standard output and into an error box on
    // standard error, and csvopen returns -1.
    EXPECT_EQ(r.out, "?File \"nothere.csv\" does not exist\nhandle -1\n");
    EXPECT_NE(r.err.find("| ?File \"nothere.csv\" does not exist"), std::string::npos) << r.err;
}

// Handles are numbered in opening order, and reading b before a shows that each handle keeps its
// own position.
TEST(CsvOpen, HandlesCountFromOneAndUnknownOnesAreErrors) {
    TempDir dir;
    dir.write("a.csv", "x\n1\n");
    dir.write("b.csv", "y\n2\n");
    dir.write("t.lua",
              "local a, b = csvopen('a.csv'), csvopen('b.csv')\n"
              "print(a, b, csvrecord(b).y, csvrecord(a).x)\n"
              "csvrecord(3)\n");
    TarvikRun r = runTarvik({"t.lua"}, dir.path());
    EXPECT_EQ(r.out, "1\t2\t2\t1\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("t.lua:3: csvrecord: argument 1 is not a CSV handle returned by csvopen"), std::string::npos)
        << r.err;
}

TEST(CsvOpen, FolderInsteadOfFileIsAnEscapedError) {
    TempDir dir;
    TarvikRun r = runTarvik({scriptPath("csvdump.lua"), "."}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // Opening a directory raises an exception that leaves the script: exit code 1 and no standard
    // output.
    EXPECT_EQ(r.err, "Exception: Cannot open file \".\". Is a directory\n");
}

struct CurrencyCase {
    const char* locale;
    const char* expected;
};

TEST(Currency, MoneyTextInTheUsersLocale) {
    // In both locales, nil and blank text give one space, 'abc' gives zero, and 0.00004 gives
    // zero. 12.34565 rounds to 12.35, and the string '1000000' is taken as a number. Only the
    // grouping and decimal marks change between the two locales.
    const char* script =
        "print(currency(nil), currency('  '), currency(2), currency('abc'), currency(1234.5),"
        " currency(-1234.5), currency('1000000'), currency(0.00004), currency(12.34565))";
    const CurrencyCase cases[] = {
        {"en_US.UTF-8", " \t \t2.00\t0.00\t1,234.50\t-1,234.50\t1,000,000.00\t0.00\t12.35\n"},
        {"de_DE.UTF-8", " \t \t2,00\t0,00\t1.234,50\t-1.234,50\t1.000.000,00\t0,00\t12,35\n"},
    };
    TempDir dir;
    dir.write("c.lua", script);
    for (const CurrencyCase& c : cases) {
        // LC_ALL goes into the child's environment only, so the locale of the test process is
        // untouched.
        TarvikRun r = runTarvik({"c.lua"}, dir.path(), {std::string("LC_ALL=") + c.locale});
        EXPECT_EQ(r.out, c.expected) << c.locale;
    }
}

}  // namespace
