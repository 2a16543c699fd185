#include "app/state.hpp"

#include <cmath>
#include <cstdio>

#include "app/float_text.hpp"
#include "app/game.hpp"
#include "app/gamepad.hpp"
#include "app/replay.hpp"
#include "app/sandbox.hpp"
#include "app/sound.hpp"
#include "editor/editor_session.hpp"
#include "objects/ball.hpp"
#include "objects/level_things.hpp"
#include "objects/squid.hpp"
#include "objects/tentacle.hpp"
#include "output/whole_file.hpp"
#include "platform/run_options.hpp"

namespace quorvale {
namespace {

// The shortest text that reads back as the same float, so equal states give equal bytes.
std::string Number(float v) {
    // JSON has no NaN or infinity, so these become null and the text still parses.
    if (!std::isfinite(v)) return "null";
    std::string text = ShortestFloatText(v);
    // A whole number gets a fraction, so "3" becomes "3.0"; text that already has a point or an
    // exponent is left alone.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string Pair(const std::string& a, const std::string& b) {
    std::string out = "[";
    out += a;
    out += ", ";
    out += b;
    out += "]";
    return out;
}

std::string Point(CPVect p) { return Pair(Number(p.x), Number(p.y)); }

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // A map file's path may hold anything: control characters are written as escapes, and a
        // byte that is no UTF-8 character (a name in another encoding) as the text \xNN, as the
        // program's messages show it, so that the state stays JSON.
        if (byte >= 0x80) {
            const std::size_t length = Utf8SequenceLength(std::string_view(text).substr(i));
            if (length == 0) {
                char shown[8];
                std::snprintf(shown, sizeof shown, "\\\\x%02x", static_cast<unsigned>(byte));
                out += shown;
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
            continue;
        }
        if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
            out += escape;
        } else {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        ++i;
    }
    return out + "\"";
}

// Takes a pointer to a list; a null one gives "[]", the same as an empty one.
template <typename List, typename Position>
std::string Positions(const List& list, Position position) {
    std::string out = "[";
    bool first = true;
    if (list) {
        for (const auto& object : *list) {
            // The position callback reads through _body, so an object without one is left out. The
            // array can therefore be shorter than the count written beside it.
            if (!object->_body) continue;
            out += (first ? "" : ", ") + Point(position(*object));
            // Cleared only after a point is written, so skipped objects at the front leave no
            // stray comma.
            first = false;
        }
    }
    return out + "]";
}

// Every segment of every tentacle, in the tentacles' order and each from its squid outwards.
std::string SegmentPositions() {
    std::string out = "[";
    bool first = true;
    if (TentacleList) {
        for (const auto& tentacle : *TentacleList) {
            for (const auto& body : tentacle->_BodyRect) {
                out += (first ? "" : ", ") + Point(body->GetPosition());
                first = false;
            }
        }
    }
    return out + "]";
}

std::string Bool(bool value) { return value ? "true" : "false"; }

// The level's dynamic things, each as [x, y, angle], in file order.
std::string ObjectLines() {
    std::string out = ",\n  \"objects\": " + std::to_string(LevelThingCount());
    out += ",\n  \"object_positions\": [";
    bool first = true;
    for (const ThingPlace& p : LevelThingPlaces()) {
        out +=
            (first ? "[" : ", [") + Number(p.position.x) + ", " + Number(p.position.y) + ", " + Number(p.degrees) + "]";
        first = false;
    }
    return out + "]";
}

// Gives bare members without braces or a leading comma, for StateJson to splice into its object.
std::string Sandbox() {
    const SandboxState s = CurrentSandboxState();
    return "\"paused\": " + Bool(s.paused) + ", \"debug_view\": " + std::to_string(s.debugView) +
           ", \"profile\": " + Bool(s.profile) + ", \"help\": " + Bool(s.help) + ", \"grabbing\": " + Bool(s.grabbing);
}

// A removed player is reported where it was last seen.
std::string Player() {
    const bool alive = Game().PlayerSquid && Game().PlayerSquid->_body;
    const PlayerSighting seen = LastPlayerSighting();
    return "{ \"alive\": " + std::string(alive ? "true" : "false") + ", \"x\": " + Number(seen.position.x) +
           ", \"y\": " + Number(seen.position.y) + ", \"angle\": " + Number(seen.angle) + " }";
}

// The world's lines of the state: the camera, the objects and their places, each line starting
// ",\n  ". The state writes them as they are; a shared run hashes them.
std::string WorldLines() {
    const TLayer* fg = Game().CurrentLevel ? Game().CurrentLevel->_FGLayer.get() : nullptr;
    const TLayer* bg = Game().CurrentLevel ? Game().CurrentLevel->_BGLayer.get() : nullptr;
    auto scroll = [](const TLayer* layer) {
        return layer ? Pair(std::to_string(layer->ScrollX), std::to_string(layer->ScrollY)) : Pair("0", "0");
    };
    auto bodyPosition = [](const auto& object) { return object._body->GetPosition(); };
    std::string out = ",\n  \"scroll\": " + scroll(fg);
    out += ",\n  \"background_scroll\": " + scroll(bg);
    out += ",\n  \"balls\": " + std::to_string(TBall::Count());
    out += ", \"squids\": " + std::to_string(SquidList ? SquidList->Length() : 0);
    out += ", \"tentacles\": " + std::to_string(TentacleList ? TentacleList->Length() : 0);
    out += ",\n  \"segments\": " + std::to_string(TTentacle::CountAll());
    out += ",\n  \"ball_positions\": " + Positions(BallList, bodyPosition);
    out += ",\n  \"squid_positions\": " + Positions(SquidList, bodyPosition);
    out += ",\n  \"segment_positions\": " + SegmentPositions();
    // A level without things hashes as it always has, so links made before them still replay.
    if (LevelHasThings()) out += ObjectLines();
    return out;
}

}  // namespace

