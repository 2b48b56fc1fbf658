// Tokenize + parse of a 4 MiB interchange document, beside pugixml loading the same bytes;
// then the attribute look-ups of every open tag.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <pugixml.hpp>

#include "bench_check.h"
#include "uxml.h"

namespace {

// 4u << 20 is 4,194,304 bytes, a lower bound: whole pages are added until the size reaches it.
constexpr size_t documentSize = 4u << 20;

std::string prologue() {
    std::string s = "\xEF\xBB\xBF<!DOCTYPE html>\r\n<!-- Quenwick Technology HTML5/CSS3 Folant -->\r\n<html>\r\n <head>\r\n"
                    "  <title>\r\nBenchmark\r\n  </title>\r\n"
                    "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>\r\n  <style>\r\n";
    for (const char* line : {"   @media print", "    {", "     .PAGE {", "      page-break-after:always;", "     }", "   }",
                             "   @media screen", "    {", "     .PAGE {", "      border: 1px solid silver;",
                             "      margin: 14px;", "      box-shadow: 10px 10px 5px #888888;", "      line-height: 1.0;",
                             "     }", "    }", "   line,path", "   {stroke-linecap:round}", "   @media screen,print",
                             "    {", "     .PAGE {", "      width:8.267in;", "      height:11.690in;",
                             "      position:relative;", "      top: 0.0in;", "      left: 0.0in;", "     }", "    }",
                             "    *, *:before, *:after {", "      -moz-box-sizing: border-box;",
                             "      -webkit-box-sizing: border-box;", "      box-sizing: border-box;", "    }",
                             "    hr {width: 100%; height:2px; margin:0 auto; border:0 none; background-color:black;}",
                             "  </style>", " </head>", " <body>"})
        s.append(line).append("\r\n");
    return s;
}

// Counters over the whole document, as the writer numbers paragraphs and runs.
struct Numbers {
    // Numbered across the whole document, so every paragraph and run id is unique.
    int paragraph = 0, run = 0;
};

void textRun(std::string& s, Numbers& n, bool tagged) {
    std::string r = std::to_string(++n.run);
    s += "<span style=\"font: normal ";
    // Every third run is bold (run % 3 == 0) and every fifth is coloured, so run 15 is bold and
    // #1F3A5C.
    s += n.run % 3 ? "normal " : "bold ";
    s += "10pt 'Liberation Sans';color:";
    s += n.run % 5 ? "black" : "#1F3A5C";
    s += ";\" class=\"TEXT\" id=\"";
    if (tagged) {
        // Tagged runs hold a field anchor; untagged runs hold entity references and a line break
        // inside the text.
        s += "TAG" + r + "\"><a data-lmfield=\"customer" + r + "\" >Customer &amp; Sons Ltd.</a></span><!-- TAG#" + r;
    } else {
        s += "TEXT" + r + "\">Delivered as agreed: 12 &lt; 15 units,\r\nno\xC2\xA0surcharge &#8364; fees.</span><!-- #" + r;
    }
    s += "\r\n   -->";
}

void textColumn(std::string& s, Numbers& n, int page, int k) {
    std::string id = "PAGE" + std::to_string(page) + "COLUMN" + std::to_string(k);
    s += "    <div style=\"border:1.000px solid silver;padding: 2.000px 2.000px 2.000px 2.000px;width: 3.500in; "
         "position:absolute; top: " + std::to_string(k) + ".25in; left: 0.75in; height:1.500in;\" class=\"COLUMN\" id=\"" +
         id + "\">\r\n";
    for (int p = 0; p < 3; ++p) {
        s += "      <div style=\"line-height:8px;text-align: left;\" class=\"PARAGRAPH\" id=\"PARAGRAPH" +
             std::to_string(++n.paragraph) + "\">\r\n";
        // Only the second of each paragraph's four runs is tagged, giving one field anchor per
        // paragraph.
        for (int r = 0; r < 4; ++r) textRun(s, n, r == 1);
        s += "</div><!-- PARAGRAPH" + std::to_string(n.paragraph) + " -->\r\n";
    }
    s += "    </div><!-- id=\"" + id + "\" -->\r\n\r\n";
}

void graphics(std::string& s) {
    // The same SVG block on every page, adding self-closing elements, nested groups and a text
    // node with an entity.
    s += "    <svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" height=\"11.690in\" width=\"8.267in\"  "
         "style=\"position:absolute; top: 0; left: 0;\">\r\n"
         "      <g style=\"stroke:black; stroke-width:1.000px;\">\r\n"
         "        <line x1=\"0.75in\" y1=\"5.00in\" x2=\"7.50in\" y2=\"5.00in\"/>\r\n      </g>\r\n"
         "      <g style=\"stroke:#336699; stroke-width:2.000px;stroke-dasharray:1,4;\">\r\n"
         "        <rect x=\"72\" y=\"500\" width=\"300\" height=\"80\" fill=\"none\"/>\r\n      </g>\r\n"
         "      <g style=\"stroke:red; stroke-width:1.000px;\">\r\n"
         "        <path fill=\"none\" d=\"M10,20 C30,40 50,60 70,80 \" />\r\n      </g>\r\n"
         "      <text x=\"1.00in\" y=\"6.00in\" transform=\"rotate(-30,96,576)\" "
         "style=\"fill:black;stroke:none;font:bold 12pt 'Liberation Sans';text-anchor:start;\" >\r\n"
         "        Paid &amp; thank you\r\n      </text>\r\n    </svg>\r\n";
}

void page(std::string& s, Numbers& n, int page) {
    std::string id = std::to_string(page);
    s += "  <div class=\"PAGE\" id=\"PAGE" + id + "\" >\r\n  <!-- ************ -->\r\n";
    // Four columns of three paragraphs of four runs: 48 runs per page.
    for (int k = 1; k <= 4; ++k) textColumn(s, n, page, k);
    graphics(s);
    s += "  </div><!-- PAGE" + id + " -->\r\n\r\n";
}

const std::string& document() {
    // Built once on first call and shared by every benchmark and by the reporter's size.
    static const std::string doc = [] {
        std::string s = prologue();
        Numbers n;
        // The size is checked before each page, so the document ends after the first page that
        // reaches documentSize.
        for (int p = 1; s.size() < documentSize; ++p) page(s, n, p);
        s += " </body>\r\n</html>\r\n";
        return s;
    }();
    return doc;
}

void BM_uxml_parse(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        // Construction and parse are both inside the timed loop.
        TqwkXML xml(doc);
        if (!xml.parse()) qwbench::fail(state, "document does not parse");
        // Keeps the element list observable so the parse is not optimised away.
        benchmark::DoNotOptimize(xml.elements.data());
    }
    // Bytes processed lets the report show throughput per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_uxml_parse)->Unit(benchmark::kMillisecond);

// The reader's attribute look-ups: every open tag's class and id through its own collection.
void BM_uxml_attributes(benchmark::State& state) {
    // Parsed once outside the loop, so only the look-ups are timed.
    TqwkXML xml(document());
    if (!xml.parse()) qwbench::fail(state, "document does not parse");
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < xml.count(); ++i) {
            // Only open tags are looked up; every other element type is skipped.
            if (xml.elements[size_t(i)].elementType != tt_opennode) continue;
            TattributeCollection attrs(xml, i);
            // Adding the value lengths gives the look-ups a result that DoNotOptimize then keeps.
            found += attrs.value("class").size() + attrs.value("id").size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_uxml_attributes)->Unit(benchmark::kMillisecond);

void BM_pugixml_load(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        pugi::xml_document d;
        // Loads the same bytes with pugixml's default parse options.
        pugi::xml_parse_result r = d.load_buffer(doc.data(), doc.size());
        if (!r) qwbench::fail(state, r.description());
        benchmark::DoNotOptimize(d.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_pugixml_load)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's throughput (CPU time, the median when repeated) for the ratio.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> mbPerSecond;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Plain runs and the median aggregate are kept; errored runs and every other aggregate
            // are skipped. A later entry for the same function name overwrites an earlier one.
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && !median)) continue;
            // The adjusted CPU time is per iteration in the run's unit; dividing by the unit
            // multiplier gives seconds, so 20 ms becomes 0.02 s.
            double seconds = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            // Throughput is always the document size over that time: 4.2 MB in 0.02 s gives 210
            // MB/s.
            if (seconds > 0) mbPerSecond[r.run_name.function_name] = double(document().size()) / seconds / 1e6;
        }
        // The console output is still printed after the rates are taken.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with status 1 before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("document: %zu bytes of interchange format\n", document().size());
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& m = reporter.mbPerSecond;
    // With a filter that leaves out either benchmark there is no ratio, and the program exits 0.
    if (!m.count("BM_uxml_parse") || !m.count("BM_pugixml_load")) return 0;
    double ours = m["BM_uxml_parse"], peer = m["BM_pugixml_load"];
    std::printf("uxml tokenize+parse: %.1f MB/s   pugixml load_buffer: %.1f MB/s   ratio ours/pugixml: %.3f  (MB = 10^6 bytes, CPU time)\n", ours, peer,
                ours / peer);
    // Prints a message only; the exit code is qwbench::exitCode() either way.
    if (ours < 100) std::printf("below the floor of 100 MB/s\n");
    return qwbench::exitCode();
}
