// Runs the real tarvik binary and collects what it printed and its exit code.
#pragma once

#include <cctype>
#include <string>
#include <vector>

struct TarvikRun {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error (message boxes, balloons)
};

// A fresh folder under the test temp dir, removed again at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string dir;
};

// Longest a run may take before it is killed and the test fails.
inline constexpr int runLimitSeconds = 60;

// Runs `program` (tarvik by default) in `cwd` with `args`; `env` entries ("NAME=value")
// are added to a clean environment without a session bus. Standard input is `input`.
TarvikRun runTarvik(const std::vector<std::string>& args, const std::string& cwd,
                    const std::vector<std::string>& env = {}, const std::string& program = TARVIK,
                    const std::string& input = {});
// A script from tests/runner/scripts, or a data file from tests/runner/data.
std::string scriptPath(const std::string& name);
std::string dataPath(const std::string& name);
std::string readFile(const std::string& path);

// A test name from a case's `name`: letters and digits, everything else "_".
template <class Info>
std::string caseName(const Info& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return n;
}
