// A KVXBAR.D32 that returns what a faulty plug-in might, chosen by the text:
//   "slices N"   N one-character slices        "missing"  a character no font has
//   "tall N"     one slice repeated N times    "wide"     255 characters of "W"
//   "negative"   a negative repeat count       "bands"    "ABC" three times, then "A"
//   "fail"       false with a message
#include <cstdlib>
#include <cstring>
#include <string>

#include "kvxbar.h"

namespace {

void slice(tbc_composition* bc, int i, const std::string& chars, int32_t repeat) {
    bc->slice[i].chars.length = uint8_t(chars.size());
    memcpy(bc->slice[i].chars.text, chars.data(), chars.size());
    bc->slice[i].repeat = repeat;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool bc_encodeEx(const uint8_t* text, int32_t length,
                                                                   const tbc_shortstring*, const tbc_options*,
                                                                   tbc_composition* bc, int32_t,
                                                                   tbc_shortstring* error, int32_t) {
    std::string t(reinterpret_cast<const char*>(text), size_t(length));
    int n = t.find(' ') != std::string::npos ? atoi(t.c_str() + t.find(' ') + 1) : 0;
    bc->slices = 1;
    if (t.rfind("slices", 0) == 0) {
        bc->slices = n;
        for (int i = 0; i < n && i < TBC_SLICE_ROOM; ++i) slice(bc, i, "A", 1);
    } else if (t == "missing") {
        slice(bc, 0, "A\x01", 1);
    } else if (t.rfind("tall", 0) == 0) {
        slice(bc, 0, "A", n);
    } else if (t == "wide") {
        slice(bc, 0, std::string(255, 'W'), 1);
    } else if (t == "negative") {
        slice(bc, 0, "A", -1);
    } else if (t == "bands") {
        bc->slices = 2;
        slice(bc, 0, "ABC", 3);
        slice(bc, 1, "A", 1);
    } else {
        error->length = 4;
        memcpy(error->text, "no!!", 4);
        return false;
    }
    return true;
}
