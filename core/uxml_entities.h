// Named character references ("&quot;" and the like) of element content.
#pragma once

#include <string_view>

// The longest name of the table.
constexpr size_t longestReferenceName = 31;

// The text of a reference's name (without "&" and ";"), case-sensitive: one or two
// characters, a surrogate pair above U+FFFF; empty when unknown.
std::u16string_view namedReference(std::string_view name);
// Whether a browser takes the name without ";" too ("&copy 2026", "&amp").
bool legacyReference(std::string_view name);
