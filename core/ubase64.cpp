/*
 * Encodes bytes as base64 text broken into lines and decodes such text back, both through one
 * 64-character alphabet. Decoding looks each character up in a table built from that alphabet at
 * compile time.
 */
#include "ubase64.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct DecodeTable {
    int8_t v[256];
    constexpr DecodeTable() : v() {
        // Every byte starts at -1, meaning outside the alphabet, and each alphabet character then
        // gets its index, 0 to 63.
        for (int i = 0; i < 256; ++i) v[i] = -1;
        for (int i = 0; i < 64; ++i) v[(unsigned char)alphabet[i]] = int8_t(i);
    }
};
constexpr DecodeTable table;

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // A full line is 57 bytes, 19 groups of 3, giving 76 characters plus CR LF, 78 in all. For
    // example, 100 bytes take 2 lines, 156 characters reserved.
    out.reserve((bytes.size() + 56) / 57 * 78);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t line = 0; line < bytes.size(); line += 57) {
        size_t end = std::min(bytes.size(), line + 57);
        for (size_t i = line; i < end; i += 3) {
            size_t n = std::min<size_t>(3, end - i);
            // Only the text's last group may hold 1 or 2 bytes; the missing bytes count as zero
            // and their characters become '=', so one byte gives two characters and "==".
            uint32_t w = uint32_t(b[i]) << 16 | (n > 1 ? uint32_t(b[i + 1]) << 8 : 0) | (n > 2 ? b[i + 2] : 0);
            out += alphabet[(w >> 18) & 63];
            out += alphabet[(w >> 12) & 63];
            out += n > 1 ? alphabet[(w >> 6) & 63] : '=';
            out += n > 2 ? alphabet[w & 63] : '=';
        }
        // Every line, the last one too, ends in CR LF; empty input gives empty output because the
        // loop never runs.
        out += "\r\n";
    }
    return out;
}

std::string base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t w = 0;
    int have = 0;
    // A group cut short by "=" (or by the end of an unpadded text): two characters give one byte, three give two.
    auto flush = [&] {
        // w holds have×6 bits: two characters give 12 bits, whose top 8 are the byte (shift 4);
        // three give 18, with the first byte at shift 10 and the second at shift 2. A lone
        // character is dropped.
        if (have >= 2) out += char(w >> (have == 2 ? 4 : 10));
        if (have == 3) out += char((w >> 2) & 0xFF);
        w = 0;
        have = 0;
    };
    for (unsigned char c : text) {
        if (c == '=') {
            flush();
            continue;
        }
        int8_t d = table.v[c];
        if (d < 0) continue;
        w = (w << 6) | uint32_t(d);
        if (++have == 4) {
            out += char(w >> 16);
            out += char((w >> 8) & 0xFF);
            out += char(w & 0xFF);
            w = 0;
            have = 0;
        }
    }
    flush();
    return out;
}
