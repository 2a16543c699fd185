/*
 * Draws two notices: a paused box centred at the top of the window and a note in its bottom left
 * corner. Each has a backdrop call and a text call, which work out their places anew from the
 * current window size.
 */
#include "overlays/status.hpp"

#include <cmath>

#include "overlays/panel.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

const std::string kPaused = "PAUSED";
const std::string kPausedHint = "N: one frame   P: resume";
constexpr float kPausedScale = 2.0f;
constexpr float kPausedTop = 8.0f;
constexpr float kPausedHeight = 50.0f;
constexpr float kNoteHeight = 22.0f;
constexpr float kNoteMargin = 8.0f;
constexpr Rgb kBackdrop{10, 14, 30};
constexpr Rgb kPausedColour{255, 220, 90};
constexpr Rgb kHintColour{200, 210, 235};
constexpr Rgb kNoteColour{140, 255, 160};
constexpr Rgb kErrorColour{255, 110, 90};

// The hint's 24 characters take 192 pixels, and 24 more leave 12 on either side.
float PausedWidth() { return TextWidth(kPausedHint) + 24.0f; }
float PausedLeft() { return std::floor((static_cast<float>(WindowWidth()) - PausedWidth()) / 2.0f); }
float NoteTop() { return static_cast<float>(WindowHeight()) - kNoteHeight - kNoteMargin; }

}  // namespace

void DrawPausedBackdrop() {
    FillBox(PausedLeft(), kPausedTop, PausedWidth(), kPausedHeight, kBackdrop, 0.75f);
    FrameBox(PausedLeft(), kPausedTop, PausedWidth(), kPausedHeight, kPausedColour, 0.9f);
}

void DrawPausedText() {
    const float middle = static_cast<float>(WindowWidth()) / 2.0f;
    DrawTextLine(kPausedHint, std::floor(middle - TextWidth(kPausedHint) / 2.0f), kPausedTop + 32.0f, kHintColour);
    // Set after the hint is drawn, because DrawTextLine resets the scale when it ends; the same
    // reset clears this scale after the big letters.
    SetDrawScale(kPausedScale, kPausedScale);
    DrawTextLine(
        kPaused, std::floor(middle - kPausedScale * TextWidth(kPaused) / 2.0f), kPausedTop + 2.0f, kPausedColour);
}

void DrawNoteBackdrop(const Note& note) {
    // The 16 extra pixels are 8 on either side, matching the inset in DrawNoteText.
    FillBox(kNoteMargin, NoteTop(), TextWidth(note.text) + 16.0f, kNoteHeight, kBackdrop, 0.8f);
}

void DrawNoteText(const Note& note) {
    DrawTextLine(note.text, kNoteMargin + 8.0f, NoteTop() + 4.0f, note.isError ? kErrorColour : kNoteColour);
}

}  // namespace quorvale
