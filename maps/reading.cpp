/*
 * Turns the raw pieces of a map file into checked values and throws a MapError, through
 * Place::Fail, at the first thing it cannot accept. Cell text passes through base64 and zlib or
 * through the CSV reader into 32-bit gids, whose count must match the rectangle exactly. Limits on
 * single items are checked where they are read, while running totals sit in a CellBudget or in the
 * thread's current ReadTally, which must be open before anything is charged to it. Chunks are
 * gathered into one rectangle first and placed after that. Tile sets are finished and ordered
 * before GidCheck is built from them to judge gids.
 */
#include "maps/reading.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace quorvale::tiled::reading {

namespace {

// Control characters in a message (from a file name or a library) would break the one line, and
// a part taken from the file (a name, a JSON path through deep groups) is cut to a readable length.
std::string OneLine(std::string text) {
    constexpr size_t kMaxPart = 400;
    // The cut comes first, so the loop below looks at no more than 403 bytes.
    if (text.size() > kMaxPart) text = text.substr(0, kMaxPart) + "...";
    for (char& c : text) {
        // The cast matters where char is signed: bytes of 0x80 and above would be negative there,
        // and every accented letter would turn into spaces.
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return text;
}

std::string Thousands(int64_t value) {
    // Appended, not "-" + ...: GCC 12 warns falsely (-Wrestrict) on a front insert in Release.
    if (value < 0) return std::string("-").append(Thousands(-value));
    const std::string digits = std::to_string(value);
    std::string out;
    // A comma goes before a digit when the number of digits left is a multiple of three. 1234567
    // has 6 left at its second digit and 3 at its fifth, which gives 1,234,567.
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Gives the six bits a character stands for: 'A' is 0, 'a' is 26, '0' is 52. Spaces and '=' give
// -1, so Base64Bytes deals with them before asking.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Each character adds six bits, and a byte is taken off as soon as eight are waiting. "AQAAAA=="
// has six characters or 36 bits, giving the bytes 1, 0, 0, 0 and four bits left over, which is one
// cell with gid 1.
std::string Base64Bytes(std::string_view text, const Place& place) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    // Old bits run off the top of this unsigned value without harm, since at most 12 of its low
    // bits are still waiting at any time.
    uint32_t accumulator = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (IsSpace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = Base64Value(c);
        // Once a '=' has been seen, only white space and more '=' may follow.
        if (value < 0 || padding != 0) place.Fail("base64 data holds a character that is not base64");
        accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((accumulator >> bits) & 0xFFu);
        }
    }
    // Whole input leaves 0, 2 or 4 bits over. Six mean a lone last character, too little for a
    // byte. The '=' signs themselves may be missing: "AQ" decodes like "AQ==".
    if (padding > 2 || bits >= 6) place.Fail("base64 data is cut short");
    return bytes;
}

std::vector<uint32_t> CellsFromBytes(std::string_view bytes, const CellRect& rect, const Place& place) {
    // A cell is four bytes, so any remainder means that the data was cut or is not layer data.
    if (bytes.size() % 4 != 0) {
        place.Fail(std::to_string(bytes.size()) + " bytes of layer data is not a whole number of cells");
    }
    const int64_t count = static_cast<int64_t>(bytes.size() / 4);
    // The count is compared before the vector is made, so its size is that of a rectangle the
    // caller has already checked.
    if (count != rect.Cells()) FailCellCount(count, rect, place);
    std::vector<uint32_t> gids(static_cast<size_t>(count));
    for (size_t i = 0; i < gids.size(); ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + 4 * i);
        // Cells are stored with the lowest byte first. Shifting the bytes together works whatever
        // the machine's own byte order or alignment: 01 00 00 80 gives 0x80000001, tile 1 with the
        // top bit set.
        gids[i] = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    }
    return gids;
}

}  // namespace

// Always throws. The message is the file, then `where` if it is set or else the line of `offset`,
// then the reason; with neither, the place is the file alone.
void Place::Fail(const std::string& what) const {
    std::string line = OneLine(file) + ": ";
    if (!where.empty()) {
        line += OneLine(where) + ": ";
    } else if (offset >= 0) {
        // Counting lines means walking the text from its start, so it is done only here, when a
        // refusal is certain.
        line += "line " + std::to_string(LineAt(text, offset)) + ": ";
    }
    throw MapError(line + OneLine(what));
}

