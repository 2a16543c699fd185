#include "objects/squid.hpp"

#include "level/level.hpp"
#include "objects/ball.hpp"
#include "objects/object_pass.hpp"
#include "objects/release.hpp"
#include "platform/kit.hpp"

namespace quorvale {

std::optional<ObjectList<TSquid>> SquidList;
std::shared_ptr<TLayer> SquidLayer;

namespace {
constexpr CPVect kSquidGravity{0.0f, 100.0f};
// The tentacle hangs from the point (0, 5) of its first segment; its segments have these fixed
// settings (and kTentacleSegmentRadius) whatever the squid's own.
constexpr CPVect kTentacleAnchor{0.0f, 5.0f};
constexpr float kTentacleMass = 0.78f;
constexpr int32_t kTentacleLife = 100;
constexpr float kTentacleElasticity = 0.0f;
constexpr float kTentacleFriction = 1.0f;
}  // namespace

std::shared_ptr<TSquid> TSquid::Spawn(const std::shared_ptr<TLayer>& layer, CPVect position,
                                      const SquidSettings& settings) {
    auto squid = Create();
    squid->Init(layer,
                position,
                settings.count,
                settings.radius,
                settings.mass,
                settings.life,
                settings.elasticity,
                settings.friction);
    return squid;
}

void TSquid::Init(const std::shared_ptr<TLayer>& layer, CPVect position, int32_t count, float radius, float mass,
                  int32_t life, float elasticity, float friction) {
    SquidLayer = layer;
    _life = life;
    // Asked before the squid's own body joins the world, which would otherwise be in its way.
    const CPVect direction = TentacleDirectionAt(*SquidLayer, position, count, radius).value_or(kTentacleLeft);
    _body = CPBody::Create(mass, cpMomentForCircle(mass, 0.0f, radius, ZeroVect));
    _body->SetPosition(position);
    _body->SetVelocityFunction(applyVelocity);
    CPSpace& space = *SquidLayer->spaceMap;
    space.AddBody(_body);
    _ShapeSquid = CPCircleShape::Create(_body, radius, ZeroVect);
    _ShapeSquid->SetElasticity(elasticity);
    _ShapeSquid->SetFriction(friction);
    _ShapeSquid->SetCollisionType(kSquidCollisionType);
    space.AddShape(_ShapeSquid);
    _tentacle = TTentacle::Create();
    _tentacle->Init(SquidLayer,
                    _body,
                    kTentacleAnchor,
                    count,
                    radius / 1.25f,
                    kTentacleSegmentRadius,
                    kTentacleMass,
                    kTentacleLife,
                    kTentacleElasticity,
                    kTentacleFriction,
                    direction);
}

void TSquid::MoveTo(CPVect position) {
    if (!_body) return;
    // Asked while the squid is still where it was, out of its own way.
    const std::optional<CPVect> direction =
        _tentacle ? TentacleDirectionAt(*SquidLayer, position, _tentacle->Count() - 1, _ShapeSquid->GetRadius())
                  : std::nullopt;
    _body->SetPosition(position);
    _body->SetAngle(0.0f);
    _body->SetVelocity(ZeroVect);
    _body->StopTurning();
    if (_tentacle) _tentacle->LayOutAgain(position, direction.value_or(kTentacleLeft));
}

std::optional<CPVect> TSquid::TentacleDirectionAt(const TLayer& layer, CPVect position, int32_t count, float radius) {
    return FreeTentacleDirection(layer, position, radius, count, radius / 1.25f, kTentacleSegmentRadius);
}

void TSquid::applyVelocity(CPBody& body, CPVect, float damping, float dt) {
    body.ResetForces();
    body.UpdateVelocity(kSquidGravity, damping, dt);
}

void TSquid::update() {
    DampOncePerFrame(*_body);
    if (IsOutsideBorder(_body->GetPosition(), SquidLayer->maxLevelW, SquidLayer->maxLevelH)) _life = 0;
}

void TSquid::Draw() { DrawBlendedPicture(BlueBallImage, _ShapeSquid->GetTransformedCenter(), _body->GetAngle()); }

// The tentacle goes first: its first joints hold this squid's body, and no joint may outlive the
// body it acts on. The references are dropped so that nothing reaches the released objects again.
void TSquid::remove() {
    if (_tentacle) _tentacle->remove();
    if (_ShapeSquid) _ShapeSquid->Free();
    if (_body) _body->Free();
    _tentacle.reset();
    _ShapeSquid.reset();
    _body.reset();
    Unlist();
}

int32_t TSquid::Count() {
    if (!SquidList) return 0;
    int32_t total = Length();
    for (const auto& squid : *SquidList) {
        if (squid->_tentacle) total += squid->_tentacle->Count();
    }
    return total;
}

void TSquid::drawCircleShape(const CPCircleShape& circle) { TTentacle::drawCircleShape(circle); }

}  // namespace quorvale
