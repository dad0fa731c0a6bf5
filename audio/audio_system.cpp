// SAudioSystem: creation, Init, resource lookup, the play path with its channel choice, stopping,
// pausing, state queries and the queued game-thread commands.
#include "audio/audio_system.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstddef>
#include <cstring>
#include <string>

#include "audio/audio_class_registry.h"
#include "audio/audio_file.h"
#include "audio/ogg_stream.h"
#include "base/crc32.h"
#include "engine/core/graphic_log.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/graphic.h"
#include "platform/audio_queue.h"
#include "platform/device.h"
#include "system/thread.h"
#include "system/time.h"

namespace {

// Plays sounds and music over a pool of OpenAL sources, one per channel. Game-thread calls go
// straight to the matching underscore method or, when the facade runs a render thread, become flat
// records that call it there later. A play finds its resource in the path cache, waits in a delay
// list while the file loads, then takes a free channel or one of lower priority. Channels hold a
// reference to their resource, and stopping gives it back while the cache keeps its own. Init must
// succeed before sounds play, and Shutdown undoes it in reverse dependency order.
SAudioSystem* s_pAudio = nullptr;
ALCdevice* OpenSystemDevice(const char* name) { return alcOpenDevice(name); }
// Null context attributes let OpenAL choose its defaults.
const SAudioDeviceProvider s_SystemDevice = {&OpenSystemDevice, nullptr};

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

std::string Lower(const std::string& s)
{
    std::string r(s);
    // The cast matters: tolower is undefined for a negative char, which a non-ASCII path byte can
    // be.
    for (char& c : r) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string Upper(const char* s)
{
    std::string r(s);
    for (char& c : r) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return r;
}

// The facade, when it runs engine work on its render thread: the game-thread calls are queued.
SGraphic* QueueTarget()
{
    SGraphic* g = SGraphic::Instance();
    // Null tells the caller to run the operation at once on its own thread.
    return g && g->IsMultiThread() ? g : nullptr;
}

template <size_t N>
void CopyPath(char (&dst)[N], const char* src)
{
    // strncpy does not end a string that fills its limit, so the last byte is set by hand. A
    // 64-byte field therefore holds at most 63 characters, and a null source gives an empty
    // string.
    strncpy(dst, src ? src : "", N - 1);
    dst[N - 1] = 0;
}

// ---- Queued commands (game thread -> engine thread) ----

struct SCmdPlaySound {
    SCommandHeader h;
    // The path is copied into the record because the caller's string may be gone by the time the
    // engine thread runs the command.
    char path[SAudioSystem::QUEUED_PATH];
    float volume;
    int32_t loop;
    int32_t key;
    int32_t loopGap;
};
struct SCmdPlayNodeSound {
    SCommandHeader h;
    char path[SAudioSystem::QUEUED_PATH];
    float volume;
    int32_t loop;
    int32_t nodeID;
    int32_t mode;
    uint32_t tag;
};
struct SCmdStopSound {
    SCommandHeader h;
    char path[SAudioSystem::QUEUED_PATH];
    int32_t key;
};
struct SCmdIncreaseSound {
    SCommandHeader h;
    char path[SAudioSystem::QUEUED_PATH];
    float target;
    int32_t durationMs;
    int32_t stopAtEnd;
    int32_t key;
};
struct SCmdPauseSound {
    SCommandHeader h;
    char path[SAudioSystem::QUEUED_PATH];
    int32_t pause;
    int32_t key;
};
struct SCmdValue {
    SCommandHeader h;
    // The exec function must read the same member that the queueing call wrote: f for the volume
    // factors, i for the pause switch.
    union {
        float f;
        int32_t i;
    } v;
};
struct SCmdNothing {
    SCommandHeader h;
};
// After the head: the 64-byte path field, then the used arguments, 4 bytes each.
constexpr size_t kHead = sizeof(SCommandHeader);
// For a play, the 64 path bytes and three 4-byte arguments put loopGap at 64 + 12 = 76 after the
// header. The node play has four arguments before tag, which gives 80.
static_assert(offsetof(SCmdPlaySound, loopGap) == kHead + 76 && offsetof(SCmdPlayNodeSound, tag) == kHead + 80 &&
                  offsetof(SCmdStopSound, key) == kHead + 64 && offsetof(SCmdIncreaseSound, key) == kHead + 76 &&
                  offsetof(SCmdPauseSound, key) == kHead + 68 && offsetof(SCmdValue, v) == kHead,
              "queued audio records keep their layout");
static_assert(std::is_trivially_copyable<SCmdPlaySound>::value && std::is_trivially_copyable<SCmdValue>::value,
              "commands are flat copies");

template <class R>
R MakeCmd(SCommandExec exec)
{
    R r;
    // Clearing the whole record also gives padding and the unused path bytes a fixed value. It
    // would destroy members with constructors, so records must stay plain data.
    memset(&r, 0, sizeof(r));
    r.h.pfnExec = exec;
    return r;
}

void ExecPlaySound(void*, const void* data)
{
    SCmdPlaySound c = SLoadRecord<SCmdPlaySound>(data);
    // The instance is looked up when the command runs, not when it is queued: the audio system may
    // have been destroyed in between, and then the command is dropped.
    if (SAudioSystem* a = SAudioSystem::Instance()) a->_PlaySound(c.path, c.volume, c.loop != 0, c.key, c.loopGap);
}
void ExecPlayNodeSound(void*, const void* data)
{
    SCmdPlayNodeSound c = SLoadRecord<SCmdPlayNodeSound>(data);
    if (SAudioSystem* a = SAudioSystem::Instance())
        a->_PlayNodeSound(c.path, c.volume, c.loop != 0, c.nodeID, c.mode, c.tag);
}
void ExecStopSound(void*, const void* data)
{
    SCmdStopSound c = SLoadRecord<SCmdStopSound>(data);
    if (SAudioSystem* a = SAudioSystem::Instance()) a->_StopSound(c.path, c.key);
}
void ExecIncreaseSound(void*, const void* data)
{
    SCmdIncreaseSound c = SLoadRecord<SCmdIncreaseSound>(data);
    if (SAudioSystem* a = SAudioSystem::Instance())
        a->_IncreaseSound(c.path, c.target, c.durationMs, c.stopAtEnd != 0, c.key);
}
void ExecPauseSound(void*, const void* data)
{
    SCmdPauseSound c = SLoadRecord<SCmdPauseSound>(data);
    if (SAudioSystem* a = SAudioSystem::Instance()) a->_PauseSound(c.path, c.pause != 0, c.key);
}
void ExecSetSoundVolumeFactor(void*, const void* data)
{
    if (SAudioSystem* a = SAudioSystem::Instance()) a->_SetSoundVolumeFactor(SLoadRecord<SCmdValue>(data).v.f);
}
void ExecSetMusicVolumeFactor(void*, const void* data)
{
    if (SAudioSystem* a = SAudioSystem::Instance()) a->_SetMusicVolumeFactor(SLoadRecord<SCmdValue>(data).v.f);
}
void ExecPauseAllSound(void*, const void* data)
{
    if (SAudioSystem* a = SAudioSystem::Instance()) a->_PauseAllSound(SLoadRecord<SCmdValue>(data).v.i != 0);
}
void ExecStopAllSound(void*, const void*)
{
    if (SAudioSystem* a = SAudioSystem::Instance()) a->_StopAllSound(false);
}

// ---- Engine hooks ----

void HookUpdate(float elapsed, const SVector3& position, const SVector3& up, const SVector3& forward)
{
    // The hook table is static and can be called with no audio system alive, so each hook tests
    // the pointer first.
    if (s_pAudio) s_pAudio->Update(elapsed, position, up, forward);
}
void HookSetSilenced(bool on)
{
    if (s_pAudio) s_pAudio->SetSilenced(on);
}
// With no system there is no coming update, and kNoDue reports that instead of a time.
uint32_t HookNextDueIn() { return s_pAudio ? s_pAudio->NextUpdateDueIn() : SAudioEngineHooks::kNoDue; }
const SAudioEngineHooks s_Hooks = {&HookUpdate, &HookSetSilenced, &HookNextDueIn};

}  // namespace

const SAudioDeviceProvider& SSystemAudioDevice() { return s_SystemDevice; }

// ---- Life cycle ----------------------------------------------------------------------------------

SAudioSystem* SAudioSystem::Create(const SAudioDeviceProvider& device)
{
    // One instance serves the whole program. Later calls ignore their device argument and just add
    // a reference, so each successful Create needs its own Release. A failed allocation returns
    // null.
    if (!s_pAudio) s_pAudio = new (std::nothrow) SAudioSystem(device);
    if (s_pAudio) s_pAudio->AddRef();
    return s_pAudio;
}

SAudioSystem* SAudioSystem::Instance() { return s_pAudio; }

uint32_t SAudioSystem::NextCacheGeneration()
{
    // The counter belongs to the program and not to the instance, so a new audio system does not
    // start again at a number that a sound node may still remember from the old one.
    static std::atomic<uint32_t> s_nGeneration{0};
    return ++s_nGeneration;
}

int SAudioSystem::Release()
{
    // The count is never taken below zero, and reaching zero deletes the object; the caller must
    // not use its pointer after a return of 0.
    if (m_nRef > 0) --m_nRef;
    if (m_nRef != 0) return m_nRef;
    delete this;
    return 0;
}

SAudioSystem::~SAudioSystem()
{
    // Shutdown runs before the instance pointer is cleared, so code that looks up the instance
    // during the teardown still finds it.
    Shutdown();
    if (s_pAudio == this) s_pAudio = nullptr;
}

void SAudioSystem::Shutdown()
{
    // The listener's callback captures this object, so it is removed before anything it could
    // touch is taken down. The steps below test what exists, which lets Shutdown follow an Init
    // that stopped half-way.
    if (m_nSessionListener) {
        plat::AudioSession::Instance().RemoveInterruptionListener(m_nSessionListener);
        m_nSessionListener = 0;
    }
    if (m_bInitialised) {
        // The empty match stops every channel and clears both delay lists, so no waiting play is
        // left to start later.
        StopMatchedSound(nullptr, nullptr, -1);
        for (auto& entry : m_Cache) {
            // This must come while m_bInitialised is still set, because ReleaseSoundData does
            // nothing otherwise, and while the context exists, because it deletes OpenAL buffers.
            ReleaseSoundData(entry.second);
            entry.second->Release();
        }
        m_Cache.clear();
        // Sound nodes keep raw resource pointers; a changed generation makes them look their path
        // up again instead of using a freed one.
        m_nCacheGeneration = NextCacheGeneration();
        for (SSourceChannel& ch : m_Channels)
            if (ch.source) alDeleteSources(1, &ch.source);
        m_Channels.clear();
        SOggStream::Instance().Shutdown();
    }
    m_bDevicePaused = false;
    m_pfnPauseDevice = nullptr;
    m_pfnResumeDevice = nullptr;
    m_bListenerSet = false;
    if (m_pContext) {
        // OpenAL does not destroy a context that is current, so it is detached first. The context
        // in turn has to go before the device can close.
        if (alcGetCurrentContext() == m_pContext) alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_pContext);
        m_pContext = nullptr;
    }
    if (m_pDevice) {
        alcCloseDevice(m_pDevice);
        m_pDevice = nullptr;
    }
    m_bInitialised = false;
}

