// Relative URLs of a template (pictures, links, url() in styles): a filled copy written into
// another folder, or handed to the viewer, still finds the files they name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uxml.h"

// A URL in a stream's bytes that is relative to the folder of the template it came from.
struct TStreamUrl {
    size_t at = 0;
    std::shared_ptr<const std::string> folder;
};

// A memory stream as the script functions pass it around.
struct TMemoryStream {
    std::string data;
    std::vector<TStreamUrl> urls;  // ascending
    void clear() {
        data.clear();
        urls.clear();
    }
};

class TTemplateLinks {
public:
    // Finds the relative URLs of a parsed template read from `templateFile` (none for
    // markup given directly, or when a <base> element decides where they point).
    void index(const TqwkXML& xml, const std::string& templateFile);
    // Appends bytes[from, from + length) of the template to out, noting its URLs.
    void copy(std::string_view bytes, size_t from, size_t length, TMemoryStream& out) const;

private:
    std::shared_ptr<const std::string> folder;  // absolute, links resolved
    std::vector<size_t> starts;                 // where each relative URL begins, ascending
};

// The stream's bytes with each template URL naming the same file from `outputFolder` (a
// relative path), or, for an empty `outputFolder`, as a file URL.
std::string rebasedBytes(const TMemoryStream& ms, const std::string& outputFolder);
// The folder a file will be written into, absolute with links resolved; "" when it does not exist.
std::string realFolderOf(const std::string& file);
// Whether a URL as written is relative to the document's folder (no scheme, not "/…", "#…", "?…").
bool isRelativeUrl(std::string_view url);
