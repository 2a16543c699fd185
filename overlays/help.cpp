/*
 * Lays out and draws the panel of keys from one table of rows. The layout is measured from that
 * table and the window size at every call, so the backdrop and the text, drawn by separate calls,
 * line up as long as the window keeps its size between them. The backdrop has to come first, or
 * its blended box would cover the text.
 */
#include "overlays/help.hpp"

#include <algorithm>
#include <cmath>

#include "overlays/panel.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

const std::string kTitle = "Quorvale - keys and mouse";
const std::string kFooter = "F1 closes this panel";
constexpr float kPadding = 12.0f;
// Distance from a row's key to its action: 20 glyphs of 8 pixels, 160 pixels.
constexpr float kKeyColumn = 20.0f * kGlyphAdvance;
constexpr Rgb kTitleColour{255, 220, 90};
constexpr Rgb kKeyColour{140, 210, 255};
constexpr Rgb kTextColour{255, 255, 255};
constexpr Rgb kBackdrop{10, 14, 30};
constexpr Rgb kEdge{140, 160, 210};

struct Layout {
    float x, y, width, height;
};

// Sizes the panel to its widest line and centres it. The longest action has 34 characters, so the
// width is 160 + 34 * 8 + 2 * 12 = 456 pixels, and a window 640 wide puts the left edge at 92.
Layout PanelLayout() {
    float widest = std::max(TextWidth(kTitle), TextWidth(kFooter));
    for (const auto& [key, action] : HelpRows()) widest = std::max(widest, kKeyColumn + TextWidth(action));
    // The 3 has to match the steps of y in DrawHelpText, or the footer no longer ends at the
    // bottom padding.
    const auto rows = static_cast<float>(HelpRows().size() + 3);  // title, a gap, the rows, the footer
    const float width = widest + 2.0f * kPadding;
    const float height = rows * kTextLineHeight + 2.0f * kPadding;
    // Rounded down because an odd remainder would put the corner, and the text with it, on half a
    // pixel.
    return {std::floor((static_cast<float>(WindowWidth()) - width) / 2.0f),
            std::floor((static_cast<float>(WindowHeight()) - height) / 2.0f), width, height};
}

}  // namespace

// The table is built on the first call and kept until the program ends, so the reference stays
// good. An empty key continues the action above it, an empty action makes the key a heading, and
// two leading spaces indent a key under its heading.
const std::vector<std::pair<std::string, std::string>>& HelpRows() {
    static const std::vector<std::pair<std::string, std::string>> rows = {
        {"Arrow keys", "push your squid"},
        {"Left button, held", "rain balls"},
        {"Right click", "release a squid"},
        {"Middle button, held", "grab a ball, squid or tentacle;"},
        {"", "let go to throw it"},
        {"P", "pause / resume"},
        {"N", "one frame, while paused"},
        {"R", "restart"},
        {"L", "next built-in level"},
        {"Shift+L", "previous built-in level"},
        {"F1", "this help"},
        {"F2", "debug view: shapes and joints,"},
        {"", "then contacts too, then off"},
        {"F3", "profile: times and counts"},
        {"F12", "screenshot to the current folder"},
        {"E", "level editor on and off"},
        {"Editor:", ""},
        {"  left button", "paint the chosen tile; drag a line"},
        {"  right button", "erase; dragged, scroll the view"},
        {"  middle button", "pick the tile under the pointer"},
        {"  Shift+drag", "paint (or erase) a rectangle"},
        {"  F", "fill the joined cells of one tile"},
        {"  Tab", "next layer: foreground, bounds,"},
        {"", "background"},
        {"  arrow keys", "scroll the view"},
        {"  Ctrl+Z", "undo"},
        {"  Ctrl+Y, Ctrl+Shift+Z", "redo"},
        {"  Ctrl+N", "a new empty map of this size"},
        {"  S", "the player's start at the pointer"},
        {"  Ctrl+S", "save the level as a .tmj map"},
        {"F11, Alt+Enter", "full screen on and off"},
        {"M", "sound off and on"},
        {"-, +", "sound volume, ten steps"},
        {"Esc", "quit"},
        {"Replaying a link:", ""},
        {"  Space", "pause / go on"},
        {"  Home, End", "to the start, to the end"},
        {"  Alt+Left/Right", "a second back / on"},
        {"Ctrl+Shift+S", "in the page: share this run"},
        {"Gamepad:", ""},
        {"  left stick, d-pad", "push your squid"},
        {"  right stick", "move the pad's pointer"},
        {"  right trigger", "rain balls at the pointer"},
        {"  right shoulder", "release a squid there"},
        {"  Back, twice", "quit"},
    };
    return rows;
}

void DrawHelpBackdrop() {
    const Layout l = PanelLayout();
    FillBox(l.x, l.y, l.width, l.height, kBackdrop, 0.82f);
    FrameBox(l.x, l.y, l.width, l.height, kEdge, 0.9f);
}

void DrawHelpText() {
    const Layout l = PanelLayout();
    const float x = l.x + kPadding;
    float y = l.y + kPadding;
    DrawTextLine(kTitle, x, y, kTitleColour);
    // One line for the title and one left blank.
    y += 2.0f * kTextLineHeight;
    for (const auto& [key, action] : HelpRows()) {
        DrawTextLine(key, x, y, kKeyColour);
        DrawTextLine(action, x + kKeyColumn, y, kTextColour);
        y += kTextLineHeight;
    }
    DrawTextLine(kFooter, x, y, kEdge);
}

}  // namespace quorvale
