/*
 * Writes a shared run as one line of dot-separated parts and reads such a line back. EncodeRun
 * puts out the format, the program's version where known, the level, the frame count, the hashes
 * and the script, packing the bulky parts through zlib and base64url. DecodeRun cuts the run out
 * of an address, checks its characters, splits it and gives each part to a Reader method. Those
 * methods return false after storing a message in the Reader's one error string, and the first
 * failure throws away the whole result. Their order matters: the format decides how many parts to
 * expect, and the frame count how many hashes.
 */
#include "share/run_link.hpp"

#include "share/packed_script.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace quorvale::share {
namespace {

// A character's place here is its 6-bit value, and Base64Value is the inverse, so the two must
// change together. The '.' has to stay out of it, since it separates a link's parts.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kFragmentKey = "#run=";
constexpr std::size_t kHashDigits = 16;
constexpr std::size_t kMaxNameLength = 64;
// A run's parts: the format, the program's version (from format 2), the level, the frame count,
// the hashes and the script.
constexpr std::size_t kPartCountBeforeVersions = 5;
constexpr std::size_t kPartCount = 6;

// The -1 for a character outside the alphabet also serves PlainName and LinkCharacter as their
// test of what a name or a link may hold.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

bool LinkCharacter(char c) { return Base64Value(c) >= 0 || c == '.'; }

// A character as a message shows it: printable ASCII as itself, anything else as its byte value.
std::string Shown(char c) {
    // Through unsigned char, a byte above 0x7f prints as two hex digits; a negative char would be
    // widened to eight.
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7f) return std::string("'") + c + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02x", static_cast<unsigned>(byte));
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Empty parts are kept, so "Q2..F9" gives three parts with an empty one in the middle. There is
// always at least one part, which lets DecodeRun read parts[0] unchecked. The parts are views into
// `text`.
std::vector<std::string_view> SplitParts(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        text.remove_prefix(dot + 1);
    }
}

std::string HashText(uint64_t hash) {
    char text[kHashDigits + 1];
    // Zeros pad the hash to a fixed 16 digits, so hashes can follow each other with no separator
    // and be cut apart by length.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool ParseHash(std::string_view digits, uint64_t& hash) {
    for (char c : digits) {
        // from_chars would also take uppercase digits; refusing them leaves each hash a single
        // spelling.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hash, 16);
    return error == std::errc() && end == digits.data() + digits.size();
}

// A built-in level's name or a map's file name: short, and of characters that need no escaping.
// A built-in level's name stands between the link's dots, so only a map's name may hold one.
bool PlainName(std::string_view name, bool dotAllowed) {
    // Refusing a leading dot also rules out "." and "..".
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '.') return false;
    for (char c : name) {
        if (Base64Value(c) < 0 && !(dotAllowed && c == '.')) return false;
    }
    return true;
}

// Why a map's file name is not one a link carries, or "".
std::string MapNameProblem(std::string_view name) {
    const std::string shown = "the map's file name '" + std::string(name.substr(0, kMaxNameLength)) +
                              (name.size() > kMaxNameLength ? "...'" : "'");
    if (name.size() > kMaxNameLength) {
        return shown + " is " + std::to_string(name.size()) + " characters; at most " + std::to_string(kMaxNameLength);
    }
    if (name.front() == '.') return shown + " starts with a dot";
    for (char c : name) {
        // A slash would fail the next test as well; it is caught first for a message that says
        // what to change.
        if (c == '/' || c == '\\') return shown + " has folders in it; a link carries the file's name alone";
        if (Base64Value(c) < 0 && c != '.') {
            return shown + " holds " + Shown(c) + "; a link's file name is letters, digits, '-', '_' and '.'";
        }
    }
    return "";
}

// "name\nsize\nbytes" for the map and each file it names, in that order.
std::string PackFiles(const RunLevel& level) {
    // The size in front lets the bytes hold newlines of their own: a map "m.txt" of the three
    // bytes "abc" packs as "m.txt\n3\nabc", and the next entry starts right after the 'c'.
    // Reader::Entry takes it apart again.
    std::string packed = level.name + "\n" + std::to_string(level.mapText.size()) + "\n" + level.mapText;
    for (const CarriedFile& file : level.files) {
        packed += file.path + "\n" + std::to_string(file.bytes.size()) + "\n" + file.bytes;
    }
    return packed;
}

// Reads the parts of a link one by one, keeping the reason for the first failure in `error`; each
// method's result is good only when it returned true.
struct Reader {
    std::string error;

