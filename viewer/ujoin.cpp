/*
 * Reads and writes the per-page record places kept in a PDF's XMP metadata, and joins shard PDFs
 * by them. placesXmp writes the list as "RECORD SEQUENCE K/N" entries joined by ";", and placesOf
 * reads it back through parsePlace. joinPdfs gathers the input files, reads each file's places,
 * and sorts all pages by record. It then refuses clashes and missing shards before copying any
 * page into a new PDF. The output goes through writeWhole, so a refusal or an exception leaves the
 * output path untouched.
 */
#include "ujoin.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <sstream>

#include "ufile.h"
#include "ureceived.h"
#include "ustr.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view pagesOpen = "<lm:pages>", pagesClose = "</lm:pages>";

// "RECORD SEQUENCE K/N", one per page, separated by ";".
std::string placeText(const TPagePlace& p) {
    // Record 12, sequence 3, shard 1 of 4 gives "12 3 1/4", the form parsePlace reads back.
    return std::to_string(p.record) + " " + std::to_string(p.sequence) + " " + std::to_string(p.shard) + "/" +
           std::to_string(p.shards);
}

std::string metadataOf(QPDF& pdf) {
    QPDFObjectHandle meta = pdf.getRoot().getKey("/Metadata");
    if (!meta.isStream()) return "";
    // qpdf_dl_generalized decodes the stream's generalized filters, so compressed metadata comes
    // back as plain text.
    auto data = meta.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

bool placesOf(const std::string& xmp, std::vector<TPagePlace>& pages) {
    const size_t at = xmp.find(pagesOpen), end = xmp.find(pagesClose);
    // Text between the markers with no entries gives true and an empty list; joinPdfs then refuses
    // the file unless it also has no pages.
    if (at == std::string::npos || end == std::string::npos || end < at) return false;
    std::istringstream list(xmp.substr(at + pagesOpen.size(), end - at - pagesOpen.size()));
    for (std::string entry; std::getline(list, entry, ';');) {
        TPagePlace p;
        if (!parsePlace(entry, p)) return false;
        pages.push_back(p);
    }
    return true;
}

void setPlaces(QPDF& pdf, const std::vector<TPagePlace>& pages) {
    // The new stream replaces any /Metadata the catalog had.
    QPDFObjectHandle meta = QPDFObjectHandle::newStream(&pdf, placesXmp(pages));
    meta.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    meta.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    pdf.getRoot().replaceKey("/Metadata", meta);
}

// Written whole or not at all, with the permissions of a new file (the umask's).
bool writeWhole(QPDF& pdf, const std::string& path, std::string& error) {
    TAtomicFile file(path);
    if (!file.ok()) {
        error = "cannot write " + path + ": " + file.error();
        return false;
    }
    // QPDFWriter writes to the temporary file, and commit then puts it in place; a failed commit
    // leaves path as it was. setStaticID(false) gives each written file its own /ID.
    QPDFWriter writer(pdf, file.temporaryPath().c_str());
    writer.setStaticID(false);
    writer.write();
    if (file.commit()) return true;
    error = "cannot write " + path + ": " + file.error();
    return false;
}

// The PDFs of an input: itself, or every PDF in a folder and its subfolders, by name.
std::vector<std::string> pdfsOf(const std::string& input) {
    if (!fs::is_directory(input)) return {input};
    std::vector<std::string> found;
    // Hidden entries are the viewer's own: temporaries, PDFs a rerun set aside.
    for (auto e = fs::recursive_directory_iterator(input); e != fs::recursive_directory_iterator(); ++e) {
        const std::string name = e->path().filename().string();
        // Directory entries always have a non-empty file name. Disabling recursion keeps hidden
        // folders, such as the set-aside ones, out of the search.
        if (name[0] == '.') {
            e.disable_recursion_pending();
            continue;
        }
        if (e->is_regular_file() && endsWith(name, ".pdf")) found.push_back(e->path().string());
    }
    // Sorting makes file indexes, and so the final tie-break in before, independent of directory
    // order.
    std::sort(found.begin(), found.end());
    return found;
}

struct TJoinPage {
    TPagePlace place;
    size_t file = 0;
    size_t page = 0;
};

bool before(const TJoinPage& a, const TJoinPage& b) {
    const auto key = [](const TJoinPage& p) {
        // Pages order by record first, so record 0 pages come first. Within a record they follow
        // the shard's sequence; file and page break any remaining tie.
        return std::tuple(p.place.record, p.place.shard, p.place.sequence, p.file, p.page);
    };
    return key(a) < key(b);
}

// A record's pages come from one shard and one run: a second source is a leftover.
std::string clash(const std::vector<TJoinPage>& pages, const std::vector<std::string>& files) {
    std::map<std::pair<long, long>, size_t> documentFile;  // (record, sequence) -> file
    std::map<long, long> recordShard;
    for (const auto& p : pages) {
        // Record 0 pages are exempt, so every shard may contribute them.
        if (p.place.record == 0) continue;
        // emplace keeps the first shard seen for a record; firstShard is false when the record was
        // already present.
        auto [shard, firstShard] = recordShard.emplace(p.place.record, p.place.shard);
        if (!firstShard && shard->second != p.place.shard)
            return "record " + std::to_string(p.place.record) + " comes from two shards (" + files[p.file] + ")";
        // The same (record, sequence) in two files means two copies of one document. Since pages
        // are sorted, file->second is the earlier file.
        auto [file, first] = documentFile.emplace(std::pair(p.place.record, p.place.sequence), p.file);
        if (!first && file->second != p.file)
            return "record " + std::to_string(p.place.record) + " is in both " + files[file->second] + " and " +
                   files[p.file] + " (a run's leftover?)";
    }
    return "";
}

// Every shard of the split gave pages: a missing one is a failed shard, or a shard count
// larger than the cluster job's completions.
std::string missingShards(const std::vector<TJoinPage>& pages) {
    std::set<long> seen, counts;
    for (const auto& p : pages) {
        seen.insert(p.place.shard);
        counts.insert(p.place.shards);
    }
    if (counts.size() > 1) return "the PDFs come from jobs split in different numbers of shards";
    // counts holds exactly one value here, the shard count of every page.
    const long n = *counts.begin();
    std::string missing;
    // With n = 4 and shards 0 and 2 seen, missing becomes "1, 3".
    for (long k = 0; k < n; ++k)
        if (!seen.count(k)) missing += (missing.empty() ? "" : ", ") + std::to_string(k);
    if (missing.empty()) return "";
    return "no pages of shard " + missing + " of " + std::to_string(n) +
           " (a shard that failed or sent nothing, or QW_SHARD_COUNT larger than the job's completions)";
}

}  // namespace

