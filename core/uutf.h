// UTF-8 <-> UTF-16 conversions, on their own so that code without the tokenizer
// (the pipe, the viewer) can use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Invalid bytes, overlong forms, surrogates and values past U+10FFFF become U+FFFD, one per byte.
inline std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string r;
    r.reserve(s.size());
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        unsigned c = b[i];
        if (c < 0x80) {
            r.push_back(char16_t(c));
            ++i;
            continue;
        }
        // Lead bytes F0–F4 start four bytes, E0–EF three and C2–DF two; C0, C1, F5–FF and stray
        // continuation bytes get 0 and are invalid.
        int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        uint32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        bool good = len > 0 && i + size_t(len) <= n;
        for (int k = 1; good && k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) good = false;
            else cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // Overlong three- and four-byte forms, encoded surrogates and values past U+10FFFF fail
        // here; the C2 lower bound already cut two-byte overlongs. Example: F4 90 80 80 decodes to
        // 0x110000 and fails.
        if (good && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                     (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            good = false;
        if (!good) {
            r.push_back(u'\uFFFD');
            // Only one byte is consumed, so the bytes after a bad lead are read again as possible
            // starts: a trailing E2 82 gives two U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // Example: U+1F600 leaves cp at 0xF600, giving D83D and then DE00.
            r.push_back(char16_t(0xD800 + (cp >> 10)));
            r.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            r.push_back(char16_t(cp));
        }
        i += size_t(len);
    }
    return r;
}

// A lone surrogate becomes U+FFFD.
inline std::string utf16ToUtf8(std::u16string_view s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        // A high half pairs only with a low half right after it: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // U+FFFD is then written as the three bytes EF BF BD.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            r += char(c);
        } else if (c < 0x800) {
            r += char(0xC0 | (c >> 6));
            r += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            r += char(0xE0 | (c >> 12));
            r += char(0x80 | ((c >> 6) & 0x3F));
            r += char(0x80 | (c & 0x3F));
        } else {
            r += char(0xF0 | (c >> 18));
            r += char(0x80 | ((c >> 12) & 0x3F));
            r += char(0x80 | ((c >> 6) & 0x3F));
            r += char(0x80 | (c & 0x3F));
        }
    }
    return r;
}