    bool Fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // A base64url part that unpacks through zlib; `what` names it in messages.
    bool Unpack(std::string_view text, const char* what, std::string& bytes) {
        std::string packed, reason;
        // The decoders' reasons begin with a verb, so that the part's name in front makes a
        // sentence, as in "the map is cut short: ...".
        if (!Base64UrlDecode(text, packed, reason)) return Fail(std::string("the ") + what + " " + reason);
        if (!Uncompress(packed, kMaxUnpackedBytes, bytes, reason))
            return Fail(std::string("the ") + what + " " + reason);
        return true;
    }

    bool Version(std::string_view part, int32_t& version) {
        if (part.empty() || part.front() != 'Q') return Fail("not a Quorvale run: it does not start with 'Q'");
        const auto [end, failed] = std::from_chars(part.data() + 1, part.data() + part.size(), version);
        // The end must be reached, so "Q2x" is refused; "Q-1" does parse, and falls to the range
        // check below.
        if (failed != std::errc() || end != part.data() + part.size() || part.size() == 1) {
            return Fail("not a Quorvale run: its format version '" + std::string(part.substr(1, 12)) +
                        "' is not a number");
        }
        if (version < kOldestFormatVersion || version > kFormatVersion) {
            return Fail("the run is in format " + std::to_string(version) + "; this program reads formats " +
                        std::to_string(kOldestFormatVersion) + " to " + std::to_string(kFormatVersion));
        }
        return true;
    }

    bool MadeBy(std::string_view part, std::string& version) {
        // substr(1) on an empty view would throw, hence the guard; Frames does the same.
        const std::string_view text = part.empty() ? part : part.substr(1);
        if (part.empty() || part.front() != 'V' || text.empty() || text.size() > kMaxVersionLength ||
            !PlainName(text, false)) {
            return Fail("the program version '" + std::string(part.substr(0, 16)) + "' is not V and at most " +
                        std::to_string(kMaxVersionLength) + " of A-Z a-z 0-9 - _");
        }
        version = std::string(text);
        // A version's dots travel as underscores, since a dot would split the part in two: "1.4.2"
        // is sent as "V1_4_2". EncodeRun makes the opposite swap.
        std::replace(version.begin(), version.end(), '_', '.');
        return true;
    }

    bool Level(std::string_view part, RunLevel& level) {
        // The first letter picks the form: L is a built-in level's name in plain text, M a packed
        // map alone, P a packed map with the files it names. A bare letter with nothing after it
        // matches none of them and reaches the last message.
        if (part.size() > 1 && part.front() == 'L') {
            level = RunLevel{false, std::string(part.substr(1)), ""};
            if (!PlainName(level.name, false)) return Fail("the level's name is not a level name");
            return true;
        }
        if (part.size() > 1 && part.front() == 'M') {
            std::string bytes;
            if (!Unpack(part.substr(1), "map", bytes)) return false;
            const std::size_t newline = bytes.find('\n');
            level = RunLevel{true, bytes.substr(0, newline), ""};
            if (newline == std::string::npos || level.name.empty()) {
                return Fail("the map carries no file name on its first line");
            }
            if (!PlainName(level.name, true)) return Fail(MapNameProblem(level.name));
            // Everything after the first newline is the map, its own newlines included; with no
            // other entry to follow, the M form needs no size.
            level.mapText = bytes.substr(newline + 1);
            return true;
        }
        if (part.size() > 1 && part.front() == 'P') return Files(part.substr(1), level);
        return Fail("the level part is neither a built-in level (L...) nor a map (M... or P...)");
    }

    // One entry of a P part: its path, its size and its bytes, taken off the front of `rest`.
    bool Entry(std::string_view& rest, std::string& path, std::string& bytes) {
        // Works through "m.txt\n3\nabc" like this: the path ends at 5, leaving "3\nabc"; the size
        // ends at 1 and reads as 3; 5 - 1 - 1 = 3 bytes remain, so it fits, and nothing is left in
        // `rest`.
        const std::size_t pathEnd = rest.find('\n');
        if (pathEnd == std::string_view::npos) return Fail("the carried files are cut short");
        path = std::string(rest.substr(0, pathEnd));
        rest.remove_prefix(pathEnd + 1);
        const std::size_t sizeEnd = rest.find('\n');
        std::size_t size = 0;
        const auto [end, failed] =
            std::from_chars(rest.data(), rest.data() + (sizeEnd == std::string_view::npos ? 0 : sizeEnd), size);
        // The missing newline is tested first, as the subtraction at the end relies on a real
        // position. Comparing with what remains, instead of adding `size` to an offset, keeps a
        // huge size from wrapping round.
        if (sizeEnd == std::string_view::npos || sizeEnd == 0 || failed != std::errc() ||
            end != rest.data() + sizeEnd || size > rest.size() - sizeEnd - 1) {
            return Fail("the carried file '" + path.substr(0, kMaxNameLength) + "' has no size or is cut short");
        }
        bytes = std::string(rest.substr(sizeEnd + 1, size));
        rest.remove_prefix(sizeEnd + 1 + size);
        return true;
    }

