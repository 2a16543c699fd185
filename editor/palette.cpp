/*
 * Works out the palette panel's geometry once, in the constructor, and answers later questions
 * from the stored numbers. The tile size gives the box size, the window's height gives the rows
 * that fit, and the entry count then settles columns, rows and pages. Entry, the page buttons and
 * At share those numbers, so a box and a hit on it agree.
 */
#include "editor/palette.hpp"

#include <algorithm>
#include <cmath>

namespace quorvale {
namespace {

constexpr float kPadding = 6.0f;
constexpr float kMargin = 2.0f;        // around a tile in its box
constexpr float kCodeBox = 28.0f;      // a bound code's box
constexpr float kTopClear = 40.0f;     // the editor's label above the panel
constexpr float kBottomClear = 40.0f;  // the note line below it
constexpr float kPagerH = 20.0f;
constexpr float kButtonW = 22.0f;
constexpr size_t kFewestColumns = 2, kMostColumns = 4;

size_t RowsFor(size_t entries, size_t columns) { return (entries + columns - 1) / columns; }

}  // namespace

// With 100 tiles of 32 by 32 in a 1024 by 768 window, a box is 36 a side and the 676 pixels of
// room hold 18 rows. Even four columns would need 25, so a page holds 72 entries and there are two
// pages.
PaletteLayout::PaletteLayout(const PaletteInput& in) : entries_(in.entries) {
    if (in.tileW > 0 && in.tileH > 0) {
        scale_ = std::min(1.0f, static_cast<float>(kPaletteTileMax) / static_cast<float>(std::max(in.tileW, in.tileH)));
        boxW_ = std::max(20.0f, std::floor(static_cast<float>(in.tileW) * scale_) + 2 * kMargin);
        boxH_ = std::max(20.0f, std::floor(static_cast<float>(in.tileH) * scale_) + 2 * kMargin);
    } else {
        boxW_ = boxH_ = kCodeBox;
    }
    const float room = static_cast<float>(in.windowH) - kTopClear - kBottomClear - 2 * kPadding;
    const size_t rowsFit = std::max<size_t>(1, static_cast<size_t>(std::floor(room / boxH_)));
    columns_ = kFewestColumns;
    while (columns_ < kMostColumns && RowsFor(entries_, columns_) > rowsFit) ++columns_;
    // No entries still count as one here, so perPage_ is not zero when the page count divides by
    // it.
    size_t rows = std::min(RowsFor(std::max<size_t>(entries_, 1), columns_), rowsFit);
    perPage_ = rows * columns_;
    if (entries_ > perPage_) {
        // The page buttons take a line of their own.
        rows = std::max<size_t>(1, static_cast<size_t>(std::floor((room - kPagerH) / boxH_)));
        perPage_ = rows * columns_;
    }
    pages_ = std::max<size_t>(1, (entries_ + perPage_ - 1) / perPage_);
    page_ = std::min(in.page, pages_ - 1);
    const float pager = pages_ > 1 ? kPagerH : 0.0f;
    panel_.w = static_cast<float>(columns_) * boxW_ + 2 * kPadding;
    panel_.h = static_cast<float>(rows) * boxH_ + 2 * kPadding + pager;
    panel_.x = static_cast<float>(in.windowW) - panel_.w;
    panel_.y = std::max(kTopClear, (static_cast<float>(in.windowH) - panel_.h) / 2.0f);
    pagerY_ = panel_.y + kPadding + static_cast<float>(rows) * boxH_ + 2.0f;
}

// The last page may be short: 100 entries at 72 a page leave 28 on page 1.
size_t PaletteLayout::Count() const { return std::min(perPage_, entries_ - std::min(entries_, First())); }

// `index` must be on the page shown: one below First() would wrap in the unsigned subtraction.
PaletteBox PaletteLayout::Entry(size_t index) const {
    const size_t onPage = index - First();
    return {panel_.x + kPadding + static_cast<float>(onPage % columns_) * boxW_,
            panel_.y + kPadding + static_cast<float>(onPage / columns_) * boxH_,
            boxW_,
            boxH_};
}

PaletteBox PaletteLayout::Previous() const { return {panel_.x + kPadding, pagerY_, kButtonW, kPagerH - 4.0f}; }

PaletteBox PaletteLayout::Next() const {
    return {panel_.x + panel_.w - kPadding - kButtonW, pagerY_, kButtonW, kPagerH - 4.0f};
}

// With no entries even a point on the panel is None; padding and the space around the buttons give
// Panel.
PaletteLayout::Hit PaletteLayout::At(float x, float y) const {
    if (entries_ == 0 || !panel_.Holds(x, y)) return {};
    for (size_t i = First(); i < First() + Count(); ++i) {
        if (Entry(i).Holds(x, y)) return {Hit::Kind::Entry, i};
    }
    if (pages_ > 1 && Previous().Holds(x, y)) return {Hit::Kind::Previous, 0};
    if (pages_ > 1 && Next().Holds(x, y)) return {Hit::Kind::Next, 0};
    return {Hit::Kind::Panel, 0};
}

}  // namespace quorvale
