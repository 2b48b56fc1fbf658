// Reading and writing the generated 200-page document: format_bench's figures and the floor
// of every edit that writes the document and reads it back (pages_bench).
#pragma once

#include <benchmark/benchmark.h>

#include "UHTMLout.h"
#include "bench_check.h"
#include "bench_document.h"
#include "ureader.h"

namespace benchdoc {

// The generated document has no notices to give; should it, they would not time the terminal.
inline const TreadOptions quiet{[](const std::string&, const std::string&) {}, {}};

inline void readGenerated(benchmark::State& state, const char* name) {
    const std::string& text = generatedDocument(name);
    for (auto _ : state) {
        TDocument doc;
        doc.newDocument();
        doc.filename = name;
        if (readDocument(doc, name, &text, quiet) != pageCount + 1) qwbench::fail(state, "pages lost");
    }
}

inline void writeGenerated(benchmark::State& state, const char* name) {
    const std::string& text = generatedDocument(name);
    TDocument doc;
    doc.newDocument();
    doc.filename = name;
    readDocument(doc, name, &text, quiet);
    for (auto _ : state) {
        const std::string out = savetomemory(doc);
        if (out.size() != text.size()) qwbench::fail(state, "written document differs in size");
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace benchdoc
