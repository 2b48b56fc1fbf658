// mkbarcodes OUT.zip: writes the font library, one <NAME>.UFF member per symbology.
#include <zip.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "kvxbar_fonts.h"

namespace {

bool addMember(zip_t* zip, const std::string& name, const std::string& text) {
    // The source points into `text` without copying or freeing it, so the string must outlive
    // zip_close.
    zip_source_t* src = zip_source_buffer(zip, text.data(), text.size(), 0);
    if (!src) return false;
    if (zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        // The archive took no ownership of a source it failed to add, so it is freed here.
        zip_source_free(src);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: mkbarcodes OUT.zip\n");
        return 2;
    }
    try {
        int err = 0;
        zip_t* zip = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!zip) throw std::runtime_error(std::string("cannot create ") + argv[1]);
        // The buffers must live until zip_close writes them.
        std::vector<std::string> texts;
        // Without this reserve, a growing vector would move short strings, whose data lives inside
        // the string, and the buffers already added would dangle.
        texts.reserve(builtinFonts().size());
        for (const auto& font : builtinFonts()) {
            texts.push_back(uffText(font));
            if (!addMember(zip, font.name + ".UFF", texts.back())) {
                // The message is copied before zip_discard frees the archive, which also ends it
                // without writing.
                std::string why = zip_strerror(zip);
                zip_discard(zip);
                throw std::runtime_error(why);
            }
        }
        if (zip_close(zip) < 0) {
            std::string why = zip_strerror(zip);
            zip_discard(zip);
            throw std::runtime_error(why);
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "mkbarcodes: %s\n", e.what());
        return 1;
    }
    return 0;
}
