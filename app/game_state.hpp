// The game's state in one structure: what it plays (the chosen level, a moved start), what a frame
// shows of it (the frames-per-second count, the heads-up lines), the world being played (the
// level, the player's squid, the camera, the notice about the player) and the sessions around it
// (the editor, the sandbox, a replay, the sound). The game's functions (app/game.hpp) and the
// sessions' modules read and change it; EndGame releases the world's part in one place, and the
// members are declared so that, destroyed in reverse, the sessions go before the world and the
// player before its level.
//
// The object kinds' lists (BallList, SquidList, TentacleList and their layers) stay with their
// kinds in objects/, which each kind's type-wide operations are bound to; EndGame empties them
// before it releases the level they live in.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/replay.hpp"
#include "app/sandbox.hpp"
#include "app/sound.hpp"
#include "editor/editor_session.hpp"
#include "level/builtin_levels.hpp"
#include "level/level.hpp"
#include "objects/squid.hpp"

namespace quorvale {

// Where the player's squid (kPlayerSquid) is made in level 0, and in a map that names no start.
inline constexpr CPVect kPlayerStart{450.0f, 300.0f};
// The camera looks at the player's squid offset by this much, so that it shows at (640, 480).
inline constexpr CPVect kCameraOffset{640.0f, 480.0f};

// The level the game plays from the next start on: what it is built from, and its name in the
// state (a built-in level's name or the map file). Level 0 until another is chosen.
struct LevelChoice {
    std::shared_ptr<const LevelDescription> description;
    std::string name;
};

// Where the player's squid was when the camera last looked at it, with its angle in degrees.
struct PlayerSighting {
    CPVect position;
    float angle = 0.0f;
};

struct GameState {
    // --- What the game plays: kept across restarts ---
    LevelChoice chosen{nullptr, kLevel0Name};
    // Set by the editor's S; the level's own start again from the next start of the game.
    std::optional<CPVect> movedStart;

    // --- The frames-per-second count and the heads-up lines: kept across restarts ---
    int32_t FpsFrames = 0;
    int32_t FpsValue = 0;
    int32_t FpsDeadline = 0;
    bool fpsStarted = false;
    // The three heads-up lines as drawn in the last frame: usage, object count, frames per second;
    // and the numbers they were last written with.
    std::array<std::string, 3> HudTexts;
    std::array<int32_t, 3> hudNumbers{};

    // --- The world: made by PrepareGame and StartGame, released by EndGame ---
    std::shared_ptr<TLevel> CurrentLevel;
    std::shared_ptr<TSquid> PlayerSquid;
    CPVect cameraTarget = kPlayerStart.Sub(kCameraOffset);
    PlayerSighting lastSighting{kPlayerStart, 0.0f};
    // The line about the player's squid under the heads-up text, and for how many frames more.
    std::string playerNotice;
    int32_t noticeFramesLeft = 0;
    // Whether a release found no room since the sandbox last asked (its note line says so).
    bool releaseRefused = false;

    // --- The sessions around the world ---
    // The editor over the level (its edits go with a restart or another level), and the sandbox
    // around the frame (its grab holds a body of the level).
    EditorSession editor;
    SandboxSession sandbox;
    // The chosen level's name is to be shown from the next frame (a level given on the command line).
    bool levelToAnnounce = false;
    // A replay being played, the hashes the run has left along the way, and the sound (its device
    // closes with CloseSound).
    std::optional<ReplaySession> replay;
    std::vector<uint64_t> runHashes;
    SoundSession sound;
};

// The program's one game state.
GameState& Game();

}  // namespace quorvale
