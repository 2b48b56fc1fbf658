// What the barcode maker takes from outside, from any bytes: a UFF font (its length in
// the first two bytes) and the plug-in's composition record (the rest). Whatever they
// say, the picture stays inside its bitmap and its bounds.
#include <cstdint>
#include <cstring>
#include <memory>

#include "ubc.h"

namespace {

TBarcode& maker() {
    static std::unique_ptr<TBarcodePlugin> plugin = TBarcodePlugin::load(KVXBAR_PLUGIN);
    static TBarcode b(BARCODES_ZIP, "QRCD", plugin.get());
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t fontSize = std::min<size_t>(size - 2, data[0] | size_t(data[1]) << 8);
    TBarcode& b = maker();
    b.readFont(std::string(reinterpret_cast<const char*>(data) + 2, fontSize));
    memset(&b.bc, 0, sizeof b.bc);
    memcpy(&b.bc, data + 2 + fontSize, std::min(sizeof b.bc, size - 2 - fontSize));
    if (b.render("fuzz") && (b.width % 8 != 0 || b.width > bcMaxPixels || b.height > bcMaxPixels))
        __builtin_trap();
    return 0;
}
