// Where the stand-in viewer puts what it receives: documents as numbered files,
// commands as lines of commands.log, pipe requests as lines of pipe.log. In its default
// inbox folders are 0700 and files 0600, the user's alone; in folders the author names
// they are made as the umask says.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class Tmmio;

// Each missing folder of path is made: 0700 whatever the umask (`user`), or as the umask
// says (folders the author names, which a print service in another account may read).
// Raises when one cannot be, when a link on the way is another user's in a shared folder,
// or when the folder belongs to another user or others may write in it.
enum class TfolderAccess : uint8_t { user, umask };
void makeFolders(const std::string& path, TfolderAccess access);
// Raises when files cannot be made in the folder (read-only, not ours).
void checkWritable(const std::string& folder);
// Removes what a writer killed half-way left: ".NAME.XXXXXX" temporaries of numbered
// files. Returns how many.
int removeTemporaries(const std::string& folder);
// The documents whose PDF a viewer promised this folder and did not finish: a mark
// ".NNNNNN.pdf.owed" or a half-written ".NNNNNN.pdf.XXXXXX". In order, each once.
std::vector<uint32_t> owedPdfs(const std::string& folder);
// Removes the documents filed in folder (and its shard-K-of-N folders) more than `days`
// days ago, always keeping the newest of each folder so that numbering goes on; how many.
int cleanInbox(const std::string& folder, int days);
// The file name of document n with `extension` ("html", "pdf"): 000001.html.
std::string numberedName(uint32_t n, const char* extension);

enum TTakeResult : uint8_t { tk_filed, tk_invalid, tk_failed };

class TInbox {
public:
    // Makes the folder (and missing parents): the default one (`own`) 0700, closing an
    // existing one to others, with files 0600; a folder the author names, and its files,
    // as the umask says.
    TInbox(std::string folder, bool own);
    // $XDG_DATA_HOME/lumetra/inbox (default ~/.local/share/lumetra/inbox).
    static std::string defaultFolder();

    // Files one ring buffer's message. tk_failed (with the reason in `error`) leaves
    // nothing half-written, and the same buffer may be offered again.
    // The end mark of a series is not filed and takes no number.
    TTakeResult take(const uint8_t* buffer, std::string& error);
    // The number the next document will be filed under.
    uint32_t nextNumber();
    // Document `number` is filed already with exactly these bytes.
    bool holds(uint32_t number, std::string_view payload) const;
    // The numbers of the documents filed here, in order.
    std::vector<uint32_t> filedNumbers() const;
    bool logRequest(std::string_view request, std::string_view reply, std::string& error);
    const std::string& folder() const { return ffolder; }
    // Told of every document once it is filed (number, path, bytes), in filing
    // order; set before any ring is read.
    std::function<void(uint32_t number, const std::string& path, std::string_view payload)> onFiled;
    // Told of a job's mark (mk_mark) with the number of the last document filed before it.
    std::function<void(std::string_view job, uint32_t lastFiled)> onMark;

private:
    bool writeDocument(std::string_view payload, std::string& error);
    bool appendLine(const char* file, std::string_view line, std::string& error);
    std::string ffolder;
    std::mutex flock;
    bool fown = false;
    uint32_t fnext = 1;
};

// Reads `ring` into the inbox until `stopping` is set and nothing is left to read. A
// document that cannot be filed is offered again until it is, or until the viewer
// stops; false then (with the documents left unfiled in `unfiled`, kept in the ring
// for the next viewer), or when the ring failed. A document that a dead viewer had
// filed and not yet marked as read is not filed again.
struct TUnfiled {
    int count = 0;
    std::string why;
};
// The first `leftovers` documents read are what a run before left unread in the ring:
// while one of them is filed, filingLeftover() is true (on the reading thread).
bool readRing(Tmmio& ring, const std::string& name, TInbox& inbox, const std::atomic<bool>& stopping,
              TUnfiled& unfiled, int leftovers = 0);
bool filingLeftover();
