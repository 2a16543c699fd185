// What the kinds of dynamic object do alike in a frame: the damping and the leaving test of balls
// and squids, the layer's scrolled origin, and a picture drawn turned about its centre.
#pragma once

#include <cstdint>

#include "physics/cp.hpp"
#include "platform/kit.hpp"
#include "tiles/layer.hpp"

namespace quorvale {

// True when a body at p has left a level of the given size: beyond the left, right or bottom edge.
// Above the top is still inside, and a body exactly on an edge is inside.
bool HasLeftLevel(CPVect p, int32_t levelWidth, int32_t levelHeight);

// True beyond any side of a level of the given size, the top included. The border holds squids in,
// so a squid found above the top has been thrown through it and leaves like one gone by another
// side; balls pass the border by design and may fly above the top and fall back (HasLeftLevel).
inline bool IsOutsideBorder(CPVect p, int32_t levelWidth, int32_t levelHeight) {
    return HasLeftLevel(p, levelWidth, levelHeight) || p.y < 0.0f;
}

// Once per frame, balls and squids lose 2 % of their velocity.
void DampOncePerFrame(CPBody& body);

// Level coordinates land where the scrolled layer shows them (no layer yet: no scroll).
void SetLayerOrigin(const TLayer* layer);

// Draws `picture` (if loaded) alpha-blended, centred on `centre` and turned by `degrees`; leaves
// the draw state unturned and in blend mode 1.
void DrawBlendedPicture(const ImageRef& picture, CPVect centre, float degrees = 0.0f);

}  // namespace quorvale
