/*
 * Files the messages read from a ring into an inbox folder: each document is written whole under
 * the next free number, commands go to commands.log and pipe requests to pipe.log. TInbox keeps
 * that number in fnext, guarded by flock; it starts one past the largest numbered file and rises
 * only after a document is written. readRing loops over the ring's buffers. It passes each one to
 * TInbox::take through fileBuffer, which retries. Before filing, it records the coming number as
 * the ring's read tag, so a later reader can tell whether that document already reached the
 * folder. The free functions make and check folders, clear temporaries, list owed PDFs and prune
 * old documents.
 */
#include "uinbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "qwerror.h"
#include "ufile.h"
#include "ummio.h"
#include "ustr.h"

namespace fs = std::filesystem;

namespace {

// Reader passes are short so that a stopping viewer notices soon.
constexpr int readerTimeoutMs = 20;
// A document that could not be filed is tried again after this pause.
constexpr auto retryPause = std::chrono::milliseconds(200);

// The next number is one more: a file named after a larger one is no document of ours.
constexpr uint32_t maxDocumentNumber = 999999999;

// Returns 0 for anything that is not digits plus ".html" in 1..maxDocumentNumber, so 0 doubles as
// "not a document": "000042.html" gives 42, while "42.htm" and "x1.html" give 0.
uint32_t numberOf(const fs::path& p) {
    std::string stem = p.stem().string();
    if (p.extension() != ".html" || stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    uint32_t n = 0;
    return numberInRange(stem, 1u, maxDocumentNumber, n) ? n : 0;
}

// Must run right after the failing call, before anything else can change errno.
std::string osError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

void makeFolders(const std::string& path, TfolderAccess access) {
    const bool own = access == TfolderAccess::user;
    std::string error;
    // Links are resolved first, so the folders made and checked are the real ones.
    const std::string real = resolveLinks(path, TlinkPolicy::follow, error);
    if (real.empty()) throw Exception("cannot use the folder " + path + ": " + error);
    fs::path sofar;
    // A path's first part is its root, so mkdir("/") fails with EEXIST and is passed over like any
    // existing parent.
    for (const auto& part : fs::path(real)) {
        sofar /= part;
        if (mkdir(sofar.c_str(), own ? 0700 : 0777) == 0) {
            // mkdir's mode is cut by the umask; chmod makes it exactly 0700.
            if (own) chmod(sofar.c_str(), 0700);
        } else if (errno != EEXIST) {
            throw Exception("cannot make the folder " + sofar.string() + ": " + std::strerror(errno));
        }
    }
    // Another user's folder (or one others may write) could take our files elsewhere.
    if (const std::string why = foreignFolderReason(real); !why.empty())
        throw Exception("cannot use the folder " + path + ": " + why);
}

void checkWritable(const std::string& folder) {
    // Making entries needs both write and search permission on the folder.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        throw Exception("cannot write in the folder " + folder + ": " + std::strerror(errno));
}

// ".000001.pdf.Ab3dEf": what writeFileAtomic leaves when it is killed.
int removeTemporaries(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        size_t dot = name.rfind('.');
        // Keeps names that start with a dot and end in a dot plus six characters.
        // ".000001.pdf.Ab3dEf" is 18 long with its last dot at 11, and 18 - 11 = 7. A
        // ".000007.pdf.owed" mark has only four letters after the dot, so it survives.
        if (name.size() < 2 || name[0] != '.' || dot == 0 || name.size() - dot != 7) continue;
        fs::path inner = name.substr(1, dot - 1);
        if (inner.extension() != ".html" && inner.extension() != ".pdf") continue;
        std::string stem = inner.stem().string();
        if (stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos) continue;
        if (::unlink(e.path().c_str()) == 0) ++removed;
    }
    return removed;
}

std::vector<uint32_t> owedPdfs(const std::string& folder) {
    std::vector<uint32_t> owed;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // ".000007.pdf." and then "owed" or the six letters of a temporary.
        const size_t at = name.find(".pdf.", 1);
        // at from 2 to 11 means one to ten digits. ".000007.pdf.owed" has at = 7, digits "000007"
        // and rest "owed", and yields 7.
        if (name[0] != '.' || at == std::string::npos || at < 2 || at > 11) continue;
        const std::string digits = name.substr(1, at - 1), rest = name.substr(at + 5);
        if (rest != "owed" && rest.size() != 6) continue;
        uint32_t n = 0;
        if (digits.find_first_not_of("0123456789") == std::string::npos && numberInRange(digits, 1u, maxDocumentNumber, n))
            owed.push_back(n);
    }
    std::sort(owed.begin(), owed.end());
    // A mark and a temporary for the same number would otherwise list it twice.
    owed.erase(std::unique(owed.begin(), owed.end()), owed.end());
    return owed;
}

