// TSquid: a disc-shaped body that floats under a weak gravity of its own and trails one tentacle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "objects/listed_object.hpp"
#include "objects/tentacle.hpp"
#include "physics/cp.hpp"
#include "tiles/layer.hpp"

namespace quorvale {

class TSquid;
// Made by the first Create.
extern std::optional<ObjectList<TSquid>> SquidList;
extern std::shared_ptr<TLayer> SquidLayer;

// What a new squid is made of. Its tentacle gets count + 1 segments.
struct SquidSettings {
    int32_t count = 0;
    float radius = 0.0f;
    float mass = 0.0f;
    int32_t life = 0;
    float elasticity = 0.0f;
    float friction = 0.0f;
};

// The radius of a squid's tentacle segments (the first one's disc is a quarter larger), whatever
// the squid's own settings.
inline constexpr float kTentacleSegmentRadius = 8.0f;

// The squid the user steers, and the one a right click releases.
inline constexpr SquidSettings kPlayerSquid{14, 12.0f, 0.8f, 100, 0.0f, 1.0f};
inline constexpr SquidSettings kReleasedSquid{6, 15.0f, 0.8f, 100, 0.0f, 1.0f};

class TSquid : public ListedObject<TSquid, SquidList, SquidLayer> {
public:
    std::shared_ptr<CPBody> _body;
    int32_t _life = 0;
    std::shared_ptr<CPCircleShape> _ShapeSquid;
    std::shared_ptr<TTentacle> _tentacle;

    void Init(const std::shared_ptr<TLayer>& layer, CPVect position, int32_t count, float radius, float mass,
              int32_t life, float elasticity, float friction);
    // Takes the squid, and its tentacle with it, out of the world and out of the lists.
    void remove();
    void update();
    void Draw();
    // Puts the squid at `position` at rest, not turned, with its tentacle laid out again.
    void MoveTo(CPVect position);

    // Create and Init in one: a squid of the given settings at `position` in the layer's world.
    static std::shared_ptr<TSquid> Spawn(const std::shared_ptr<TLayer>& layer, CPVect position,
                                         const SquidSettings& settings = kReleasedSquid);
    // Whether a squid with these settings fits at `position` (objects/release.hpp): how its
    // tentacle would be laid out, or none where rock or the border leave no room for it. Init
    // lays the tentacle that way, or to the left where nothing fits.
    static std::optional<CPVect> TentacleDirectionAt(const TLayer& layer, CPVect position, int32_t count, float radius);
    static void applyVelocity(CPBody& body, CPVect gravity, float damping, float dt);
    // Squids and the segments of their tentacles.
    static int32_t Count();
    static void drawCircleShape(const CPCircleShape& circle);
};

}  // namespace quorvale
