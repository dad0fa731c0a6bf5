// The facade with the UI renderer over the fake adapter, for the UI renderer's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gles2/ui_renderer.h"
#include "engine/core/frustum.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/graphic_parts_kit.h"
#include "tests/support/recording_render_interface.h"

// A UI effect player that keeps what the renderer hands it and writes its drawing calls into the
// log of a recording render interface, between the renderer's own calls.
class UiRecordingEffectPlayer : public IUiEffectPlayer {
public:
    void SetScreenSize(uint32_t width, uint32_t height) override
    {
        m_View.m_nWidth = width;
        m_View.m_nHeight = height;
        SCamera& camera = m_View.m_Camera;
        camera.SetProjectionType(1);
        camera.SetPosition(SVector3(0.0f, 0.0f, -1000.0f));
        camera.SetAspectRatio(height ? float(width) / float(height) : 1.0f);
        camera.SetOrthoHeight(float(height));
        camera.UpdateMatrices();
    }
    uint32_t GetScreenWidth() const override { return m_View.m_nWidth; }
    uint32_t GetScreenHeight() const override { return m_View.m_nHeight; }
    SSceneNode* CreateEffect(int32_t, const char*) override { return nullptr; }
    SSceneNode* FindEffect(int32_t) override { return nullptr; }
    int32_t StopEffect(int32_t id) override
    {
        stopped.push_back(id);
        return 1;
    }
    void ClearPlayOnce() override {}
    void Update(float) override {}
    void RenderLayer(IRenderInterface* ri, int32_t key) override
    {
        Log(ri, "player RenderLayer " + std::to_string(key));
    }
    // Effect 0 cannot be copied; effect n becomes instance 1000 + n.
    int32_t CloneEffect(int32_t id) override
    {
        cloned.push_back(id);
        return id == 0 ? -1 : 1000 + id;
    }
    int RenderAt(IRenderInterface* ri, const SUiEffectItem* items, int count) override
    {
        at.insert(at.end(), items, items + count);
        const bool pass = SGraphic::Instance() && SGraphic::Instance()->IsDynamicBufferPass();
        Log(ri, "player RenderAt " + std::to_string(count) + (pass ? " in pass" : ""));
        return count;
    }
    void RenderEffects(IRenderInterface* ri, const SUiEffectItem* items, int count) override
    {
        drawn.insert(drawn.end(), items, items + count);
        Log(ri, "player RenderEffects " + std::to_string(count));
    }
    SViewport* GetViewport() const override { return &m_View; }
    void ClearDeferred() override {}
    bool IsAnimating() const override { return true; }

    static IUiEffectPlayer* Create() { return Last() = new UiRecordingEffectPlayer; }
    // The one the facade made last (the facade deletes it).
    static UiRecordingEffectPlayer*& Last()
    {
        static UiRecordingEffectPlayer* last = nullptr;
        return last;
    }

    std::vector<int32_t> stopped, cloned;
    std::vector<SUiEffectItem> at, drawn;

private:
    static void Log(IRenderInterface* ri, const std::string& line)
    {
        if (auto* recording = dynamic_cast<znvtest::RecordingRenderInterface*>(ri)) recording->log.push_back(line);
    }
    mutable SViewport m_View;
};

class UiRendererFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetTestMilliSecondes(1000);
        m_Parts.pfnCreateAdapter = &CreateFakeAdapter;
        m_Parts.pfnCreateUiEffectPlayer = &UiRecordingEffectPlayer::Create;
        m_Parts.pfnCreateUiRenderer = &SCreateUiRendererObject;
        m_Parts.pUiRendererHooks = SGetUiRendererEngineHooks();
        m_pGraphic = SCreateGraphic(&m_Out, m_Parts);
        ASSERT_NE(m_pGraphic, nullptr);
        SGraphicInitParam param;
        param.nWidth = 960;
        param.nHeight = 640;
        ASSERT_TRUE(m_pGraphic->Init(param));
        m_pRenderer = static_cast<SUiRenderer*>(m_pGraphic->GetUiRenderer());
        ASSERT_NE(m_pRenderer, nullptr);
    }
    void TearDown() override
    {
        if (m_pRenderer) m_pRenderer->Release();
        if (m_pGraphic) m_pGraphic->Release();
        SClearTestMilliSecondes();
    }
    // Records one quad into buffer `bufferId` and queues it as the only draw of target `handle`.
    void RecordQuad(uint32_t handle, uint32_t bufferId)
    {
        SUiVertexRecord r;
        memset(&r, 0, sizeof(r));
        r.nBufferID = bufferId;
        r.nCount = 6;
        m_pRenderer->AddBatchRenderData(&r);
        m_pRenderer->BeginAddRenderTargetQueue(handle, 0, 0);
        m_pRenderer->AddRenderTargetQueue(handle, bufferId);
        m_pRenderer->EndAddRenderTargetQueue(handle);
    }

    SStrOutput m_Out;
    IGraphic* m_pGraphic = nullptr;
    SUiRenderer* m_pRenderer = nullptr;
    // The facade's table: the device the fixture names, stand-ins above the facade.
    SGraphicParts m_Parts = znvtest::StandInGraphicParts(nullptr);
};
