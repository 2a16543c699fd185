// TMX maps and TSX tile sets: read with pugixml (being written; refused until then).
#include "maps/reading.hpp"

namespace quorvale::tiled::reading {

Map ReadTmxMap(const std::filesystem::path& file, const std::string&, const FileReader&) {
    Place{DisplayName(file), ""}.Fail("TMX maps are not read yet");
}

Tileset ReadTsxTileset(const std::filesystem::path& file, const std::string&, const FileReader&) {
    Place{DisplayName(file), ""}.Fail("TSX tile sets are not read yet");
}

}  // namespace quorvale::tiled::reading
