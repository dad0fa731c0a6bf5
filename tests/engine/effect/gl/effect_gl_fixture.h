// The effect drawing tests' fixture: the engine at level 1, an effect, a particle material over a
// white texture (the vertex colour decides what shows), and a draw of the effect's emitters on a
// black 960x640 frame.
#pragma once

#include <gtest/gtest.h>

#include "engine/effect/effect.h"
#include "engine/graphic/special_material.h"
#include "engine/graphic/texture.h"
#include "engine/world/engine_capability_table.h"
#include "tests/engine/gles2/gles2_fixture.h"

namespace effectgltest {

class EffectGlFixture : public gles2test::AdapterFixture {
protected:
    void SetUp() override
    {
        AdapterFixture::SetUp();
        SGetEngineCapabilityTable().m_CurLevel = 1;
        m_Effect = new SEffect;
        m_Material = new SParticleMaterial;
        m_Material->SetLoaded(true);
        STexture* white = new STexture;
        white->m_nWidth = white->m_nHeight = 2;
        white->m_nPixelFormat = 1;
        STextureData level;
        level.width = level.height = 2;
        level.bytes.assign(16, 0xFF);
        white->m_Mips.push_back(level);
        white->SetLoaded(true);
        m_Material->SetTexture(white);
        white->Release();
    }
    void TearDown() override
    {
        m_Effect->Release();
        m_Material->Release();
        AdapterFixture::TearDown();
    }

    // Draws the effect's emitters on a black frame and returns the frame.
    plat::Frame Draw()
    {
        IRenderInterface* r = m_pAdapter->BeginRender(SRenderTargetDesc{0, 0, 0, 960, 640, 0, 1});
        EXPECT_NE(r, nullptr);
        r->Clear(true, 0xFF000000u, true, 1.0f, false, 0);
        r->SetCullMode(0);
        r->SetTransform(1, SMatrix4());
        r->SetTransform(2, SMatrix4());
        for (int i = 0; i < m_Effect->GetEmitterCount(); ++i)
            m_Effect->GetEmitter(i)->Render(r, &m_Viewport);
        m_pAdapter->EndRender(r);
        m_pAdapter->Present(SRenderTargetDesc{});
        return m_View.Layer().LatestFrame();
    }

    SEffect* m_Effect = nullptr;
    SParticleMaterial* m_Material = nullptr;
    SViewport m_Viewport;
};

}  // namespace effectgltest
