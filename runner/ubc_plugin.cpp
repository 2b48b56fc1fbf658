// Loading KVXBAR.D32: only by its full path, never through the library search path.
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "ubc.h"

namespace {

const char pluginName[] = "KVXBAR.D32";

// The text is cut to 255 bytes, the most its one-byte length can hold; the unused bytes stay zero.
tbc_shortstring shortText(std::string_view s) {
    tbc_shortstring r{};
    r.length = uint8_t(std::min<size_t>(s.size(), 255));
    memcpy(r.text, s.data(), r.length);
    return r;
}

bool isFile(const std::string& path) {
    struct stat st;
    // Only regular files count, so a folder with the plug-in's name is not taken.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string programFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // When the program's path cannot be read, the folder is empty and the search paths become
    // relative, which load refuses.
    if (n <= 0) return {};
    std::string exe(path, size_t(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

}  // namespace

std::unique_ptr<TBarcodePlugin> TBarcodePlugin::load(const std::string& path) {
    // Only absolute paths are loaded, so dlopen never searches for the file.
    if (path.empty() || path[0] != '/') return nullptr;
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    std::unique_ptr<TBarcodePlugin> p(new TBarcodePlugin);
    p->handle = h;
    p->encodeEx = reinterpret_cast<bc_encodeEx_fn>(dlsym(h, "bc_encodeEx"));
    p->encodeOld = reinterpret_cast<bc_encode_fn>(dlsym(h, "bc_encode"));
    // Returning here destroys `p`, whose destructor closes the handle.
    if (!p->encodeEx && !p->encodeOld) return nullptr;
    return p;
}

TBarcodePlugin::~TBarcodePlugin() {
    if (handle) dlclose(handle);
}

bool TBarcodePlugin::encode(std::string_view text, std::string_view barcodeName, const tbc_options& options,
                            tbc_composition& bc, int32_t maxSlices, std::string& error) const {
    tbc_shortstring name = shortText(barcodeName), err{};
    bool ok;
    if (encodeEx) {
        ok = encodeEx(reinterpret_cast<const uint8_t*>(text.data()), int32_t(std::min<size_t>(text.size(), INT32_MAX)),
                      &name, &options, &bc, maxSlices, &err, 255);
    } else if (text.size() >= 256) {
        error = "Too much data for barcode";
        return false;
    } else if (maxSlices <= 2) {
        error = "KVXBAR.DLL calling error: insufficent slices";
        return false;
    } else {
        tbc_shortstring t = shortText(text);
        ok = encodeOld(&t, &name, &options, 255, &err, &bc);
    }
    // The plug-in's text replaces `error` on success too, possibly with an empty text.
    error.assign(err.text, err.length);
    return ok;
}

std::string findBarcodePlugin(const std::string& folder) {
    for (const std::string& f : {folder, folder + "plugins/"})
        if (isFile(f + pluginName)) return f + pluginName;
    return {};
}

const TBarcodePlugin* barcodePlugin() {
    static std::unique_ptr<TBarcodePlugin> loaded;
    // A failed load leaves `loaded` empty, so the next call tries again.
    if (!loaded) loaded = TBarcodePlugin::load(findBarcodePlugin(programFolder()));
    return loaded.get();
}
