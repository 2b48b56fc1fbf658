// Tokenize, parse, report, then walk the element tree and run a few paths over it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "uxml.h"

namespace {

// Touches every query of each entry; also collects the first open tags as a path.
void walk(const TelementCollection& view, int depth, std::string& path) {
    for (int i = 0; i < view.count(); ++i) {
        const std::string name(view.nodeName(i));
        if (view.nodeID(i) != view.index(i)) abort();
        (void)view.nodeContent(i);
        (void)view.nodeStyle(i);
        auto attrs = view.nodeAttributes(i);
        for (int k = 0; k < attrs->count(); ++k) (void)(attrs->name(k) + attrs->value(k));
        (void)attrs->value("style");
        (void)attrs->value("src");
        if (view.nodeType(i) == tt_opennode && depth < 4 && int(path.size()) < 200 && !name.empty())
            path += (path.empty() ? "" : "/") + name + "[0]";
        if (auto children = view.getChildren(i)) walk(*children, depth + 1, path);
        // Collections made for the children since must not have changed this one.
        const std::optional<TStringList> list = view.nodeAttributeList(i);
        if (list && *list != attrs->list()) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TqwkXML xml(std::string(reinterpret_cast<const char*>(data), size));
    for (int n = 0; n < xml.count(); ++n) (void)(xml.locusAsText(n) + xml.locusContent(n));
    bool parsed = xml.parse();
    TStringList report;
    xml.error(report);
    if (!parsed) return 0;

    auto top = TelementCollection::create(xml);
    std::string path;
    walk(*top, 0, path);
    std::string unused;
    for (std::string_view p : {std::string_view(path), std::string_view("html/body/div[0]"),
                               std::string_view("div[1]/div[0]"), std::string_view("a[x]/b")}) {
        for (std::string_view sel : {"", "class=PAGE", "class=text", "=", "id"}) {
            if (auto found = top->xpath(p, sel)) walk(*found, 4, unused);
        }
    }
    return 0;
}
