// The command line of folant, as the launcher and the programs it starts print it.
#pragma once

inline constexpr const char folantUsage[] =
    "usage: folant --check FILE [--fields]\n"
    "       folant --resave IN OUT\n"
    "       folant --dump-layout FILE\n"
    "       folant --render FILE --page N --out PNG [--dpi D]\n"
    "       folant --pdf IN OUT [--pages A-B]\n"
    "       folant --help | --version\n"
    "       folant [FILE]          the editor window\n"
    "With the headless commands: --metrics browser|gdi chooses the layout profile;\n"
    "--confine-pictures reads no web pictures and files only from the document's\n"
    "folder (as QUENWICK_CONFINE_PICTURES=1 does).\n";
