// The game as the editor sees it (editor/editor_host.hpp).
#pragma once

#include "editor/editor_host.hpp"

namespace quorvale {

// The running game's side of the editor's interface: its level, player and pointer.
EditorHost& GameForEditor();

}  // namespace quorvale
