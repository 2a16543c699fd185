// ReadControls: Esc ends the program, the arrows push the player's squid, the left button drops a
// ball every frame it is held, a right click releases a squid.
#pragma once

namespace quorvale {

void ReadControls();

}  // namespace quorvale
