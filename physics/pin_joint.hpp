// CPPinJoint: keeps two points of two bodies at the distance they had when it was made.
#pragma once

#include <memory>

#include "physics/vect.hpp"

namespace quorvale {

class CPBody;
struct SpaceCore;
struct JointNative;

class CPPinJoint {
public:
    static std::shared_ptr<CPPinJoint> Create(const std::shared_ptr<CPBody>& a, const std::shared_ptr<CPBody>& b,
                                              CPVect anchorA, CPVect anchorB);
    ~CPPinJoint();
    CPPinJoint(const CPPinJoint&) = delete;
    CPPinJoint& operator=(const CPPinJoint&) = delete;

    // Takes the joint out of its space and releases it.
    void Free();
    float GetDistance() const;
    // How much farther apart the two anchors are than the joint's distance (negative: nearer).
    float Stretch() const;
    // The largest force the joint may use to hold its distance (unlimited when made).
    void SetMaxForce(float force);
    // A bound no force can break: after every step in which the anchors end up more than
    // `stretch` beyond the joint's distance, body B is moved straight back towards A until they are
    // exactly that far, and loses the part of its velocity that takes its anchor away from A's.
    // Body A is never moved. Unbounded when made.
    void SetLongestStretch(float stretch);
    const std::shared_ptr<CPBody>& GetBodyA() const { return a_; }
    const std::shared_ptr<CPBody>& GetBodyB() const { return b_; }

private:
    CPPinJoint() = default;
    friend class CPSpace;
    std::unique_ptr<JointNative> native_;
    std::shared_ptr<CPBody> a_, b_;
    std::shared_ptr<SpaceCore> space_;
};

}  // namespace quorvale
