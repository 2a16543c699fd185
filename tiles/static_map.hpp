// Bound codes: which sides of a map cell are solid, and the segments they become.
#pragma once

#include <array>
#include <cstdint>

#include "physics/vect.hpp"

namespace quorvale {

enum class CellSide { Top, Left, Bottom, Right, FallingDiagonal, RisingDiagonal };

// The sides a bound code names, in the order in which their segments are made.
struct CellSides {
    std::array<CellSide, 4> side{};
    int32_t count = 0;
};

// The selector is the code's remainder by 256 (truncating, so it keeps the code's sign): 1..15
// name the sides by bit (1 top, 2 left, 4 bottom, 8 right), -127 and -128 the two diagonals, and
// everything else nothing.
CellSides SidesOfBoundCode(int32_t code);

// The segments a bound code makes in the cell at column `c`, row `r` of cells `tw` by `th` pixels,
// in the order of its sides.
struct BoundSegments {
    std::array<std::array<CPVect, 2>, 4> segment{};
    int32_t count = 0;
};
BoundSegments SegmentsOfBoundCode(int32_t code, int32_t c, int32_t r, int32_t tw, int32_t th);

// The pixel size of the cells a layer's bound codes are laid on: its tiles' own, whatever scale
// the layer is drawn at (the world does not depend on drawing).
struct CellPixels {
    int32_t w = 0, h = 0;
};
CellPixels CollisionCellPixels(int32_t tileW, int32_t tileH);

inline constexpr int32_t kBorderCollisionType = 1000;
inline constexpr float kBorderRadius = 10.0f;

}  // namespace quorvale