// The generic form uses '/' on every platform, so messages read the same everywhere.
std::string DisplayName(const std::filesystem::path& file) { return file.generic_string(); }

// Returns the offset of the first byte of the first bad sequence, or -1 if there is none; empty
// text gives -1.
int64_t FirstBadUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = bytes[i];
        size_t length = 0;
        uint32_t low = 0, high = 0;  // the range of the first continuation byte, which rules out
                                     // overlong forms, surrogates and code points past U+10FFFF
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, low = 0x80, high = 0xBF;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0 the next byte starts at A0, since E0 80 80 would be a long form of code
            // point 0. After ED it ends at 9F, since ED A0 80 would be the surrogate U+D800.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            // These are continuation bytes without a lead, C0 and C1, which could only start
            // overlong forms, and F5 and above, which lie past the last code point.
            return static_cast<int64_t>(i);
        }
        // The length is tested first, so a sequence cut off by the end of the text is refused
        // before its missing bytes are read.
        if (i + length > text.size() || bytes[i + 1] < low || bytes[i + 1] > high) return static_cast<int64_t>(i);
        for (size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return static_cast<int64_t>(i);
        }
        i += length;
    }
    return -1;
}

int64_t LineAt(std::string_view text, int64_t offset) {
    const auto end = static_cast<size_t>(std::clamp<int64_t>(offset, 0, static_cast<int64_t>(text.size())));
    return 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n');
}

// The whole text must be one number in range: "12px", "" and " 5" are refused, as is a value
// beyond 64 bits. `out` may already have been changed when this returns false, so it must not be
// used then.
bool ParseInt64(std::string_view text, int64_t& out) {
    // from_chars does not take a leading '+', so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

std::filesystem::path Resolve(const std::filesystem::path& from, const std::string& named) {
    // The name is taken relative to the folder of `from`: "../tiles/a.tsx" named in
    // "maps/town.tmx" gives "tiles/a.tsx". An absolute name replaces the folder. The path is
    // worked on as text alone, without a look at the disk.
    return (from.parent_path() / std::filesystem::path(named)).lexically_normal();
}

// Returns at most maxBytes + 1 bytes. That one extra byte tells the caller that the data holds
// more than was asked for, without inflating the rest.
std::string Inflate(std::string_view compressed, const std::string& kind, int64_t maxBytes, const Place& place) {
    z_stream stream{};
    // 15 window bits: zlib's header; 16 + 15: gzip's.
    const int windowBits = kind == "gzip" ? 16 + MAX_WBITS : MAX_WBITS;
    if (inflateInit2(&stream, windowBits) != Z_OK) place.Fail("cannot start " + kind + " decompression");
    // Place::Fail throws, so the zlib state is freed by a destructor, which also covers the
    // returns within the loop.
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};
    std::string out;
    const auto limit = static_cast<size_t>(maxBytes) + 1;
    std::array<unsigned char, 16384> buffer{};
    // zlib's field is not const, but inflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    // avail_in may be narrower than size_t. This test comes before the first inflate call, so a
    // shortened length is never used.
    if (compressed.size() > std::numeric_limits<uInt>::max()) place.Fail(kind + " data too large");
    while (true) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = buffer.size() - stream.avail_out;
        // out is shorter than limit here, as the next line returns otherwise, so the subtraction
        // cannot wrap.
        out.append(reinterpret_cast<const char*>(buffer.data()), std::min(produced, limit - out.size()));
        if (out.size() >= limit) return out;  // the data goes on beyond what was asked for
        // gzip data may be several members one after the other (`cat a.gz b.gz`), which gunzip
        // reads as one stream: each member that ends with bytes left starts the next.
        if (status == Z_STREAM_END && kind == "gzip" && stream.avail_in > 0) {
            // The reset keeps the input position, so the next member starts where the last one
            // ended, and its bytes are added to the same `out`.
            if (inflateReset(&stream) != Z_OK) place.Fail("cannot go on with " + kind + " decompression");
            continue;
        }
        if (status == Z_STREAM_END) return out;
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR) {
            place.Fail(kind + " data is corrupt");
        }
        // All the input was handed over at the start, so a call that can make no progress means
        // the end is missing. Without this test such data would loop for ever.
        if (status == Z_BUF_ERROR || (stream.avail_in == 0 && produced == 0)) place.Fail(kind + " data is cut short");
    }
}

