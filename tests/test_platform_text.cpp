// Text: glyph advance and geometry under the transform, and the default font's bitmap.
#include <gtest/gtest.h>

#include <string>

#include "platform/detail/font.hpp"
#include "support/kit_fixture.hpp"

namespace quorvale {
namespace {

using namespace quorvale::testing;

TEST(Text, GlyphsAdvanceEightAndSkipOtherCodes) {
    OpenFresh();
    SetDrawOrigin(3, 4);
    // The length is given explicitly, and all 8 characters count. \x01, \xff and the tab draw
    // nothing and don't move the pen, so C is the fourth glyph, at 13 + 3 * 8 = 37.
    DrawString(std::string("A\x01 B\xff\tC\x7f", 8), 10, 20);
    const auto& prims = RecordedPrimitives();
    const int32_t codes[] = {'A', ' ', 'B', 'C', 127};
    ASSERT_EQ(prims.size(), 5u);
    for (std::size_t i = 0; i < prims.size(); ++i) {
        EXPECT_EQ(prims[i].kind, DrawnPrimitive::Kind::Glyph);
        // For a glyph, frame holds the character code.
        EXPECT_EQ(prims[i].frame, codes[i]);
        EXPECT_EQ(prims[i].imageId, -1);
        const float x = 13.0f + 8.0f * static_cast<float>(i);
        ExpectNear(prims[i].corners[0], {x, 24});
        ExpectNear(prims[i].corners[1], {x + 8, 24});
        ExpectNear(prims[i].corners[2], {x + 8, 40});
        ExpectNear(prims[i].corners[3], {x, 40});
    }
}

TEST(Text, StringsAreScaledAndRotatedAboutTheirTopLeft) {
    OpenFresh();
    SetDrawScale(2, 3);
    SetDrawRotation(90);
    DrawString("ab", 100, 50);
    const auto& prims = RecordedPrimitives();
    ASSERT_EQ(prims.size(), 2u);
    // The second glyph starts 8 unscaled units along the string. Scale and rotation apply to that
    // offset about the string's own anchor (100, 50), not about each glyph's corner, so letters
    // stay joined at any transform.
    ExpectNear(prims[1].corners[0], Expected(100, 50, 8, 0, 90, 2, 3));
    ExpectNear(prims[1].corners[2], Expected(100, 50, 16, 16, 90, 2, 3));
}

TEST(Text, FontGlyphsLieInRowsOneToTwelve) {
    for (int32_t code = kFontFirstCode; code <= kFontLastCode; ++code) {
        int pixels = 0;
        for (int32_t row = 0; row < kFontCellHeight; ++row) {
            for (int32_t col = 0; col < kFontCellWidth; ++col) {
                if (!FontPixel(code, col, row)) continue;
                ++pixels;
                EXPECT_GE(row, 1) << code;
                EXPECT_LE(row, 12) << code;
            }
        }
        // Space is the one code that must be blank; 127 has to show pixels like the rest, since
        // DrawString draws it.
        if (code == ' ') {
            EXPECT_EQ(pixels, 0);
        } else {
            EXPECT_GT(pixels, 0) << "glyph " << code << " is empty";
        }
    }
    // Codes and columns outside the font answer false rather than being an error, so callers may
    // probe beyond a cell's edge.
    EXPECT_FALSE(FontPixel(31, 3, 5));
    EXPECT_FALSE(FontPixel(128, 3, 5));
    EXPECT_FALSE(FontPixel('H', 8, 5));
    EXPECT_FALSE(FontPixel('H', -1, 5));
}

TEST(Text, GlyphsAreDistinct) {
    // Flattens a glyph row by row into one character per pixel, so comparing two strings compares
    // every pixel of the cells.
    auto bits = [](int32_t code) {
        std::string b;
        for (int32_t row = 0; row < kFontCellHeight; ++row) {
            for (int32_t col = 0; col < kFontCellWidth; ++col) b.push_back(FontPixel(code, col, row) ? '#' : '.');
        }
        return b;
    };
    for (int32_t a = kFontFirstCode; a <= kFontLastCode; ++a) {
        // Starting at a + 1 checks each pair once and never a glyph against itself.
        for (int32_t b = a + 1; b <= kFontLastCode; ++b) EXPECT_NE(bits(a), bits(b)) << a << " and " << b;
    }
}

}  // namespace
}  // namespace quorvale