bool SAudioSystem::Init(float distanceScale, int32_t maxChannels, int32_t ignored, bool useAudioSession)
{
    // A repeated Init succeeds without looking at its arguments; other settings need a Shutdown
    // first.
    if (m_bInitialised) return true;
    m_fSoundVolume = 0.7f;
    m_fMusicVolume = 0.7f;
    m_fDistanceScale = distanceScale;
    if (m_fRolloff < 0.0f) m_fRolloff = 1.0f;

    // The mixer and event threads of the audio library are started below from this thread (the
    // engine's render thread): they are named for what they do, not after it.
    SScopedThreadName audioThreads("audio");
    m_pDevice = m_Device.pfnOpenDevice(nullptr);
    if (!m_pDevice) {
        SGraphicLogLine() << "AudioSystem:Not Support Default Device";
        // Named devices are tried in this order once the default has failed, and the first that
        // opens is used.
        for (const char* name : {"DirectSound3D", "DirectSound", "MMSYSTEM"}) {
            m_pDevice = m_Device.pfnOpenDevice(name);
            if (m_pDevice) break;
        }
        if (!m_pDevice) {
            SGraphicLogLine() << "AudioSystem:Create device failed";
            SGraphicLogLine() << "AudioSystem:" << static_cast<int32_t>(alcGetError(nullptr));
            return false;
        }
    }
    SGraphicLogLine() << "AudioSystem: Use " << alcGetString(m_pDevice, ALC_DEVICE_SPECIFIER);

    m_pContext = alcCreateContext(m_pDevice, m_Device.pContextAttributes);
    if (!m_pContext) {
        SGraphicLogLine() << "AudioSystem:Create context failed ErrorCode: " << static_cast<int32_t>(alcGetError(m_pDevice));
        // The second attempt drops the provider's attributes and asks for plain 44100 Hz output.
        // If that fails too, the device is closed again so nothing stays open.
        const ALCint attributes[] = {ALC_FREQUENCY, 44100, 0};
        m_pContext = alcCreateContext(m_pDevice, attributes);
        if (!m_pContext) {
            SGraphicLogLine() << "AudioSystem:Create context failed ErrorCode: "
                              << static_cast<int32_t>(alcGetError(m_pDevice));
            alcCloseDevice(m_pDevice);
            m_pDevice = nullptr;
            return false;
        }
    }
    // Zero asks for the full number of channels; larger requests are cut to MAX_CHANNELS below.
    if (maxChannels == 0) maxChannels = MAX_CHANNELS;
    alcMakeContextCurrent(m_pContext);
    // Pausing the device is an optional extension. Without it both function pointers stay null.
    if (alcIsExtensionPresent(m_pDevice, "ALC_SOFT_pause_device")) {
        m_pfnPauseDevice = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(m_pDevice, "alcDevicePauseSOFT"));
        m_pfnResumeDevice = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(m_pDevice, "alcDeviceResumeSOFT"));
    }
    m_bDevicePaused = false;
    m_nOutputStarts = plat::OutputStarts();
    m_bListenerSet = false;

    int32_t wanted = std::min<int32_t>(maxChannels, MAX_CHANNELS);
    m_Channels.clear();
    for (int32_t i = 0; i < wanted; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        // A device may offer fewer sources than wanted. The first failure ends the loop and the
        // channels made so far are used; having none at all is the error.
        if (CheckALError("Init ( creating sources)")) break;
        SSourceChannel ch;
        ch.source = source;
        alSourcef(source, AL_ROLLOFF_FACTOR, m_fRolloff);
        m_Channels.push_back(ch);
    }
    SGraphicLogLine() << "AudioSystem:Number Channels: " << static_cast<int32_t>(m_Channels.size());
    if (m_Channels.empty()) {
        SGraphicLogLine() << "AudioSystem:Couldn't allocate sources";
        return false;
    }
    m_nChannels = static_cast<int32_t>(m_Channels.size());
    for (SStreamChannel& sc : m_StreamChannels) sc = SStreamChannel();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(m_fDoppler);

    if (!SOggStream::Instance().Init(STREAM_SLOTS)) {
        SGraphicLogLine() << "OggStream Init Failed! ";
        return false;
    }
    // Set only now, after sources and streaming are ready, because the play and release methods
    // take this flag as proof that both can be used.
    m_bInitialised = true;
    SGraphicLogLine() << "AudioSystem:Initialized";
    m_nLastPurge = SGetMilliSecondes();
    m_bAllPaused = false;

    if (useAudioSession) {
        plat::AudioSession& session = plat::AudioSession::Instance();
        m_nSessionListener =
            session.AddInterruptionListener([this](int type) { AudioSessionInterruption(static_cast<uint32_t>(type)); });
    }
    return true;
}