void FailCellCount(int64_t count, const CellRect& rect, const Place& place) {
    // This always throws, so code after a call to it can rely on the count being right.
    place.Fail(Thousands(count) + " cells for a " + std::to_string(rect.width) + " x " + std::to_string(rect.height) +
               " " + rect.noun);
}

std::vector<uint32_t> DecodeCsv(std::string_view text, const CellRect& rect, const Place& place) {
    std::vector<uint32_t> gids;
    // The space is bounded by the rectangle, which the callers check first, and not by the length
    // of the text.
    gids.reserve(static_cast<size_t>(rect.Cells()));
    size_t i = 0;
    int64_t count = 0;
    while (true) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i == text.size()) break;
        size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        int64_t value = 0;
        // j == i means there is no digit where a number should start, as with "-1" or the second
        // comma of "1,,2". The upper bound keeps all 32 bits, flags included.
        if (j == i || !ParseInt64(text.substr(i, j - i), value) || value > 0xFFFFFFFFll) {
            // The message quotes the digits and the one character after them, 16 characters at
            // most.
            place.Fail("CSV data holds '" + std::string(text.substr(i, std::min<size_t>(j - i + 1, 16))) +
                       "', not a tile id");
        }
        ++count;
        // Counting goes on past the rectangle but storing does not, so the refusal can give the
        // true number without using memory for it.
        if (count <= rect.Cells()) gids.push_back(static_cast<uint32_t>(value));
        i = j;
        while (i < text.size() && IsSpace(text[i])) ++i;
        // One comma at most is passed after each number, and one after the last number is
        // accepted.
        if (i < text.size() && text[i] == ',') ++i;
    }
    if (count != rect.Cells()) FailCellCount(count, rect, place);
    return gids;
}

void RequireCompressionKnown(const std::string& compression, const Place& place) {
    if (compression.empty() || compression == "zlib" || compression == "gzip") return;
    if (compression == "zstd") place.Fail("zstd-compressed layer data is not supported");
    place.Fail("unknown compression '" + compression + "'");
}

std::vector<uint32_t> DecodeBase64(std::string_view text, const std::string& compression, const CellRect& rect,
                                   const Place& place) {
    // Inflate reads every kind but "gzip" as zlib, so other names must be refused before it is
    // called.
    RequireCompressionKnown(compression, place);
    const std::string bytes = Base64Bytes(text, place);
    if (compression.empty()) return CellsFromBytes(bytes, rect, place);
    // With four bytes a cell, a 2 x 2 layer wants 16 bytes, and Inflate stops at 17. That is
    // enough to know there are too many without learning how many.
    const int64_t wanted = rect.Cells() * 4;
    const std::string inflated = Inflate(bytes, compression, wanted, place);
    if (static_cast<int64_t>(inflated.size()) > wanted) {
        place.Fail("more than " + Thousands(rect.Cells()) + " cells for a " + std::to_string(rect.width) + " x " +
                   std::to_string(rect.height) + " " + rect.noun);
    }
    return CellsFromBytes(inflated, rect, place);
}

void CellBudget::Take(int64_t cells, const Place& place) {
    // The total runs over all calls on this budget, and reaching the limit exactly is allowed.
    used_ += cells;
    if (used_ > kMaxCellsInAll) {
        place.Fail("the map's tile layers hold more than " + Thousands(kMaxCellsInAll) + " cells in all");
    }
}

// Sizes the layer to the smallest rectangle around all non-empty chunks. Two 16 x 16 chunks at
// (-16, 0) and (0, 0) give a start of (-16, 0) and 32 x 16 cells. Without such chunks the layer is
// 0 x 0.
void GatherChunks(const std::vector<ChunkHeader>& chunks, CellBudget& budget, Layer& layer, const Place& place) {
    // The first chunk sets the rectangle outright; starting from zeros would always draw the
    // origin into it.
    bool any = false;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (const ChunkHeader& c : chunks) {
        if (c.rect.Cells() == 0) continue;
        left = any ? std::min(left, c.x) : c.x;
        top = any ? std::min(top, c.y) : c.y;
        right = any ? std::max(right, c.x + c.rect.width) : c.x + c.rect.width;
        bottom = any ? std::max(bottom, c.y + c.rect.height) : c.y + c.rect.height;
        any = true;
    }
    // Far-apart chunks make a huge rectangle however few cells they hold, so the sides are checked
    // before they are multiplied.
    RequireLayerSide(right - left, bottom - top, place);
    // The far edges must fit in 32 bits as well, so that start plus size can be used as a cell
    // position.
    if (right > std::numeric_limits<int32_t>::max() || bottom > std::numeric_limits<int32_t>::max()) {
        place.Fail("chunks beyond the map's reach");
    }
    budget.Take((right - left) * (bottom - top), place);
    layer.startX = static_cast<int32_t>(left);
    layer.startY = static_cast<int32_t>(top);
    layer.width = static_cast<int32_t>(right - left);
    layer.height = static_cast<int32_t>(bottom - top);
    // Every cell starts as 0, so the gaps between chunks are empty cells.
    layer.gids.assign(static_cast<size_t>(int64_t{layer.width} * layer.height), 0u);
}

