// The few places of a style element's text that the system reads and writes: the
// page rule that holds the page size, and whether an @page rule is there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One rule or at-rule block: its prelude (selector or "@media …") and the
// positions of its "{" and of the matching "}" (the text's end when unclosed).
struct TcssBlock {
    std::string_view prelude;
    size_t open = 0, close = 0;
};

// The blocks of css[from, to) at that level; comments are skipped, strings and
// nested blocks stepped over.
std::vector<TcssBlock> cssBlocks(std::string_view css, size_t from, size_t to);

// The .PAGE rule of the "@media screen,print" block (the one the writer makes); a
// .PAGE rule outside any @media serves when there is none. Case is not compared.
std::optional<TcssBlock> pageRule(std::string_view css);

// Whether css has an @page rule at its top level.
bool hasAtPageRule(std::string_view css);

// A declaration list with the value of `name` set to value: in place, or at its start when
// it has none. Names are compared without case; the first declaration of the name is changed.
std::string setDeclaration(std::string_view body, std::string_view name, std::string_view value);
