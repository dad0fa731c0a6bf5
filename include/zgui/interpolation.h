// Time-based motions with constant acceleration, optionally decelerating in their second half.
#pragma once

#include "zgui/base.h"

namespace ZGUI {

struct InterpolationState {
    double d_velocity = 0;
    double d_acceleration = 0;
    double d_step = 0;
    double d_distance = 0;
    double d_total = 0;
    double d_duration = 0;
    double d_elapsed = 0;
    double d_deltaTime = 0;
    bool d_decelerate = false;
    bool d_finished = false;
};

class QuadraticInterpolation {
public:
    virtual ~QuadraticInterpolation() {}
    // Advances `in` by one step of in->d_deltaTime into `out`.
    virtual void Output(const InterpolationState* in, InterpolationState* out) const;
    static const QuadraticInterpolation& instance();
};

class InterpolationManager {
public:
    enum { QuadraticMethod = 0, MethodCount = 1 };

    InterpolationManager();
    ~InterpolationManager();
    static InterpolationManager& getSingleton();
    static InterpolationManager* getSingletonPtr() { return ms_instance; }

    void interpolate(int type, const InterpolationState* in, InterpolationState* out) const;

private:
    static InterpolationManager* ms_instance;
    const QuadraticInterpolation* d_methods[MethodCount];
};

}  // namespace ZGUI
