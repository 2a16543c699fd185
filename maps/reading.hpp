// What the JSON and TMX readers share: refusals with their place, layer data decoding (CSV,
// base64, zlib and gzip, bounded by the layer's cell count), the cell budget, gid checks, group
// flattening and path resolution. Internal to maps/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/tiled_map.hpp"

namespace quorvale::tiled::reading {

// Where in which file a refusal happens: "FILE: WHERE: WHAT".
// A TMX place is kept as a byte offset into the text and turned into a line only when it fails,
// so that a place made for every element costs nothing until it is needed.
struct Place {
    std::string file;
    std::string where;  // a JSON path or "line N"; may be empty
    std::string_view text = {};
    int64_t offset = -1;  // a byte offset into text, shown as its line where `where` is empty

    Place(std::string fileName, std::string inner) : file(std::move(fileName)), where(std::move(inner)) {}
    [[noreturn]] void Fail(const std::string& what) const;
    Place At(const std::string& inner) const { return {file, inner}; }
    Place AtOffset(std::string_view within, int64_t byteOffset) const {
        Place place(file, "");
        place.text = within;
        place.offset = byteOffset;
        return place;
    }
};

std::string DisplayName(const std::filesystem::path& file);

// The offset of the first byte that is not part of well-formed UTF-8, or -1 when all of it is.
int64_t FirstBadUtf8(std::string_view text);

// The 1-based line of a byte offset into text.
int64_t LineAt(std::string_view text, int64_t offset);

using tiled::FormatNumber;
using tiled::ParseDouble;

// Strict number parsing of a whole text (no spaces, no trailing characters).
bool ParseInt64(std::string_view text, int64_t& out);

// A path named by `from` (a map or tile set), resolved against that file's folder.
std::filesystem::path Resolve(const std::filesystem::path& from, const std::string& named);

// Inflates zlib or gzip data (kind "zlib" or "gzip") into at most maxBytes + 1 bytes: a result
// longer than maxBytes means the data goes on beyond what was wanted.
std::string Inflate(std::string_view compressed, const std::string& kind, int64_t maxBytes, const Place& place);

// Decodes one layer's or chunk's cells. `noun` names the rectangle in messages ("layer", "chunk").
struct CellRect {
    int32_t width = 0, height = 0;
    const char* noun = "layer";
    int64_t Cells() const { return int64_t{width} * height; }
};
std::vector<uint32_t> DecodeCsv(std::string_view text, const CellRect& rect, const Place& place);
std::vector<uint32_t> DecodeBase64(std::string_view text, const std::string& compression, const CellRect& rect,
                                   const Place& place);
[[noreturn]] void FailCellCount(int64_t count, const CellRect& rect, const Place& place);
void RequireCompressionKnown(const std::string& compression, const Place& place);

// An infinite map's chunk: where it lies and its size. GatherChunks checks their extent against
// the limits and takes it from the budget before the layer's cells are allocated.
struct ChunkHeader {
    int64_t x = 0, y = 0;
    CellRect rect;
};
class CellBudget;
void GatherChunks(const std::vector<ChunkHeader>& chunks, CellBudget& budget, Layer& layer, const Place& place);
// Copies one decoded chunk into the layer that GatherChunks sized.
void PlaceChunk(const ChunkHeader& chunk, const std::vector<uint32_t>& cells, Layer& layer);
// An infinite map's layer without cells has no extent (a 5 x 0 layer is written as no chunk at
// all, so it reads back as 0 x 0).
inline void DropEmptyExtent(Layer& layer) {
    if (layer.gids.empty()) layer.width = layer.height = layer.startX = layer.startY = 0;
}
// The extent of every tile layer: an infinite map's width and height.
void SetInfiniteExtent(Map& map);

// Counts the cells of all tile layers against kMaxCellsInAll before any of them is allocated.
class CellBudget {
public:
    void Take(int64_t cells, const Place& place);

private:
    int64_t used_ = 0;
};

// What one reading of a map has taken so far against the limits summed over all its files
// (kMaxBytesInAll, kMaxObjects, kMaxShapePointsInAll, kMaxAnimationFramesInAll): the outermost
// reader at work opens one (TallyScope), for the map and every tile set file it names.
class ReadTally {
public:
    ReadTally();
    ~ReadTally();
    ReadTally(const ReadTally&) = delete;
    ReadTally& operator=(const ReadTally&) = delete;

