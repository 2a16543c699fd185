// What the editor needs of the game it edits, and nothing more: the level being played, the
// player's squid, the pointer, the level's name and the player's start. The game provides it
// (app/editor_host.cpp); the editor includes nothing of the game's own layer.
#pragma once

#include <memory>
#include <string>

#include "level/level.hpp"
#include "objects/squid.hpp"

namespace quorvale {

class EditorHost {
public:
    virtual ~EditorHost() = default;
    // The level being played; null before the game has one.
    virtual std::shared_ptr<TLevel> Level() const = 0;
    // The player's squid, which an edit never takes out of the world; null when there is none.
    virtual const TSquid* Player() const = 0;
    // The pointer in level coordinates, with the scroll that the previous frame left.
    virtual CPVect PointerInLevel() const = 0;
    // What the level was chosen by: a built-in level's name or its map file.
    virtual const std::string& LevelName() const = 0;
    // The player's start at `start` until the game starts again.
    virtual void MovePlayerStart(CPVect start) = 0;
    // The player's squid back at its start, and the heads-up line saying so.
    virtual void BringPlayerBack() = 0;
};

}  // namespace quorvale
