// Column IDs: the ID rule, the group list of the ID dialog, the dialog's split and join,
// and clashes (one ID on two columns), which a document must not be written with.
#pragma once

#include <string>
#include <vector>

#include "u4defs.h"

// Letters, digits and "_", starting with a letter (a stored ID's leading "_" not counted).
bool isValidId(const std::string& id);

// The ID dialog's fields from a stored ID without its "_": "grp_sub" is {grp, sub},
// "a_b_c" is {a, bc}, "sub" is {"", sub}.
struct TidParts {
    std::string group, sub;
};
TidParts splitId(const std::string& id);
// The dialog's result: group_sub, or sub alone; no sub, no group.
std::string joinId(const TidParts& parts);

// The groups of the columns on pages 1 to pages, in page order, each once, after an empty first item.
std::vector<std::string> idGroups(const TDocument& doc);

// One ID held by two or more live columns; IDs are compared without regard to case,
// as the reader lower-cases them.
struct TidClash {
    std::string userId;                       // as the first column holds it
    std::vector<int32_t> columns;             // indices into doc.divs, in divs order
};
std::vector<TidClash> findIdClashes(const TDocument& doc);
// The first live column other than except that holds userId (any letter case), or -1.
int32_t idHolder(const TDocument& doc, const std::string& userId, int32_t except);
// "?ID x is used by PAGE1COLUMN1 and PAGE2COLUMN1" lines; empty when there is no clash.
// Run validateIDs first so that the identifications are current.
std::string idClashMessage(const TDocument& doc, const std::vector<TidClash>& clashes);
