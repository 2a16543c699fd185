// TSquid: a disc-shaped body that floats under a weak gravity of its own and trails one tentacle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "objects/object_list.hpp"
#include "objects/tentacle.hpp"
#include "physics/cp.hpp"
#include "tiles/layer.hpp"

namespace quorvale {

class TSquid {
public:
    std::shared_ptr<CPBody> _body;
    int32_t _life = 0;
    std::shared_ptr<CPCircleShape> _ShapeSquid;
    std::shared_ptr<TTentacle> _tentacle;

    virtual ~TSquid() = default;

    virtual int32_t Init(const std::shared_ptr<TLayer>& layer, CPVect position, int32_t count, float radius,
                         float mass, int32_t life, float elasticity, float friction);
    // Takes the squid, and its tentacle with it, out of the world and out of the lists.
    virtual int32_t remove();
    virtual int32_t update();
    virtual int32_t Draw();
    // Puts the squid at `position` at rest, not turned, with its tentacle laid out again.
    void MoveTo(CPVect position);

    static std::shared_ptr<TSquid> Create();
    // Whether a squid with these settings fits at `position` (objects/release.hpp): how its
    // tentacle would be laid out, or none where rock or the border leave no room for it. Init
    // lays the tentacle that way, or to the left where nothing fits.
    static std::optional<CPVect> TentacleDirectionAt(const TLayer& layer, CPVect position, int32_t count, float radius);
    static void applyVelocity(CPBody& body, CPVect gravity, float damping, float dt);
    static int32_t UpdateAll();
    static int32_t Count();
    static void Reset();
    static void drawCircleShape(const CPCircleShape& circle);

private:
    std::optional<ObjectList<TSquid>::Position> position_;
};

extern std::optional<ObjectList<TSquid>> SquidList;
extern std::shared_ptr<TLayer> SquidLayer;

}  // namespace quorvale