    bool Files(std::string_view text, RunLevel& level) {
        std::string bytes;
        if (!Unpack(text, "carried files", bytes)) return false;
        // `rest` views `bytes` and shrinks from the front; Entry copies out what it takes, so
        // nothing in `level` points into this local string.
        std::string_view rest = bytes;
        level = RunLevel{true, "", ""};
        if (!Entry(rest, level.name, level.mapText)) return false;
        if (!PlainName(level.name, true)) return Fail(MapNameProblem(level.name));
        // Each entry uses up at least two newlines and a digit, so the loop comes to an end.
        while (!rest.empty()) {
            // Checked before another entry is read, so exactly kMaxCarriedFiles pass; the map
            // itself is not counted.
            if (level.files.size() == kMaxCarriedFiles) {
                return Fail("the map carries more than " + std::to_string(kMaxCarriedFiles) + " files");
            }
            CarriedFile file;
            if (!Entry(rest, file.path, file.bytes)) return false;
            if (!PlainCarriedPath(file.path)) {
                return Fail("a carried file's path is not a plain path below the map: '" + file.path.substr(0, 80) +
                            "'");
            }
            level.files.push_back(std::move(file));
        }
        return true;
    }

    bool Frames(std::string_view part, int32_t& frames) {
        const std::string_view digits = part.empty() ? part : part.substr(1);
        const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), frames);
        // A number beyond 32 bits sets `failed`, while zero and negative numbers parse and are
        // stopped by the range.
        if (part.empty() || part.front() != 'F' || digits.empty() || failed != std::errc() ||
            end != digits.data() + digits.size() || frames < 1 || frames > kMaxFrames) {
            return Fail("the frame count '" + std::string(part.substr(0, 16)) +
                        "' is not F and a whole number from 1 to " + std::to_string(kMaxFrames));
        }
        return true;
    }

    bool Hashes(std::string_view part, int32_t frames, SharedRun& run) {
        // One hash for the end of the run, then one for each full kHashEvery frames. A run of 2 *
        // kHashEvery + 1 frames has 1 + 2 = 3 hashes, so 'H' and 48 digits. Frames has bounded
        // `frames` already, which bounds the vector below.
        const std::size_t count = 1 + CheckpointCount(frames);
        if (part.empty() || part.front() != 'H' || part.size() - 1 != count * kHashDigits) {
            return Fail("the hashes are " + std::to_string(part.empty() ? 0 : part.size() - 1) + " digits; a run of " +
                        std::to_string(frames) + " frames carries " + std::to_string(count * kHashDigits) +
                        " (truncated or altered)");
        }
        std::vector<uint64_t> hashes(count);
        for (std::size_t i = 0; i < count; ++i) {
            // The exact length was checked above, so each slice is a full 16 digits.
            if (!ParseHash(part.substr(1 + i * kHashDigits, kHashDigits), hashes[i])) {
                return Fail("hash " + std::to_string(i + 1) + " is not 16 lowercase hex digits");
            }
        }
        run.endHash = hashes.front();
        run.checkpoints.assign(hashes.begin() + 1, hashes.end());
        return true;
    }

    bool Script(std::string_view part, SharedRun& run, std::vector<ScriptEvent>& events) {
        if (part.empty() || part.front() != 'S') return Fail("the script part does not start with 'S'");
        std::string packed;
        if (!Unpack(part.substr(1), "script", packed)) return false;
        std::string reason;
        if (!UnpackScript(packed, events, reason)) return Fail("the script " + reason);
        // Read back as the script reader reads a file, so that a link holds only what --input takes.
        run.script = InputScriptText(events);
        ScriptParse parsed = ParseInputScriptBytes(run.script, "the link's script");
        if (!parsed.error.empty()) return Fail(parsed.error);
        // The events read from the text replace the unpacked ones, so what is handed on agrees
        // with run.script.
        events = std::move(parsed.events);
        return true;
    }
};

