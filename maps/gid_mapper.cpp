/*
 * Turns gids into a tile set index and local id, and back, through one table of first gids and
 * counts built once in the constructor. The lookup relies on that table ascending by first gid.
 */
#include "maps/gid_mapper.hpp"

#include <algorithm>

namespace quorvale::tiled {

namespace {
constexpr uint32_t kFlipFlags = kFlippedHorizontally | kFlippedVertically | kFlippedDiagonally;
}  // namespace

GidMapper::GidMapper(const std::vector<Tileset>& tilesets) {
    for (const Tileset& t : tilesets) ranges_.push_back({t.firstGid, static_cast<uint32_t>(std::max(t.tileCount, 0))});
}

std::optional<TileCell> GidMapper::CellOf(uint32_t gid) const {
    const uint32_t id = gid & ~kFlagBits;
    if (id == 0) return std::nullopt;
    // A map may hold many tile sets, and every cell is looked up: a binary search.
    const auto after = std::upper_bound(
        ranges_.begin(), ranges_.end(), id, [](uint32_t value, const Range& r) { return value < r.firstGid; });
    if (after == ranges_.begin()) return std::nullopt;
    const Range& range = *std::prev(after);
    const uint32_t local = id - range.firstGid;
    // Gids between two sets land here: with sets at 1 (10 tiles) and 20 (5 tiles), gid 15 finds
    // the first set with local id 14, past its 10 tiles, so it names no tile.
    if (local >= range.count) return std::nullopt;
    return TileCell{static_cast<std::size_t>(std::prev(after) - ranges_.begin()), local, gid & kFlipFlags};
}

uint32_t GidMapper::GidOf(const TileCell& cell) const {
    if (cell.tileset >= ranges_.size() || cell.local >= ranges_[cell.tileset].count) return 0;
    return (ranges_[cell.tileset].firstGid + cell.local) | (cell.flips & kFlipFlags);
}

uint64_t GidMapper::EndGid() const {
    uint64_t end = 1;
    for (const Range& r : ranges_) end = std::max<uint64_t>(end, uint64_t{r.firstGid} + r.count);
    return end;
}

}  // namespace quorvale::tiled
