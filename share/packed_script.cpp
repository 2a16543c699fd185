/*
 * Packs input events into bytes and unpacks them again. Both directions walk the events once and
 * carry the same running state, the last frame and the last pointer position, because frames and
 * pointer moves are stored as differences. Any change to how one side updates that state or orders
 * an event's values must be made on the other side too, or everything after the first differing
 * event is read wrongly.
 */
#include "share/packed_script.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace quorvale::share {
namespace {

using Kind = ScriptEvent::Kind;

constexpr uint32_t kInlineGaps = 15;  // a frame gap of 15 or more is a varint after the first byte
// Relies on PadUp being the last enumerator. The enumerators' numbers are written into the packed
// bytes, so reordering them changes what existing links mean, and the small-move kind after them
// must still fit in four bits.
constexpr int32_t kKindCount = static_cast<int32_t>(Kind::PadUp) + 1;
// A pointer move of at most 8 points each way (most moves of a hand-held pointer from one frame to
// the next) is this kind, its change in one byte: x in the low four bits, y in the high, each -8..7.
constexpr int32_t kSmallMove = kKindCount;
constexpr std::size_t kMostEvents = 1000000;  // the script reader's own limit

// Seven bits at a time, lowest first, with the top bit set on every byte but the last: 300 becomes
// 0xac 0x02.
void PutVarint(std::string& out, uint32_t value) {
    while (value >= 0x80u) {
        out += static_cast<char>((value & 0x7fu) | 0x80u);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3.
uint32_t ZigZag(int32_t value) {
    return (static_cast<uint32_t>(value) << 1) ^
           static_cast<uint32_t>(-static_cast<int32_t>(static_cast<uint32_t>(value) >> 31));
}

int32_t UnZigZag(uint32_t value) { return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1u))); }

// How many values an event carries, and which of them are signed changes.
int32_t ValueCount(Kind kind) {
    switch (kind) {
        case Kind::MouseMove:
        case Kind::WindowSize:
        case Kind::PadAxis: return 2;
        case Kind::Close:
        case Kind::FocusLost:
        case Kind::FocusGained:
        case Kind::Hidden:
        case Kind::Shown: return 0;
        default: return 1;
    }
}

// Reads forward through the packed bytes. `at` is already past the byte just read, so the
// positions in error messages count from 1.
struct Cursor {
    std::string_view bytes;
    std::size_t at = 0;

    bool Byte(uint8_t& value) {
        if (at >= bytes.size()) return false;
        value = static_cast<uint8_t>(bytes[at++]);
        return true;
    }

    // A LEB128 value of at most 32 bits.
    bool Varint(uint32_t& value, std::string& error) {
        value = 0;
        for (int32_t shift = 0; shift < 35; shift += 7) {
            uint8_t byte = 0;
            if (!Byte(byte)) {
                error = "ends inside an event";
                return false;
            }
            // The fifth byte has room for only four more bits (28 to 31). A larger one leaves for
            // the error below, and one that asks for a sixth byte gets there when the loop runs
            // out.
            if (shift == 28 && (byte & 0x70u) != 0) break;
            value |= static_cast<uint32_t>(byte & 0x7fu) << shift;
            if ((byte & 0x80u) == 0) return true;
        }
        error = "holds a number beyond 32 bits at byte " + std::to_string(at);
        return false;
    }
};

}  // namespace