bool SAudioSystem::CheckALError(const char* operation)
{
    // alGetError also clears the error it returns, so a check reports what went wrong since the
    // last one. True means there was an error, and the operation text only serves the log.
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) return false;
    const char* text = "Unknown error in ";
    switch (error) {
    case AL_INVALID_NAME: text = "AL_INVALID_NAME in "; break;
    case AL_INVALID_ENUM: text = "AL_INVALID_ENUM in "; break;
    case AL_INVALID_VALUE: text = "AL_INVALID_VALUE in "; break;
    case AL_INVALID_OPERATION: text = "AL_INVALID_OPERATION in "; break;
    case AL_OUT_OF_MEMORY: text = "AL_OUT_OF_MEMORY in "; break;
    default: break;
    }
    SGraphicLogLine() << "AudioSystem:" << text << operation;
    return true;
}

// ---- Resources -----------------------------------------------------------------------------------

SAudioFile* SAudioSystem::FindSound(const char* path)
{
    if (!path) return nullptr;
    size_t length = strlen(path);
    std::string full;
    bool music = false;
    std::string upper = Upper(path);
    // Case does not matter in the folder test, and "audio/" is tried before "music/". A bare name
    // ending in .ogg counts as music: "Town.ogg" becomes "Music/Town.ogg". Other paths name no
    // sound and give null.
    if (length >= 5 && length <= 512 && upper.find("AUDIO/") != std::string::npos) {
        full = path;
    } else if (length >= 5 && length <= 512 && upper.find("MUSIC/") != std::string::npos) {
        full = path;
        music = true;
    } else if (length >= 5 && upper.compare(length - 4, 4, ".OGG") == 0) {
        full = std::string("Music/") + path;
        music = true;
    } else {
        return nullptr;
    }
    // Longer names would not fit the key buffers: refused whole rather than cut into another key.
    if (full.size() > MAX_PATH_LENGTH) return nullptr;
    // Lower case makes spellings share one entry: "Audio/Hit.ogg" and "audio/hit.OGG" have the
    // same key. The lower-case path is also the one the file is opened by.
    std::string lower = Lower(full);
    uint32_t key = SToCrc32(lower.data(), static_cast<int>(lower.size()));
    auto it = m_Cache.find(key);
    if (it != m_Cache.end()) return it->second;

    size_t dot = lower.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : lower.substr(dot + 1);
    // A wav name is refused without a message, while other unknown extensions are logged.
    if (ext == "wav") return nullptr;
    if (ext != "ogg") {
        SGraphicLogLine() << "AudioSystem:" << path << "is unkown format audio file";
        return nullptr;
    }
    SObject* object = SCRuntime::CreateObject(&ZNV_RUNTIME_CLASS(SAudioFile));
    SAudioFile* resource = static_cast<SAudioFile*>(object);
    if (!resource) return nullptr;
    resource->SetFile(lower.c_str(), SAudioFile::KIND_OGG, music ? 1 : 0, key);
    // The cache keeps its reference until Shutdown releases it. Nothing is decoded yet; the first
    // GetLoadState call queues the load.
    m_Cache[key] = resource;
    return resource;
}

