// libFuzzer target for the map readers: any bytes must give either a map that the writer writes
// and the JSON reader reads back equal, or one MapError line that names the file. Text that
// starts with '<' is read as TMX, anything else as Tiled JSON, so one corpus (the fixtures of
// both formats) feeds both readers. External tile sets named by the input are the input itself
// (a tile set naming another is refused, so this cannot recurse).
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "maps/tiled_map.hpp"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

using namespace quorvale::tiled;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find_first_not_of(" \t\r\n");
    const bool xml = first != std::string::npos && input[first] == '<';
    const std::filesystem::path file = xml ? "/fuzz/fuzz.tmx" : "/fuzz/fuzz.tmj";
    const FileReader sameBytes = [&input](const std::filesystem::path&) -> std::optional<std::string> { return input; };
    Map map;
    try {
        map = ReadMap(file, sameBytes);
    } catch (const MapError& e) {
        const std::string message = e.what();
        Require(message.rfind("/fuzz/", 0) == 0);
        Require(message.find('\n') == std::string::npos);
        Require(message.size() < 2048);
        return 0;
    }
    // Written back (its external tile sets beside it) and read again: the same model.
    std::map<std::filesystem::path, std::string> written;
    const std::filesystem::path out = "/written/map.tmj";
    for (const Tileset& t : map.tilesets) {
        if (!t.source.empty()) written[(out.parent_path() / t.source).lexically_normal()] = WriteTilesetJson(t);
    }
    if (written.count(out) != 0) return 0;  // a tile set that would overwrite the map itself
    written[out] = WriteMapJson(map);
    const FileReader fromWritten = [&written](const std::filesystem::path& f) -> std::optional<std::string> {
        const auto found = written.find(f.lexically_normal());
        if (found == written.end()) return std::nullopt;
        return found->second;
    };
    Map back = ReadMap(out, fromWritten);
    // Pictures resolve against the written files' folder: compare what was written.
    for (size_t i = 0; i < back.tilesets.size() && i < map.tilesets.size(); ++i) {
        back.tilesets[i].imagePath = map.tilesets[i].imagePath;
    }
    Require(back == map);
    return 0;
}