// The fragment of a whole address, or the text as it is.
std::string_view Fragment(std::string_view text) {
    // Without the key the text is taken as a bare run. Blanks are trimmed after the cut, so those
    // around a pasted address do no harm.
    const std::size_t at = text.find(kFragmentKey);
    if (at != std::string_view::npos) text.remove_prefix(at + kFragmentKey.size());
    return Trimmed(text);
}

}  // namespace

bool PlainCarriedPath(std::string_view path) {
    // At most 256 characters in all, besides PlainName's own 64 for each part.
    if (path.empty() || path.size() > 4 * kMaxNameLength) return false;
    for (;;) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        // An empty part fails PlainName, which refuses "/a", "a//b" and "a/"; a part with a
        // leading dot fails too, which refuses "../a". "maps/a.txt" passes.
        if (!PlainName(part, true) || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

// The division drops a last stretch shorter than kHashEvery. Zero or negative frames give 0, as a
// negative count would turn into a huge size_t.
std::size_t CheckpointCount(int32_t frames) { return frames > 0 ? static_cast<std::size_t>(frames / kHashEvery) : 0; }

uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        // FNV-1a mixes the byte in before it multiplies. The cast matters: where char is signed, a
        // byte above 0x7f would otherwise flip the upper bits as well and give another hash. The
        // multiplication wraps at 64 bits by design.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Base64UrlEncode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    uint32_t bits = 0;
    int32_t held = 0;
    for (char c : bytes) {
        // Old bits fall off the top of `bits`; only the low `held` ones count, at most 4 left over
        // plus the 8 new.
        bits = (bits << 8) | static_cast<unsigned char>(c);
        held += 8;
        while (held >= 6) {
            held -= 6;
            text += kAlphabet[(bits >> held) & 63u];
        }
    }
    // The last 2 or 4 bits are filled up with zeros on the right, and no '=' follows. The single
    // byte 0x4d gives 010011 and then 01 0000, which are 19 and 16, so "TQ".
    if (held > 0) text += kAlphabet[(bits << (6 - held)) & 63u];
    return text;
}

bool Base64UrlDecode(std::string_view text, std::string& bytes, std::string& error) {
    bytes.clear();
    // Four characters carry three bytes, and a remainder of two or three carries one or two more;
    // a single one holds 6 bits, less than a byte.
    if (text.size() % 4 == 1) {
        error = "is cut short: " + std::to_string(text.size()) + " base64url characters is a length no encoding gives";
        return false;
    }
    bytes.reserve(text.size() / 4 * 3 + 2);
    uint32_t bits = 0;
    int32_t held = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int value = Base64Value(text[i]);
        // On this failure `bytes` keeps what was decoded so far, so it is of use only after a true
        // return.
        if (value < 0) {
            error = "has a stray character " + Shown(text[i]) + " (base64url is A-Z a-z 0-9 - _, without '=')";
            return false;
        }
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xffu);
        }
    }
    // The 4 bits left after a remainder of two characters, or 2 after three, are the encoder's
    // filling and are dropped.
    return true;
}

std::string Compress(std::string_view bytes) {
    // compressBound gives the worst case, so the buffer is large enough for any input of this
    // size. compress2 then sets `size` to the length really used, and the string is cut to it.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(size, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(packed.data()),
                                 &size,
                                 reinterpret_cast<const Bytef*>(bytes.data()),
                                 static_cast<uLong>(bytes.size()),
                                 9);
    if (status != Z_OK) return std::string();  // only for lack of memory, which a run's text never needs
    packed.resize(size);
    return packed;
}

bool Uncompress(std::string_view packed, std::size_t limit, std::string& bytes, std::string& error) {
    bytes.clear();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        error = "cannot be unpacked: zlib did not start";
        return false;
    }
    // zlib declares its input pointer without const, but inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::array<char, 64 * 1024> chunk;
    int status = Z_OK;
    // Z_OK means there may be more to come. Input that ends early does not loop for ever: once
    // inflate can make no progress it answers Z_BUF_ERROR.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t made = chunk.size() - stream.avail_out;
        // Tested before the append, so `bytes` never grows past `limit` however far a small input
        // would expand; output of exactly `limit` bytes is accepted.
        if (bytes.size() + made > limit) {
            inflateEnd(&stream);
            error = "unpacks to more than " + std::to_string(limit) + " bytes: refused";
            return false;
        }
        bytes.append(chunk.data(), made);
    }
    // Noted before the stream is ended. inflateEnd has to run on each way out after a successful
    // start, the early return above included.
    const std::size_t left = stream.avail_in;
    const char* reason = stream.msg;
    inflateEnd(&stream);
    // The compressed data must also use up the whole input: a complete stream with 2 more bytes
    // behind it is reported as damaged.
    if (status == Z_STREAM_END && left == 0) return true;
    if (status == Z_STREAM_END) {
        error = "is damaged: " + std::to_string(left) + " bytes follow its compressed data";
    } else if (status == Z_BUF_ERROR) {
        error = "is cut short: its compressed data ends early";
    } else {
        error = std::string("is damaged: ") + (reason != nullptr ? reason : "zlib refused it");
    }
    return false;
}