int cleanInbox(const std::string& folder, int days) {
    // With days = 0 the cut-off is now, so every document but the newest goes.
    const auto before = fs::file_time_type::clock::now() - std::chrono::hours(24) * days;
    std::vector<std::pair<uint32_t, fs::path>> old;
    uint32_t newest = 0;
    int removed = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // The shard folder itself then fails numberOf and is skipped below.
        if (e.is_directory() && startsWith(name, "shard-")) removed += cleanInbox(e.path().string(), days);
        const uint32_t n = numberOf(e.path());
        if (n == 0 || !e.is_regular_file()) continue;
        // newest is taken over all numbered files, old or not. If 1 and 2 are both old, only 1 is
        // removed, and the constructor still finds 2 and goes on at 3.
        newest = std::max(newest, n);
        if (e.last_write_time(ec) < before) old.emplace_back(n, e.path());
    }
    for (const auto& [n, path] : old)
        if (n != newest && ::unlink(path.c_str()) == 0) ++removed;
    return removed;
}

std::string numberedName(uint32_t n, const char* extension) {
    char name[32];
    // %06u pads to six digits and widens beyond that: 1234567 gives "1234567.html". Ten digits and
    // an extension fit in 32 bytes.
    std::snprintf(name, sizeof name, "%06u.%s", n, extension);
    return name;
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the rest is written again. EINTR is retried;
        // any other failure leaves errno for osError.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

TInbox::TInbox(std::string folder, bool own) : ffolder(std::move(folder)), fown(own) {
    makeFolders(ffolder, own ? TfolderAccess::user : TfolderAccess::umask);
    struct stat st {};
    // mkdir leaves an existing folder's mode alone, so one we own is closed to others here.
    if (own && stat(ffolder.c_str(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) != 0)
        chmod(ffolder.c_str(), 0700);
    // The cap on numberOf keeps + 1 from overflowing. An empty folder leaves fnext at 1.
    for (const auto& e : fs::directory_iterator(ffolder)) fnext = std::max(fnext, numberOf(e.path()) + 1);
}

std::string TInbox::defaultFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored, and "." stands in when HOME is unset.
    std::string base = data && *data == '/' ? data : std::string(home ? home : ".") + "/.local/share";
    return base + "/lumetra/inbox";
}

TTakeResult TInbox::take(const uint8_t* buffer, std::string& error) {
    uint8_t kind = 0;
    std::string_view payload;
    if (!mmGetMessage(buffer, kind, payload)) return tk_invalid;
    bool ok = true;
    // The end mark is tested before the document kinds, so a last document with an end-mark
    // payload takes no number.
    if (mmIsEndMark(kind, payload)) {
        ok = true;
    } else if (kind == mk_document || kind == mk_lastDocument) {
        ok = writeDocument(payload, error);
    } else if (kind == mk_command) {
        ok = appendLine("commands.log", payload, error);
    } else if (kind == mk_mark) {
        std::lock_guard hold(flock);
        // fnext - 1 is the last number filed, or 0 if none.
        if (onMark) onMark(payload, fnext - 1);
    } else if (kind != mk_none) {
        return tk_invalid;
    }
    return ok ? tk_filed : tk_failed;
}

// A numbered file is whole or absent; the number is used up only once it is filed.
bool TInbox::writeDocument(std::string_view payload, std::string& error) {
    // The lock spans writing, onFiled and the increment, so numbers and callbacks stay in filing
    // order. A failed write keeps fnext, so the retry reuses the same number.
    std::lock_guard hold(flock);
    std::string target = (fs::path(ffolder) / numberedName(fnext, "html")).string();
    if (!writeFileAtomic(target, payload, error, fown ? 0600 : -1)) {
        error = "cannot file " + target + ": " + error;
        return false;
    }
    if (onFiled) onFiled(fnext, target, payload);
    ++fnext;
    return true;
}

uint32_t TInbox::nextNumber() {
    std::lock_guard hold(flock);
    return fnext;
}

bool TInbox::holds(uint32_t number, std::string_view payload) const {
    std::string path = (fs::path(ffolder) / numberedName(number, "html")).string();
    std::error_code ec;
    // A size mismatch or a missing file answers false without reading.
    if (fs::file_size(path, ec) != payload.size() || ec) return false;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(payload.size(), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return in && bytes == payload;
}

std::vector<uint32_t> TInbox::filedNumbers() const {
    std::vector<uint32_t> numbers;
    for (const auto& e : fs::directory_iterator(ffolder))
        if (uint32_t n = numberOf(e.path())) numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool TInbox::logRequest(std::string_view request, std::string_view reply, std::string& error) {
    std::string line(request);
    line += '\t';
    line += reply;
    return appendLine("pipe.log", line, error);
}

// A line that cannot be written whole is cut off again.
bool TInbox::appendLine(const char* file, std::string_view line, std::string& error) {
    std::lock_guard hold(flock);
    std::string path = (fs::path(ffolder) / file).string();
    // O_NOFOLLOW refuses a link in place of the log; O_APPEND puts each write at the end.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, fown ? 0600 : 0666);
    if (fd < 0) {
        error = osError("cannot open " + path);
        return false;
    }
    // The length before writing is where a partial line is cut back to.
    off_t before = lseek(fd, 0, SEEK_END);
    std::string whole(line);
    whole += '\n';
    bool ok = writeAll(fd, whole);
    if (!ok) {
        error = osError("cannot write " + path);
        // The lock serialises appends in this process only.
        if (before >= 0 && ftruncate(fd, before) != 0) error += " (and cannot cut the partial line off)";
    }
    if (close(fd) != 0 && ok) {
        error = osError("cannot close " + path);
        ok = false;
    }
    return ok;
}

namespace {

// The document a dead viewer filed and had not marked as read yet.
bool filedBefore(const Tmmio& ring, const TInbox& inbox, const uint8_t* buffer) {
    uint8_t kind = 0;
    std::string_view payload;
    uint32_t tag = ring.mmTakenOverTag();
    // The previous reader set the tag to the number it was filing. If that file holds these exact
    // bytes, filing finished but the read was never marked, so filing again would duplicate it. A
    // tag of 0 means there is nothing to check.
    return tag != 0 && mmGetMessage(buffer, kind, payload) && inbox.holds(tag, payload);
}

// Files one buffer, trying again while the viewer runs; false once it stops first.
bool fileBuffer(Tmmio& ring, const uint8_t* buffer, const std::string& name, TInbox& inbox,
                const std::atomic<bool>& stopping, std::string& error) {
    for (bool said = false;;) {
        TTakeResult r = inbox.take(buffer, error);
        // An invalid buffer is reported and then treated as done, so the ring moves past it.
        if (r == tk_invalid) std::cerr << "lumetra: ring " << name << ": a buffer without a valid message\n";
        if (r != tk_failed) {
            // A trouble message sent earlier is cleared once filing works.
            if (said) ring.mmReaderTrouble("");
            return true;
        }
        if (!said) {
            std::cerr << "lumetra: ring " << name << ": " << error << "; trying again\n";
            ring.mmReaderTrouble(error);  // a writer waiting on a full ring hears why
        }
        said = true;
        // stopping is checked only after a failed try, so every buffer gets at least one attempt.
        if (stopping) return false;
        std::this_thread::sleep_for(retryPause);
    }
}

}  // namespace

namespace {
thread_local bool leftoverNow = false;

bool holdsDocument(const uint8_t* buffer) {
    uint8_t kind = 0;
    std::string_view payload;
    return mmGetMessage(buffer, kind, payload) && (kind == mk_document || kind == mk_lastDocument) &&
           !mmIsEndMark(kind, payload);
}
}  // namespace

bool filingLeftover() { return leftoverNow; }

bool readRing(Tmmio& ring, const std::string& name, TInbox& inbox, const std::atomic<bool>& stopping,
              TUnfiled& unfiled, int leftovers) {
    ring.mmTimeout(readerTimeoutMs);
    bool ok = true;
    // The loop ends only when stopping is set and no buffer is ready, so whatever is in the ring
    // is drained first.
    while (!(stopping && ring.mmWouldReadBlock())) {
        const uint8_t* buffer = nullptr;
        try {
            buffer = ring.mmWaitforRead();
        } catch (const Exception& e) {
            // With the 20 ms timeout, an idle ring throws this message, and the loop goes back to
            // recheck stopping.
            if (std::string_view(e.what()) == "Stream reader stalled") continue;  // idle: keep waiting
            std::cerr << "lumetra: ring " << name << ": " << e.what() << "\n";
            unfiled.why = "ring " + name + ": " + e.what();
            ok = false;
            break;
        }
        leftoverNow = leftovers > 0 && holdsDocument(buffer);
        // Only documents use up leftovers, by the same rule take uses to give a number.
        leftovers -= leftoverNow;
        if (!filedBefore(ring, inbox, buffer)) {
            // The tag is set before filing, so a reader that takes over after a crash can
            // recognise the document through filedBefore.
            ring.mmReadTag(inbox.nextNumber());
            if (!fileBuffer(ring, buffer, name, inbox, stopping, unfiled.why)) {
                unfiled.count = ring.mmUnreadDocuments();
                std::cerr << "lumetra: ring " << name << ": " << unfiled.count
                          << (unfiled.count == 1 ? " document was" : " documents were")
                          << " not filed; the ring keeps them for the next viewer\n";
                ok = false;
                // Breaking before mmReadDone leaves the buffer unread in the ring.
                break;
            }
        }
        ring.mmReadDone();
    }
    leftoverNow = false;
    // Runs on every way out of the loop.
    ring.mmEndReading();
    return ok;
}
