/*
 * Gives a ball a body and a circle in the layer's physics space, damps it and draws it where the
 * body now is. Spawn lists the ball, then calls Init, which must run before update or Draw: both
 * use the body, shape or layer it sets. A life of 0 marks the ball for removal by the list's pass.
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
    BlueBallImage = LoadImageResource("incbin::blueBall.png", -1);
    BallImage = LoadImageResource("incbin::ball.png", -1);
    ReflectImage = LoadImageResource("incbin::reflect.png", -1);
}

std::shared_ptr<TBall> TBall::Spawn(const std::shared_ptr<TLayer>& layer, CPVect position,
                                   const BallSettings& settings) {
    auto ball = Create();
    ball->Init(layer, position, settings.radius, settings.mass, settings.life, settings.elasticity, settings.friction);
    return ball;
}

int32_t TBall::Init(const std::shared_ptr<TLayer>& layer, CPVect position, float radius, float mass, int32_t life,
                    float elasticity, float friction) {
    // One layer serves the whole type, so this also changes where balls already listed are tested.
    BallLayer = layer;
    _life = life;
    // The inner radius of 0 makes a solid disc, m * r * r / 2: 0.18 and 15 give 20.25.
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
    return 0;
}

int32_t TBall::update() {
    DampOncePerFrame(*_body);
    // Only marked here, since UpdateAll calls Draw straight afterwards, which needs the body and
    // shape; the next pass removes it.
    if (HasLeftLevel(_body->GetPosition(), BallLayer->maxLevelW, BallLayer->maxLevelH)) _life = 0;
    return 0;
}

int32_t TBall::Draw() {
    const CPVect c = _shape->GetTransformedCenter();
    DrawBlendedPicture(BallImage, c, _body->GetAngle());
    DrawBlendedPicture(ReflectImage, c);
    return 0;
}

// The shape leaves before its body; the references are dropped so that nothing can reach the
// released physics objects through this ball again.
int32_t TBall::remove() {
    if (_shape) _shape->Free();
    if (_body) _body->Free();
    _shape.reset();
    _body.reset();
    Unlist();
    return 0;
}

}  // namespace quorvale
