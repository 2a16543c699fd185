// Global tile ids and the tiles they name, both ways, over one map's tile sets: what a cell of a
// layer shows (which tile set, which of its tiles, turned how), and the gid that shows a tile so.
// The level reads a map's cells through it and writes them back through it, so that a map saved
// with the tile sets it was read with keeps its gids.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "maps/tiled_map.hpp"

namespace quorvale::tiled {

struct TileCell {
    std::size_t tileset = 0;  // index into the map's tile sets
    uint32_t local = 0;       // the tile's id in its tile set
    uint32_t flips = 0;       // kFlippedHorizontally, kFlippedVertically, kFlippedDiagonally
    auto operator<=>(const TileCell&) const = default;
};

class GidMapper {
public:
    // The tile sets in ascending first gid, as the readers hand them over.
    explicit GidMapper(const std::vector<Tileset>& tilesets);

    // The tile a non-empty gid shows: in the tile set with the greatest first gid not above it, as
    // Tiled looks it up, and within that set's tile count. None for a gid of no tile set.
    std::optional<TileCell> CellOf(uint32_t gid) const;
    // The gid that shows `cell`; 0 for a tile its tile set does not have.
    uint32_t GidOf(const TileCell& cell) const;
    // The gid after the last tile of every tile set (1 for none): where a tile set added to the
    // map begins. Wider than a gid, so that a caller can see that none is left.
    uint64_t EndGid() const;

private:
    struct Range {
        uint32_t firstGid = 0;
        uint32_t count = 0;
    };
    std::vector<Range> ranges_;
};

}  // namespace quorvale::tiled
