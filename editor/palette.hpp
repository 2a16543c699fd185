// Where the editor's palette stands on the screen and what a click on it means. The palette is a
// panel at the right edge: the active layer's tiles in rows of boxes sized to the tiles (drawn
// unscaled up to kPaletteTileMax pixels a side, smaller beyond), in pages when they do not fit
// the window's height, with a line of "<" and ">" under them to turn the pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvale {

inline constexpr int32_t kPaletteTileMax = 48;  // a tile's longest side in the palette, pixels

struct PaletteInput {
    int32_t windowW = 1024, windowH = 768;
    int32_t tileW = 0, tileH = 0;  // the tiles' size (bound codes: 0, drawn in square boxes)
    size_t entries = 0;
    size_t page = 0;  // asked for; clamped to the pages there are
};

struct PaletteBox {
    float x = 0, y = 0, w = 0, h = 0;
    bool Holds(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

class PaletteLayout {
public:
    explicit PaletteLayout(const PaletteInput& in);

    size_t Pages() const { return pages_; }
    size_t Page() const { return page_; }
    // The entries on the page shown: [First(), First() + Count()).
    size_t First() const { return page_ * perPage_; }
    size_t Count() const;
    // The box of an entry on the page shown, by its index among all entries.
    PaletteBox Entry(size_t index) const;
    // The drawn size of a tile inside its box, and its scale.
    float TileScale() const { return scale_; }
    PaletteBox Panel() const { return panel_; }
    // The page buttons (only when there is more than one page).
    PaletteBox Previous() const;
    PaletteBox Next() const;

    // What a point on the screen is over.
    struct Hit {
        enum class Kind { None, Entry, Previous, Next, Panel } kind = Kind::None;
        size_t entry = 0;
    };
    Hit At(float x, float y) const;

private:
    size_t entries_ = 0, columns_ = 1, perPage_ = 1, pages_ = 1, page_ = 0;
    float boxW_ = 0, boxH_ = 0, scale_ = 1;
    PaletteBox panel_;
    float pagerY_ = 0;
};

}  // namespace quorvale
