// The command line of folant, as the launcher and the programs it starts print it.
#pragma once

inline constexpr const char folantUsage[] =
    "usage: folant --check FILE [--fields]\n"
    "       folant --resave IN OUT\n"
    "       folant --dump-layout FILE\n"
    "       folant --render FILE --page N --out PNG [--dpi D]\n"
    "       folant --pdf IN OUT [--pages A-B]\n"
    "       folant --help | --version\n"
    "       folant [FILE]          the editor window\n";
