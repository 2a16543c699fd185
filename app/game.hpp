// The game: start-up of the chosen level, one frame, the camera, the heads-up text and the FPS line,
// over the one game state (app/game_state.hpp).
#pragma once

#include <cstdint>
#include <string>

#include "app/controls.hpp"
#include "app/game_state.hpp"

namespace quorvale {

void ChooseLevel(LevelChoice choice);
const LevelChoice& ChosenLevel();
// L and Shift+L: the next or the previous built-in level, through a restart. On a level that
// cannot be built the game keeps the one it has and answers why (else "").
std::string StepBuiltInLevel(int32_t step);
// Where the player's squid starts in the level being played.
CPVect PlayerStart();
// Moves it (the editor's S) until the game starts again.
void MovePlayerStart(CPVect start);

// Makes the empty level and the placeholder player squid, before the window opens, and starts the
// frames-per-second count afresh.
void PrepareGame();
// Builds the chosen level and the player's squid. Needs the open window (the scroll limits use its size).
void StartGame();
// One frame: clear, controls, camera and physics, layers, the three object passes, the text, flip.
// On a quit the frame ends where the quit is read, unpresented.
QuitAsked GameFrame();
// The world's part of a frame: controls, camera and physics, layers, the three object passes.
// On a quit nothing of the world moves.
[[nodiscard]] QuitAsked PlayWorld();
// The world's part of a frame while the editor is on: its camera at `scroll`, no controls but the
// quit.
[[nodiscard]] QuitAsked PlayWorldUnderEditor(CPVect scroll);
// Camera and physics, layers and the three object passes, the camera asking for `scroll`.
void RunWorld(CPVect scroll);
// The world drawn as the last frame left it, with nothing moved, updated or removed: the layers'
// animations stand still and every object is drawn where it is.
void ShowWorldStill();
// The heads-up text: the usage line, the object count and the frames-per-second line.
void DrawHud();
// Draws the frames-per-second line and counts the frame.
void ShowFps();
// Ends the game and starts it again as at start-up, through EndGame and StartGame; the window and
// the frames-per-second count carry on.
void RestartGame();
// Where the camera looks: the player's squid, offset so that it shows at (640, 480); once the squid
// is gone, the last place it was seen.
CPVect CameraTarget();
PlayerSighting LastPlayerSighting();
// The physics world of the level (its foreground layer's space); the level must be loaded.
CPSpace& TheWorld();
// The player's squid never leaves the level: found outside it (thrown through the border), it is
// brought back to the start, and a line under the heads-up text says so for a few seconds.
void KeepPlayerInside();
// Brings the player's squid back to the start, and the line under the heads-up text says so.
void BringPlayerBack();
// The line on show about the player's squid, or empty.
const std::string& PlayerNotice();
// The object count of the heads-up text: balls, squids and their tentacles' segments, and the level's
// dynamic things (objects/level_things.hpp).
int32_t DynamicObjectCount();
// Releases every object, the level and the player, in an order that leaves nothing dangling.
void EndGame();

}  // namespace quorvale