std::string EncodeRun(const SharedRun& run) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) of a literal joined to a
    // temporary string here in an optimised build.
    std::string text = "Q";
    // With no program version known, the run is written in the oldest format, which has no part
    // for it; DecodeRun then leaves madeBy empty again.
    if (run.madeBy.empty()) {
        text += std::to_string(kOldestFormatVersion);
    } else {
        std::string version = run.madeBy;
        std::replace(version.begin(), version.end(), '.', '_');
        text += std::to_string(kFormatVersion);
        text += ".V";
        text += version;
    }
    text += '.';
    if (!run.level.isMap) {
        text += 'L';
        text += run.level.name;
    } else if (run.level.files.empty()) {
        text += 'M';
        text += Base64UrlEncode(Compress(run.level.name + "\n" + run.level.mapText));
    } else {
        text += 'P';
        text += Base64UrlEncode(Compress(PackFiles(run.level)));
    }
    text += ".F" + std::to_string(run.frames) + ".H" + HashText(run.endHash);
    // The hashes run on without separators, and Hashes expects exactly CheckpointCount(run.frames)
    // after the first; a run holding another number of checkpoints gives a link that DecodeRun
    // refuses.
    for (uint64_t hash : run.checkpoints) text += HashText(hash);
    // The script goes from text to events, to packed bytes, to zlib, to base64url; Reader::Script
    // undoes these steps from the last to the first.
    text += ".S" + Base64UrlEncode(Compress(PackScript(ParseInputScriptBytes(run.script, "script").events)));
    return text;
}

RunDecode DecodeRun(std::string_view given) {
    RunDecode result;
    Reader reader;
    // Clears the result before setting the error, so that parts read before the failure are not
    // handed out.
    auto refused = [&result, &reader] {
        result = RunDecode{};
        result.error = reader.error;
        return result;
    };
    // The length of the whole given text is checked before any other work is done on it.
    if (given.size() > kMaxLinkBytes) {
        reader.Fail("the link is " + std::to_string(given.size()) + " characters; at most " +
                    std::to_string(kMaxLinkBytes) + " are read");
        return refused();
    }
    const std::string_view text = Fragment(given);
    if (text.empty()) {
        reader.Fail("the link is empty");
        return refused();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (LinkCharacter(text[i])) continue;
        // The position counts from 1 within the run itself, after the address and "#run=" have
        // been cut away.
        reader.Fail("the link has a stray character " + Shown(text[i]) + " at character " + std::to_string(i + 1) +
                    " (a link is A-Z a-z 0-9 - _ and '.')");
        return refused();
    }
    const std::vector<std::string_view> parts = SplitParts(text);
    int32_t format = 0;
    if (!reader.Version(parts[0], format)) return refused();
    // The format has to be known before the parts are counted: five in the oldest format, six in
    // later ones.
    const std::size_t count = format == kOldestFormatVersion ? kPartCountBeforeVersions : kPartCount;
    if (parts.size() < count) {
        reader.Fail("the link is cut short: it has " + std::to_string(parts.size()) + " of a run's " +
                    std::to_string(count) + " parts");
        return refused();
    }
    if (parts.size() > count) {
        reader.Fail("the link has " + std::to_string(parts.size()) + " parts; a run has " + std::to_string(count));
        return refused();
    }
    SharedRun& run = result.run;
    // Format 1 has no version part: the level comes next.
    const std::size_t level = count - 4;
    // The last four parts are the same in each format, so `level` is 5 - 4 = 1 or 6 - 4 = 2. The
    // chain stops at the first failure, keeping its message, and runs Frames before Hashes, which
    // needs run.frames.
    if ((format != kOldestFormatVersion && !reader.MadeBy(parts[1], run.madeBy)) ||
        !reader.Level(parts[level], run.level) || !reader.Frames(parts[level + 1], run.frames) ||
        !reader.Hashes(parts[level + 2], run.frames, run) || !reader.Script(parts[level + 3], run, result.events)) {
        return refused();
    }
    return result;
}

}  // namespace quorvale::share
