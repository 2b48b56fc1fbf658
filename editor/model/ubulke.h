// The page list: a document cut into its preamble and pages by scanning the
// bytes for tags, so that pages can be reordered, dropped and added by
// copying byte ranges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPage {
    int32_t topStartBracket = 0;  // the "<" of the page element
    int32_t topEndBracket = 0;    // the ">" ending its open tag
    int32_t elements = 0;         // div open tags inside the page
    int32_t bottom = 0;           // just before the next page or the body's closing tag
    std::string background;       // between the brackets of url( ), quotes kept
};

class TBulk {
public:
    explicit TBulk(std::string m);
    int count() const { return int(pageArray.size()); }
    // Page 0 is the preamble; page n the body of page n.
    std::string list(int page) const;
    std::string background(int page) const;
    int pagesize(int page) const;
    // The document without the page of index d (0-based; count deletes nothing).
    std::string deletePage(int d) const;
    // The document with an empty page after page n (at the front for 0).
    std::string insert(int n) const;

    std::string mx;
    std::vector<TPage> pageArray;

private:
    void scan();
    void tag(std::string_view raw, int32_t lt, int32_t gt, int32_t& divs);
    void checkPage(int page, int low) const;
    std::string rebuild(int skip, int insertAfter) const;
};
