#include "tiles/layer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/kit.hpp"

namespace quorvale {
namespace {

// A copy of `source` with exactly `rows` rows of `columns` entries: longer rows are cut, and
// missing entries and rows are empty (0).
IntTable CopyCut(const IntTable& source, int32_t columns, int32_t rows) {
    IntTable copy(static_cast<size_t>(rows), IntRow(static_cast<size_t>(columns), 0));
    size_t givenRows = std::min(source.size(), copy.size());
    for (size_t y = 0; y < givenRows; ++y) {
        size_t n = std::min(source[y].size(), static_cast<size_t>(columns));
        std::copy_n(source[y].begin(), n, copy[y].begin());
    }
    return copy;
}

// One coordinate through a repetition pattern; false when it lies outside the map. Unknown
// patterns behave as "none", so nothing outside the map is ever read.
bool PlaceInRange(int32_t& v, int32_t size, int32_t pattern) {
    if (size <= 0) return false;
    switch (pattern) {
        case kRepeatWrap:
            v %= size;
            if (v < 0) v += size;
            return true;
        case kRepeatHold: v = std::clamp(v, 0, size - 1); return true;
        default: return v >= 0 && v <= size - 1;
    }
}

}  // namespace

void TLayer::Init(std::shared_ptr<TTileSet> tileSet, const IntTable& map, int32_t mapW, int32_t mapH) {
    TileSet = std::move(tileSet);
    MapW = std::max(mapW, 0);
    MapH = std::max(mapH, 0);
    MapData = CopyCut(map, MapW, MapH);
    ShiftX = ShiftY = ScrollX = ScrollY = 0;
    HorzRepPat = VertRepPat = kRepeatNone;
    Time = 0.0f;
    spaceMap = CPSpace::Create();
    constexpr float kInfinite = std::numeric_limits<float>::infinity();
    staticBodyMap = CPBody::Create(kInfinite, kInfinite);
    maxLevelH = MapH * TileSet->TileH;
    maxLevelW = MapW * TileSet->TileW;
}

void TLayer::SetBoundMap(const IntTable& boundMap) {
    BoundMap = CopyCut(boundMap, MapW, MapH);
    ConstructStaticMap();
}

void TLayer::ScrollTo(int32_t x, int32_t y) {
    ScrollX = x;
    ScrollY = y;
}

int32_t TLayer::FindPositionInMap(int32_t& x, int32_t& y) {
    if (!PlaceInRange(x, MapW, HorzRepPat)) return 0;
    if (!PlaceInRange(y, MapH, VertRepPat)) return 0;
    return 1;
}

int32_t TLayer::GetTile(int32_t x, int32_t y) {
    if (!FindPositionInMap(x, y)) return 0;
    int32_t v = MapData[static_cast<size_t>(y)][static_cast<size_t>(x)];
    if (v < 0) v = TileSet->GetSequenceFrame(v, TimeCounter);
    return v;
}

int32_t TLayer::GetBound(int32_t x, int32_t y) {
    if (!FindPositionInMap(x, y)) return 0;
    return BoundMap[static_cast<size_t>(y)][static_cast<size_t>(x)];
}

// Walks the cells that cover the viewport, row by row from the top, each row from the left,
// starting at most one row above and one column left of the viewport.
void TLayer::Draw() {
    float sx = 1.0f, sy = 1.0f;
    GetDrawScale(sx, sy);
    const int32_t tw = static_cast<int32_t>(std::floor(sx * static_cast<float>(TileSet->TileW)));
    const int32_t th = static_cast<int32_t>(std::floor(sy * static_cast<float>(TileSet->TileH - TileSet->Overlap)));
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    GetViewport(vx, vy, vw, vh);

    const int32_t px = vx + ScrollX + ShiftX;
    const int32_t py = vy + ScrollY + ShiftY;

    TImage* image = TileSet->TileSetImage.get();
    // A tile narrower or lower than a pixel cannot be drawn, and without its picture there is
    // nothing to draw; the layer's clocks still advance.
    if (image && tw >= 1 && th >= 1) {
        SetImageHandlePoint(*image, static_cast<float>(TileSet->TileW / 2), static_cast<float>(TileSet->TileH / 2));
        const float hx = sx * static_cast<float>(TileSet->TileW) / 2.0f;
        const float hy = sy * static_cast<float>(TileSet->TileH) / 2.0f;
        int32_t row = (py - th + 1) / th;
        for (int32_t y = row * th - py; y < vh; y += th, ++row) {
            int32_t col = (px - tw + 1) / tw;
            for (int32_t x = col * tw - px; x < vw; x += tw, ++col) {
                int32_t t = GetTile(col, row);
                // Values beyond the picture's cells are not valid tiles and are skipped.
                if (t > 0 && t <= image->frameCount) {
                    DrawImageFrame(*image, static_cast<float>(x) + hx, static_cast<float>(y) + hy, t - 1);
                }
            }
        }
    }
    TimeCounter += 1;
    Time += 1.0f;
}

}  // namespace quorvale