// Returns 0 when loaded, 1 while loading and 2 when the sound cannot be used. This is more than a
// query: an unloaded resource is queued here. Failure is tested first, so a file that failed is
// not requested again.
int32_t SAudioSystem::GetLoadState(SAudioFile* resource)
{
    if (!resource || !m_bInitialised || resource->IsLoadFailed()) return 2;
    if (resource->IsLoadPending()) return 1;
    if (resource->IsLoaded()) return 0;
    return resource->RequestAsyncLoad() ? 1 : 2;
}

float SAudioSystem::ComputePriority(const SVector3& position, float volume, float refDistance, int32_t flags) const
{
    float attenuation = 1.0f;
    if (refDistance != 0.0f) {
        SVector3 d = position - m_ListenerPos;
        float distance = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
        // At distance 500 with reference distance 10 this is 1 - 500 / 1000 = 0.5. The floor of
        // 0.01 keeps a far sound just above a silent one.
        attenuation = std::min(1.0f, std::max(0.01f, 1.0f - distance / (100.0f * refDistance)));
    }
    // Volume weighs little unless it is zero: 0.8 gives 0.85 + 0.12 = 0.97, so the half-attenuated
    // sound above ends at 0.485. The additions below put music, at 3 or more, above every other
    // sound, which can reach 2 at most.
    float volumeTerm = volume <= 0.0f ? 0.0f : 0.85f + 0.15f * std::min(volume, 1.0f);
    float priority = attenuation * volumeTerm;
    if (flags & SAUDIO_FLAG_MUSIC) priority += 3.0f;
    if (flags & SAUDIO_FLAG_RELATIVE) priority += 1.0f;
    return priority;
}

bool SAudioSystem::RenderingOff() const
{
    if (m_bSilenced) return true;
    SGraphic* g = SGraphic::Instance();
    return g && g->IsRenderingOff();
}

void SAudioSystem::ApplyGain(SSourceChannel& ch)
{
    // Silence changes only the source's gain. The channel keeps its own volume and goes on
    // playing, so calling this again once rendering is back restores the level.
    alSourcef(ch.source, AL_GAIN, RenderingOff() ? 0.0f : Clamp01(ch.volume * KindFactor(ch)));
}

// ---- Play path -----------------------------------------------------------------------------------

