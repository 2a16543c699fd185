/*
 * Picks a map reader by the file name's ending and supplies the disk access and external tile set
 * loading that the readers build on. ReadMap opens the tally first, fetches the text through the
 * caller's FileReader, then hands text and FileReader on together, so tile sets named by the map
 * come through the same source. A FileReader reports an unreadable file as nullopt, and the caller
 * turns that into a refusal with its place.
 */
#include "maps/tiled_map.hpp"

#include <array>
#include <fstream>

#include "maps/reading.hpp"

namespace quorvale::tiled {

namespace {

bool EndsWith(const std::string& text, const std::string& ending) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the ending.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string LowerName(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

}  // namespace

const Property* FindProperty(const Properties& properties, const std::string& name) {
    for (const Property& p : properties) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

bool TileCountUnknown(const Tileset& tileset) {
    return tileset.tileCount == 0 && !tileset.image.empty() && (tileset.imageWidth == 0 || tileset.imageHeight == 0);
}

// The picture's size must be stored before CountTiles runs, since the columns and count are
// derived from it.
void CountTilesFromPicture(Tileset& tileset, int32_t pictureWidth, int32_t pictureHeight) {
    tileset.imageWidth = pictureWidth;
    tileset.imageHeight = pictureHeight;
    reading::CountTiles(tileset);
}

FileReader DiskReader() {
    return [](const std::filesystem::path& file) -> std::optional<std::string> {
        std::error_code error;
        // The error_code overload reports a failed lookup as false instead of throwing.
        if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        // One byte past the limit is enough for the reader to refuse the file as too large.
        std::string bytes;
        std::array<char, 65536> buffer{};
        // Size is tested before each read, so the result may pass the limit by up to one buffer;
        // it is never trimmed to fit.
        while (in && static_cast<int64_t>(bytes.size()) <= kMaxFileBytes) {
            in.read(buffer.data(), buffer.size());
            bytes.append(buffer.data(), static_cast<size_t>(in.gcount()));
        }
        // Reaching the end sets eof and fail but not bad, so only a real read error lands here.
        if (in.bad()) return std::nullopt;
        return bytes;
    };
}

Map ReadMap(const std::filesystem::path& file, const FileReader& read) {
    using namespace reading;
    const TallyScope tally;  // the map and every tile set file it names, together
    const Place place{DisplayName(file), ""};
    const std::string name = LowerName(file);
    if (EndsWith(name, ".tmj") || EndsWith(name, ".json")) return ReadJsonMap(file, ReadWhole(file, read, place), read);
    if (EndsWith(name, ".tmx")) return ReadTmxMap(file, ReadWhole(file, read, place), read);
    if (EndsWith(name, ".tmx.gz")) {
        const std::string packed = ReadWhole(file, read, place);
        // Inflate stops at one byte past the limit, so a longer size here means more data
        // followed.
        std::string text = Inflate(packed, "gzip", kMaxFileBytes, place);
        if (static_cast<int64_t>(text.size()) > kMaxFileBytes) place.Fail("inflates beyond the file size limit");
        ReadTally::Current().TakeBytes(static_cast<int64_t>(text.size()), place);
        return ReadTmxMap(file, text, read);
    }
    place.Fail("not a map file Quorvale reads (.tmj, .json, .tmx, .tmx.gz)");
}

namespace reading {

Tileset ReadExternalTileset(const std::filesystem::path& from, const std::string& source, uint32_t firstGid,
                            const FileReader& read, const Place& place) {
    if (source.empty()) place.Fail("an empty tile set source");
    const std::filesystem::path file = Resolve(from, source);
    std::string text;
    {
        std::optional<std::string> bytes = read(file);
        if (!bytes) place.Fail("tile set '" + source + "' cannot be read (missing?)");
        text = std::move(*bytes);
    }
    // From here on refusals name the tile set's file rather than the map that refers to it.
    const Place own{DisplayName(file), ""};
    if (static_cast<int64_t>(text.size()) > kMaxFileBytes) own.Fail("larger than the file size limit");
    ReadTally::Current().TakeBytes(static_cast<int64_t>(text.size()), own);
    // Told by the first character rather than the name: a tile set written as JSON under a .tsx
    // name (a model read from TMX and written back) still reads.
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Empty or all-blank text has no first character and goes to the TSX reader.
    const bool json = first != std::string::npos && text[first] == '{';
    Tileset tileset = json ? ReadJsonTileset(file, text, read) : ReadTsxTileset(file, text, read);
    tileset.firstGid = firstGid;
    tileset.source = source;
    return tileset;
}

}  // namespace reading

}  // namespace quorvale::tiled
