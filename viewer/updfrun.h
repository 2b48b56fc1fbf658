// One viewer run's PDFs in a PDF folder. The run lists each PDF it writes in the
// folder's ".lumetra-run" and removes the list when it ends well, so that a rerun into
// the same folder knows what a run that died or failed left: those PDFs are set aside
// (moved into a hidden folder beside them, named in a notice), and the documents that
// run filed without writing their PDF are named too, since the rerun sends them again.
// Each document of the job then has exactly one PDF in the folder.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class TPdfRun {
public:
    // Starts the list of folder's run; `owed` are the documents a run promised the
    // folder a PDF for and did not write (filed in inbox). `notice` says what became of a
    // previous run's leftovers ("" when there were none).
    TPdfRun(std::string folder, const std::string& inbox, const std::vector<uint32_t>& owed, std::string& notice);
    // The PDF `name` is being written; false when the list cannot say so.
    bool writing(const std::string& name);
    // A name this run wrote already: a second document asking for it gets another.
    bool writtenThisRun(const std::string& name) const { return names.count(name) > 0; }
    // Everything the run received was filed and written: no leftovers.
    void endedWell();

private:
    std::string ffolder;
    std::set<std::string> names;
};
