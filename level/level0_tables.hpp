// The tables of level 0: tile maps and bound maps indexed [row][column] from the top
// left, and the sequence tables of the two tile sets, read as steps of (tile value, duration,
// third number). They exist from start-up to exit and are never changed.
//
// They are initialised dynamically when the program starts; read them from running code (the
// level, tests), not from the initialiser of another static object.
#pragma once

#include "tiles/int_table.hpp"

namespace quorvale {

extern const IntTable Back1Map;        // 19 rows of 18: tile values of the background layer
extern const IntTable Back1BoundMap;   // 19 rows of 18 zeros
extern const IntTable Back1Sequences;  // sequence table of tile set "BACK1"
extern const IntTable L1Map;           // 32 rows of 84: tile values of the foreground layer
extern const IntTable L1BoundMap;      // 32 rows of 84: bound codes of the foreground layer
extern const IntTable L1Sequences;     // sequence table of tile set "L1"

}  // namespace quorvale
