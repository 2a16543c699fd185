// TBall: one body with one circle, dropped where the user points, drawn as a turning disc under a
// highlight that does not turn, and removed once it has left the level.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "objects/object_list.hpp"
#include "objects/object_pass.hpp"
#include "physics/cp.hpp"
#include "platform/kit.hpp"
#include "tiles/layer.hpp"

namespace quorvale {

class TBall {
public:
    std::shared_ptr<CPCircleShape> _shape;
    std::shared_ptr<CPBody> _body;
    int32_t _life = 0;

    virtual ~TBall() = default;

    virtual int32_t Init(const std::shared_ptr<TLayer>& layer, CPVect position, float radius, float mass,
                         int32_t life, float elasticity, float friction);
    virtual int32_t remove();
    virtual int32_t update();
    virtual int32_t Draw();

    static std::shared_ptr<TBall> Create();
    static int32_t UpdateAll();
    static int32_t Count();
    // Removes every ball and forgets the list and the layer, as before the first Create.
    static void Reset();

private:
    std::optional<ObjectList<TBall>::Position> position_;
};

// Made by the first Create.
extern std::optional<ObjectList<TBall>> BallList;
extern std::shared_ptr<TLayer> BallLayer;

extern ImageRef BlueBallImage;
extern ImageRef BallImage;
extern ImageRef ReflectImage;

// Turns on automatic centre handles and loads the three object pictures.
void LoadBallImages();

}  // namespace quorvale
