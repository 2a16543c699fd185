// Input the page makes itself, beside the browser's own events: its touch controls hold keys and
// click. Each goes into the canvas's queue, to be read at the next game frame like a real key or
// button; without an open canvas it is dropped.
#pragma once

#include <cstdint>

namespace quorvale {

// A key held or let go (Windows key code 1..255; others are ignored).
void QueuePageKey(int32_t keyCode, bool down);
// A click of `button` (1 left, 2 right, 3 middle) at a frame pixel.
void QueuePageClick(int32_t button, int32_t frameX, int32_t frameY);

}  // namespace quorvale
