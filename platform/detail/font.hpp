// The kit's default font: 8 x 16 cells for the codes 32 to 127, glyph pixels in rows 1 to 12.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>

namespace quorvale {

constexpr int32_t kFontFirstCode = 32;
constexpr int32_t kFontLastCode = 127;
constexpr int32_t kFontAdvance = 8;
constexpr int32_t kFontCellWidth = 8;
constexpr int32_t kFontCellHeight = 16;

// True where glyph `code` (32..127) has a pixel at column 0..7, row 0..15 of its cell.
bool FontPixel(int32_t code, int32_t column, int32_t row);

}  // namespace quorvale
