// Time-driven interpolators: accelerate-decelerate runs, linear blends and rotation blends.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/math.h"

// A run over T = float, SVector2 or SVector3 that accelerates from its speed and, with decelerate
// set, mirrors its acceleration after the midpoint. Advanced by Interpolation(dt), dt in seconds.
// Started from rest with acceleration 4 * total / duration^2 it ends at rest after the duration with
// accumulated == total.
template <class T>
struct SQuadraticInterpolation {
    T m_Speed = T();
    T m_Acceleration = T();
    T m_Step = T();          // displacement of the latest call
    T m_Total = T();         // displacement of a whole run
    T m_Accumulated = T();   // sum of the steps since the start
    int32_t m_bDecelerate = 1;
    double m_fDuration = 0.0;
    double m_fElapsed = 0.0;
    int32_t m_bActive = 0;
    int32_t m_nUserWord = 0;   // meaning belongs to the owner
    std::string m_strLabel;    // owner's label, emptied when a run ends
    float m_fFactor = 1.0f;    // meaning belongs to the owner

    // The standard run: from rest, accelerating to the midpoint and stopping at total.
    void Start(const T& total, double duration)
    {
        m_Speed = T();
        m_Total = total;
        m_fDuration = duration;
        m_Acceleration = duration > 0.0 ? total * float(4.0 / (duration * duration)) : T();
        m_fElapsed = 0.0;
        m_Accumulated = T();
        m_Step = T();
        m_bActive = 1;
    }

    // Remaining change of a running interpolator.
    T GetRemaining() const { return m_Total - m_Accumulated; }

    // False when not running (also on the call after the last step).
    bool Interpolation(double dt)
    {
        if (m_bActive == 0)
            return false;
        if (m_fDuration <= m_fElapsed) {
            Finish();
            return false;
        }
        bool last = false;
        if (m_fElapsed + dt >= m_fDuration) {
            Finish();
            dt = m_fDuration - m_fElapsed;
            last = true;
        }
        const double half = m_fDuration * 0.5;
        T step;
        if (m_bDecelerate != 0 && m_fElapsed < half && half <= m_fElapsed + dt) {
            const float d1 = float(half - m_fElapsed);
            const float d2 = float(m_fElapsed + dt - half);
            const T a = m_Acceleration;
            step = m_Speed * d1 + a * (d1 * d1 * 0.5f) + (m_Speed + a * d1) * d2 - a * (d2 * d2 * 0.5f);
            m_Acceleration = -a;
            m_Speed = m_Speed + a * d1 - a * d2;
        } else {
            const float t = float(dt);
            step = m_Speed * t + m_Acceleration * (t * t * 0.5f);
            m_Speed = m_Speed + m_Acceleration * t;
        }
        m_fElapsed += dt;
        // The run's last step lands on the total itself, so that rounding over many small steps
        // does not leave the value short of (or past) its target.
        if (last)
            step = m_Total - m_Accumulated;
        m_Step = step;
        m_Accumulated = m_Accumulated + step;
        return true;
    }

    // Displacement at time t of the run from its start with the current speed and acceleration.
    T GetValueByTime(double t) const
    {
        if (t >= m_fDuration)
            return m_Total;
        const T v = m_Speed, a = m_Acceleration;
        if (m_bDecelerate != 0 && t > m_fDuration * 0.5) {
            const float h = float(m_fDuration * 0.5);
            const float r = float(t) - h;
            return v * h + a * (h * h * 0.5f) + (v + a * h) * r - a * (r * r * 0.5f);
        }
        const float tf = float(t);
        return v * tf + a * (tf * tf * 0.5f);
    }

private:
    void Finish()
    {
        m_bActive = 0;
        m_strLabel.clear();
    }
};

// A linear blend from start to end over a duration, over T = float or SVector3.
template <class T>
struct SVLinearInterpolation {
    T m_Value = T();
    T m_Start = T();
    T m_End = T();
    double m_fElapsed = 0.0;
    double m_fDuration = 0.0;
    int32_t m_bActive = 0;
    int32_t m_bPaused = 0;

    void Start(const T& from, const T& to, double duration)
    {
        m_Value = m_Start = from;
        m_End = to;
        m_fElapsed = 0.0;
        m_fDuration = duration;
        m_bActive = 1;
        m_bPaused = 0;
    }

    // False without change while inactive or paused.
    bool Interpolation(double dt)
    {
        if (m_bActive == 0 || m_bPaused != 0)
            return false;
        m_fElapsed += dt;
        // A zero duration ends at once instead of dividing by zero.
        if (m_fElapsed > m_fDuration || m_fDuration <= 0.0) {
            m_fElapsed = m_fDuration;
            m_bActive = 0;
            m_Value = m_End;
        } else {
            const float f = float(m_fElapsed / m_fDuration);
            m_Value = m_Start * (1.0f - f) + m_End * f;
        }
        return true;
    }
};

// A rotation blend along the shortest arc.
struct SQuaternionInterpolation {
    SQuaternion m_Value;
    SQuaternion m_Start;
    SQuaternion m_End;
    float m_fElapsed = 0.0f;
    float m_fDuration = 0.0f;
    int32_t m_bActive = 0;
    int32_t m_bPaused = 0;

    void Start(const SQuaternion& from, const SQuaternion& to, float duration)
    {
        m_Value = m_Start = from;
        m_End = to;
        m_fElapsed = 0.0f;
        m_fDuration = duration;
        m_bActive = 1;
        m_bPaused = 0;
    }

    bool Interpolation(float dt)
    {
        if (m_bActive == 0 || m_bPaused != 0)
            return false;
        m_fElapsed += dt;
        if (m_fElapsed > m_fDuration || m_fDuration <= 0.0f) {
            m_fElapsed = m_fDuration;
            m_bActive = 0;
            m_Value = m_End;
        } else {
            m_Value = SQuaternion::Slerp(m_fElapsed / m_fDuration, m_Start, m_End, 1);
        }
        return true;
    }
};
