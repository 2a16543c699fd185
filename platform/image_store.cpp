/*
 * Packs picture cells and the font's glyphs into one sheet of texels and remembers where each one
 * went. Atlas::Add places a cell on the current shelf with a copied border; the store's
 * constructor adds a white block and the glyphs, and AddCells then cuts cells out of a picture and
 * notes each one's spot, opacity and reach. The id it hands out is an index into images_, which
 * Find checks before use.
 */
#include "platform/detail/image_store.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/detail/font.hpp"

namespace quorvale {
namespace {

// Whether every texel of a cell is at least half opaque: drawn alpha-tested, it writes every pixel
// it covers.
bool IsOpaque(const std::uint8_t* cell, std::size_t stride, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (cell[stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 4 + 3] < 128) return false;
        }
    }
    return true;
}

// The farthest a texel with any alpha lies from the cell's centre, plus the diagonal of a texel:
// bilinear filtering reads a texel for sampling points less than one texel from its centre.
float Reach(const std::uint8_t* cell, std::size_t stride, int32_t width, int32_t height) {
    // Stays negative while no visible texel has been met, so a fully transparent cell gets reach 0
    // rather than a texel's diagonal. A 2 x 2 cell with visible texels has its farthest centre at
    // about 0.71 and so a reach of about 2.12.
    float farthest = -1.0f;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (cell[stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 4 + 3] == 0) continue;
            const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(width) * 0.5f;
            const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(height) * 0.5f;
            farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy));
        }
    }
    return farthest < 0.0f ? 0.0f : farthest + std::sqrt(2.0f);
}

}  // namespace

bool Atlas::Add(const std::uint8_t* rgba, std::size_t stride, int32_t width, int32_t height, AtlasSpot& spot) {
    // The one-texel gutter repeats the cell's edge, so bilinear sampling at the border does not
    // mix in a neighbouring cell. A 16 x 16 cell therefore takes 18 x 18 texels.
    const int32_t w = width + 2, h = height + 2;  // with the gutter
    if (width <= 0 || height <= 0 || w > kWidth || h > kMaxHeight) return false;
    if (shelfX_ + w > kWidth) {  // next shelf
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h > kMaxHeight) return false;
    // The width never changes, so growing only appends rows and the cells already stored keep
    // their place. With 256 rows and a cell that must end at row 268, the height becomes 512; the
    // cap below still leaves room because the check above has passed.
    if (shelfY_ + h > height_) {
        int32_t grown = std::max<int32_t>(height_, 256);
        while (grown < shelfY_ + h) grown *= 2;
        grown = std::min(grown, kMaxHeight);
        pixels_.resize(static_cast<std::size_t>(kWidth) * grown * 4, 0);
        height_ = grown;
    }
    const int32_t x0 = shelfX_, y0 = shelfY_;
    // Rows -1 and height are the gutter rows: the clamp makes them copy the first and last source
    // row, which also fills the four corners.
    for (int32_t row = -1; row <= height; ++row) {
        const int32_t srcRow = std::clamp(row, 0, height - 1);
        const std::uint8_t* src = rgba + stride * static_cast<std::size_t>(srcRow);
        std::uint8_t* dst = &pixels_[(static_cast<std::size_t>(y0 + 1 + row) * kWidth + x0) * 4];
        std::memcpy(dst, src, 4);  // left gutter
        std::memcpy(dst + 4, src, static_cast<std::size_t>(width) * 4);
        std::memcpy(dst + 4 + static_cast<std::size_t>(width) * 4, src + (width - 1) * 4, 4);  // right gutter
    }
    shelfX_ += w;
    shelfHeight_ = std::max(shelfHeight_, h);
    spot.x = x0 + 1;
    spot.y = y0 + 1;
    ++generation_;
    return true;
}

ImageStore::ImageStore() {
    // A white block of 4 x 4 texels: its centre reads pure white under bilinear filtering.
    std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    atlas_.Add(white.data(), 16, 4, 4, white_);
    // The spot is the block's first texel; two texels further is the corner where its middle four
    // meet, so filtering there reads white only.
    white_.x += 2;
    white_.y += 2;
    // The font: white texels, opaque where the glyph has a pixel, transparent elsewhere.
    std::vector<std::uint8_t> cell(kFontCellWidth * kFontCellHeight * 4);
    // Glyphs are pushed in code order, so a glyph's index is its code minus kFontFirstCode.
    for (int32_t code = kFontFirstCode; code <= kFontLastCode; ++code) {
        for (int32_t row = 0; row < kFontCellHeight; ++row) {
            for (int32_t col = 0; col < kFontCellWidth; ++col) {
                std::uint8_t* p = &cell[(row * kFontCellWidth + col) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = FontPixel(code, col, row) ? 255 : 0;
            }
        }
        AtlasSpot spot;
        atlas_.Add(cell.data(), kFontCellWidth * 4, kFontCellWidth, kFontCellHeight, spot);
        glyphs_.push_back(spot);
    }
}

int32_t ImageStore::AddCells(const Picture& picture, int32_t cellWidth, int32_t cellHeight, int32_t first,
                             int32_t count) {
    if (picture.empty() || cellWidth <= 0 || cellHeight <= 0 || first < 0 || count <= 0) return -1;
    const int64_t columns = picture.width / cellWidth;
    const int64_t rows = picture.height / cellHeight;
    // Cells are numbered along each row, then down, and a partial cell at the right or bottom edge
    // does not count. A 100 x 64 picture in 32 x 32 cells has 3 columns and 2 rows, and cell 4
    // starts at (32, 32). A cell larger than the picture gives a total of 0 and is refused here,
    // before the loop divides by the column count.
    if (static_cast<int64_t>(first) + count > columns * rows) return -1;
    StoredImage image;
    image.width = cellWidth;
    image.height = cellHeight;
    image.frames.reserve(static_cast<std::size_t>(count));
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    for (int32_t k = 0; k < count; ++k) {
        const int64_t cellIndex = static_cast<int64_t>(first) + k;
        const int64_t cx = (cellIndex % columns) * cellWidth;
        const int64_t cy = (cellIndex / columns) * cellHeight;
        const std::uint8_t* src =
            picture.rgba.data() + static_cast<std::size_t>(cy) * stride + static_cast<std::size_t>(cx) * 4;
        AtlasSpot spot;
        // The image is stored only once every cell has its spot, so frames, opaque and reach have
        // one entry each per frame of any image that has an id.
        if (!atlas_.Add(src, stride, cellWidth, cellHeight, spot)) return -1;
        image.frames.push_back(spot);
        image.opaque.push_back(IsOpaque(src, stride, cellWidth, cellHeight));
        image.reach.push_back(Reach(src, stride, cellWidth, cellHeight));
    }
    images_.push_back(std::move(image));
    return static_cast<int32_t>(images_.size() - 1);
}

const StoredImage* ImageStore::Find(int32_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= images_.size()) return nullptr;
    return &images_[static_cast<std::size_t>(id)];
}

// The store is built at the first call, so the white block and the font are packed before any
// picture is added through it.
ImageStore& Images() {
    static ImageStore store;
    return store;
}

}  // namespace quorvale
