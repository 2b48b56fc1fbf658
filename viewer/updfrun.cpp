/*
 * Keeps a hidden ".lumetra-run" list in a PDF folder, naming the viewer's process and each PDF it
 * writes. The constructor first reads a previous list. If that list's viewer still runs, it stops
 * there. Otherwise it moves the listed PDFs aside, names the owed documents, and starts a new
 * list. writing appends each name as it is written, and endedWell deletes the list.
 */
#include "updfrun.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "ufile.h"
#include "uinbox.h"
#include "ustr.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* listName = ".lumetra-run";

std::string listPath(const std::string& folder) { return (fs::path(folder) / listName).string(); }

// The first line names the run's viewer: a run still going is none of ours to judge.
bool runStillGoing(const std::string& firstLine) {
    pid_t pid = 0;
    // The eight characters skipped are "lumetra " itself.
    if (!startsWith(firstLine, "lumetra ") || !numberInRange(std::string_view(firstLine).substr(8), 1, INT32_MAX, pid))
        return false;
    // A list naming this very process, or a process that is gone, is a dead run. The /proc comm
    // check stops a reused pid of another program from counting.
    if (pid == getpid() || (kill(pid, 0) != 0 && errno != EPERM)) return false;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return std::getline(comm, name) && name == "lumetra";
}

std::string stamp() {
    char text[32];
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves the listed PDFs that are there into a hidden folder; the names moved.
std::vector<std::string> moveAside(const std::string& folder, const std::vector<std::string>& listed, fs::path& aside) {
    std::vector<std::string> moved;
    // The leading "." keeps the folder out of joins and out of the list's name filter; the stamp
    // and pid make each folder's name distinct.
    aside = fs::path(folder) / (".set-aside-" + stamp() + "-" + std::to_string(getpid()));
    for (const auto& name : listed) {
        const fs::path from = fs::path(folder) / name;
        std::error_code ec;
        // symlink_status means a listed symlink is not followed and not moved; the folder is
        // created only once a file is actually moved.
        if (!fs::is_regular_file(fs::symlink_status(from, ec))) continue;
        fs::create_directories(aside, ec);
        fs::rename(from, aside / name, ec);
        if (!ec) moved.push_back(name);
    }
    return moved;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

}  // namespace

TPdfRun::TPdfRun(std::string folder, const std::string& inbox, const std::vector<uint32_t>& owed, std::string& notice)
    : ffolder(std::move(folder)) {
    std::ifstream before(listPath(ffolder));
    std::string line;
    const bool hadList = static_cast<bool>(std::getline(before, line));
    // The list stays as the running viewer wrote it.
    if (hadList && runStillGoing(line)) return;  // another viewer writes here now
    std::vector<std::string> left;
    // Only lines shaped like plain file names, with no "/" and no leading ".", are moved, so a
    // damaged list cannot reach outside the folder.
    while (std::getline(before, line))
        if (!line.empty() && line.find('/') == std::string::npos && line[0] != '.') left.push_back(line);
    fs::path aside;
    const std::vector<std::string> moved = moveAside(ffolder, left, aside);
    std::vector<std::string> unwritten;
    // Each owed document's hidden ".owed" marker is removed, since it is now named in the notice.
    for (uint32_t n : owed) {
        unwritten.push_back((fs::path(inbox) / numberedName(n, "html")).string());
        ::unlink((fs::path(ffolder) / ("." + numberedName(n, "pdf") + ".owed")).c_str());
    }
    if (!moved.empty())
        notice += "the PDFs of a run into " + ffolder + " that did not end well are set aside in " + aside.string() +
                  ": " + listed(moved) + "\n";
    if (!unwritten.empty())
        notice += "documents a run into " + ffolder + " filed and did not write (a rerun sends them again): " +
                  listed(unwritten) + "\n";
    std::string error;
    // The new list starts with this viewer's pid and is readable by the owner only; a failure to
    // write it is ignored.
    writeFileAtomic(listPath(ffolder), "lumetra " + std::to_string(getpid()) + "\n", error, 0600);
}

bool TPdfRun::writing(const std::string& name) {
    names.insert(name);
    // The list is reopened for each name, so each line reaches the file before that PDF's write
    // begins. The name is remembered in names even when listing fails.
    const int fd = ::open(listPath(ffolder).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const std::string line = name + "\n";
    const bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    return ::close(fd) == 0 && ok;
}

void TPdfRun::endedWell() { ::unlink(listPath(ffolder).c_str()); }