std::string recordMark(const std::string& htmlPath) { return headMeta(htmlPath, "lmrecord"); }

bool parsePlace(const std::string& mark, TPagePlace& place) {
    std::istringstream in(mark);
    std::string record, sequence, shard;
    if (!(in >> record >> sequence >> shard) || !(in >> std::ws).eof()) return false;
    const size_t slash = shard.find('/');
    TPagePlace p;
    // shards is parsed before shard so shard's upper bound is shards - 1; "5 2 3/4" is accepted
    // and "5 2 4/4" refused.
    if (slash == std::string::npos || !numberInRange(record, 0L, LONG_MAX, p.record) ||
        !numberInRange(sequence, 0L, LONG_MAX, p.sequence) ||
        !numberInRange(std::string_view(shard).substr(slash + 1), 1L, LONG_MAX, p.shards) ||
        !numberInRange(std::string_view(shard).substr(0, slash), 0L, p.shards - 1, p.shard))
        return false;
    // place is only assigned when every field parsed, so a refused mark leaves it unchanged.
    place = p;
    return true;
}

std::string placesXmp(const std::vector<TPagePlace>& pages) {
    // No pages yields no metadata at all rather than an empty list.
    if (pages.empty()) return "";
    std::string list;
    for (const auto& p : pages) list += (list.empty() ? "" : ";") + placeText(p);
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:lm=\"urn:quenwick:lumetra:1\">\n" +
           std::string(pagesOpen) + list + std::string(pagesClose) +
           "\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
}

// The file is read, its metadata replaced, and written back over the same path through a temporary
// file; any qpdf exception becomes error.
bool addPlaces(const std::string& path, const std::vector<TPagePlace>& pages, std::string& error) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        setPlaces(pdf, pages);
        return writeWhole(pdf, path, error);
    } catch (const std::exception& e) {
        error = "cannot mark the pages of " + path + ": " + e.what();
        return false;
    }
}

bool joinPdfs(const std::string& out, const std::vector<std::string>& inputs, std::string& error) {
    // Inputs resolving to the output path are dropped, so an earlier output inside a searched
    // folder is not joined into itself.
    std::vector<std::string> files;
    for (const auto& input : inputs)
        for (auto& f : pdfsOf(input))
            if (fs::weakly_canonical(f) != fs::weakly_canonical(out)) files.push_back(std::move(f));
    if (files.empty()) {
        error = "no PDF to join";
        return false;
    }
    try {
        // Each source QPDF must outlive the write, because the joined PDF refers to their pages
        // until it is written.
        std::vector<std::unique_ptr<QPDF>> pdfs;  // the pages copied stay theirs until written
        std::vector<std::vector<QPDFPageObjectHelper>> pagesOf;
        std::vector<TJoinPage> pages;
        for (size_t f = 0; f < files.size(); ++f) {
            pdfs.push_back(std::make_unique<QPDF>());
            pdfs.back()->setSuppressWarnings(true);
            pdfs.back()->processFile(files[f].c_str());
            pagesOf.push_back(QPDFPageDocumentHelper(*pdfs.back()).getAllPages());
            std::vector<TPagePlace> places;
            // Places must pair one-to-one with pages; a file with no metadata or a different count
            // is refused.
            if (!placesOf(metadataOf(*pdfs.back()), places) || places.size() != pagesOf.back().size()) {
                error = files[f] + " does not say which records its pages belong to (not written by lumetra for a shard of a job)";
                return false;
            }
            for (size_t p = 0; p < places.size(); ++p) pages.push_back({places[p], f, p});
        }
        std::stable_sort(pages.begin(), pages.end(), before);
        // Both checks run before anything is written.
        if (error = clash(pages, files); !error.empty()) return false;
        if (error = missingShards(pages); !error.empty()) return false;
        QPDF joined;
        joined.emptyPDF();
        QPDFPageDocumentHelper into(joined);
        std::vector<TPagePlace> places;
        for (const auto& p : pages) {
            // Passing false appends the page after the pages already added.
            into.addPage(pagesOf[p.file][p.page], false);
            places.push_back(p.place);
        }
        // The joined file carries its own places, so it can itself be an input to a later join.
        setPlaces(joined, places);
        return writeWhole(joined, out, error);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
