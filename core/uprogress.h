// A count of work done, shown on a terminal as one line updated in place. Nothing
// is shown when standard error is not a terminal, so logs and pipes stay clean.
#pragma once

#include <cstdint>
#include <string>

class TProgress {
public:
    // `what` follows the count: "documents sent".
    TProgress(std::string program, std::string what);
    ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;
    void step();
    // Ends the line, so that what follows starts on a new one.
    void finish();

private:
    void show();
    std::string fprogram, fwhat;
    uint64_t fcount = 0;
    int64_t fshownAt = 0;
    bool fterminal = false;
    bool fshown = false;
};
