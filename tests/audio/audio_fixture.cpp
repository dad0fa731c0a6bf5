// The loopback fixture of the audio tests.
#include "tests/audio/audio_fixture.h"

#include "audio/audio_class_registry.h"
#include "audio/ogg_stream.h"
#include "engine/core/graphic_log.h"
#include "system/time.h"

namespace znvtest {

// Runs the audio system without a sound card or background threads: loads queue up until a test
// runs them, streaming requests are served on the test's own thread, and samples exist only once a
// frame renders them. A frame advances the clock, updates the system, serves the stream slots and
// then mixes, so each step works on the results of the one before. SetUp installs the log, clock,
// streamer and loader before the system that uses them; TearDown releases the system before it
// takes those away.
int ManualLoader::Overlapped(SGraphicObject* object, const char* path)
{
    object->AddRef();
    m_Queue.push_back(object);
    return 1;
}

size_t ManualLoader::RunLoads()
{
    std::vector<SGraphicObject*> queue;
    // Swapped out first, so a load queued by a completion lands in the emptied member queue and
    // waits for the next RunLoads instead of growing the vector being walked.
    queue.swap(m_Queue);
    for (SGraphicObject* o : queue) {
        int ok = o->FileOverlapped(nullptr, nullptr, 0, 0, nullptr);
        o->FileOverlapAsynComplete(nullptr, ok ? 1u : 0u);
        // Gives back the reference Overlapped took; until here it keeps the object alive even if
        // its other owners let go.
        o->Release();
    }
    return queue.size();
}

void ManualLoader::Drop()
{
    for (SGraphicObject* o : m_Queue) o->Release();
    m_Queue.clear();
}

ALCdevice* OpenLoopbackDevice(const char* name)
{
    // Only the default device, a null name, is offered; a named one counts as absent.
    if (name) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open ? open(nullptr) : nullptr;
}

namespace {
const ALCint kLoopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                      ALC_FREQUENCY, kRate, 0};
}  // namespace

const SAudioDeviceProvider kLoopbackProvider = {&OpenLoopbackDevice, kLoopbackAttributes};

IAudioSystem* CreateLoopbackAudioSystem()
{
    SRegisterAudioClasses();
    return SAudioSystem::Create(kLoopbackProvider);
}

void AudioFixture::SetUp()
{
    SSetGraphicLog(&m_Log);
    SSetTestMilliSecondes(100000);
    SOggStream::Instance().Shutdown();
    // Streaming requests are served by Frame, on the test's thread.
    ASSERT_TRUE(SOggStream::Instance().Init(SAudioSystem::STREAM_SLOTS, false));
    SSetResourceLoader(&m_Loader);
    m_pAudio = SAudioSystem::Create(*m_pProvider);
    ASSERT_NE(m_pAudio, nullptr);
    ASSERT_TRUE(m_pAudio->Init(1.0f, 32, 0, false));
}

void AudioFixture::TearDown()
{
    if (m_pAudio) m_pAudio->Release();
    m_pAudio = nullptr;
    m_Loader.Drop();
    SOggStream::Instance().Shutdown();
    SSetResourceLoader(nullptr);
    SClearTestMilliSecondes();
    SSetGraphicLog(nullptr);
}

void AudioFixture::WriteSound(const std::string& path, int channels, double seconds, double hz, float amplitude)
{
    WriteFile(m_Root / path,
              EncodeOgg(channels, kRate, static_cast<int64_t>(seconds * kRate), Sine(hz, kRate, amplitude)));
}

std::vector<float> AudioFixture::Frame(uint32_t ms)
{
    SAdvanceTestMilliSecondes(ms);
    m_pAudio->Update(static_cast<float>(ms) * 0.001f, m_Listener, SVector3(0, 1, 0), SVector3(0, 0, 1));
    SOggStream::Instance().ProcessSlots();
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    // Sample frames, not floats: 20 ms gives 20 * 44100 / 1000 = 882 frames, hence 1764 floats in
    // stereo.
    size_t frames = static_cast<size_t>(ms) * kRate / 1000;
    std::vector<float> samples(frames * 2);
    render(m_pAudio->GetDevice(), samples.data(), static_cast<ALCsizei>(frames));
    return samples;
}

std::vector<float> AudioFixture::Run(uint32_t ms, uint32_t frameMs)
{
    std::vector<float> all;
    for (uint32_t t = 0; t < ms; t += frameMs) {
        std::vector<float> f = Frame(frameMs);
        all.insert(all.end(), f.begin(), f.end());
    }
    return all;
}

int AudioFixture::InUse() const
{
    int n = 0;
    for (const SSourceChannel& ch : m_pAudio->GetChannels()) n += ch.inUse ? 1 : 0;
    return n;
}

}  // namespace znvtest
