/*
 * Checks, splits and joins column IDs, lists ID groups page by page, and finds IDs that several
 * live columns share. splitId and joinId turn a stored ID into the ID dialog's group and sub
 * fields and back again. idGroups uses idGroup, so the groups it lists are trimmed and
 * upper-cased. findIdClashes and idHolder compare lower-cased IDs and skip deleted columns and
 * empty IDs. idClashMessage turns findIdClashes' result into text from each column's
 * identification.
 */
#include "u4defs_ids.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "u4defs_moves.h"
#include "ustr.h"

namespace {

// ASCII only, so accented or other non-ASCII letters fail isValidId whatever the locale.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Works on its own copy of s; the unsigned char cast keeps tolower defined for bytes above 127.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool isValidId(const std::string& id) {
    // An empty ID is invalid, and so is one still carrying its stored leading "_", because the
    // first character must be a letter.
    if (id.empty() || !isLetter(id[0])) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return isLetter(c) || isDigit(c) || c == '_'; });
}

TidParts splitId(const std::string& id) {
    // Only the first "_" splits: for "a_b_c", cut is 1, so the group is "a" and the later
    // underscores are dropped from sub, giving "bc".
    const size_t cut = id.find('_');
    if (cut == std::string::npos) return {{}, id};
    TidParts p{id.substr(0, cut), {}};
    for (char c : id.substr(cut + 1))
        if (c != '_') p.sub += c;
    return p;
}

std::string joinId(const TidParts& parts) {
    // Both fields are trimmed, and the group is dropped when sub is empty: {"g", " "} joins to "",
    // {"", "x"} to "x", {"g", "x"} to "g_x".
    const std::string sub = trim(parts.sub);
    const std::string group = sub.empty() ? std::string() : trim(parts.group);
    return group.empty() ? sub : group + "_" + sub;
}

std::vector<std::string> idGroups(const TDocument& doc) {
    // An ungrouped column's idGroup is "", so the empty first item already covers it and is never
    // added twice.
    std::vector<std::string> groups{""};
    // Groups come in order of first use by page; a column whose xhomePage is outside 1..pages is
    // never listed.
    for (int32_t c = 1; c <= doc.pages; ++c)
        for (const TDIV& d : doc.divs) {
            if (d.xhomePage != c) continue;
            const std::string g = idGroup(d.userId);
            if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
        }
    return groups;
}

std::vector<TidClash> findIdClashes(const TDocument& doc) {
    std::map<std::string, size_t> seen;  // lower-cased ID -> its entry in clashes
    std::vector<TidClash> all;
    for (size_t i = 0; i < doc.divs.size(); ++i) {
        const TDIV& d = doc.divs[i];
        if (d.userId.empty() || d.visibility == visibility_deleted) continue;
        // The first spelling wins: with "Ab" then "aB", both map to key "ab" and to the entry
        // created for "Ab", so the clash reports "Ab".
        const auto [at, fresh] = seen.try_emplace(lower(d.userId), all.size());
        if (fresh) all.push_back({d.userId, {}});
        // i only grows, so each clash's columns stay in divs order.
        all[at->second].columns.push_back(int32_t(i));
    }
    // Drops IDs held by a single column; the clashes left keep the order of their first holder.
    std::erase_if(all, [](const TidClash& c) { return c.columns.size() < 2; });
    return all;
}

// except = -1 excludes no column, since no index is negative.
int32_t idHolder(const TDocument& doc, const std::string& userId, int32_t except) {
    const std::string wanted = lower(userId);
    for (size_t i = 0; i < doc.divs.size(); ++i) {
        const TDIV& d = doc.divs[i];
        if (int32_t(i) != except && d.visibility != visibility_deleted && !d.userId.empty() && lower(d.userId) == wanted)
            return int32_t(i);
    }
    return -1;
}

std::string idClashMessage(const TDocument& doc, const std::vector<TidClash>& clashes) {
    std::string text;
    for (const TidClash& c : clashes) {
        // Relies on a non-empty userId, which findIdClashes' entries always have because it skips
        // empty IDs.
        const std::string shown = c.userId[0] == '_' ? c.userId.substr(1) : c.userId;
        text += (text.empty() ? "?ID " : "\n?ID ") + shown + " is used by ";
        // Separators: two columns read "A and B", three "A, B and C".
        for (size_t k = 0; k < c.columns.size(); ++k)
            text += (k == 0 ? "" : k + 1 == c.columns.size() ? " and " : ", ") + doc.divs[size_t(c.columns[k])].identification;
    }
    return text;
}