bool SAudioSystem::PlayOnChannel(SSceneNode* owner, SAudioFile* resource, int32_t flags, float refDistance,
                                 float volume, const SVector3& position, float rolloff, float maxDistance, int32_t key,
                                 int32_t loopGapMs, uint32_t tag)
{
    if (!resource || !m_bInitialised) return false;
    int32_t state = GetLoadState(resource);
    if (state == 2) return false;
    // The resource decides what is music, so a caller that left the flag out is still handled as
    // streaming.
    if (resource->IsMusic()) flags |= SAUDIO_FLAG_MUSIC;
    uint32_t now = SGetMilliSecondes();

    if (state == 1) {
        if (!resource->IsMusic()) {
            SDelayPlaySound d;
            d.owner = owner;
            d.key = resource->GetKey();
            d.flags = flags;
            d.refDistance = refDistance;
            d.volume = volume;
            d.position = position;
            d.playKey = key;
            d.rolloff = rolloff;
            d.maxDistance = maxDistance;
            d.requestTime = now;
            d.tag = tag;
            // Each request for a loading sound gets its own entry, as several copies may be wanted
            // at once. True here means accepted, not yet heard.
            m_DelaySounds.push_back(d);
            return true;
        }
        SDelayPlay* d = nullptr;
        // Music keeps one waiting entry per track. A second request while the file loads
        // overwrites the first one's settings instead of starting the track twice.
        for (SDelayPlay& p : m_DelayPlays)
            if (p.key == resource->GetKey()) d = &p;
        if (!d) {
            m_DelayPlays.emplace_back();
            d = &m_DelayPlays.back();
            d->key = resource->GetKey();
        }
        d->loopGapMs = loopGapMs;
        d->owner = owner;
        d->flags = flags;
        d->refDistance = refDistance;
        d->volume = volume;
        d->gainScale = 1.0f;
        d->position = position;
        d->playKey = key;
        d->rolloff = rolloff;
        d->maxDistance = maxDistance;
        d->requestTime = now;
        d->tag = tag;
        return true;
    }

    if ((flags & SAUDIO_FLAG_LOOP) && owner) {
        // A node asking again for a loop it already plays gets true and no second copy.
        for (const SSourceChannel& ch : m_Channels)
            if (ch.inUse && ch.resource == resource && ch.owner == owner && (ch.flags & SAUDIO_FLAG_LOOP)) return true;
    } else if (!(flags & SAUDIO_FLAG_LOOP) && !resource->IsMusic()) {
        // A burst of one effect: at most five copies started within 50 ms of each other.
        uint32_t youngest = UINT32_MAX;
        int32_t count = 0;
        for (const SSourceChannel& ch : m_Channels) {
            // Only channels without flags count, so looping, listener-relative and music plays do
            // not use up the limit. The unsigned age below stays right when the clock wraps.
            if (!ch.inUse || ch.flags != 0 || ch.resource != resource) continue;
            youngest = std::min(youngest, now - ch.startTime);
            if (youngest < THROTTLE_WINDOW_MS && ++count > THROTTLE_COUNT) return true;
        }
    }

    volume = Clamp01(volume);
    float priority = ComputePriority(position, volume, refDistance, flags);
    SSourceChannel* chosen = nullptr;
    for (SSourceChannel& ch : m_Channels)
        if (!ch.inUse) {
            chosen = &ch;
            break;
        }
    if (!chosen) {
        // With no free channel, the one of lowest priority gives way, but only if it is strictly
        // below the new sound. A sound of 0.485 facing 0.3 and 0.4 takes the 0.3 channel; equal
        // priority leaves the running sound alone.
        for (SSourceChannel& ch : m_Channels)
            if (ch.priority < priority && (!chosen || ch.priority < chosen->priority)) chosen = &ch;
    }
    if (!chosen) {
        SGraphicLogLine() << "Warning: No Channel For Play Sound: " << resource->GetPath().c_str();
        return false;
    }
    SSourceChannel& ch = *chosen;
    // Needed for a free channel too: it resets the state and detaches old buffers, since OpenAL
    // does not accept a new buffer on a playing source. On a taken channel it also gives back the
    // old resource.
    StopChannel(ch);
    ch.inUse = 1;
    ch.refill = 1;
    ch.paused = 0;
    ch.flags = flags;
    ch.priority = priority;
    ch.volume = volume;
    ch.refDistance = refDistance;
    ch.owner = owner;
    ch.resource = resource;
    // This is the channel's own reference; StopChannel gives it back.
    resource->AddRef();
    ch.tag = tag;
    ch.streamChannel = resource->GetStreamChannel();
    ch.key = key;
    ch.startTime = now;
    ch.fading = 0;
    ch.stopAtEnd = 0;
    // A relative sound sits at the listener, so the position passed in is dropped for it.
    ch.position = (flags & SAUDIO_FLAG_RELATIVE) ? SVector3() : position;

    bool music = (flags & SAUDIO_FLAG_MUSIC) != 0;
    alSourcef(ch.source, AL_REFERENCE_DISTANCE, refDistance * m_fDistanceScale);
    alSourcef(ch.source, AL_MAX_DISTANCE, maxDistance);
    ApplyGain(ch);
    // Music is fed through a queue of buffers, and OpenAL looping would repeat the queue instead
    // of letting played buffers be refilled, so it stays off there.
    alSourcei(ch.source, AL_LOOPING, (flags & SAUDIO_FLAG_LOOP) && !music ? AL_TRUE : AL_FALSE);
    // The z sign is turned because OpenAL's axes are right-handed, with -z pointing forward.
    alSource3f(ch.source, AL_POSITION, ch.position.x, ch.position.y, -ch.position.z);
    alSource3f(ch.source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(ch.source, AL_ROLLOFF_FACTOR, rolloff);
    alSourcei(ch.source, AL_SOURCE_RELATIVE, (flags & SAUDIO_FLAG_RELATIVE) ? AL_TRUE : AL_FALSE);
    if (music) {
        int32_t sc = resource->GetStreamChannel();
        // Music queues the buffers of its stream channel, and the range test guards the array when
        // it has none. An ordinary sound attaches one finished buffer instead.
        if (sc >= 0 && sc < STREAM_CHANNELS)
            alSourceQueueBuffers(ch.source, SStreamChannel::BUFFERS, m_StreamChannels[sc].buffers);
    } else {
        alSourcei(ch.source, AL_BUFFER, static_cast<ALint>(resource->GetBuffer()));
    }
    PlaySource(ch.source);
    // Local runs check that each sound reaches the device; after its first few a sound starts
    // silently, so one that repeats leaves the others their lines.
    if (music || m_StartsLogged[resource->GetKey()]++ < START_LOG_LIMIT) {
        SGraphicLogLine() << "AudioSystem:" << (music ? "Music" : "Sound") << " channel started "
                          << resource->GetPath().c_str();
    }
    // A sound started during a general pause is set up fully and then paused, so it is heard when
    // everything resumes.
    if (m_bAllPaused) PauseMatchedSound(owner, resource, true, key);
    return true;
}

bool SAudioSystem::_PlaySound(const char* path, float volume, bool loop, int32_t key, int32_t loopGapMs)
{
    SAudioFile* resource = FindSound(path);
    if (!resource) return false;
    int32_t flags = (loop ? SAUDIO_FLAG_LOOP : 0) | SAUDIO_FLAG_RELATIVE;
    if (resource->IsMusic()) {
        // Music already on a channel is left running and counts as success; asking for it again
        // does not restart it. Ordinary sounds may overlap themselves.
        for (const SSourceChannel& ch : m_Channels)
            if (ch.inUse && ch.resource == resource) return true;
        flags |= SAUDIO_FLAG_MUSIC;
    }
    return PlayOnChannel(nullptr, resource, flags, 10.0f, volume, SVector3(), 2.0f, FLT_MAX, key, loopGapMs, 0);
}

// Every path returns true, even when nothing is played, so the result tells the caller nothing
// about success; refusals at a node are found in the log.
bool SAudioSystem::_PlayNodeSound(const char* path, float volume, bool loop, int32_t nodeID, int32_t mode,
                                  uint32_t tag)
{
    SAudioFile* resource = FindSound(path);
    if (!resource) return true;
    int32_t loopFlag = loop ? SAUDIO_FLAG_LOOP : 0;
    if (resource->IsMusic()) {
        for (const SSourceChannel& ch : m_Channels)
            if (ch.inUse && ch.resource == resource) return true;
        // Music belongs to no node: the owner is null and the node id is kept only as its key.
        PlayOnChannel(nullptr, resource, loopFlag | SAUDIO_FLAG_RELATIVE | SAUDIO_FLAG_MUSIC, 10.0f, volume, SVector3(),
                      2.0f, FLT_MAX, nodeID, 0, tag);
        return true;
    }
    if (nodeID == -1) return true;
    SGraphic* g = SGraphic::Instance();
    // The id is turned into a node here, when the command runs, because the node may have been
    // removed since the call was queued.
    SSceneNode* node = g ? g->FindSceneNode(nodeID) : nullptr;
    // A sound refused here is never heard: the log says why.
    if (!node) {
        SGraphicLogLine() << "AudioSystem:Sound " << path << " not played: no scene node " << nodeID;
        return true;
    }
    // The modes weigh the sounds played here (their key the node's id), never the node's own
    // animation sounds: a footstep at the role would otherwise refuse the sound a task or a prayer
    // asks for at the role, and a loop refused so is never heard.
    for (SSourceChannel& ch : m_Channels) {
        if (!ch.inUse || ch.owner != node || ch.key != nodeID) continue;
        // Mode 2 refuses the new sound if the node already plays one. Mode 1 compares tags:
        // against a playing tag of 5, a new 3 or 5 is refused while a 6 stops the old sound. Other
        // modes let both play.
        if (mode == 2 || (mode == 1 && ch.tag >= tag)) {
            SGraphicLogLine() << "AudioSystem:Sound " << path << " not played: "
                              << (ch.resource ? ch.resource->GetPath().c_str() : "a sound") << " plays at node "
                              << nodeID;
            return true;
        }
        if (mode == 1) StopChannel(ch);
    }
    PlayOnChannel(node, resource, loopFlag | SAUDIO_FLAG_RELATIVE, 10.0f, volume, SVector3(), 2.0f, FLT_MAX, nodeID, 0,
                  tag);
    return true;
}

bool SAudioSystem::PlaySceneSound(SSceneNode* owner, const char* path, int32_t flags, float refDistance, float volume,
                                  const SVector3& position, float rolloff, float maxDistance)
{
    if (!path || !m_bInitialised) return false;
    SAudioFile* resource = FindSound(path);
    if (!resource) return false;
    if (resource->IsMusic()) {
        for (SSourceChannel& ch : m_Channels) {
            if (!ch.inUse || ch.resource != resource) continue;
            // The same music may be asked for while it is fading out to stop. Start and target
            // then get the current volume, say 0.3, for half a second, and clearing stopAtEnd
            // keeps the channel from being closed when that ends.
            if (ch.fading && ch.stopAtEnd && ch.fadeTarget <= 0.0f) {
                // Keep the music at the volume the fade-out has reached.
                ch.fadeStart = ch.volume;
                ch.fadeTarget = ch.volume;
                ch.fadeElapsed = 0.0f;
                ch.fadeDuration = 0.5f;
                ch.stopAtEnd = 0;
            }
            return true;
        }
        flags |= SAUDIO_FLAG_MUSIC;
    }
    return PlayOnChannel(owner, resource, flags, refDistance, volume, position, rolloff, maxDistance, -1, 0, 0);
}

// ---- Stopping and pausing ------------------------------------------------------------------------

void SAudioSystem::StopChannel(SSourceChannel& ch)
{
    if (ch.source) {
        // The decode slot is closed before the source is touched, so streaming for this music ends
        // first. Setting it to -1 keeps ReleaseSoundData from closing it again.
        if ((ch.flags & SAUDIO_FLAG_MUSIC) && ch.resource && ch.resource->GetDecodeSlot() >= 0) {
            SOggStream::Instance().Close(ch.resource->GetDecodeSlot());
            ch.resource->SetDecodeSlot(-1);
        }
        alSourceStop(ch.source);
        // Buffer 0 detaches the static buffer or the whole queue, which OpenAL allows only on a
        // stopped source. Buffers still attached could not be deleted afterwards.
        alSourcei(ch.source, AL_BUFFER, 0);
    }
    ch.inUse = 0;
    ch.refill = 0;
    ch.paused = 0;
    ch.owner = nullptr;
    ch.flags = 0;
    ch.priority = 0.0f;
    // The cache's own reference always survives.
    if (ch.resource && ch.resource->GetRef() >= 2) ch.resource->Release();
    ch.resource = nullptr;
    ch.fading = 0;
    ch.stopAtEnd = 0;
}

void SAudioSystem::EraseDelayPlay(uint32_t key)
{
    m_DelayPlays.erase(std::remove_if(m_DelayPlays.begin(), m_DelayPlays.end(),
                                      [key](const SDelayPlay& d) { return d.key == key; }),
                       m_DelayPlays.end());
}

bool SAudioSystem::StopMatchedSound(SSceneNode* owner, SAudioFile* resource, int32_t key)
{
    // No owner and a key of -1 means no restriction on who started the sound. Together with a null
    // resource it stops everything, so callers must rule out a failed lookup first.
    bool anyMatch = owner == nullptr && key == -1;
    // A waiting request matches on its owner or its key; either is enough. A null owner and a key
    // of -1 match nothing here, so those values never select by accident.
    auto matches = [&](SSceneNode* o, int32_t k) { return (owner && o == owner) || (key != -1 && k == key); };
    if (anyMatch && !resource) {
        m_DelayPlays.clear();
        m_DelaySounds.clear();
    } else if (anyMatch && resource->IsMusic()) {
        EraseDelayPlay(resource->GetKey());
    } else if (anyMatch) {
        uint32_t k = resource->GetKey();
        m_DelaySounds.erase(std::remove_if(m_DelaySounds.begin(), m_DelaySounds.end(),
                                           [k](const SDelayPlaySound& d) { return d.key == k; }),
                            m_DelaySounds.end());
    } else if (!resource) {
        m_DelayPlays.erase(std::remove_if(m_DelayPlays.begin(), m_DelayPlays.end(),
                                          [&](const SDelayPlay& d) { return matches(d.owner, d.playKey); }),
                           m_DelayPlays.end());
        m_DelaySounds.erase(std::remove_if(m_DelaySounds.begin(), m_DelaySounds.end(),
                                           [&](const SDelayPlaySound& d) { return matches(d.owner, d.playKey); }),
                            m_DelaySounds.end());
    } else {
        uint32_t k = resource->GetKey();
        if (resource->IsMusic())
            m_DelayPlays.erase(std::remove_if(m_DelayPlays.begin(), m_DelayPlays.end(),
                                              [&](const SDelayPlay& d) {
                                                  return d.key == k && matches(d.owner, d.playKey);
                                              }),
                               m_DelayPlays.end());
        else
            m_DelaySounds.erase(std::remove_if(m_DelaySounds.begin(), m_DelaySounds.end(),
                                               [&](const SDelayPlaySound& d) {
                                                   return d.key == k && matches(d.owner, d.playKey);
                                               }),
                                m_DelaySounds.end());
    }

    bool stopped = false;
    if (!owner && !resource) {
        for (SSourceChannel& ch : m_Channels) {
            if (!ch.inUse) continue;
            // The pointer is taken first because StopChannel clears it. It stays valid, since the
            // cache still holds a reference. Music data is then freed, while short sounds stay
            // loaded for the next play.
            SAudioFile* r = ch.resource;
            bool music = (ch.flags & SAUDIO_FLAG_MUSIC) != 0;
            StopChannel(ch);
            if (music) ReleaseSoundData(r);
            stopped = true;
        }
        return stopped;
    }
    if (resource && resource->IsMusic()) {
        // For music, owner and key do not restrict which channels stop, because the data is
        // released for all of them. The result is true even if it was not playing.
        for (SSourceChannel& ch : m_Channels)
            if (ch.inUse && ch.resource == resource) StopChannel(ch);
        ReleaseSoundData(resource);
        return true;
    }
    for (SSourceChannel& ch : m_Channels) {
        if (!ch.inUse) continue;
        if (resource && anyMatch) {
            if (ch.resource != resource) continue;
            StopChannel(ch);
            stopped = true;
        } else if (resource) {
            // With a restriction given, owner, resource and key must all be equal to the
            // channel's. A sound started by a scene node has key -1, which is what its node passes
            // when stopping.
            if (ch.owner != owner || ch.resource != resource || ch.key != key) continue;
            StopChannel(ch);
            stopped = true;
        } else if (ch.owner == owner) {
            SAudioFile* r = ch.resource;
            bool music = (ch.flags & SAUDIO_FLAG_MUSIC) != 0;
            StopChannel(ch);
            if (music) ReleaseSoundData(r);
            stopped = true;
        }
    }
    return stopped;
}

bool SAudioSystem::ReleaseSoundData(SAudioFile* resource)
{
    if (!resource || !m_bInitialised) return false;
    // The loader thread may be writing the data now, so it cannot be freed. For music the waiting
    // play is dropped instead, and false tells the caller that the data stays.
    if (resource->IsLoadPending()) {
        if (resource->IsMusic()) EraseDelayPlay(resource->GetKey());
        return false;
    }
    if (!resource->IsLoaded()) return true;
    // Channels are stopped first because OpenAL refuses to delete a buffer that a source still
    // uses.
    for (SSourceChannel& ch : m_Channels)
        if (ch.inUse && ch.resource == resource) StopChannel(ch);
    if (resource->IsMusic()) {
        // StopChannel closes the slot only for music that sits on a channel; this covers music
        // that was decoded but is not playing.
        if (resource->GetDecodeSlot() >= 0) SOggStream::Instance().Close(resource->GetDecodeSlot());
        int32_t sc = resource->GetStreamChannel();
        if (sc >= 0 && sc < STREAM_CHANNELS) {
            SStreamChannel& s = m_StreamChannels[sc];
            for (ALuint& b : s.buffers)
                if (b && alIsBuffer(b)) alDeleteBuffers(1, &b);
            CheckALError("DeleteBuffer");
            // The PCM vector is set aside and put back so its memory is reused by the next track,
            // while the rest of the stream channel returns to its free state.
            std::vector<uint8_t> keep;
            keep.swap(s.pcm);
            s = SStreamChannel();
            s.pcm.swap(keep);
        }
    } else if (resource->GetBuffer()) {
        ALuint b = resource->GetBuffer();
        alDeleteBuffers(1, &b);
    }
    // Besides the memory this clears the load flags, so the next play loads the file again.
    resource->FreeData();
    return true;
}

void SAudioSystem::PauseMatchedSound(SSceneNode* owner, SAudioFile* resource, bool pause, int32_t key)
{
    int32_t state = pause ? 1 : 0;
    for (SSourceChannel& ch : m_Channels) {
        // Channels already in the wanted state are skipped. This matters when resuming, because
        // playing an OpenAL source that is already running starts it again from the beginning.
        if (!ch.inUse || ch.owner != owner || ch.resource != resource || ch.key != key || ch.paused == state) continue;
        ch.paused = state;
        if (pause) alSourcePause(ch.source);
        else PlaySource(ch.source);
    }
}

void SAudioSystem::_PauseAllSound(bool pause)
{
    int32_t state = pause ? 1 : 0;
    for (SSourceChannel& ch : m_Channels) {
        if (!ch.inUse || ch.paused == state) continue;
        ch.paused = state;
        if (pause) alSourcePause(ch.source);
        else PlaySource(ch.source);
    }
    // The flag is kept for sounds started later, which are paused at once while it is set.
    // Resuming starts every paused channel, including those paused one by one.
    m_bAllPaused = pause;
}

void SAudioSystem::_StopAllSound(bool spareProtected)
{
    for (SSourceChannel& ch : m_Channels) {
        if (!ch.inUse || !ch.resource) continue;
        // Sounds whose owner node has flag bit 2 set are skipped when the caller asks to spare
        // them. The waiting plays below are dropped in both cases.
        if (spareProtected && ch.owner && (ch.owner->GetNodeFlags() & 2)) continue;
        StopMatchedSound(ch.owner, ch.resource, ch.key);
    }
    m_DelayPlays.clear();
    m_DelaySounds.clear();
}

bool SAudioSystem::_StopSound(const char* path, int32_t key)
{
    // A path that names no sound stops nothing (an empty match would stop everything).
    SAudioFile* resource = FindSound(path);
    if (!resource) return false;
    // With key -1 the sound stops wherever it plays. For a sound that is not music, another key
    // stops only channels with no owner and that same key.
    return StopMatchedSound(nullptr, resource, key);
}

void SAudioSystem::_PauseSound(const char* path, bool pause, int32_t key)
{
    SAudioFile* resource = FindSound(path);
    // The null owner must match exactly, so a sound played at a scene node is not paused through
    // this call.
    if (resource) PauseMatchedSound(nullptr, resource, pause, key);
}

void SAudioSystem::_SetSoundVolumeFactor(float factor)
{
    if (!m_bInitialised) return;
    m_fSoundVolume = factor;
    // The channel's own volume is left alone, so repeated changes do not build up: volume 0.8
    // gives a gain of 0.4 at factor 0.5 and 0.8 again at factor 1.
    for (SSourceChannel& ch : m_Channels)
        if (ch.inUse && !(ch.flags & SAUDIO_FLAG_MUSIC)) alSourcef(ch.source, AL_GAIN, Clamp01(factor * ch.volume));
}

void SAudioSystem::_SetMusicVolumeFactor(float factor)
{
    if (!m_bInitialised) return;
    m_fMusicVolume = factor;
    for (SSourceChannel& ch : m_Channels)
        if (ch.inUse && (ch.flags & SAUDIO_FLAG_MUSIC)) alSourcef(ch.source, AL_GAIN, Clamp01(factor * ch.volume));
}

int32_t SAudioSystem::GetPlayState(SSceneNode* owner, const char* path, int32_t key)
{
    if (!path || !m_bInitialised) return 1;
    return GetPlayState(owner, FindSound(path), key);
}

// Returns 0 for playing or waiting to play, 1 for not playing and 2 for paused. A missing resource
// counts as not playing.
int32_t SAudioSystem::GetPlayState(SSceneNode* owner, SAudioFile* resource, int32_t key)
{
    if (!resource || !m_bInitialised) return 1;
    for (const SSourceChannel& ch : m_Channels) {
        if (!ch.inUse || ch.owner != owner || ch.resource != resource || ch.key != key) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(ch.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return 0;
        if (state == AL_PAUSED) return 2;
        if (state == AL_STOPPED) return 1;
    }
    // A sound still loading counts as playing, so a node that checks its state each frame does not
    // ask for it again. Music is matched by its path key alone, as it has a single waiting entry.
    for (const SDelayPlay& d : m_DelayPlays)
        if (d.key == resource->GetKey()) return 0;
    for (const SDelayPlaySound& d : m_DelaySounds) {
        if (d.key != resource->GetKey()) continue;
        // With an owner only that node's requests count. Without one the key decides, and -1
        // accepts any request for this sound.
        if (owner ? d.owner == owner : (key == -1 || d.playKey == key)) return 0;
    }
    return 1;
}

int32_t SAudioSystem::GetSoundState(const char* path, int32_t key)
{
    if (!path) return 1;
    return GetPlayState(nullptr, path, key);
}

// ---- Game-thread operations ----------------------------------------------------------------------

bool SAudioSystem::PlaySound(const char* path, float volume, float ignored, bool loop, int32_t ignored2, int32_t key,
                             int32_t loopGapMs)
{
    if (!path || !*path || !m_bInitialised) return false;
    if (SGraphic* g = QueueTarget()) {
        SCmdPlaySound c = MakeCmd<SCmdPlaySound>(&ExecPlaySound);
        CopyPath(c.path, path);
        c.volume = volume;
        c.loop = loop ? 1 : 0;
        c.key = key;
        c.loopGap = loopGapMs;
        g->QueueCommand(c, "PlaySound");
        // True only says the command was queued. The path is looked up later, so a missing file is
        // not reported to this caller; the direct call below returns the real result.
        return true;
    }
    return _PlaySound(path, volume, loop, key, loopGapMs);
}

bool SAudioSystem::PlayNodeSound(const char* path, float volume, bool loop, int32_t nodeID, int32_t mode, uint32_t tag)
{
    if (!path) return true;
    if (SGraphic* g = QueueTarget()) {
        SCmdPlayNodeSound c = MakeCmd<SCmdPlayNodeSound>(&ExecPlayNodeSound);
        CopyPath(c.path, path);
        c.volume = volume;
        c.loop = loop ? 1 : 0;
        c.nodeID = nodeID;
        c.mode = mode;
        c.tag = tag;
        g->QueueCommand(c, "PlayNodeSound");
        return true;
    }
    // The queued form does not test for initialisation here, because PlayOnChannel does so when
    // the command runs.
    if (m_bInitialised) _PlayNodeSound(path, volume, loop, nodeID, mode, tag);
    return true;
}

bool SAudioSystem::StopSound(const char* path, int32_t key)
{
    // Nothing to stop counts as success, which is also the answer for a queued stop.
    if (!path || !m_bInitialised) return true;
    if (SGraphic* g = QueueTarget()) {
        SCmdStopSound c = MakeCmd<SCmdStopSound>(&ExecStopSound);
        CopyPath(c.path, path);
        c.key = key;
        g->QueueCommand(c, "StopSound");
        return true;
    }
    return _StopSound(path, key);
}

void SAudioSystem::IncreaseSound(const char* path, float target, int32_t durationMs, bool stopAtEnd, int32_t key)
{
    if (!path || !m_bInitialised) return;
    if (SGraphic* g = QueueTarget()) {
        SCmdIncreaseSound c = MakeCmd<SCmdIncreaseSound>(&ExecIncreaseSound);
        CopyPath(c.path, path);
        // The record carries the switch as a 32-bit integer and the exec function turns it back
        // into a bool, so its layout does not depend on the size of bool.
        c.target = target;
        c.durationMs = durationMs;
        c.stopAtEnd = stopAtEnd ? 1 : 0;
        c.key = key;
        g->QueueCommand(c, "IncreaseSound");
        return;
    }
    _IncreaseSound(path, target, durationMs, stopAtEnd, key);
}

void SAudioSystem::PauseSound(const char* path, bool pause, int32_t key)
{
    if (!path || !m_bInitialised) return;
    if (SGraphic* g = QueueTarget()) {
        SCmdPauseSound c = MakeCmd<SCmdPauseSound>(&ExecPauseSound);
        CopyPath(c.path, path);
        c.pause = pause ? 1 : 0;
        c.key = key;
        g->QueueCommand(c, "PauseSound");
        return;
    }
    _PauseSound(path, pause, key);
}

void SAudioSystem::SetSoundVolumeFactor(float factor)
{
    // No test for initialisation is made on this thread; _SetSoundVolumeFactor makes it when it
    // runs and ignores the factor if there is no device.
    if (SGraphic* g = QueueTarget()) {
        SCmdValue c = MakeCmd<SCmdValue>(&ExecSetSoundVolumeFactor);
        c.v.f = factor;
        g->QueueCommand(c, "SetSoundVolumeFactor");
        return;
    }
    _SetSoundVolumeFactor(factor);
}

void SAudioSystem::SetMusicVolumeFactor(float factor)
{
    if (SGraphic* g = QueueTarget()) {
        SCmdValue c = MakeCmd<SCmdValue>(&ExecSetMusicVolumeFactor);
        c.v.f = factor;
        g->QueueCommand(c, "SetMusicVolumeFactor");
        return;
    }
    _SetMusicVolumeFactor(factor);
}

void SAudioSystem::PauseAllSound(bool pause)
{
    if (SGraphic* g = QueueTarget()) {
        SCmdValue c = MakeCmd<SCmdValue>(&ExecPauseAllSound);
        c.v.i = pause ? 1 : 0;
        g->QueueCommand(c, "PauseAllSound");
        return;
    }
    _PauseAllSound(pause);
}

void SAudioSystem::StopAllSound()
{
    if (SGraphic* g = QueueTarget()) {
        // This command has no arguments, so only the header is queued. Both routes pass false, so
        // sounds of flagged nodes are stopped as well.
        g->QueueCommand(MakeCmd<SCmdNothing>(&ExecStopAllSound), "StopAllSound");
        return;
    }
    _StopAllSound(false);
}

IAudioSystem* SCreateAudioSystem()
{
    // Sounds are loaded as resources of their class, made from its descriptor.
    SRegisterAudioClasses();
    // The returned object already carries a reference for the caller, and can be null if
    // allocation failed. No device is opened until Init is called.
    return SAudioSystem::Create(SSystemAudioDevice());
}

// The table is static, so the pointer stays valid before the audio system is created and after it
// is destroyed.
const SAudioEngineHooks* SGetAudioEngineHooks() { return &s_Hooks; }
