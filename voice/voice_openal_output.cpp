// A voice output queue over one OpenAL streaming source: buffers are queued as they come and
// reported played from a polling thread.
#include "voice/voice_openal_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <map>
#include <mutex>

#include "platform/audio_queue.h"
#include "system/sysinfo.h"
#include "system/thread.h"

namespace {

// The audio system pauses the device while its own sources are silent: a clip wakes it at once.
void ResumeDevice()
{
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) return;
    auto resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
    if (!resume) return;
    // The mixer thread the library starts again takes this name, not the caller's.
    SScopedThreadName name("audio");
    resume(device);
    // A loopback device cannot pause; its refusal is no error of the clip's.
    alcGetError(device);
}

// The queue's caller and the polling thread both use the source, each time under m_AlLock. Enqueue
// adds buffers; Run takes back the played ones and passes their numbers to the callback, so the
// owner can fill and queue them again.
class OpenALVoiceOutput final : public plat::AudioOutputQueue {
public:
    explicit OpenALVoiceOutput(Callback cb) : m_Callback(std::move(cb)) {}
    ~OpenALVoiceOutput() override
    {
        // Stop joins the polling thread, so that thread no longer touches the source afterwards.
        // It takes m_AlLock itself and the mutex is not recursive, so it must run before the lock
        // below.
        Stop();
        std::lock_guard<std::mutex> hold(m_AlLock);
        if (m_Source) {
            alSourceStop(m_Source);
            // A buffer still attached to a source cannot be deleted, so the queue is detached
            // before the loop over m_Buffers.
            alSourcei(m_Source, AL_BUFFER, 0);
            alDeleteSources(1, &m_Source);
        }
        for (auto& kv : m_Buffers) alDeleteBuffers(1, &kv.second);
    }

    bool Create()
    {
        std::lock_guard<std::mutex> hold(m_AlLock);
        // Drops an error left by earlier calls, which would otherwise be taken for a failure of
        // alGenSources.
        alGetError();
        alGenSources(1, &m_Source);
        if (alGetError() != AL_NO_ERROR) {
            m_Source = 0;
            return false;
        }
        // Placed at zero distance from the listener, the voice does not change when the listener
        // moves.
        alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(m_Source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        return true;
    }

    bool Start() override
    {
        if (m_pThread) return true;
        m_bStopped.store(false, std::memory_order_release);
        m_pThread.reset(new SThreadHelper<OpenALVoiceOutput>(this, &OpenALVoiceOutput::Run));
        m_pThread->SetName("voice OpenAL output");
        if (!m_pThread->Start(0)) {
            m_pThread.reset();
            // Back to refusing, so Enqueue does not queue buffers that no thread would report as
            // played.
            m_bStopped.store(true, std::memory_order_release);
            return false;
        }
        plat::NoteOutputPlaying(true);
        ResumeDevice();
        return true;
    }

    bool Enqueue(int buffer, const uint8_t* data, uint32_t bytes) override
    {
        if (m_bStopped.load(std::memory_order_acquire)) return false;
        std::lock_guard<std::mutex> hold(m_AlLock);
        // A buffer number seen for the first time gets a 0 entry here and then a new AL buffer;
        // later calls refill that same one.
        ALuint& al = m_Buffers[buffer];
        if (!al) alGenBuffers(1, &al);
        // Samples are 16-bit, so an odd last byte is dropped: 1001 bytes become 1000, which is 500
        // samples.
        alBufferData(al, AL_FORMAT_MONO16, data, static_cast<ALsizei>(bytes & ~1u), plat::kVoiceSampleRate);
        alSourceQueueBuffers(m_Source, 1, &al);
        ALint state = 0;
        alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
        // Queueing alone does not start a source that is new or has run out of data.
        if (state != AL_PLAYING) alSourcePlay(m_Source);
        return alGetError() == AL_NO_ERROR;
    }

    void Stop() override
    {
        m_bStopped.store(true, std::memory_order_release);
        if (!m_pThread) return;
        m_pThread->RequestStop();
        // Joined before m_AlLock is taken: Run needs that lock to finish its round, so holding it
        // here would deadlock.
        m_pThread->Join();
        m_pThread.reset();
        plat::NoteOutputPlaying(false);
        std::lock_guard<std::mutex> hold(m_AlLock);
        alSourceStop(m_Source);
    }

private:
    void Run()
    {
        // A 1000-byte piece lasts 62.5 ms: polling at 10 ms keeps the source fed.
        while (!m_pThread->WaitForWork(10)) {
            std::vector<int> played;
            {
                std::lock_guard<std::mutex> hold(m_AlLock);
                ALint processed = 0;
                alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
                while (processed-- > 0) {
                    ALuint al = 0;
                    alSourceUnqueueBuffers(m_Source, 1, &al);
                    for (auto& kv : m_Buffers)
                        if (kv.second == al) played.push_back(kv.first);
                }
            }
            // Called with m_AlLock released, so the callback may call Enqueue, which takes the
            // same lock.
            for (int b : played) m_Callback(b);
        }
    }

    Callback m_Callback;
    std::atomic<bool> m_bStopped{true};
    std::mutex m_AlLock;  // one caller of the source at a time
    ALuint m_Source = 0;
    std::map<int, ALuint> m_Buffers;
    std::unique_ptr<SThreadHelper<OpenALVoiceOutput>> m_pThread;
};

}  // namespace

void SVoiceUseOpenALOutput()
{
    plat::SetAudioOutputFactory([](plat::AudioOutputQueue::Callback cb) -> std::unique_ptr<plat::AudioOutputQueue> {
        if (!alcGetCurrentContext()) return nullptr;
        std::unique_ptr<OpenALVoiceOutput> out(new OpenALVoiceOutput(std::move(cb)));
        if (!out->Create()) {
            SDebugPrint("voice: no OpenAL source for playback");
            return nullptr;
        }
        return std::unique_ptr<plat::AudioOutputQueue>(out.release());
    });
}
