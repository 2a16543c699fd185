#include "overlays/help.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "input/bindings.hpp"
#include "overlays/panel.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

const std::string kTitle = "Quorvale - keys and mouse";
constexpr float kPadding = 12.0f;
constexpr float kColumnGap = 3.0f * kGlyphAdvance;  // between a key and its action, and two columns
constexpr float kWindowMargin = 20.0f;
constexpr Rgb kTitleColour{255, 220, 90};
constexpr Rgb kKeyColour{140, 210, 255};
constexpr Rgb kTextColour{255, 255, 255};
constexpr Rgb kBackdrop{10, 14, 30};
constexpr Rgb kEdge{140, 160, 210};

using Row = std::pair<std::string, std::string>;

// A column of rows: its keys' width sets where its actions start, so that no key runs into its
// action.
struct Column {
    size_t first = 0, count = 0;  // rows of HelpRows()
    float keyWidth = 0, width = 0;
};

Column MeasureColumn(size_t first, size_t count) {
    Column c{first, count, 0, 0};
    const auto& rows = HelpRows();
    for (size_t i = first; i < first + count; ++i) c.keyWidth = std::max(c.keyWidth, TextWidth(rows[i].first));
    for (size_t i = first; i < first + count; ++i) {
        const Row& row = rows[i];
        // A heading ("Editor:") has no action: it is not what spaces the actions out.
        const float width = row.second.empty() ? TextWidth(row.first) : c.keyWidth + kColumnGap + TextWidth(row.second);
        c.width = std::max(c.width, width);
    }
    return c;
}

// Names the help's own key as it is bound now.
std::string Footer() { return ActionKeysName(Action::Help) + " closes this panel"; }

struct Layout {
    float x, y, width, height;
    std::vector<Column> columns;
};

// Two columns side by side where the window is wide enough (the game's keys, then the editor's
// from the row before its heading, the editor's own key, on), else one.
Layout PanelLayout() {
    const auto& rows = HelpRows();
    const auto heightFor = [](size_t lines) {
        return static_cast<float>(lines + 3) * kTextLineHeight + 2.0f * kPadding;
    };
    const auto heading = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.first == "Editor:"; });
    const auto left = static_cast<size_t>(std::max<std::ptrdiff_t>(heading - rows.begin() - 1, 0));
    Layout l{0,
             0,
             0,
             heightFor(std::max(left, rows.size() - left)),
             {MeasureColumn(0, left), MeasureColumn(left, rows.size() - left)}};
    const float twoWide = l.columns[0].width + kColumnGap + l.columns[1].width + 2.0f * kPadding;
    if (twoWide > static_cast<float>(WindowWidth()) - kWindowMargin) {
        l.columns = {MeasureColumn(0, rows.size())};
        l.height = heightFor(rows.size());
    }
    float width = 0;
    for (const Column& c : l.columns) width += c.width;
    width += kColumnGap * static_cast<float>(l.columns.size() - 1);
    l.width = std::max({width, TextWidth(kTitle), TextWidth(Footer())}) + 2.0f * kPadding;
    l.x = std::floor((static_cast<float>(WindowWidth()) - l.width) / 2.0f);
    l.y = std::floor((static_cast<float>(WindowHeight()) - l.height) / 2.0f);
    return l;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& HelpRows() {
    // Rendered again only when the bindings change (settings.ini's [keys] are read at start).
    static std::vector<Row> rows;
    static int32_t renderedFor = -1;
    if (renderedFor != BindingsGeneration()) {
        rows = HelpPanelRows();
        renderedFor = BindingsGeneration();
    }
    return rows;
}

void DrawHelpBackdrop() {
    const Layout l = PanelLayout();
    FillBox(l.x, l.y, l.width, l.height, kBackdrop, 0.82f);
    FrameBox(l.x, l.y, l.width, l.height, kEdge, 0.9f);
}

void DrawHelpText() {
    const Layout l = PanelLayout();
    float x = l.x + kPadding;
    const float top = l.y + kPadding;
    DrawTextLine(kTitle, x, top, kTitleColour);
    const auto& rows = HelpRows();
    for (const Column& c : l.columns) {
        float y = top + 2.0f * kTextLineHeight;
        for (size_t i = c.first; i < c.first + c.count; ++i) {
            DrawTextLine(rows[i].first, x, y, kKeyColour);
            DrawTextLine(rows[i].second, x + c.keyWidth + kColumnGap, y, kTextColour);
            y += kTextLineHeight;
        }
        x += c.width + kColumnGap;
    }
    DrawTextLine(Footer(), l.x + kPadding, l.y + l.height - kPadding - kTextLineHeight, kEdge);
}

}  // namespace quorvale
