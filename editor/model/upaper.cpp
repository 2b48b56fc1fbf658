/*
 * Maps a paper name, in any letter case, to a page width and height in inches. The constructor
 * upper-cases the name, scans the 28-entry table in order and takes the first match. For any
 * orientation other than ptPortrait it swaps the table's portrait width and height. A name that
 * matches no entry raises Exception.
 */
#include "upaper.h"

#include "qwerror.h"

const TpaperSize paperSizes[28] = {
    {"A6", 4.133, 5.847},     {"A5", 5.847, 8.267},    {"A4", 8.267, 11.69},     {"A3", 11.69, 16.533},
    {"A2", 16.533, 23.38},    {"A1", 23.38, 33.067},   {"A0", 33.067, 46.763},   {"RA4", 8.465, 12.008},
    {"RA3", 12.008, 16.929},  {"SRA4", 8.858, 12.598}, {"SRA3", 12.598, 17.717}, {"EXECUTIVE", 7.25, 10.5},
    {"LETTER", 8.5, 11.0},    {"LEGAL", 8.5, 14.0},    {"LEDGER", 11.0, 17.0},   {"ANSIC", 17.0, 22.0},
    {"ANSID", 22.0, 34.0},    {"ANSIE", 34.0, 44.0},   {"ARCHA", 9.0, 12.0},     {"ARCHB", 12.0, 18.0},
    {"ARCHC", 18.0, 24.0},    {"ARCHD", 24.0, 36.0},   {"ARCHE", 36.0, 48.0},    {"ARCH30", 30.0, 42.0},
    {"MONARCH", 3.875, 7.5},  {"COMMERCIAL", 4.125, 9.5}, {"DL", 4.331, 8.661},  {"C5", 6.378, 9.016},
};

TPAPER::TPAPER(std::string_view name, pOrient orienation) {
    std::string upper(name);
    // Only ASCII a to z move up by 32 to upper case, so "a4" finds "A4"; every other byte stays as
    // it is.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    for (const TpaperSize& p : paperSizes) {
        if (upper != p.name) continue;
        paperName = upper;
        const bool portrait = orienation == ptPortrait;
        // Example: "A4" in landscape gives width 11.69 in and height 8.267 in.
        width = {portrait ? p.width : p.height, ut_inch};
        height = {portrait ? p.height : p.width, ut_inch};
        return;
    }
    throw Exception("Paper size name not known " + std::string(name));
}
