// Decoding any text is safe, and encoding then decoding gives the bytes back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ubase64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string decoded = base64Decode(bytes);
    if (decoded.size() > size) abort();
    std::string encoded = base64Encode(bytes);
    if (base64Decode(encoded) != bytes) abort();
    if (base64Decode(base64Encode(decoded)) != decoded) abort();
    return 0;
}