    // The tally of the reading under way; one must be open.
    static ReadTally& Current();
    static bool Open();

    void TakeBytes(int64_t bytes, const Place& place);
    void TakeObjects(int64_t count, const Place& place);
    void TakeShapePoints(int64_t count, const Place& place);
    void TakeAnimationFrames(int64_t count, const Place& place);

private:
    ReadTally* outer_;
    int64_t bytes_ = 0, objects_ = 0, points_ = 0, frames_ = 0;
};

// Opens a tally unless one is open already: every reader's entry point holds one.
class TallyScope {
public:
    TallyScope() {
        if (!ReadTally::Open()) own_.emplace();
    }

private:
    std::optional<ReadTally> own_;
};

// Refuses a polygon or polyline of more than kMaxShapePoints points, before they are read.
void RequireShapePointCount(int64_t count, const Place& place);
// Refuses an object whose place, size, turn or points are beyond kMaxCoordinate (the readers
// have already refused what is not a finite number), and counts it and its points.
void TakeObject(const MapObject& object, const Place& place);
// Refuses an animation longer than kMaxAnimationFrames, before its frames are read, and counts it.
void TakeAnimation(int64_t frames, const Place& place);
// Refuses more than kMaxTileSets tile sets, before they are read.
void RequireTileSetCount(int64_t count, const Place& place);
// Refuses a string longer than kMaxTextBytes.
void RequireTextSize(size_t bytes, const Place& place);

// Checks a layer side against kMaxLayerSide.
void RequireLayerSide(int64_t width, int64_t height, const Place& place);

// Every non-empty gid must fall in some tile set's range.
class GidCheck {
public:
    explicit GidCheck(const std::vector<Tileset>& tilesets);
    bool Known(uint32_t gid) const;
    void RequireKnown(const std::vector<uint32_t>& gids, int32_t width, int32_t startX, int32_t startY,
                      const Place& place) const;
    void RequireKnown(uint32_t gid, const Place& place) const;

private:
    struct Range {
        uint64_t first, end;
    };
    std::vector<Range> ranges_;
};

// Sorts tile sets by first gid and refuses two with the same first gid; sorts each set's tiles
// by id and refuses one id described twice.
void OrderTilesets(std::vector<Tileset>& tilesets, const Place& place);
// Refuses a picture beyond the limits and a tile described twice; counts the tiles of a set whose
// file leaves the count out (CountTiles); refuses an animation frame beyond the tiles.
void FinishTileset(Tileset& tileset, bool tileCountGiven, const Place& place);
// Columns and tile count from the picture's size, margin and spacing, as Tiled counts them: for
// a hand-written tile set that leaves them out.
void CountTiles(Tileset& tileset);

// What a group layer hands on to the layers inside it, composed as Tiled draws them.
struct GroupFrame {
    double opacity = 1.0;
    bool visible = true;
    double offsetX = 0.0, offsetY = 0.0;
    double parallaxX = 1.0, parallaxY = 1.0;
    int32_t depth = 0;
    GroupFrame Inside(const Layer& group) const;
    void ApplyTo(Layer& layer) const;
};

// A tile set's transparent colour as the model keeps it ("#rrggbb", lower case) from TMX's
// "rrggbb" or JSON's "#rrggbb"; refused when it is no such colour.
std::string TransparentColour(const std::string& text, const Place& place);

// Orthogonal only: other orientations are refused by name.
void RequireOrthogonal(const std::string& orientation, const Place& place);

// A property value in the text form the model keeps, from Tiled's types.
void RequirePropertyType(const std::string& type, const Place& place);

// A tile set in a file of its own, read by its name's ending (.tsx as TMX, .tsj and .json as JSON).
Tileset ReadExternalTileset(const std::filesystem::path& from, const std::string& source, uint32_t firstGid,
                            const FileReader& read, const Place& place);

// The whole bytes of a file, bounded by kMaxFileBytes; refused when missing.
std::string ReadWhole(const std::filesystem::path& file, const FileReader& read, const Place& place);

Map ReadJsonMap(const std::filesystem::path& file, const std::string& text, const FileReader& read);
Tileset ReadJsonTileset(const std::filesystem::path& file, const std::string& text, const FileReader& read);
Map ReadTmxMap(const std::filesystem::path& file, const std::string& text, const FileReader& read);
Tileset ReadTsxTileset(const std::filesystem::path& file, const std::string& text, const FileReader& read);

}  // namespace quorvale::tiled::reading
