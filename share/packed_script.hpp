// An input script's events as compact bytes, for links: the text form spends about 20 bytes on a
// pointer move that these spend 2 or 3 on. Each event is a byte holding its kind (low four bits:
// ScriptEvent::Kind's order, and 14 for a small pointer move) and how many frames it comes after the
// one before (high four bits; 15: a varint follows with the rest), then its values as LEB128
// varints: a pointer move as its change from the last move (zigzag; a small move's change, each way
// -8..7, in one byte, x low), a pad axis's value zigzag, every other value as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/input_script.hpp"

namespace quorvale::share {

// Consecutive pointer moves within one frame are packed as the last of them: only where the
// pointer ends up is ever read, so the run is the same.
std::string PackScript(const std::vector<ScriptEvent>& events);
// False with a reason for bytes no packing gives (an unknown kind, a value cut short or beyond 32
// bits, a frame past 2147483647). The events are not checked against the script's own limits
// (ranges, counts): the caller reads them back through the script reader for that.
bool UnpackScript(std::string_view bytes, std::vector<ScriptEvent>& events, std::string& error);

}  // namespace quorvale::share
