// What the overlays share: colours, filled boxes and lines of text in the game's font, in screen
// pixels. Boxes and lines are blended (one run with the scene's objects); text is drawn solid, so
// it joins the run of the heads-up text and a frame with every overlay on keeps its few draw calls.
#pragma once

#include <cstdint>
#include <string>

namespace quorvale {

struct Rgb {
    int32_t red = 255, green = 255, blue = 255;
};

inline constexpr int32_t kGlyphAdvance = 8;  // the font's advance, pixels
inline constexpr int32_t kTextLineHeight = 14;

// A filled box, blended at `alpha`.
void FillBox(float x, float y, float width, float height, Rgb colour, float alpha);
// A box outline one pixel wide, blended at `alpha`.
void FrameBox(float x, float y, float width, float height, Rgb colour, float alpha);
// A line of text, solid, in `colour`; the top of its cell at y.
void DrawTextLine(const std::string& text, float x, float y, Rgb colour);
// Width in pixels of `text` in the game's font.
float TextWidth(const std::string& text);
// Puts the draw state back as the game expects it: white, opaque, solid, unrotated, unscaled,
// lines one pixel wide, no origin.
void ResetDrawState();

}  // namespace quorvale
