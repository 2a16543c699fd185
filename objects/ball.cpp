/*
 * Gives each ball a body and a circle in the layer's space, damps it every update, draws it, and
 * takes both out of the space again. Spawn is Create followed by Init; update and Draw use the
 * body and shape unchecked, so they belong between Init and remove.
 */
#include "objects/ball.hpp"

#include "level/level.hpp"

namespace quorvale {

std::optional<ObjectList<TBall>> BallList;
std::shared_ptr<TLayer> BallLayer;
ImageRef BlueBallImage;
ImageRef BallImage;
ImageRef ReflectImage;

void LoadBallImages() {
    SetAutoCentreHandles(1);
    BlueBallImage = LoadImageResource("incbin::blueBall.png");
    BallImage = LoadImageResource("incbin::ball.png");
    ReflectImage = LoadImageResource("incbin::reflect.png");
}

std::shared_ptr<TBall> TBall::Spawn(const std::shared_ptr<TLayer>& layer, CPVect position,
                                    const BallSettings& settings) {
    auto ball = Create();
    ball->Init(layer, position, settings.radius, settings.mass, settings.life, settings.elasticity, settings.friction);
    return ball;
}

void TBall::Init(const std::shared_ptr<TLayer>& layer, CPVect position, float radius, float mass, int32_t life,
                 float elasticity, float friction) {
    // The layer becomes the one shared by the whole class: update measures every ball against its
    // bounds, not just this one.
    BallLayer = layer;
    _life = life;
    // A solid disc, so the inner radius is 0: kDroppedBall gives 0.18 * 15 * 15 / 2 = 20.25.
    const float moment = cpMomentForCircle(mass, 0.0f, radius, ZeroVect);
    _body = CPBody::Create(mass, moment);
    _body->SetPosition(position);
    _shape = CPCircleShape::Create(_body, radius, ZeroVect);
    CPSpace& space = *BallLayer->spaceMap;
    space.AddBody(_body);
    _shape->SetElasticity(elasticity);
    _shape->SetFriction(friction);
    _shape->SetCollisionType(kBallCollisionType);
    space.AddShape(_shape);
}

void TBall::update() {
    DampOncePerFrame(*_body);
    // Leaving the level only sets the life to 0; body and shape stay in the space until remove is
    // called.
    if (HasLeftLevel(_body->GetPosition(), BallLayer->maxLevelW, BallLayer->maxLevelH)) _life = 0;
}

void TBall::Draw() {
    const CPVect c = _shape->GetTransformedCenter();
    DrawBlendedPicture(BallImage, c, _body->GetAngle());
    DrawBlendedPicture(ReflectImage, c);
}

// The shape leaves before its body; the references are dropped so that nothing can reach the
// released physics objects through this ball again.
void TBall::remove() {
    // The null checks let a ball without physics objects through, whether Init never ran or remove
    // already has.
    if (_shape) _shape->Free();
    if (_body) _body->Free();
    _shape.reset();
    _body.reset();
    Unlist();
}

}  // namespace quorvale
