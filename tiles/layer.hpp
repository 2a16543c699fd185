// TLayer: a rectangular map of tile values drawn with one tile set, scrolled, repeated or held at
// its edges, shifted, its animated tiles following its draw count; with a bound map that becomes
// static collision geometry in the layer's own physics space.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "physics/cp.hpp"
#include "tiles/int_table.hpp"
#include "tiles/tileset.hpp"

namespace quorvale {

// Repetition patterns of a layer's edges.
inline constexpr int32_t kRepeatNone = 0;  // outside the map is empty
inline constexpr int32_t kRepeatWrap = 1;  // the map repeats
inline constexpr int32_t kRepeatHold = 2;  // the edge column or row goes on

class TLayer {
public:
    std::shared_ptr<TTileSet> TileSet;
    int32_t ScrollX = 0;
    int32_t ScrollY = 0;
    int32_t MapW = 0;
    int32_t MapH = 0;
    IntTable MapData;
    IntTable BoundMap;
    int32_t ShiftX = 0;
    int32_t ShiftY = 0;
    int32_t TimeCounter = 0;
    int32_t HorzRepPat = kRepeatNone;
    int32_t VertRepPat = kRepeatNone;
    float Time = 0.0f;  // draws since Init, as a float
    std::shared_ptr<CPSpace> spaceMap;
    std::shared_ptr<CPBody> staticBodyMap;
    int32_t maxLevelH = 0;
    int32_t maxLevelW = 0;
    // Segments that ConstructStaticMap makes after the cells' sides and before the border, in the
    // layer's pixels (a level's collision drawn as shapes); set them before SetBoundMap.
    std::vector<std::array<CPVect, 2>> ExtraSegments;

    void Init(std::shared_ptr<TTileSet> tileSet, const IntTable& map, int32_t mapW, int32_t mapH);
    void SetBoundMap(const IntTable& boundMap);
    void ConstructStaticMap();
    void ScrollTo(int32_t x, int32_t y);
    // Moves (x, y) into the map by the repetition patterns; 1 if it then lies in the map, else 0.
    int32_t FindPositionInMap(int32_t& x, int32_t& y);
    int32_t GetTile(int32_t x, int32_t y);
    int32_t GetBound(int32_t x, int32_t y);
    void Draw();
};

}  // namespace quorvale