// The layer must already be sized by GatherChunks from a list with this chunk, and `cells` must
// fill its rectangle, as nothing is checked here.
void PlaceChunk(const ChunkHeader& chunk, const std::vector<uint32_t>& cells, Layer& layer) {
    for (int32_t row = 0; row < chunk.rect.height; ++row) {
        // The chunk's position is 64-bit, and so is this sum. In a layer 32 wide that starts at
        // (-16, 0), row 1 of a chunk at (0, 0) goes to 1 * 32 + 16 = 48.
        const int64_t dest = (chunk.y - layer.startY + row) * layer.width + (chunk.x - layer.startX);
        std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(int64_t{row} * chunk.rect.width),
                    chunk.rect.width,
                    layer.gids.begin() + static_cast<std::ptrdiff_t>(dest));
    }
}

void SetInfiniteExtent(Map& map) {
    bool any = false;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (const Layer& l : map.layers) {
        // Object and image layers have no cells, and an empty tile layer would pull the rectangle
        // to its start, so neither counts.
        if (l.kind != Layer::Kind::Tiles || l.width == 0 || l.height == 0) continue;
        left = any ? std::min<int64_t>(left, l.startX) : l.startX;
        top = any ? std::min<int64_t>(top, l.startY) : l.startY;
        right = any ? std::max<int64_t>(right, int64_t{l.startX} + l.width) : int64_t{l.startX} + l.width;
        bottom = any ? std::max<int64_t>(bottom, int64_t{l.startY} + l.height) : int64_t{l.startY} + l.height;
        any = true;
    }
    // Layers at opposite ends of the 32-bit range can span more than an int32_t holds, so the size
    // is cut to the largest one that fits.
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    map.width = static_cast<int32_t>(std::min<int64_t>(right - left, kMax));
    map.height = static_cast<int32_t>(std::min<int64_t>(bottom - top, kMax));
}

namespace {

// The innermost open tally of this thread, or null. Reads on different threads therefore count
// apart.
thread_local ReadTally* currentTally = nullptr;

void TakeAgainst(int64_t& used, int64_t count, int64_t limit, const char* what, const Place& place) {
    used += count;
    if (used > limit) place.Fail("more than " + Thousands(limit) + " " + what + " in all");
}

// NaN fails this comparison, so it counts as out of reach.
bool WithinReach(double value) { return std::fabs(value) <= kMaxCoordinate; }

}  // namespace

// The tally open before is remembered and put back by the destructor, so tallies must close in the
// reverse order of opening.
ReadTally::ReadTally() : outer_(currentTally) { currentTally = this; }
ReadTally::~ReadTally() { currentTally = outer_; }

// There is no null test: a tally must be open on this thread, which Open() tells.
ReadTally& ReadTally::Current() { return *currentTally; }
bool ReadTally::Open() { return currentTally != nullptr; }

void ReadTally::TakeBytes(int64_t bytes, const Place& place) {
    TakeAgainst(bytes_, bytes, kMaxBytesInAll, "bytes of map and tile set files", place);
}
void ReadTally::TakeObjects(int64_t count, const Place& place) {
    TakeAgainst(objects_, count, kMaxObjects, "objects and collision shapes", place);
}
void ReadTally::TakeShapePoints(int64_t count, const Place& place) {
    TakeAgainst(points_, count, kMaxShapePointsInAll, "polygon and polyline points", place);
}
void ReadTally::TakeAnimationFrames(int64_t count, const Place& place) {
    TakeAgainst(frames_, count, kMaxAnimationFramesInAll, "animation frames", place);
}

