#include "overlays/panel.hpp"

#include "platform/kit.hpp"

namespace quorvale {

// A box is a line as thick as the box is high, through the middle of its height. Lines are drawn
// through pixel centres, so the line starts half a pixel to the left to cover whole pixels.
void FillBox(float x, float y, float width, float height, Rgb colour, float alpha) {
    if (width <= 0.0f || height <= 0.0f) return;
    SetBlend(3);
    SetColor(colour.red, colour.green, colour.blue);
    SetAlpha(alpha);
    SetLineWidth(height);
    const float middle = y + height * 0.5f - 0.5f;
    DrawLine(x, middle, x + width - 1.0f, middle, 1);
    ResetDrawState();
}

void FrameBox(float x, float y, float width, float height, Rgb colour, float alpha) {
    FillBox(x, y, width, 1.0f, colour, alpha);
    FillBox(x, y + height - 1.0f, width, 1.0f, colour, alpha);
    FillBox(x, y + 1.0f, 1.0f, height - 2.0f, colour, alpha);
    FillBox(x + width - 1.0f, y + 1.0f, 1.0f, height - 2.0f, colour, alpha);
}

void DrawTextLine(const std::string& text, float x, float y, Rgb colour) {
    SetBlend(1);
    SetColor(colour.red, colour.green, colour.blue);
    DrawString(text, x, y);
    ResetDrawState();
}

float TextWidth(const std::string& text) { return static_cast<float>(kGlyphAdvance) * static_cast<float>(text.size()); }

void ResetDrawState() {
    SetColor(255, 255, 255);
    SetAlpha(1.0f);
    SetBlend(1);
    SetLineWidth(1.0f);
    SetDrawRotation(0.0f);
    SetDrawScale(1.0f, 1.0f);
    SetDrawOrigin(0.0f, 0.0f);
}

}  // namespace quorvale
