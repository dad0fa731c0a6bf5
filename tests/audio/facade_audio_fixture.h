// The audio fixture with a graphics facade over it: the facade hands the engine the same audio
// system the fixture made, so engine objects' sounds play on the loopback device.
#pragma once

#include "engine/graphic/graphic.h"
#include "tests/audio/audio_fixture.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"

namespace znvtest {

class FacadeAudioFixture : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        m_pGraphic = new SGraphic(EngineGraphicParts(&CreateFakeAdapter));
        m_pGraphic->GetAudioSystem()->Release();
    }
    void TearDown() override
    {
        delete m_pGraphic;
        AudioFixture::TearDown();
    }
    SGraphic* m_pGraphic = nullptr;
};

}  // namespace znvtest