// A fragment that starts with a comma, not a whole JSON object. Changing its spacing, order or
// number format changes the hash of an unchanged world.
std::string WorldStateText() { return WorldLines() + ",\n  \"player\": " + Player() + "\n"; }

std::string StateJson(int32_t framesCompleted) {
    std::string out = "{ \"frame\": " + std::to_string(framesCompleted);
    out += WorldLines();
    if (!LevelHasThings()) out += ObjectLines();
    out += ",\n  \"hud\": [" + Quoted(Game().HudTexts[0]) + ", " + Quoted(Game().HudTexts[1]) + ", " +
           Quoted(Game().HudTexts[2]) + "]";
    out += ",\n  " + Sandbox();
    const std::optional<CPVect> pad = PadPointer();
    out += ",\n  \"pad_pointer\": " +
           (pad ? Pair(std::to_string(static_cast<int32_t>(pad->x)), std::to_string(static_cast<int32_t>(pad->y)))
                : std::string("null"));
    out += ",\n  \"level\": " + Quoted(ChosenLevel().name) + ", \"renderer\": " + Quoted(ActiveRenderer());
    out += ",\n  \"volume\": " + std::to_string(SoundVolume()) + ", \"muted\": " + Bool(SoundMuted());
    const EditorState editor = Game().editor.State();
    out += ",\n  \"editing\": " + Bool(editor.editing) + ", \"edit_layer\": " + Quoted(editor.layer) +
           ", \"edited_cells\": " + std::to_string(editor.editedCells);
    if (const std::optional<ReplayProgress> replay = CurrentReplay()) {
        out += ",\n  \"replay_diverged\": " + (replay->divergedAt ? std::to_string(*replay->divergedAt) : "null") +
               ", \"replay_made_by\": " + (replay->madeBy.empty() ? std::string("null") : Quoted(replay->madeBy));
    }
    out += ",\n  \"player\": " + Player() + " }\n";
    return out;
}

}  // namespace quorvale
