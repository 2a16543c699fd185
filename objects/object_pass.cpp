/*
 * Helpers without state of their own: the origin is set once before a walk, while turn and blend
 * are set and put back around each picture.
 */
#include "objects/object_pass.hpp"

namespace quorvale {
namespace {
// Applied per call, not scaled by time: 100 becomes 98, then 96.04.
constexpr float kFrameDamping = 0.98f;
}

bool HasLeftLevel(CPVect p, int32_t levelWidth, int32_t levelHeight) {
    return p.x < 0.0f || p.x > static_cast<float>(levelWidth) || p.y > static_cast<float>(levelHeight);
}

void DampOncePerFrame(CPBody& body) { body.SetVelocity(body.GetVelocity().Mult(kFrameDamping)); }

void SetLayerOrigin(const TLayer* layer) {
    if (layer) {
        // Negated: scrolled by 100, level x 130 shows at 30.
        SetDrawOrigin(static_cast<float>(-layer->ScrollX), static_cast<float>(-layer->ScrollY));
    } else {
        SetDrawOrigin(0.0f, 0.0f);
    }
}

void DrawBlendedPicture(const ImageRef& picture, CPVect centre, float degrees) {
    SetBlend(3);
    SetDrawRotation(degrees);
    if (picture) DrawImageFrame(*picture, centre.x, centre.y, 0);
    SetDrawRotation(0.0f);
    SetBlend(1);
}

}  // namespace quorvale
