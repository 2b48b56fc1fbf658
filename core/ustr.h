// Small string helpers shared by every layer.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

inline bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
// ASCII letters without case, whatever the process locale ("file:", "HTTP://", "<DIV").
inline char lowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerAsciiChar(s[i]) != lowerAsciiChar(prefix[i])) return false;
    return true;
}
// UTF-16 surrogate halves: a letter outside the 16-bit range takes a high and a low one.
inline bool isHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
inline bool isLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

inline bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Control characters and spaces (bytes up to 0x20) off both ends.
inline std::string_view trimView(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

inline std::string trim(std::string_view s) { return std::string(trimView(s)); }

// The whole of s as a decimal number from lo to hi: no sign but "-", no spaces, no
// wrapping of numbers too large (from outside, "4294967297" is no page 1).
template <class T>
bool numberInRange(std::string_view s, T lo, T hi, T& out) {
    T v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}
