// The client engine layer tests' fixture over the shared recording facade and audio system.
#pragma once

#include <gtest/gtest.h>

#include "client/core/client_graphic.h"
#include "client/core/represent_unit.h"
#include "system/time.h"
#include "tests/support/call_log.h"
#include "tests/support/recording_audio.h"
#include "tests/support/recording_graphic.h"

namespace unittest {

using znvtest::calls::Append;
using znvtest::calls::Call;
using znvtest::CallLog;
using znvtest::RecordingAudio;
using znvtest::RecordingGraphic;
using znvtest::calls::Text;
using znvtest::calls::Vec;
using znvtest::calls::WordFloat;

// Installs the recording facade and audio system and a test clock at 10000 ms.
class EngineLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetClientGraphic(&m_Graphic);
        SSetClientAudioSystem(&m_Audio);
        SSetTestMilliSecondes(10000);
    }
    void TearDown() override
    {
        SSetClientGraphic(nullptr);
        SSetClientAudioSystem(nullptr);
        SClearTestMilliSecondes();
    }

    CallLog m_Log;
    RecordingGraphic m_Graphic{m_Log};
    RecordingAudio m_Audio{m_Log};
};

}  // namespace unittest