void RequireShapePointCount(int64_t count, const Place& place) {
    if (count > kMaxShapePoints) {
        place.Fail(Thousands(count) + " points: a polygon or polyline has at most " + Thousands(kMaxShapePoints));
    }
}

void TakeObject(const MapObject& object, const Place& place) {
    const std::string reach =
        "beyond the " + Thousands(static_cast<int64_t>(kMaxCoordinate)) + " pixels an object may reach";
    const std::pair<const char*, double> numbers[] = {{"x", object.x},
                                                      {"y", object.y},
                                                      {"width", object.width},
                                                      {"height", object.height},
                                                      {"rotation", object.rotation}};
    // Rotation is held to the same bound as the lengths, although it is an angle.
    for (const auto& [name, value] : numbers) {
        if (!WithinReach(value)) place.Fail(std::string(name) + " " + FormatNumber(value) + " is " + reach);
    }
    RequireShapePointCount(static_cast<int64_t>(object.points.size()), place);
    for (const Point& p : object.points) {
        if (!WithinReach(p.x) || !WithinReach(p.y)) {
            place.Fail("point " + FormatNumber(p.x) + "," + FormatNumber(p.y) + " is " + reach);
        }
    }
    // The object is charged only after all its checks have passed. One without points adds 0 to
    // the point total.
    ReadTally& tally = ReadTally::Current();
    tally.TakeObjects(1, place);
    tally.TakeShapePoints(static_cast<int64_t>(object.points.size()), place);
}

void TakeAnimation(int64_t frames, const Place& place) {
    if (frames > kMaxAnimationFrames) {
        place.Fail(Thousands(frames) + " frames: an animation has at most " + Thousands(kMaxAnimationFrames));
    }
    // The limit for one animation comes first, then the total over all animations of the read.
    ReadTally::Current().TakeAnimationFrames(frames, place);
}

void RequireTileSetCount(int64_t count, const Place& place) {
    if (count > kMaxTileSets) place.Fail(Thousands(count) + " tile sets; a map has at most " + Thousands(kMaxTileSets));
}

void RequireTextSize(size_t bytes, const Place& place) {
    if (static_cast<int64_t>(bytes) > kMaxTextBytes) {
        place.Fail("a text of " + Thousands(static_cast<int64_t>(bytes)) + " bytes; at most " +
                   Thousands(kMaxTextBytes) + " are read");
    }
}

// Sides equal to the limit are allowed. Callers check here before multiplying the sides or
// allocating cells.
void RequireLayerSide(int64_t width, int64_t height, const Place& place) {
    if (width < 0 || height < 0) place.Fail("a negative layer size");
    if (width > kMaxLayerSide || height > kMaxLayerSide) {
        place.Fail(std::to_string(width) + " x " + std::to_string(height) + " cells is beyond the " +
                   std::to_string(kMaxLayerSide) + " x " + std::to_string(kMaxLayerSide) + " a layer may have");
    }
}

