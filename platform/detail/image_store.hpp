// Every picture the kit can draw, kept on the CPU in one atlas: the frames of every loaded image,
// the glyphs of the default font and a white block for lines and ovals. Each frame has a 1-pixel
// gutter that repeats its edge texels, so bilinear filtering with clamped edges never reads a
// neighbour. The GL renderer uploads the atlas when its generation changes; the recorder ignores it.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>
#include <vector>

#include "platform/picture.hpp"

namespace quorvale {

// Where a frame's pixels start in the atlas (inside its gutter), in texels from the top left.
struct AtlasSpot {
    int32_t x = 0;
    int32_t y = 0;
};

class Atlas {
public:
    static constexpr int32_t kWidth = 4096;
    static constexpr int32_t kMaxHeight = 16384;

    // Copies a width x height block (rows `stride` bytes apart) with its gutter; false when full.
    bool Add(const std::uint8_t* rgba, std::size_t stride, int32_t width, int32_t height, AtlasSpot& spot);
    int32_t Width() const { return kWidth; }
    int32_t Height() const { return height_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // Changes whenever pixels are added.
    std::uint64_t Generation() const { return generation_; }

private:
    int32_t height_ = 0;
    int32_t shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t generation_ = 0;
};

struct StoredImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<AtlasSpot> frames;
    // Per frame: every texel at least half opaque, so an alpha-tested draw of it hides what is under it.
    std::vector<bool> opaque;
    // Per frame: how far from the cell's centre, in texels, filtering can give anything but a
    // transparent texel (0 for a wholly transparent cell).
    std::vector<float> reach;
};

class ImageStore {
public:
    ImageStore();
    // Cuts `count` cells of cellWidth x cellHeight, starting at cell `first` (left to right, then
    // down), into a new image; answers its id, or -1 if the picture holds too few cells.
    int32_t AddCells(const Picture& picture, int32_t cellWidth, int32_t cellHeight, int32_t first, int32_t count);
    const StoredImage* Find(int32_t id) const;
    // The cell of glyph `code` (32..127) of the default font.
    AtlasSpot Glyph(int32_t code) const { return glyphs_[static_cast<std::size_t>(code - 32)]; }
    // The centre of a white block, for untextured primitives.
    AtlasSpot White() const { return white_; }
    const Atlas& GetAtlas() const { return atlas_; }

private:
    Atlas atlas_;
    std::vector<StoredImage> images_;
    std::vector<AtlasSpot> glyphs_;
    AtlasSpot white_;
};

// The one store of the process.
ImageStore& Images();

}  // namespace quorvale
