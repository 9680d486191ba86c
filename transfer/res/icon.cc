#include "transfer/res/icon.h"

#include "transfer/res/ids.h"

namespace uebpm::res {

namespace {

constexpr const char* kRows[] = {
    "................................",
    "................................",
    ".GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.",
    ".GggggggggggggggggggggggggggggG.",
    ".GgkkkkkkkkkkkkkkkkkkkkkkkkkkgG.",
    ".GgkbbbbbbbbbbbbbbbbbbbbbbbbkgG.",
    ".GgkbrrrryyyynnnnmmmmccccrrbkgG.",
    ".GgkbrrrryyyynnnnmmmmccccrrbkgG.",
    ".GgkbrrrryyyynnnnmmmmccccrrbkgG.",
    ".GgkbbbbbbbbbbbbbbbbbbbbbbbbkgG.",
    ".GgkbbbbbbbbbbbbbbbbbbbbbbbbkgG.",
    ".GgkbwwwwwbwwwwwwwbwwwwbbbbbkgG.",
    ".GgkbbbbbbbbbbbbbbbbbbbbbbbbkgG.",
    ".GgkbccccccccbcccccccbbbbbbbkgG.",
    ".GgkbbbbbbbbbbbbbbbbbbbbbbbbkgG.",
    ".GgkbwwwwbwwwwwwbwwwwwwwwbbbkgG.",
    ".GgkbbbbbbbbbbbbbbbbbbbbbbbbkgG.",
    ".GgkbbbbbbbbbbbbbbbbbbbbbbbbkgG.",
    ".GgkbyyyyyybwwbbbbbbyyyyyyybkgG.",
    ".GgkbbbbbbbbbbbbbbbbbbbbbbbbkgG.",
    ".GgkbbbbbbbbbbbbbbbbbbbbbbbbkgG.",
    ".GgkkkkkkkkkkkkkkkkkkkkkkkkkkgG.",
    ".GggggggggggggggggggggggggnnggG.",
    ".GggggggggggggggggggggggggggggG.",
    ".GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.",
    ".............GGGGGG.............",
    ".............GGGGGG.............",
    "........GggggggggggggggG........",
    "........GGGGGGGGGGGGGGGG........",
    "................................",
    "................................",
    "................................",
};

constexpr os2::IconColour kPalette[] = {
    {'.', 0x00000000}, {'k', 0xFF101010}, {'G', 0xFF5C5F66}, {'g', 0xFFB8BCC4},
    {'b', 0xFF0B2A7A}, {'w', 0xFFF2F2F2}, {'r', 0xFFE0302C}, {'y', 0xFFF4D03A},
    {'n', 0xFF3CC24A}, {'m', 0xFFD040C8}, {'c', 0xFF3CC8E0},
};

}  // namespace

const os2::IconResource kMainIcon{kMainWindow, kRows, kPalette};

}  // namespace uebpm::res
