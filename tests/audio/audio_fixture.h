// The audio test fixture: openal-soft's loopback device (samples are mixed only when a test
// renders them), a loader that runs loads when the test says so, the test clock and a data root.
#pragma once

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "base/output.h"
#include "engine/core/graphic_object.h"
#include "tests/audio/ogg_writer.h"
#include "tests/support/engine_fixture.h"

namespace znvtest {

constexpr int kRate = 44100;

// Queues loads and runs them (decode, then completion) only in RunLoads.
class ManualLoader : public IResourceLoader {
public:
    ~ManualLoader() { Drop(); }
    int Overlapped(SGraphicObject* object, const char* path) override;
    void ProcessCompleted() override {}
    // Decodes and completes every queued load; returns how many ran.
    size_t RunLoads();
    size_t Pending() const { return m_Queue.size(); }
    void Drop();

private:
    std::vector<SGraphicObject*> m_Queue;
};

ALCdevice* OpenLoopbackDevice(const char* name);
extern const SAudioDeviceProvider kLoopbackProvider;
// The facade's audio creator (pfnCreateAudioSystem) over the loopback device.
IAudioSystem* CreateLoopbackAudioSystem();

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes an Ogg Vorbis file below the data root.
    void WriteSound(const std::string& path, int channels, double seconds, double hz = 440.0, float amplitude = 0.5f);
    // Advances the clock by ms, runs the frame update, serves the streaming requests and renders
    // the frame's samples (stereo float).
    std::vector<float> Frame(uint32_t ms = 20);
    // Runs frames for ms and returns every rendered sample.
    std::vector<float> Run(uint32_t ms, uint32_t frameMs = 20);
    bool Logged(const std::string& s) const { return m_Log.GetString().find(s) != std::string::npos; }
    int InUse() const;

    // The device the system opens; derived fixtures choose another before SetUp.
    const SAudioDeviceProvider* m_pProvider = &kLoopbackProvider;
    EngineDataRoot m_Root;
    SStrOutput m_Log;
    ManualLoader m_Loader;
    SAudioSystem* m_pAudio = nullptr;
    SVector3 m_Listener;
};

}  // namespace znvtest
