// folant-web.so: the web reader for folant-headless, which loads it at the first web
// picture of a document. Failures come back as text: no exception crosses the boundary.
#include <exception>
#include <string>

#include "UwebRead.h"

#define FOLANT_WEB_EXPORT extern "C" __attribute__((visibility("default")))

FOLANT_WEB_EXPORT int folantWebDeadlineMs() noexcept { return TWeb::defaultDeadlineMs(); }

FOLANT_WEB_EXPORT int folantWebRead(TWeb& web, std::string& error) noexcept {
    try {
        return web.webRead();
    } catch (const std::exception& e) {
        error = e.what();
        return 0;
    }
}
