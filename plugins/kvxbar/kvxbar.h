// The interface of the barcode plug-in KVXBAR.D32, shared by the plug-in and its
// callers: packed records in the layout the plug-in was always called with.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

// A length byte followed by up to 255 bytes.
typedef struct {
    uint8_t length;
    char text[255];
} tbc_shortstring;

// One band of identical rows: the font characters of the band and how often it repeats.
typedef struct {
    tbc_shortstring chars;
    int32_t repeat;
    int32_t reserved;
} tbc_slice;

#define TBC_SLICE_ROOM 128

typedef struct {
    int32_t slices;
    tbc_slice slice[TBC_SLICE_ROOM];
} tbc_composition;

// A set of the numbers 0 to 255: bit n of byte n div 8 is option n.
typedef struct {
    uint8_t bits[32];
} tbc_options;

#pragma pack(pop)

typedef bool (*bc_encodeEx_fn)(const uint8_t* text, int32_t length, const tbc_shortstring* barcodeName,
                               const tbc_options* options, tbc_composition* bc, int32_t maxSlices,
                               tbc_shortstring* error, int32_t errorCapacity);

// The older entry: the text as a short text, no slice limit of the caller's.
typedef bool (*bc_encode_fn)(const tbc_shortstring* text, const tbc_shortstring* barcodeName,
                             const tbc_options* options, int32_t errorCapacity, tbc_shortstring* error,
                             tbc_composition* bc);

#ifdef __cplusplus
}

static_assert(sizeof(tbc_shortstring) == 256);
static_assert(sizeof(tbc_slice) == 264);
static_assert(sizeof(tbc_composition) == 4 + 128 * 264);
static_assert(sizeof(tbc_options) == 32);

inline bool tbc_has(const tbc_options& o, unsigned n) { return n < 256 && (o.bits[n >> 3] >> (n & 7)) & 1; }
inline void tbc_add(tbc_options& o, unsigned n) { o.bits[(n & 255) >> 3] |= uint8_t(1u << (n & 7)); }
#endif
