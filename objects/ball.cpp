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

std::shared_ptr<TBall> TBall::Create() {
    if (!BallList) BallList.emplace();
    auto ball = std::make_shared<TBall>();
    ball->position_ = BallList->Append(ball);
    return ball;
}

int32_t TBall::Init(const std::shared_ptr<TLayer>& layer, CPVect position, float radius, float mass, int32_t life,
                    float elasticity, float friction) {
    BallLayer = layer;
    _life = life;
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
    if (HasLeftLevel(_body->GetPosition(), BallLayer->maxLevelW, BallLayer->maxLevelH)) _life = 0;
    return 0;
}

int32_t TBall::Draw() {
    const CPVect c = _shape->GetTransformedCenter();
    SetBlend(3);
    SetDrawRotation(_body->GetAngle());
    if (BallImage) DrawImageFrame(*BallImage, c.x, c.y, 0);
    SetDrawRotation(0.0f);
    if (ReflectImage) DrawImageFrame(*ReflectImage, c.x, c.y, 0);
    SetBlend(1);
    return 0;
}

// The shape leaves before its body; the references are dropped so that nothing can reach the
// released physics objects through this ball again.
int32_t TBall::remove() {
    if (_shape) _shape->Free();
    if (_body) _body->Free();
    _shape.reset();
    _body.reset();
    BallList->Unlink(position_);
    return 0;
}

int32_t TBall::UpdateAll() { return RunObjectPass(BallList, BallLayer.get()); }

int32_t TBall::Count() { return BallList ? BallList->Length() : 0; }

void TBall::Reset() { ResetObjectType(BallList, BallLayer); }

}  // namespace quorvale
