// The interchange reader on any bytes, then the writer on what it built.
// Web pictures are not fetched: every http(s) source answers 404.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "UHTMLout.h"
#include "UwebRead.h"
#include "qwerror.h"
#include "u4defs.h"
#include "ureader.h"
#include "fuzz_qt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TDocument doc;
    doc.newDocument();
    doc.filename = "/nonexistent/fuzz.html";
    try {
        // Offline and quiet: no picture is fetched, no notice printed.
        readDocument(doc, doc.filename, &bytes, {[](const std::string&, const std::string&) {}, [](TWeb&) { return 404; }});
        savetomemory(doc);
    } catch (const Exception&) {
    }
    return 0;
}
