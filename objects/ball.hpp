// TBall: one body with one circle, dropped where the user points, drawn as a turning disc under a
// highlight that does not turn, and removed once it has left the level.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "objects/listed_object.hpp"
#include "physics/cp.hpp"
#include "platform/kit.hpp"
#include "tiles/layer.hpp"

namespace quorvale {

class TBall;
// Made by the first Create.
extern std::optional<ObjectList<TBall>> BallList;
extern std::shared_ptr<TLayer> BallLayer;

// What a new ball is made of.
struct BallSettings {
    float radius = 0.0f;
    float mass = 0.0f;
    int32_t life = 0;
    float elasticity = 0.0f;
    float friction = 0.0f;
};

// The ball the left button drops.
inline constexpr BallSettings kDroppedBall{15.0f, 0.18f, 100, 0.0f, 1.0f};

class TBall : public ListedObject<TBall, BallList, BallLayer> {
public:
    std::shared_ptr<CPCircleShape> _shape;
    std::shared_ptr<CPBody> _body;
    int32_t _life = 0;

    void Init(const std::shared_ptr<TLayer>& layer, CPVect position, float radius, float mass, int32_t life,
              float elasticity, float friction);
    void remove();
    void update();
    void Draw();

    // Create and Init in one: a ball of the given settings at `position` in the layer's world.
    static std::shared_ptr<TBall> Spawn(const std::shared_ptr<TLayer>& layer, CPVect position,
                                        const BallSettings& settings = kDroppedBall);
    static int32_t Count() { return Length(); }
};

extern ImageRef BlueBallImage;
extern ImageRef BallImage;
extern ImageRef ReflectImage;

// Turns on automatic centre handles and loads the three object pictures.
void LoadBallImages();

}  // namespace quorvale