GidCheck::GidCheck(const std::vector<Tileset>& tilesets) {
    for (const Tileset& t : tilesets) {
        // A tile set whose count waits for its picture's size (TileCountUnknown) holds every gid
        // up to the next tile set's: its picture tells how many once it is read.
        uint64_t count = TileCountUnknown(t) ? uint64_t{1} << 32 : static_cast<uint64_t>(std::max(t.tileCount, 0));
        // A tile set of separate pictures may number its tiles beyond its count.
        for (const TileInfo& tile : t.tiles) count = std::max<uint64_t>(count, uint64_t{tile.id} + 1);
        // The end is exclusive and 64-bit: a first gid of 1 and 10 tiles cover 1 to 10 and end at
        // 11, and the open-ended count of 2^32 does not wrap.
        ranges_.push_back({t.firstGid, t.firstGid + count});
    }
    // The binary search in Known needs the ranges in order of their first gid.
    std::sort(ranges_.begin(), ranges_.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
}

bool GidCheck::Known(uint32_t gid) const {
    // Flag bits say how a tile is drawn and not which one it is, so they are taken off before the
    // lookup.
    const uint32_t id = gid & ~kFlagBits;
    if (id == 0) return true;
    // As Tiled looks a tile up: in the tile set with the greatest first gid not above it, so a
    // gid past the end of one set is not taken for a tile of an earlier, larger one. A binary
    // search: a map may hold many tile sets, and every cell is looked up.
    const auto after = std::upper_bound(
        ranges_.begin(), ranges_.end(), uint64_t{id}, [](uint64_t value, const Range& r) { return value < r.first; });
    // With ranges 1 to 100 and 50 to 59, gid 70 belongs to the second, the last to start at or
    // before it, and is unknown because that one ends at 60. A gid below the first range is
    // unknown too.
    return after != ranges_.begin() && id < std::prev(after)->end;
}

void GidCheck::RequireKnown(const std::vector<uint32_t>& gids, int32_t width, int32_t startX, int32_t startY,
                            const Place& place) const {
    for (size_t i = 0; i < gids.size(); ++i) {
        if (Known(gids[i])) continue;
        // The place comes from the index: in a chunk 16 wide that starts at x = -16, index 37 is
        // column 5 of row 2, so x is -11. The width cannot be 0 here, as there would be no cells.
        const auto x = startX + static_cast<int64_t>(i % static_cast<size_t>(width));
        const auto y = startY + static_cast<int64_t>(i / static_cast<size_t>(width));
        place.Fail("cell (" + std::to_string(x) + ", " + std::to_string(y) + ") holds tile " +
                   std::to_string(gids[i] & ~kFlagBits) + ", beyond every tile set");
    }
}

void GidCheck::RequireKnown(uint32_t gid, const Place& place) const {
    if (!Known(gid)) place.Fail("tile " + std::to_string(gid & ~kFlagBits) + " is beyond every tile set");
}

void OrderTilesets(std::vector<Tileset>& tilesets, const Place& place) {
    std::stable_sort(
        tilesets.begin(), tilesets.end(), [](const Tileset& a, const Tileset& b) { return a.firstGid < b.firstGid; });
    for (size_t i = 1; i < tilesets.size(); ++i) {
        // After the sort, equal first gids are neighbours. Two sets with the same start would
        // leave a gid with two possible owners.
        if (tilesets[i].firstGid == tilesets[i - 1].firstGid) {
            place.Fail("two tile sets start at gid " + std::to_string(tilesets[i].firstGid));
        }
    }
}

void FinishTileset(Tileset& t, bool tileCountGiven, const Place& place) {
    // This precedes CountTiles, whose product of columns and rows is bounded by the size of the
    // picture.
    if (t.imageWidth > kMaxPictureSide || t.imageHeight > kMaxPictureSide) {
        place.Fail("a " + std::to_string(t.imageWidth) + " x " + std::to_string(t.imageHeight) +
                   " picture is beyond the " + std::to_string(kMaxPictureSide) + " x " +
                   std::to_string(kMaxPictureSide) + " a tile set may have");
    }
    // The tiles must come sorted by id, which puts two with the same id next to each other.
    for (size_t i = 1; i < t.tiles.size(); ++i) {
        if (t.tiles[i].id == t.tiles[i - 1].id)
            place.Fail("tile " + std::to_string(t.tiles[i].id) + " described twice");
    }
    // Counted before the animations are checked, so that a set without its count is held to the
    // tiles its picture holds, as the count written for it on a save would hold it.
    if (!tileCountGiven && !t.image.empty()) CountTiles(t);
    for (const TileInfo& tile : t.tiles) {
        for (const AnimationFrame& frame : tile.animation) {
            // A count of 0 means that the number of tiles is not known at this point, so the
            // frames are not checked against it.
            if (t.tileCount > 0 && frame.tileId >= static_cast<uint32_t>(t.tileCount)) {
                place.Fail("tile " + std::to_string(tile.id) + "'s animation shows tile " +
                           std::to_string(frame.tileId) + ", beyond the tile set's " + std::to_string(t.tileCount) +
                           " tiles");
            }
        }
    }
}

void CountTiles(Tileset& t) {
    auto fit = [&t](int64_t picture, int64_t tile) {
        // The last tile has no spacing after it, so one spacing is added to make all tiles equally
        // wide. For a picture of 72 with margin 1, spacing 2 and tiles of 16, the room is 72 and
        // 72 / 18 gives 4 tiles.
        const int64_t room = picture - 2 * int64_t{t.margin} + t.spacing;
        // Margins wider than the picture leave no tiles. The tile size must be at least 1, or the
        // divisor could be 0.
        return room <= 0 ? int64_t{0} : room / (tile + t.spacing);
    };
    const int64_t columns = fit(t.imageWidth, t.tileWidth);
    const int64_t rows = fit(t.imageHeight, t.tileHeight);
    // Any column count read from the file is replaced, so that it agrees with the tile count set
    // next.
    t.columns = static_cast<int32_t>(columns);
    t.tileCount = static_cast<int32_t>(columns * rows);
}

GroupFrame GroupFrame::Inside(const Layer& group) const {
    // Working on a copy leaves the outer frame as it is for the group's siblings. Opacity and
    // parallax multiply and offsets add up: a group at 0.5 inside another at 0.5 draws its layers
    // at 0.25.
    GroupFrame inner = *this;
    inner.opacity *= group.opacity;
    inner.visible = visible && group.visible;
    inner.offsetX += group.offsetX;
    inner.offsetY += group.offsetY;
    inner.parallaxX *= group.parallaxX;
    inner.parallaxY *= group.parallaxY;
    inner.depth = depth + 1;
    return inner;
}

void GroupFrame::ApplyTo(Layer& layer) const {
    layer.opacity *= opacity;
    // A layer shows only if it and all the groups around it are visible.
    layer.visible = layer.visible && visible;
    layer.offsetX += offsetX;
    layer.offsetY += offsetY;
    layer.parallaxX *= parallaxX;
    layer.parallaxY *= parallaxY;
}

std::string TransparentColour(const std::string& text, const Place& place) {
    // The '#' may be there or not, and the result has it either way in lower case: "FF00FF" and
    // "#ff00ff" both give "#ff00ff".
    const std::string digits = !text.empty() && text.front() == '#' ? text.substr(1) : text;
    const bool hex = digits.size() == 6 && std::all_of(digits.begin(), digits.end(), [](char c) {
                         return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                     });
    if (!hex) place.Fail("transparent colour '" + text.substr(0, 32) + "': expected rrggbb in hexadecimal");
    std::string colour = "#" + digits;
    for (char& c : colour) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return colour;
}

void RequireOrthogonal(const std::string& orientation, const Place& place) {
    if (orientation == "orthogonal") return;
    // Known but unsupported orientations get a message of their own, so a user can tell them from
    // a misspelt one.
    if (orientation == "isometric" || orientation == "staggered" || orientation == "hexagonal") {
        place.Fail(orientation + " maps are not supported (orthogonal only)");
    }
    place.Fail("unknown orientation '" + orientation + "'");
}

void RequirePropertyType(const std::string& type, const Place& place) {
    static const std::array<const char*, 8> kKnown = {
        "string", "int", "float", "bool", "color", "file", "object", "class"};
    if (std::none_of(kKnown.begin(), kKnown.end(), [&](const char* k) { return type == k; })) {
        place.Fail("unknown property type '" + type + "'");
    }
}

std::string ReadWhole(const std::filesystem::path& file, const FileReader& read, const Place& place) {
    std::optional<std::string> bytes = read(file);
    if (!bytes) place.Fail("cannot be read (missing?)");
    // The reader hands over the whole file before its size is known, so this limit guards the work
    // that follows and not the reading itself.
    if (static_cast<int64_t>(bytes->size()) > kMaxFileBytes) {
        place.Fail("larger than " + Thousands(kMaxFileBytes) + " bytes");
    }
    // Every file read this way adds to one total, so many files that are small enough one by one
    // are still bounded together.
    ReadTally::Current().TakeBytes(static_cast<int64_t>(bytes->size()), place);
    return std::move(*bytes);
}

}  // namespace quorvale::tiled::reading

namespace quorvale::tiled {

std::string FormatNumber(double value) {
    // Whole numbers are written without a fraction, 16.0 as "16". Below 1e15 a double holds them
    // exactly and the cast fits; the finite test comes first because casting an infinity is
    // undefined.
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<int64_t>(value));
    }
    // The JSON writer gives digits that read back as the same double.
    return nlohmann::json(value).dump();
}

bool ParseDouble(std::string_view text, double& out) {
    // strtod rather than from_chars, which the browser build's standard library lacks for
    // doubles. Only decimal text is let through: no spaces, hex, "inf" or "nan".
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const bool decimal = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    });
    if (text.empty() || !decimal) return false;
    // strtod needs a terminating zero, which a view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    // The whole text must have been used, so "1-2" passes the character test above but is refused
    // here, as is "1e999".
    return end == copy.c_str() + copy.size() && std::isfinite(out);  // overflow gives infinity
}

}  // namespace quorvale::tiled
