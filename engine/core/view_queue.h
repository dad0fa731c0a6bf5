// Queue and blend helpers of the view controller's two source files.
#pragma once

#include <vector>

#include "engine/core/interpolation.h"
#include "engine/core/view_controller.h"

namespace SViewQueue {

// Appends one run unless the queue is full. A run without duration lands in its first step, so
// moves and turns of time 0 end at once instead of dividing by zero.
template <class T>
void Append(std::vector<SQuadraticInterpolation<T>>& queue, const T& speed, const T& acceleration, float duration,
            const T& total, size_t limit = SViewController::MAX_QUEUE)
{
    if (queue.size() >= limit) return;
    SQuadraticInterpolation<T> run;
    run.m_Speed = speed;
    run.m_Acceleration = acceleration;
    run.m_Total = total;
    run.m_fDuration = duration;
    if (!(duration > 0.0f)) {
        run.m_Speed = run.m_Acceleration = T();
        run.m_fDuration = 1e-6;
    }
    run.m_bDecelerate = 1;
    run.m_bActive = 1;
    queue.push_back(run);
}

// The standard accelerate-decelerate run of total over duration.
template <class T>
void AppendRun(std::vector<SQuadraticInterpolation<T>>& queue, const T& total, float duration,
               size_t limit = SViewController::MAX_QUEUE)
{
    const T acceleration = duration > 0.0f ? total * (4.0f / (duration * duration)) : T();
    Append(queue, T(), acceleration, duration, total, limit);
}

// Steps every run; S gets the sum of the steps, R of the remaining changes. Finished runs go.
template <class T>
void Step(std::vector<SQuadraticInterpolation<T>>& queue, float dt, T* sum, T* remaining)
{
    T s = T(), r = T();
    for (auto it = queue.begin(); it != queue.end();) {
        if (!it->Interpolation(dt)) {
            it = queue.erase(it);
            continue;
        }
        s = s + it->m_Step;
        r = r + it->GetRemaining();
        if (it->m_bActive == 0)
            it = queue.erase(it);
        else
            ++it;
    }
    if (sum) *sum = s;
    if (remaining) *remaining = r;
}

template <class T>
T Pending(const std::vector<SQuadraticInterpolation<T>>& queue)
{
    T r = T();
    for (const auto& run : queue) r = r + run.GetRemaining();
    return r;
}

// Restarts a blend; without duration it stays idle (the pose jumps).
template <class T>
void StartBlend(SQuadraticInterpolation<T>& blend, const T& total, float duration)
{
    if (!(duration > 1e-6f)) {
        blend.m_bActive = 0;
        return;
    }
    blend.Start(total, duration);
    blend.m_bDecelerate = 1;
}

// Advances a blend and gives its remaining change (zero when it did not advance).
template <class T>
T Advance(SQuadraticInterpolation<T>& blend, float dt)
{
    return blend.Interpolation(dt) ? blend.GetRemaining() : T();
}

template <class T>
T Remaining(const SQuadraticInterpolation<T>& blend)
{
    return blend.m_bActive ? blend.GetRemaining() : T();
}

}  // namespace SViewQueue

