// CPPivotJoint: a hinge. Two bodies share one point and turn freely about it.
#pragma once

#include <memory>

#include "physics/vect.hpp"

namespace quorvale {

class CPBody;
struct SpaceCore;
struct JointNative;

class CPPivotJoint {
public:
    // The hinge at `pivot` in the world, where both bodies stand now.
    static std::shared_ptr<CPPivotJoint> Create(const std::shared_ptr<CPBody>& a, const std::shared_ptr<CPBody>& b,
                                                CPVect pivot);
    ~CPPivotJoint();
    CPPivotJoint(const CPPivotJoint&) = delete;
    CPPivotJoint& operator=(const CPPivotJoint&) = delete;

    // Takes the joint out of its space and releases it.
    void Free();
    // How far apart the two bodies' halves of the hinge are (0 when it holds exactly).
    float Gap() const;
    const std::shared_ptr<CPBody>& GetBodyA() const { return a_; }
    const std::shared_ptr<CPBody>& GetBodyB() const { return b_; }

private:
    CPPivotJoint() = default;
    friend class CPSpace;
    std::unique_ptr<JointNative> native_;
    std::shared_ptr<CPBody> a_, b_;
    std::shared_ptr<SpaceCore> space_;
};

}  // namespace quorvale
