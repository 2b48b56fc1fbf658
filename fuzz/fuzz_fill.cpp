// The template filler on any template and dictionary. Input: template bytes, a zero
// byte, then "name=value" lines.
#include <cstdint>
#include <string>
#include <string_view>

#include "ufill.h"

namespace {

// Splits at each newline; a trailing newline adds no empty line, but two in a row give one.
TStringList dictionaryOf(std::string_view text) {
    TStringList lines;
    for (size_t from = 0; from < text.size();) {
        size_t nl = text.find('\n', from);
        if (nl == std::string_view::npos) nl = text.size();
        lines.emplace_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    return lines;
}

// Merges twice: into a string, then, once the links are indexed as for a file in /tmp, into a
// stream rebased for two folders.
void merge(const std::string& templ, const TStringList& dictionary) {
    TfillType t(templ);
    if (!t.parse()) return;
    t.fillIndex();
    std::string out;
    t.mailmerge(dictionary, out);
    // As if read from a folder: its relative URLs rebased for another folder and for the viewer.
    t.links.index(t, "/tmp/template.html");
    TMemoryStream noted;
    t.mailmerge(dictionary, noted);
    (void)rebasedBytes(noted, "/");
    (void)rebasedBytes(noted, "");
}

// A template the filler rejects only has its status asked. Otherwise each line replaces the
// element whose data-lmfield is the text before its first '=', or the whole line when it has none.
// The result is then saved every way.
void fill(const std::string& templ, const TStringList& dictionary) {
    auto f = tufill::fromBytes(templ);
    if (f->errorState != 0) {
        (void)f->status();
        return;
    }
    for (const std::string& line : dictionary) {
        int i = f->findAttribute("data-lmfield", line.substr(0, line.find('=')));
        f->replaceElement(i, line);
    }
    f->replaceElement(f->findAttribute("class", "PAGE"), "<p/>");
    f->setTitle("title");
    f->setPageSize("8.5in", "11in");
    TMemoryStream ms;
    f->savePrologue(ms);
    f->saveBody(ms);
    f->saveEpilogue(ms);
    f->savetoStream(ms);
    f->Reset();
}

}  // namespace

// The template ends at the first zero byte; with no zero byte it is the whole input and the
// dictionary is empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t zero = input.find('\0');
    std::string templ(input.substr(0, zero));
    TStringList dictionary = zero == std::string_view::npos ? TStringList{} : dictionaryOf(input.substr(zero + 1));
    merge(templ, dictionary);
    fill(templ, dictionary);
    return 0;
}
