// An effect to hang emitters on, at quality level 1, with the archive failure flag cleared
// around each test.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/frustum.h"
#include "engine/effect/effect.h"
#include "engine/world/engine_capability_table.h"
#include "file/archive.h"

class EffectFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SGetEngineCapabilityTable().m_CurLevel = 1;
        SArClearFailure();
        m_Effect = new SEffect;
    }
    void TearDown() override
    {
        m_Effect->Release();
        SArClearFailure();
    }
    // Hands the new emitter to the effect, which keeps the only reference.
    template <class T>
    T* Add(T* e)
    {
        m_Effect->AddEmitter(e);
        e->Release();
        return e;
    }

    SEffect* m_Effect = nullptr;
    SViewport m_Viewport;
};
