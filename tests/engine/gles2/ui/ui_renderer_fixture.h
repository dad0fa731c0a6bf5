// The facade with the UI renderer over the fake adapter, for the UI renderer's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"

class UiRendererFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetTestMilliSecondes(1000);
        SSetAdapterCreator(&CreateFakeAdapter);
        m_pGraphic = SCreateGraphic(&m_Out);
        ASSERT_NE(m_pGraphic, nullptr);
        SSetUiRendererCreator(&SCreateUiRendererObject);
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
        SSetUiRendererCreator(nullptr);
        SSetAdapterCreator(nullptr);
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
};
