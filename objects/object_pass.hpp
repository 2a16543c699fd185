// What the three kinds of dynamic object share: the per-frame pass over a type-wide list, the
// damping and the leaving test of balls and squids, and the return to the state before the first
// Create.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "objects/object_list.hpp"
#include "physics/cp.hpp"
#include "platform/kit.hpp"
#include "tiles/layer.hpp"

namespace quorvale {

// True when a body at p has left a level of the given size: beyond the left, right or bottom edge.
// Above the top is still inside, and a body exactly on an edge is inside.
bool HasLeftLevel(CPVect p, int32_t levelWidth, int32_t levelHeight);

// True above the level's top edge. The border holds squids in, so a squid found there has been
// thrown through it and leaves like one gone by another side; balls pass the border by design and
// may fly above the top and fall back.
inline bool IsAboveLevel(CPVect p) { return p.y < 0.0f; }

// Once per frame, balls and squids lose 2 % of their velocity.
void DampOncePerFrame(CPBody& body);

// Level coordinates land where the scrolled layer shows them (no layer yet: no scroll).
void SetLayerOrigin(const TLayer* layer);

// One frame of a type: every object that died in an earlier frame is removed, every live one is
// updated and drawn at once, in list order, in the layer's scrolled coordinates.
template <typename T>
int32_t RunObjectPass(std::optional<ObjectList<T>>& list, const TLayer* layer) {
    if (!list) return 0;
    SetLayerOrigin(layer);
    list->Walk([](T& object) {
        if (object._life == 0) {
            object.remove();
        } else {
            object.update();
            object.Draw();
        }
    });
    SetDrawOrigin(0.0f, 0.0f);
    return 0;
}

// Removes every object of a type and forgets its list and layer, as before its first Create.
template <typename T>
void ResetObjectType(std::optional<ObjectList<T>>& list, std::shared_ptr<TLayer>& layer) {
    if (list) list->Walk([](T& object) { object.remove(); });
    list.reset();
    layer.reset();
}

}  // namespace quorvale
