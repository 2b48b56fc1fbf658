// Web read: an HTTP GET that follows redirects, without its window.
#pragma once

#include <string>

class TWeb {
public:
    std::string url;
    std::string m;           // the response body after status 200
    std::string statusText;  // the reason phrase of the last response
    // Longest response body kept; a longer one is a transport error.
    static constexpr size_t maxBody = 64u << 20;
    // The whole fetch, redirects included, ends by then: a server that answers a byte
    // at a time cannot hold a reader. QUENWICK_WEB_TIMEOUT (seconds) sets the default.
    int deadlineMs = defaultDeadlineMs();
    static int defaultDeadlineMs();

    // Fetches url; returns the HTTP status. Transport errors raise Exception.
    // Needs a QCoreApplication; runs a local event loop until done.
    int webRead();
};
