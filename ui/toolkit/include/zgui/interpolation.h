// Time-based motions with constant acceleration, optionally decelerating in their second half.
#pragma once

#include "zgui/base.h"
#include "zgui/vector.h"

namespace ZGUI {

// Scales both components; the interpolator below steps vectors with it.
inline Vector2 operator*(const Vector2& v, float f) { return Vector2(v.d_x * f, v.d_y * f); }

// A move of constant acceleration; a symmetric one decelerates over its second half.
template <typename T>
struct SQuadraticInterpolation {
    T velocity{};
    T acceleration{};
    T lastStep{};
    T distance{};
    T accumulated{};
    bool symmetric = false;
    double duration = 0;
    double elapsed = 0;
    bool active = false;

    // True when it made a step. A symmetric move turns its acceleration round at half time,
    // also when a step ends exactly there.
    bool Interpolation(double dt) {
        if (!active) return false;
        if (elapsed >= duration) {
            active = false;
            return false;
        }
        if (elapsed + dt >= duration) {
            dt = duration - elapsed;
            active = false;
        }
        const double half = duration / 2;
        T step;
        if (symmetric && elapsed < half && elapsed + dt >= half) {
            const double h1 = half - elapsed;
            step = advance(h1);
            acceleration = acceleration * -1.0f;
            step = step + advance(dt - h1);
        } else {
            step = advance(dt);
        }
        lastStep = step;
        accumulated = accumulated + step;
        elapsed += dt;
        return true;
    }

private:
    T advance(double h) {
        const float hf = float(h);
        const T step = velocity * hf + acceleration * (hf * hf / 2);
        velocity = velocity + acceleration * hf;
        return step;
    }
};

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
