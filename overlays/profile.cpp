/*
 * Lays out and draws a panel of frame times and world counts in the top right corner of the
 * window. The backdrop, with its graph, and the text are drawn by separate calls that take their
 * places from the same small layout functions, so the two halves line up without sharing any
 * stored state. CountWorld gathers the numbers, ProfileLines turns them into strings, and
 * DrawProfileText splits those strings around the graph by their index.
 */
#include "overlays/profile.hpp"

#include <algorithm>
#include <cstdio>

#include "overlays/panel.hpp"
#include "physics/cp.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

constexpr float kBudgetMs = 1000.0f / 60.0f;
constexpr float kGraphTopMs = 2.0f * kBudgetMs;  // the budget line sits half way up
constexpr float kPadding = 8.0f;
constexpr float kBarWidth = 2.0f;
constexpr float kGraphHeight = 60.0f;
// Sized from the history, so a full one fills the graph exactly, at two pixels a frame.
constexpr float kPanelWidth = 2.0f * kPadding + kBarWidth * static_cast<float>(FrameProfile::kHistory);
constexpr float kTopMargin = 6.0f;
constexpr std::size_t kTimeLines = 6;  // the heading and five parts
constexpr std::size_t kCountLines = 3;
constexpr Rgb kBackdrop{10, 14, 30};
constexpr Rgb kEdge{140, 160, 210};
constexpr Rgb kHeading{255, 220, 90};
constexpr Rgb kText{255, 255, 255};
constexpr Rgb kWithinBudget{90, 220, 120};
constexpr Rgb kOverBudget{255, 90, 70};
constexpr Rgb kBudgetLine{255, 220, 90};

// The top margin also serves as the gap to the window's right edge.
float PanelX() { return static_cast<float>(WindowWidth()) - kPanelWidth - kTopMargin; }
// Each part is placed from the one above: the graph starts at 6 + 8 + 6 * 14 + 4 = 102, the counts
// at 102 + 60 + 6 = 168, and the panel is 168 - 6 + 3 * 14 + 8 = 212 high.
float GraphTop() { return kTopMargin + kPadding + static_cast<float>(kTimeLines) * kTextLineHeight + 4.0f; }
float CountsTop() { return GraphTop() + kGraphHeight + 6.0f; }
float PanelHeight() { return CountsTop() - kTopMargin + static_cast<float>(kCountLines) * kTextLineHeight + kPadding; }

std::string Row(const char* label, double last, double average) {
    // A label of up to 14 characters and two numbers of up to 7 make 29 characters; anything too
    // long for the buffer is cut off by snprintf.
    char line[64];
    std::snprintf(line, sizeof line, "%-14s%7.2f %7.2f", label, last, average);
    return line;
}

}  // namespace

WorldCounts CountWorld(const CPSpace& world, int32_t drawCalls) {
    // Filled by position, so the order must follow the fields of WorldCounts. The draw calls are
    // passed in because they are not the world's to count.
    return {world.BodyCount(),
            world.ShapeCount(),
            world.StaticShapeCount(),
            world.JointCount(),
            world.ContactPairCount(),
            drawCalls};
}

std::vector<std::string> ProfileLines(const FrameProfile& p, const WorldCounts& c) {
    auto row = [&p](const char* label, FramePart part) { return Row(label, p.Last(part), p.Average(part)); };
    // The first kTimeLines strings go above the graph and the rest below it. A line added to
    // either group needs its constant raised too, or the text no longer fits the layout.
    return {
        "ms            last    mean",
        row("physics", FramePart::Physics),
        row("object passes", FramePart::Passes),
        row("drawing", FramePart::Drawing),
        row("present", FramePart::Present),
        row("frame", FramePart::Frame),
        "bodies " + std::to_string(c.bodies) + "   joints " + std::to_string(c.joints),
        "shapes " + std::to_string(c.shapes) + " + " + std::to_string(c.staticShapes) + " static",
        "contacts " + std::to_string(c.contacts) + "   draw calls " + std::to_string(c.drawCalls),
    };
}

// One bar a frame, oldest on the left, green within the 60 Hz budget and red beyond it; times past
// twice the budget reach the top.
void DrawProfileBackdrop(const FrameProfile& profile) {
    const float x = PanelX();
    FillBox(x, kTopMargin, kPanelWidth, PanelHeight(), kBackdrop, 0.82f);
    FrameBox(x, kTopMargin, kPanelWidth, PanelHeight(), kEdge, 0.9f);
    const float left = x + kPadding, bottom = GraphTop() + kGraphHeight;
    FillBox(left, GraphTop(), kBarWidth * static_cast<float>(FrameProfile::kHistory), kGraphHeight, {0, 0, 0}, 0.5f);
    for (std::size_t i = 0; i < profile.HistorySize(); ++i) {
        const auto ms = static_cast<float>(profile.HistoryAt(i));
        // A frame of 25 ms is 0.75 of the 33.3 ms scale and gives a bar of 45 pixels; one of 50 ms
        // is held to the full 60.
        const float height = std::clamp(ms / kGraphTopMs, 0.0f, 1.0f) * kGraphHeight;
        // Frames under about 0.56 ms get no bar but keep their slot, since x comes from i.
        if (height < 1.0f) continue;
        FillBox(left + kBarWidth * static_cast<float>(i),
                bottom - height,
                kBarWidth,
                height,
                ms <= kBudgetMs ? kWithinBudget : kOverBudget,
                0.95f);
    }
    // Drawn after the bars so that they don't hide it, 30 pixels above the bottom of the graph.
    FillBox(left,
            bottom - kGraphHeight * (kBudgetMs / kGraphTopMs),
            kBarWidth * static_cast<float>(FrameProfile::kHistory),
            1.0f,
            kBudgetLine,
            0.9f);
}

void DrawProfileText(const FrameProfile& profile, const WorldCounts& counts) {
    const std::vector<std::string> lines = ProfileLines(profile, counts);
    const float x = PanelX() + kPadding;
    float y = kTopMargin + kPadding;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Jumps over the graph: the seventh string starts the counts.
        if (i == kTimeLines) y = CountsTop();
        DrawTextLine(lines[i], x, y, i == 0 ? kHeading : kText);
        y += kTextLineHeight;
    }
}

}  // namespace quorvale
