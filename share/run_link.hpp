// A run as text that fits in a link: the level, the input script, the frame count and hashes of
// the world along the way (docs/sharing.md describes the format).
//
//   Q2.V<version>.L<level name>.F<frames>.H<hashes>.S<script>      a built-in level
//   Q2.V<version>.M<map>.F<frames>.H<hashes>.S<script>             a map carried inside
//   Q2.V<version>.P<files>.F<frames>.H<hashes>.S<script>           a map and the files it names
//
// The version is that of the program that made the link (its dots written as '_'), so that a
// replay that parts from it can say whether another version made it. Format 1, the same without
// the version part, is still read.
//
// A P part holds the map first, then the tile sets and pictures it names that the program does not
// have built in, each as its path (relative to the map, folders allowed), a line break, its size in
// bytes, a line break and its bytes.
//
// The script's events are packed (packed_script.hpp), and they (and the map, with its file name on
// the first line) are zlib-compressed and written in base64url without padding, so that the whole text is made of A-Z a-z 0-9 - _ and '.' and
// can stand in a URL's fragment as it is. The hashes are 16 lowercase hex digits each: the end
// state's first, then one for every 600th frame.
//
// A link is outside input: decoding never trusts a length or a count it carries, stops
// decompressing at kMaxUnpackedBytes and answers one line for whatever it refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/input_script.hpp"

namespace quorvale::share {

inline constexpr int32_t kFormatVersion = 2;
// The oldest format still read: 1 carries no program version.
inline constexpr int32_t kOldestFormatVersion = 1;
// The longest program version a link carries.
inline constexpr std::size_t kMaxVersionLength = 32;
// The longest text read as a link (2 MiB), before anything in it is decoded.
inline constexpr std::size_t kMaxLinkBytes = 2u * 1024u * 1024u;
// The most a compressed part may unpack to (16 MiB): past it the decompression stops.
inline constexpr std::size_t kMaxUnpackedBytes = 16u * 1024u * 1024u;
// A checkpoint hash is carried for every this many frames (ten seconds).
inline constexpr int32_t kHashEvery = 600;
// The longest run a link may hold: an hour of game time.
inline constexpr int32_t kMaxFrames = 216000;

// A file a carried map names, by its path relative to the map.
struct CarriedFile {
    std::string path;
    std::string bytes;
    bool operator==(const CarriedFile&) const = default;
};
// The most files a P part holds beside its map.
inline constexpr std::size_t kMaxCarriedFiles = 64;

struct RunLevel {
    bool isMap = false;
    std::string name;                     // a built-in level's name, or the map's file name (no folders)
    std::string mapText;                  // the map file's bytes when isMap
    std::vector<CarriedFile> files = {};  // what the map names beyond the built-in files (P part)
};

// Whether a carried file's path is one a link may hold: relative, below the map, of plain names.
bool PlainCarriedPath(std::string_view path);

struct SharedRun {
    RunLevel level;
    int32_t frames = 0;                 // the run's length in frames, 1..kMaxFrames
    uint64_t endHash = 0;               // WorldHash after the last frame
    std::vector<uint64_t> checkpoints;  // WorldHash after frame 600, 1200, ... (those <= frames)
    std::string script;                 // the input script's text (a link carries its events: read back, the text is
                                        // as --record writes it)
    std::string madeBy;                 // the version of the program that made the run ("1.0.0"); empty when
                                        // unknown (a format-1 link), and then written in format 1
};

// The text of a run (it does not check the run: the caller built it from a run it played, and
// names itself in madeBy: letters, digits, '.', '-' and '_', at most kMaxVersionLength).
std::string EncodeRun(const SharedRun& run);

struct RunDecode {
    SharedRun run;
    std::vector<ScriptEvent> events;  // the script, read as --input reads a file
    std::string error;                // one line when the text is refused (run and events then unset)
};
// Reads a run's text: the fragment alone, or a whole address holding "#run=" (what follows it is
// taken); blank space at either end is ignored.
RunDecode DecodeRun(std::string_view text);

// How many checkpoint hashes a run of `frames` frames carries.
std::size_t CheckpointCount(int32_t frames);
// FNV-1a, 64 bits: the hash a link carries of a world's canonical text.
uint64_t Fnv1a64(std::string_view bytes);

// The parts, for tests and tools.
std::string Base64UrlEncode(std::string_view bytes);
// False with a reason for a character outside base64url or a length no encoding gives.
bool Base64UrlDecode(std::string_view text, std::string& bytes, std::string& error);
std::string Compress(std::string_view bytes);
// False with a reason for damaged, truncated or trailing data, or more than `limit` bytes out.
bool Uncompress(std::string_view packed, std::size_t limit, std::string& bytes, std::string& error);

}  // namespace quorvale::share