std::string PackScript(const std::vector<ScriptEvent>& events) {
    std::string out;
    int32_t frame = 0, pointerX = 0, pointerY = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const ScriptEvent& e = events[i];
        // A skipped move leaves `frame` and the pointer untouched, so the next event's differences
        // are still taken from the last event really written.
        const bool overtaken = e.kind == Kind::MouseMove && i + 1 < events.size() &&
                               events[i + 1].kind == Kind::MouseMove && events[i + 1].frame == e.frame;
        if (overtaken) continue;
        // Needs events in frame order, as the gap is unsigned. The first event's gap counts from
        // frame 0.
        const auto gap = static_cast<uint32_t>(e.frame - frame);
        frame = e.frame;
        const int32_t dx = e.a - pointerX, dy = e.b - pointerY;
        const bool small = e.kind == Kind::MouseMove && dx >= -8 && dx <= 7 && dy >= -8 && dy <= 7;
        const auto kind = static_cast<uint32_t>(small ? kSmallMove : static_cast<int32_t>(e.kind));
        // A small move 3 frames after the last event gives 0x3e. With a gap of 20 the high bits
        // hold 15 and a varint 5 follows.
        out += static_cast<char>(kind | (std::min(gap, kInlineGaps) << 4));
        if (gap >= kInlineGaps) PutVarint(out, gap - kInlineGaps);
        if (small) {
            // Keeps the low four bits of each change in two's complement: dx -1 and dy 2 give
            // 0x2f, and the reader's xor with 8 and minus 8 turn 15 back into -1.
            out += static_cast<char>((static_cast<uint32_t>(dx) & 0x0fu) | ((static_cast<uint32_t>(dy) & 0x0fu) << 4));
            pointerX = e.a;
            pointerY = e.b;
        } else if (e.kind == Kind::MouseMove) {
            PutVarint(out, ZigZag(e.a - pointerX));
            PutVarint(out, ZigZag(e.b - pointerY));
            pointerX = e.a;
            pointerY = e.b;
        } else if (e.kind == Kind::PadAxis) {
            PutVarint(out, static_cast<uint32_t>(e.a));
            PutVarint(out, ZigZag(e.b));
        } else {
            if (ValueCount(e.kind) >= 1) PutVarint(out, static_cast<uint32_t>(e.a));
            if (ValueCount(e.kind) >= 2) PutVarint(out, static_cast<uint32_t>(e.b));
        }
    }
    return out;
}

bool UnpackScript(std::string_view bytes, std::vector<ScriptEvent>& events, std::string& error) {
    events.clear();
    Cursor in{bytes};
    // Kept in 64 bits so that adding a gap of up to 32 bits cannot overflow before the check
    // against INT32_MAX.
    int64_t frame = 0;
    int32_t pointerX = 0, pointerY = 0;
    // Running out of bytes is a proper end only here, between events; inside an event it is an
    // error. No bytes at all give an empty script.
    for (uint8_t head = 0; in.Byte(head);) {
        if (events.size() == kMostEvents) {
            error = "holds more than " + std::to_string(kMostEvents) + " events";
            return false;
        }
        const int32_t kind = head & 0x0f;
        if (kind > kSmallMove) {
            error = "holds an event of unknown kind " + std::to_string(kind) + " at byte " + std::to_string(in.at);
            return false;
        }
        int64_t gap = head >> 4;
        if (gap == kInlineGaps) {
            uint32_t more = 0;
            if (!in.Varint(more, error)) return false;
            gap += more;
        }
        frame += gap;
        if (frame > INT32_MAX) {
            error = "reaches a frame past 2147483647";
            return false;
        }
        if (kind == kSmallMove) {
            uint8_t change = 0;
            if (!in.Byte(change)) {
                error = "ends inside an event";
                return false;
            }
            // Each four bits back to -8..7.
            pointerX += ((change & 0x0f) ^ 8) - 8;
            pointerY += ((change >> 4) ^ 8) - 8;
            events.push_back({static_cast<int32_t>(frame), Kind::MouseMove, pointerX, pointerY});
            continue;
        }
        ScriptEvent e{static_cast<int32_t>(frame), static_cast<Kind>(kind), 0, 0};
        uint32_t a = 0, b = 0;
        if (ValueCount(e.kind) >= 1 && !in.Varint(a, error)) return false;
        if (ValueCount(e.kind) >= 2 && !in.Varint(b, error)) return false;
        if (e.kind == Kind::MouseMove) {
            // Added as unsigned numbers, where a sum past 32 bits wraps instead of being
            // undefined.
            pointerX = e.a = static_cast<int32_t>(static_cast<uint32_t>(pointerX) + static_cast<uint32_t>(UnZigZag(a)));
            pointerY = e.b = static_cast<int32_t>(static_cast<uint32_t>(pointerY) + static_cast<uint32_t>(UnZigZag(b)));
        } else {
            e.a = static_cast<int32_t>(a);
            e.b = e.kind == Kind::PadAxis ? UnZigZag(b) : static_cast<int32_t>(b);
        }
        events.push_back(e);
    }
    return true;
}

}  // namespace quorvale::share
