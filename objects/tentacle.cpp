#include "objects/tentacle.hpp"

#include <cmath>
#include <numbers>

#include "level/level.hpp"
#include "maths/exact_maths.hpp"
#include "objects/ball.hpp"
#include "objects/object_pass.hpp"
#include "platform/kit.hpp"

namespace quorvale {

std::optional<ObjectList<TTentacle>> TentacleList;
std::shared_ptr<TLayer> TentacleLayer;

namespace {
constexpr CPVect kSegmentGravity{0.0f, 50.0f};
constexpr float kRectHalfThickness = 2.0f;

std::shared_ptr<CPPinJoint> MakeLinkJoint(const std::shared_ptr<CPBody>& a, const std::shared_ptr<CPBody>& b,
                                          CPVect anchorA, CPVect anchorB) {
    auto joint = CPPinJoint::Create(a, b, anchorA, anchorB);
    joint->SetMaxForce(kTentacleLinkMaxForce);
    return joint;
}
}  // namespace

void TTentacle::Init(const std::shared_ptr<TLayer>& layer, const std::shared_ptr<CPBody>& parent, CPVect anchor,
                     int32_t count, float size, float radius, float mass, int32_t life, float elasticity,
                     float friction, CPVect direction) {
    TentacleLayer = layer;
    _Size = size;
    _Radius = radius;
    _life = life;
    const TentacleLayout layout = Layout(parent->GetPosition(), direction, count, size, radius);
    CPSpace& space = *TentacleLayer->spaceMap;
    for (size_t i = 0; i < layout.segments.size(); ++i) {
        AddSegment(space, parent, anchor, layout, direction, mass, elasticity, friction);
    }
}

// Segment 0 sits 1.25 r from the parent, segment i (from 1) 2 r + 3 r i; the left-hand layout
// turns nothing, and every other direction turns the bodies so that their own left points along
// it, which keeps each joint's anchors where the left-hand layout has them.
TentacleLayout TTentacle::Layout(CPVect origin, CPVect direction, int32_t count, float size, float radius) {
    TentacleLayout layout;
    const float r = radius, t = kRectHalfThickness;
    layout.rectCorners = {Vec2(-size, -t), Vec2(-size, t), Vec2(size, t), Vec2(size, -t)};
    const bool turned = direction != kTentacleLeft;
    layout.degrees =
        turned ? static_cast<float>(maths::Atan2(-direction.y, -direction.x) * 180.0 / std::numbers::pi) : 0.0f;
    for (int32_t i = 0; i <= count; ++i) {
        SegmentPlace place;
        if (i == 0) {
            place.body = origin.Add(direction.Mult(1.25f * r));
            place.circle = place.body.Add(direction.Mult(1.25f * r));
            place.circleRadius = 1.25f * r;
        } else {
            place.body = origin.Add(direction.Mult(2.0f * r + 3.0f * r * static_cast<float>(i)));
            place.circle = place.body.Add(direction.Mult(r));
            place.circleRadius = r;
        }
        layout.segments.push_back(place);
    }
    return layout;
}

// Segment 0 hangs from the parent by its anchor; every later one from the segment before it. Each
// link gets two identical pin joints, the second naming the bodies the other way round; the first,
// from the inner body to the outer, also keeps the link within its longest stretch (it moves the
// outer body only, so a squid is never moved by its own tentacle). Anchors are in body axes: the
// parent's (not turned) takes the direction itself.
void TTentacle::AddSegment(CPSpace& space, const std::shared_ptr<CPBody>& parent, CPVect anchor,
                           const TentacleLayout& layout, CPVect direction, float mass, float elasticity,
                           float friction) {
    const float r = _Radius;
    const SegmentPlace& place = layout.segments[_BodyRect.size()];
    auto body = CPBody::Create(mass, cpMomentForPoly(mass, layout.rectCorners, ZeroVect));
    body->SetPosition(place.body);
    if (layout.degrees != 0.0f) body->SetAngle(layout.degrees);
    body->SetVelocityFunction(applyVelocity);
    space.AddBody(body);
    std::shared_ptr<CPCircleShape> circle;
    std::shared_ptr<CPPinJoint> second;
    if (_BodyRect.empty()) {
        const CPVect side = Vec2(-1.25f * r, 0.0f);
        const CPVect parentSide = direction.Mult(1.25f * r);
        circle = CPCircleShape::Create(body, 1.25f * r, side);
        auto first = MakeLinkJoint(parent, body, parentSide, anchor);
        first->SetLongestStretch(kTentacleLinkLongestStretch);
        _joint.push_back(first);
        space.AddJoint(first);
        second = MakeLinkJoint(body, parent, anchor, parentSide);
    } else {
        const std::shared_ptr<CPBody> prev = _BodyRect.back();
        auto rect = CPPolyShape::Create(body, layout.rectCorners, ZeroVect);
        rect->SetElasticity(elasticity);
        rect->SetFriction(friction);
        rect->SetCollisionType(kTentacleCollisionType);
        _ShapeRect.push_back(rect);
        space.AddShape(rect);
        circle = CPCircleShape::Create(body, r, Vec2(-r, 0.0f));
        auto first = MakeLinkJoint(prev, body, Vec2(-r, 0.0f), Vec2(r, 0.0f));
        first->SetLongestStretch(kTentacleLinkLongestStretch);
        _joint.push_back(first);
        space.AddJoint(first);
        second = MakeLinkJoint(body, prev, Vec2(r, 0.0f), Vec2(-r, 0.0f));
    }
    space.AddJoint(second);
    circle->SetElasticity(elasticity);
    circle->SetFriction(friction);
    circle->SetCollisionType(kTentacleCollisionType);
    space.AddShape(circle);
    _BodyRect.push_back(body);
    _ShapePivot.push_back(circle);
    _joint.push_back(second);
}

void TTentacle::LayOutAgain(CPVect origin, CPVect direction) {
    const TentacleLayout layout = Layout(origin, direction, static_cast<int32_t>(_BodyRect.size()) - 1, _Size, _Radius);
    for (size_t i = 0; i < _BodyRect.size(); ++i) {
        CPBody& body = *_BodyRect[i];
        body.SetPosition(layout.segments[i].body);
        body.SetAngle(layout.degrees);
        body.SetVelocity(ZeroVect);
        body.StopTurning();
    }
}

void TTentacle::applyVelocity(CPBody& body, CPVect, float damping, float dt) {
    body.ResetForces();
    body.UpdateVelocity(kSegmentGravity, damping, dt);
}

void TTentacle::update() {}

// Joints first, so that no joint ever acts on a released body, then shapes, then the bodies.
void TTentacle::remove() {
    for (auto& joint : _joint) joint->Free();
    for (auto& rect : _ShapeRect) rect->Free();
    for (auto& circle : _ShapePivot) circle->Free();
    for (auto& body : _BodyRect) body->Free();
    _joint.clear();
    _ShapeRect.clear();
    _ShapePivot.clear();
    _BodyRect.clear();
    Unlist();
}

// The first disc is opaque and a quarter larger; each later disc is greyer by 10 and joined to the
// one before by a faint blue line that lies under it.
void TTentacle::Draw() {
    const float r = _Radius;
    SetDrawScale(1.25f * r / 15.0f, 1.25f * r / 15.0f);
    SetAlpha(1.0f);
    SetLineWidth(4.0f);
    SetBlend(3);
    int32_t e = 0;
    std::optional<CPVect> previous;
    for (const auto& circle : _ShapePivot) {
        const CPVect c = circle->GetTransformedCenter();
        if (previous) {
            e += 10;
            SetDrawRotation(0.0f);
            SetDrawScale(1.0f, 1.0f);
            SetColor(0, 0, 255 - e);
            SetAlpha(0.2f);
            DrawLine(previous->x, previous->y, c.x, c.y, 1);
            SetDrawScale(r / 15.0f, r / 15.0f);
            SetAlpha(0.8f);
        }
        SetColor(255 - e, 255 - e, 255 - e);
        SetDrawRotation(circle->GetBody()->GetAngle());
        if (BlueBallImage) DrawImageFrame(*BlueBallImage, c.x, c.y, 0);
        previous = c;
    }
    SetLineWidth(1.0f);
    SetDrawRotation(0.0f);
    SetDrawScale(1.0f, 1.0f);
    SetAlpha(1.0f);
    SetBlend(1);
    SetColor(255, 255, 255);
}

int32_t TTentacle::Count() { return static_cast<int32_t>(_BodyRect.size()); }

int32_t TTentacle::CountAll() {
    if (!TentacleList) return 0;
    int32_t total = 0;
    for (const auto& tentacle : *TentacleList) total += tentacle->Count();
    return total;
}

void TTentacle::drawCircleShape(const CPCircleShape& circle) {
    const CPVect c = circle.GetTransformedCenter();
    const float r = circle.GetRadius();
    DrawOval(c.x - r, c.y - r, 2.0f * r, 2.0f * r);
}

void TTentacle::drawPolyShape(const CPPolyShape& polygon) {
    const CPVect q = polygon.GetBody()->GetPosition();
    const CPVect rot = polygon.GetRot();
    const std::vector<CPVect> verts = polygon.GetVerts();
    for (size_t i = 0; i < verts.size(); ++i) {
        const CPVect a = q.Add(verts[i].Rotate(rot));
        const CPVect b = q.Add(verts[(i + 1) % verts.size()].Rotate(rot));
        DrawLine(a.x, a.y, b.x, b.y, 1);
    }
}

void TTentacle::drawSegmentShape(const CPSegmentShape& segment) {
    const CPBody& body = *segment.GetBody();
    const CPVect q = body.GetPosition();
    const CPVect rot = body.GetRot();
    const CPVect a = q.Add(segment.GetEndPointA().Rotate(rot));
    const CPVect b = q.Add(segment.GetEndPointB().Rotate(rot));
    SetDrawRotation(0.0f);
    DrawLine(a.x, a.y, b.x, b.y, 1);
}

}  // namespace quorvale
