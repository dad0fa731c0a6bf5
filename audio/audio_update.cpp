// SAudioSystem's time-driven half: the frame update, fades, music refills, load completions,
// pending plays, the cache purge, silencing and interruptions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "audio/audio_file.h"
#include "audio/audio_system.h"
#include "audio/ogg_stream.h"
#include "engine/core/graphic_log.h"
#include "engine/core/scene_node.h"
#include "platform/audio_queue.h"
#include "platform/device.h"
#include "system/thread.h"
#include "system/time.h"

namespace {

// Only the gain handed to OpenAL goes through this clamp. A channel's own volume keeps its raw
// value, so a fade starts from the real figure even when that lies above 1.
float ClampUnit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Removes the pending plays of that sound; false when there were none.
template <class Play>
bool ErasePendingPlays(std::vector<Play>& plays, uint32_t key)
{
    // The erase shifts the plays that stay, so pointers and indexes into the vector taken before
    // the call no longer hold.
    const auto end = std::remove_if(plays.begin(), plays.end(), [key](const Play& d) { return d.key == key; });
    if (end == plays.end()) return false;
    plays.erase(end, plays.end());
    return true;
}

// Removes the pending plays of a sound whose load ended without starting them, with one line.
template <class Play>
void DropPendingPlays(std::vector<Play>& plays, uint32_t key, const char* path)
{
    // The line is logged only when a play was really waiting, so a failed load that nobody asked
    // to hear stays quiet.
    if (ErasePendingPlays(plays, key))
        SGraphicLogLine() << "AudioSystem:Sound " << path << " not played: its file did not load";
}

// A play waits for its file as long as the file loads, however slow the machine, a one-shot as a
// loop, music as any sound: only the plays whose load ended without starting them go.
template <class Play>
void DropPlaysOfEndedLoads(std::vector<Play>& plays, const std::map<uint32_t, SAudioFile*>& cache)
{
    // The index advances only past plays that stay. A drop erases the play at i and its
    // duplicates, and the next one slides into place i. Each drop removes at least that play, so
    // the loop ends.
    for (size_t i = 0; i < plays.size();) {
        const uint32_t key = plays[i].key;
        const auto found = cache.find(key);
        SAudioFile* resource = found == cache.end() ? nullptr : found->second;
        if (resource && resource->IsLoadPending()) {
            ++i;
            continue;
        }
        DropPendingPlays(plays, key, resource ? resource->GetPath().c_str() : "(no longer cached)");
    }
}

SVector3 NormalOrZero(const SVector3& v)
{
    // A vector too short to have a direction becomes zero instead of being divided by almost
    // nothing. Example: (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
    float len = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len < SMATH_NORMALIZE_EPSILON) return SVector3();
    return SVector3(v.x / len, v.y / len, v.z / len);
}

}  // namespace

// Expects elapsed in seconds, the unit of fadeDuration. Stopped sources are handled first, then
// each channel's fade, refill, position and priority in that order, since each step uses the
// result of the one before. Up comes before forward here but after it in SetListener, and as both
// are SVector3 a swap would compile.
void SAudioSystem::Update(float elapsed, const SVector3& position, const SVector3& up, const SVector3& forward)
{
    if (!m_bInitialised) return;
    // The flag stays nonzero while resuming fails, so the whole resume is tried again each frame
    // until it returns 0.
    if (m_nResumeRetry.load(std::memory_order_acquire))
        m_nResumeRetry.store(ResumeAudioAfterInterruption(), std::memory_order_release);
    m_ListenerPos = position;
    SVector3 fwd = NormalOrZero(forward);
    SVector3 upv = NormalOrZero(up);
    uint32_t now = SGetMilliSecondes();

    for (size_t i = 0; i < m_Channels.size(); ++i) {
        SSourceChannel& ch = m_Channels[i];
        // Stamped even when the channel is not in use: as long as a channel points at the
        // resource, the purge in UpdateDelayedPlays must not see it as idle.
        if (ch.resource) ch.resource->SetLastUse(now);
        if (!ch.inUse || !ch.source) continue;
        // The preset value counts when the query fails and writes nothing: the channel is then
        // taken as playing and is not stopped by mistake.
        ALint state = AL_PLAYING;
        alGetSourcei(ch.source, AL_SOURCE_STATE, &state);
        bool music = (ch.flags & SAUDIO_FLAG_MUSIC) != 0;
        bool streamInUse = ch.streamChannel >= 0 && ch.streamChannel < STREAM_CHANNELS &&
                           m_StreamChannels[ch.streamChannel].inUse;
        if (state != AL_STOPPED) continue;
        // A stopped one-shot has ended and gives up its channel. Stopped music has merely run out
        // of queued blocks, so it keeps the channel and is marked for a restart, which the refill
        // below performs once new data is queued.
        if (!(ch.flags & SAUDIO_FLAG_LOOP) && !music) StopChannelAt(i);
        else if (music && streamInUse) m_StreamChannels[ch.streamChannel].restart = 1;
    }

    bool off = RenderingOff();
    for (SSourceChannel& ch : m_Channels) {
        if (ch.fading) {
            ch.fadeElapsed += elapsed;
            bool stopped = false;
            // On the last step the elapsed time is set back to the duration, so t is exactly 1 and
            // the volume lands on the target however long the frame was.
            if (ch.fadeElapsed > ch.fadeDuration) {
                ch.fading = 0;
                ch.fadeElapsed = ch.fadeDuration;
                if (ch.stopAtEnd && ch.fadeTarget <= 0.0f) {
                    // After this stop the channel may no longer belong to the sound, so the
                    // stopped flag keeps the volume and gain step below away from it.
                    StopMatchedSound(ch.owner, ch.resource, ch.key);
                    stopped = true;
                }
            }
            if (!stopped) {
                // Linear blend; a duration of zero jumps straight to the target. Example: from 1
                // to 0 over 2 s, after 0.5 s t is 0.25 and the volume 0.75. The kind factor goes
                // into the gain alone, not into ch.volume, or it would be applied again each
                // frame.
                float t = ch.fadeDuration <= 0.0f ? 1.0f : ch.fadeElapsed / ch.fadeDuration;
                ch.volume = ch.fadeStart * (1.0f - t) + ch.fadeTarget * t;
                alSourcef(ch.source, AL_GAIN, ClampUnit(ch.volume * KindFactor(ch)));
            }
        }
        if (ch.source && !ch.paused) {
            int32_t sci = ch.streamChannel;
            if ((ch.flags & SAUDIO_FLAG_MUSIC) && ch.refill && sci >= 0 && sci < STREAM_CHANNELS &&
                m_StreamChannels[sci].inUse) {
                SStreamChannel& sc = m_StreamChannels[sci];
                ALint processed = 0;
                alGetSourcei(ch.source, AL_BUFFERS_PROCESSED, &processed);
                SOggStream& stream = SOggStream::Instance();
                // streamSlot holds the slot index plus one, so 0 can mean none. An unset value
                // gives -1 here, which the stream reports as not ready and finished.
                int32_t slot = sc.streamSlot - 1;
                bool ready = stream.IsReady(slot);
                bool finished = stream.IsFinished(slot);
                // The decoder finishes while its last block still waits to be queued, and that
                // block counts as ready. Only when it has been taken, nothing new is ready and the
                // source has played all its buffers is the music over; stopping on finished alone
                // would cut off the tail.
                if (finished && !ready && processed >= SStreamChannel::BUFFERS) {
                    sc.inUse = 0;
                    StopMatchedSound(nullptr, ch.resource, -1);
                    continue;
                }
                // OpenAL refuses new data for a buffer that is still queued, so a played one is
                // taken off, filled and queued again at the end. alBufferData copies the block,
                // and only after that may Request hand sc.pcm back to the decoding thread, which
                // overwrites it.
                if (processed >= 1 && ready) {
                    ALuint buffer = 0;
                    alSourceUnqueueBuffers(ch.source, 1, &buffer);
                    alBufferData(buffer, sc.format, sc.pcm.data(), SStreamChannel::BLOCK, sc.frequency);
                    alSourceQueueBuffers(ch.source, 1, &buffer);
                    stream.Request(slot, sc.pcm.data(), SStreamChannel::BLOCK);
                    sc.nextBuffer = (sc.nextBuffer + 1) % SStreamChannel::BUFFERS;
                    // The restart waits until a fresh block is in the queue; starting the source
                    // earlier would leave it with nothing new to play.
                    if (sc.restart) {
                        PlaySource(ch.source);
                        sc.restart = 0;
                    }
                }
            }
            // A relative sound keeps its position as an offset from the listener, so its owner's
            // world position must not be written to it.
            if (ch.inUse && ch.owner && !(ch.flags & SAUDIO_FLAG_RELATIVE)) {
                // An unchanged position is not set again: the library would recompute the source.
                const SVector3 at = ch.owner->GetPosition();
                if (!(at == ch.position)) {
                    ch.position = at;
                    // The engine's z axis points the other way from OpenAL's. SetListener flips z
                    // as well, and the two must agree or sounds in front would be heard behind.
                    alSource3f(ch.source, AL_POSITION, ch.position.x, ch.position.y, -ch.position.z);
                }
            }
            // Computed after the fade and the move, so the priority reflects this frame's volume
            // and position.
            ch.priority = ComputePriority(ch.position, ch.volume, ch.refDistance, ch.flags);
        }
        // Comes last in the pass, because the fade step above may just have set an audible gain.
        if (off && ch.inUse) alSourcef(ch.source, AL_GAIN, 0.0f);
    }

    // The vectors passed on are the normalised ones; a zero forward or up arrives as a zero
    // vector.
    SetListener(position, fwd, upv);
    UpdateDelayedPlays();
    // Runs after everything in this update that can stop a source, so the device can be paused in
    // the same frame in which the last sound ends.
    UpdateDevicePause();
}

// Gives the milliseconds the caller may let pass before the next Update: 0 while a channel fades,
// the shortest block time among the playing music streams, or kNoDue when no channel needs the
// clock.
uint32_t SAudioSystem::NextUpdateDueIn() const
{
    if (!m_bInitialised) return SAudioEngineHooks::kNoDue;
    uint32_t due = SAudioEngineHooks::kNoDue;
    for (const SSourceChannel& ch : m_Channels) {
        if (!ch.inUse || !ch.source) continue;
        // A fade steps with the frames: a frame a second would be heard as steps.
        if (ch.fading) return 0;
        const int32_t sci = ch.streamChannel;
        if (ch.paused || !(ch.flags & SAUDIO_FLAG_MUSIC) || sci < 0 || sci >= STREAM_CHANNELS) continue;
        const SStreamChannel& sc = m_StreamChannels[sci];
        if (!sc.inUse || sc.frequency <= 0 || sc.channels <= 0) continue;
        // One block is refilled a frame; the source plays one in this time, and the three others
        // queued behind it keep it playing until the refill comes.
        const uint64_t blockMs = uint64_t(SStreamChannel::BLOCK) * 1000u / (uint64_t(sc.frequency) * uint64_t(sc.channels) * 2u);
        // Capped one below kNoDue, so a very long block is not mistaken for having nothing due.
        due = std::min<uint32_t>(due, static_cast<uint32_t>(std::min<uint64_t>(blockMs, SAudioEngineHooks::kNoDue - 1)));
    }
    return due;
}

void SAudioSystem::SetListener(const SVector3& position, const SVector3& forward, const SVector3& up)
{
    // The comparison uses m_LastListenerPos and not m_ListenerPos, which Update has already
    // overwritten with the new position; against that one each move would look unchanged.
    // m_bListenerSet lets the first call through even if its values equal the initial ones.
    if (m_bListenerSet && position == m_LastListenerPos && forward == m_ListenerForward && up == m_ListenerUp) return;
    m_bListenerSet = true;
    m_LastListenerPos = position;
    m_ListenerForward = forward;
    m_ListenerUp = up;
    alListener3f(AL_POSITION, position.x, position.y, -position.z);
    // OpenAL expects the forward vector first and the up vector after it, in one array of six.
    const ALfloat orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
}

// ---- Pausing the device while nothing plays -------------------------------------------------------

void SAudioSystem::PlaySource(ALuint source)
{
    // The device has to run before the source starts, since a paused device mixes nothing. Plays
    // started through here need not wait for UpdateDevicePause to wake it.
    ResumeDevice();
    alSourcePlay(source);
}

// evenIfRunning is for callers that cannot rely on m_bDevicePaused. Without a resume function,
// which includes a device found unable to pause, the call does nothing.
void SAudioSystem::ResumeDevice(bool evenIfRunning)
{
    if ((!m_bDevicePaused && !evenIfRunning) || !m_pfnResumeDevice) return;
    // The library starts its mixer thread again from this one: it keeps its own name.
    SScopedThreadName name("audio");
    m_pfnResumeDevice(m_pDevice);
    m_bDevicePaused = false;
}

// Pauses the device when neither a voice output nor a channel's source is playing, and resumes it
// otherwise. It needs both the pause and the resume function: pausing without a way back would
// mute the game.
void SAudioSystem::UpdateDevicePause()
{
    if (!m_pfnPauseDevice || !m_pfnResumeDevice || !m_pDevice) return;
    // A voice clip that started since the last look resumed the device itself, possibly just
    // before a pause from here: whether the device runs is not known until it is resumed or
    // paused again below.
    const uint32_t starts = plat::OutputStarts();
    const bool voiceStarted = starts != m_nOutputStarts;
    m_nOutputStarts = starts;
    bool playing = plat::OutputsPlaying() > 0;
    for (const SSourceChannel& ch : m_Channels) {
        if (playing) break;
        if (!ch.inUse || !ch.source) continue;
        // Preset to stopped, unlike in Update: a failed query must not keep the device awake.
        ALint state = AL_STOPPED;
        alGetSourcei(ch.source, AL_SOURCE_STATE, &state);
        playing = state == AL_PLAYING;
    }
    if (playing) {
        ResumeDevice(voiceStarted);
        return;
    }
    // The clip may have resumed the device behind a flag that still says paused. Clearing the flag
    // makes the code below pause it again; otherwise the next line would return and leave it
    // running.
    if (voiceStarted) m_bDevicePaused = false;
    if (m_bDevicePaused) return;
    // Reading the error clears it, so the check after the pause sees only what the pause itself
    // caused.
    alcGetError(m_pDevice);
    m_pfnPauseDevice(m_pDevice);
    if (alcGetError(m_pDevice) != ALC_NO_ERROR) {
        // A device that cannot pause (the loopback device) keeps running.
        m_pfnPauseDevice = nullptr;
        m_pfnResumeDevice = nullptr;
        return;
    }
    m_bDevicePaused = true;
}

void SAudioSystem::UpdateDelayedPlays()
{
    uint32_t now = SGetMilliSecondes();
    DropPlaysOfEndedLoads(m_DelaySounds, m_Cache);
    DropPlaysOfEndedLoads(m_DelayPlays, m_Cache);
    // The unsigned difference stays right when the millisecond clock wraps. Example: last purge at
    // 4294967196 and now at 100 gives 200. Ended loads are dropped on each call, the cache is
    // scanned only once per interval.
    if (now - m_nLastPurge <= PURGE_MS) return;
    m_nLastPurge = now;
    for (auto it = m_Cache.begin(); it != m_Cache.end();) {
        SAudioFile* r = it->second;
        // One reference left means that only the cache holds the file. A file still loading is
        // kept even when idle, because its completion will still use it.
        if (now - r->GetLastUse() > PURGE_MS && r->GetRef() == 1 && !r->IsLoadPending()) {
            // The order matters: channels let go of the sound first, then its data is freed, then
            // the cache's reference is given up. erase returns the next entry, so the iterator
            // stays valid.
            StopMatchedSound(nullptr, r, -1);
            ReleaseSoundData(r);
            r->Release();
            it = m_Cache.erase(it);
            m_nCacheGeneration = NextCacheGeneration();
        } else {
            ++it;
        }
    }
}

// ---- Fades ---------------------------------------------------------------------------------------

void SAudioSystem::_IncreaseSound(const char* path, float target, int32_t durationMs, bool stopAtEnd, int32_t key)
{
    if (!m_bInitialised || !path) return;
    SAudioFile* resource = FindSound(path);
    if (!resource) return;
    for (SSourceChannel& ch : m_Channels) {
        if (!ch.inUse || ch.resource != resource || (key != -1 && ch.key != key)) continue;
        // Starting from the present volume lets a new fade replace a running one without a jump.
        ch.fadeStart = ch.volume;
        ch.fadeTarget = target;
        ch.fadeElapsed = 0.0f;
        // Milliseconds become seconds, the unit Update counts in: 1500 gives 1.5.
        ch.fadeDuration = static_cast<float>(durationMs) * 0.001f;
        ch.fading = 1;
        ch.stopAtEnd = stopAtEnd ? 1 : 0;
        return;
    }
    for (SDelayPlay& d : m_DelayPlays) {
        // d.key is the key of the file, not the play key passed in, so a pending play is found by
        // its file alone.
        if (d.key != resource->GetKey()) continue;
        d.fadeTarget = target;
        d.fadeDurationMs = durationMs;
        d.stopAtEnd = stopAtEnd ? 1 : 0;
        d.fadePending = 1;
        return;
    }
}

// Works as _IncreaseSound does, but picks the channel by owner and takes seconds. A null owner
// matches only channels without an owner. A pending play is matched by its file, whoever owns it.
void SAudioSystem::IncreaseNodeSound(const char* path, SSceneNode* owner, float target, float durationSeconds,
                                     bool stopAtEnd)
{
    if (!m_bInitialised || !path) return;
    SAudioFile* resource = FindSound(path);
    if (!resource) return;
    for (SSourceChannel& ch : m_Channels) {
        if (!ch.inUse || ch.resource != resource || ch.owner != owner) continue;
        ch.fadeStart = ch.volume;
        ch.fadeTarget = target;
        ch.fadeElapsed = 0.0f;
        ch.fadeDuration = durationSeconds;
        ch.fading = 1;
        ch.stopAtEnd = stopAtEnd ? 1 : 0;
        return;
    }
    for (SDelayPlay& d : m_DelayPlays) {
        if (d.key != resource->GetKey()) continue;
        d.fadeTarget = target;
        // Pending fades are kept in whole milliseconds, and the fraction is cut off: 0.25 s
        // becomes 250.
        d.fadeDurationMs = static_cast<int32_t>(durationSeconds * 1000.0f);
        d.stopAtEnd = stopAtEnd ? 1 : 0;
        d.fadePending = 1;
        return;
    }
}

// Sets the gain of each music channel that plays the file, or leaves the scale on its pending
// plays when there is none. The scale is not stored in the channel: ch.volume stays as it was, and
// a later fade step computes the gain from that alone.
void SAudioSystem::SetMusicGain(const char* path, float scale)
{
    if (!m_bInitialised || !path) return;
    SAudioFile* resource = FindSound(path);
    if (!resource) return;
    bool any = false;
    for (SSourceChannel& ch : m_Channels) {
        if (!ch.inUse || !(ch.flags & SAUDIO_FLAG_MUSIC) || ch.resource != resource) continue;
        any = true;
        alSourcef(ch.source, AL_GAIN, RenderingOff() ? 0.0f : ClampUnit(ch.volume * m_fMusicVolume * scale));
    }
    if (any) return;
    for (SDelayPlay& d : m_DelayPlays)
        if (d.key == resource->GetKey()) d.gainScale = scale;
}

// The flag is stored before the initialised test, so a call made before start-up is remembered.
// Silencing only takes the gain to zero: the sources play on, and sounds keep their place in time.
void SAudioSystem::SetSilenced(bool on)
{
    m_bSilenced = on;
    if (!m_bInitialised) return;
    uint32_t now = SGetMilliSecondes();
    for (SSourceChannel& ch : m_Channels) {
        if (ch.resource) ch.resource->SetLastUse(now);
        if (!ch.inUse) continue;
        alSourcef(ch.source, AL_GAIN, on ? 0.0f : ClampUnit(ch.volume * KindFactor(ch)));
    }
}

// ---- Load completion -----------------------------------------------------------------------------

int32_t SAudioSystem::AllocStreamChannel()
{
    for (int32_t i = 0; i < STREAM_CHANNELS; ++i) {
        if (m_StreamChannels[i].streamSlot != 0) continue;
        // The reset would throw away the PCM block's memory, so it is swapped out before and back
        // in after, and the next stream reuses it.
        std::vector<uint8_t> keep;
        keep.swap(m_StreamChannels[i].pcm);
        m_StreamChannels[i] = SStreamChannel();
        m_StreamChannels[i].pcm.swap(keep);
        return i;
    }
    SGraphicLogLine() << "AudioSystem:More than MAX streams in use";
    return -1;
}

// Undoes a music start that failed after its decode slot was opened. It must run before the first
// Request, as the reset frees sc.pcm, which the decoding thread would then still be writing to. It
// also erases the pending play, so pointers into m_DelayPlays are dead afterwards.
void SAudioSystem::FailStream(SAudioFile* resource, int32_t streamChannel, int32_t slot)
{
    SStreamChannel& sc = m_StreamChannels[streamChannel];
    for (ALuint& b : sc.buffers)
        if (b && alIsBuffer(b)) alDeleteBuffers(1, &b);
    alGetError();
    sc = SStreamChannel();
    EraseDelayPlay(resource->GetKey());
    resource->FreeData();
    SOggStream::Instance().Close(slot);
}

// Turns a finished load into playing sound. Music gets a stream channel, a decode slot and a queue
// of buffers; any other sound gets one buffer that all its waiting plays share.
void SAudioSystem::OnSoundLoaded(int32_t result, SAudioFile* resource)
{
    if (!resource || !m_bInitialised) return;
    uint32_t key = resource->GetKey();
    if (resource->IsMusic()) {
        SDelayPlay* found = nullptr;
        for (SDelayPlay& d : m_DelayPlays)
            if (d.key == key) found = &d;
        // The play was cancelled while the file loaded, so the decoded start is of no use and is
        // freed.
        if (!found) {
            resource->FreeData();
            return;
        }
        // A failed or dropped load never starts a stream; a failed one stays failed.
        if (result == 0 || result == -1) {
            DropPendingPlays(m_DelayPlays, key, resource->GetPath().c_str());
            return;
        }
        if (resource->GetPCMLength() == 0) {
            DropPendingPlays(m_DelayPlays, key, resource->GetPath().c_str());
            resource->FreeData();
            return;
        }
        int32_t sci = AllocStreamChannel();
        if (sci < 0) {
            SGraphicLogLine() << "There is no Stream Channel ";
            DropPendingPlays(m_DelayPlays, key, resource->GetPath().c_str());
            resource->FreeData();
            return;
        }
        SOggStream& stream = SOggStream::Instance();
        // Opened without a destination and not immediately, so nothing is decoded until the
        // Request below. Decoding begins at the frame where the part already decoded by the loader
        // ends.
        int32_t slot = stream.Open(resource->GetPath().c_str(), nullptr, SStreamChannel::BLOCK,
                                   (found->flags & SAUDIO_FLAG_LOOP) != 0, false, found->loopGapMs,
                                   resource->GetDecodeFrame());
        if (slot < 0) return;
        if (resource->GetPCMLength() < SAudioFile::MUSIC_PREDECODE)
            SGraphicLogLine() << "AudioSystem:OggFile<" << resource->GetPath().c_str() << "> is too small";
        SStreamChannel& sc = m_StreamChannels[sci];
        sc.inUse = 1;
        sc.restart = 0;
        sc.nextBuffer = 0;
        // Storing the index plus one is also what marks the stream channel as taken for
        // AllocStreamChannel.
        sc.streamSlot = slot + 1;
        sc.loop = (found->flags & SAUDIO_FLAG_LOOP) ? 1 : 0;
        sc.frequency = resource->GetSampleRate();
        // Clears an older error, which the check below would otherwise blame on alGenBuffers.
        alGetError();
        alGenBuffers(SStreamChannel::BUFFERS, sc.buffers);
        if (CheckALError("Creating streaming buffer")) {
            SGraphicLogLine() << "Warning: Play Music Failed! " << resource->GetPath().c_str();
            FailStream(resource, sci, slot);
            return;
        }
        sc.format = SAudioFile::FormatOfChannels(resource->GetChannels());
        sc.channels = resource->GetChannels();
        if (sc.format == 0) {
            // No OpenAL layout for this channel count: the stream could only play garbage.
            SGraphicLogLine() << "Warning: Unkown Format " << resource->GetChannels();
            FailStream(resource, sci, slot);
            return;
        }
        static const uint8_t kSilence[SStreamChannel::BLOCK] = {};
        const uint8_t* block = resource->GetData();
        // The queue starts with the loader's decoded data, block i at i * BLOCK, or with silence
        // when there is too little of it. The loop reads BUFFERS * BLOCK bytes, so MUSIC_PREDECODE
        // must not be smaller than that.
        bool predecoded = block && resource->GetDataSize() >= SAudioFile::MUSIC_PREDECODE;
        if (!predecoded) resource->SetDecodeStart(0.0, 0);
        for (int32_t i = 0; i < SStreamChannel::BUFFERS; ++i) {
            const uint8_t* part = predecoded ? block + i * SStreamChannel::BLOCK : kSilence;
            alBufferData(sc.buffers[i], sc.format, part, SStreamChannel::BLOCK, sc.frequency);
            CheckALError("Creating streaming buffer");
        }
        resource->ReleaseData();
        resource->SetBuffer(0);
        resource->SetStreamChannel(sci);
        resource->SetDecodeSlot(slot);
        // Sized before the Request, because the decoding thread writes through this pointer. The
        // vector must not be resized while a request is open.
        sc.pcm.resize(SStreamChannel::BLOCK);
        stream.Request(slot, sc.pcm.data(), SStreamChannel::BLOCK);

        // Copied because EraseDelayPlay removes the entry that found points to.
        SDelayPlay play = *found;
        EraseDelayPlay(key);
        PlayOnChannel(play.owner, resource, play.flags, play.refDistance, play.volume, play.position, play.rolloff,
                      play.maxDistance, play.playKey, play.loopGapMs, play.tag);
        // Has to follow PlayOnChannel: the gain scale can only be applied once a channel plays the
        // music.
        SetMusicGain(resource->GetPath().c_str(), play.gainScale);
        // A fade asked for during the load starts now and runs its full duration; the loading time
        // is not taken off.
        if (play.fadePending) {
            for (SSourceChannel& ch : m_Channels) {
                if (!ch.inUse || ch.resource != resource || ch.key != play.playKey) continue;
                ch.fadeStart = ch.volume;
                ch.fadeTarget = play.fadeTarget;
                ch.fadeElapsed = 0.0f;
                ch.fadeDuration = static_cast<float>(play.fadeDurationMs) / 1000.0f;
                ch.fading = 1;
                ch.stopAtEnd = play.stopAtEnd;
                break;
            }
        }
        return;
    }

    if (result == 0 || result == -1 || !resource->GetData()) {
        DropPendingPlays(m_DelaySounds, key, resource->GetPath().c_str());
        return;
    }
    ALuint buffer = 0;
    // A file that ends loading during an interruption (a call) gets its buffer all the same: the
    // buffer is the device's, so the suspended context is made current for it alone and let go
    // again. Without a context the buffer failed and the sound stayed silent for good.
    const bool borrowed = !alcGetCurrentContext() && m_pContext && alcMakeContextCurrent(m_pContext);
    alGetError();
    alGenBuffers(1, &buffer);
    const bool failed = CheckALError("alGenBuffers (generating buffer)");
    if (!failed) {
        alBufferData(buffer, resource->GetFormat(), resource->GetPCM(), static_cast<ALsizei>(resource->GetPCMSize()),
                     resource->GetFrequency());
        CheckALError("alBufferData (generating buffer)");
    }
    if (borrowed) alcMakeContextCurrent(nullptr);
    if (failed) {
        resource->FreeData();
        return;
    }
    // OpenAL holds its own copy after alBufferData, so the decoded data can go.
    resource->ReleaseData();
    resource->SetBuffer(buffer);
    resource->SetStreamChannel(-1);
    resource->SetDecodeSlot(-1);
    // The waiting plays are copied out and erased before the first one starts, so nothing
    // PlayOnChannel does to m_DelaySounds can upset the loop. Several plays of one file all start,
    // each on its own call.
    std::vector<SDelayPlaySound> waiting;
    for (const SDelayPlaySound& d : m_DelaySounds)
        if (d.key == key) waiting.push_back(d);
    ErasePendingPlays(m_DelaySounds, key);
    for (const SDelayPlaySound& d : waiting)
        PlayOnChannel(d.owner, resource, d.flags, d.refDistance, d.volume, d.position, d.rolloff, d.maxDistance,
                      d.playKey, 0, d.tag);
    CheckALError("PlayVoice (generating buffer)");
}

// ---- Interruptions -------------------------------------------------------------------------------

void SAudioSystem::BeginInterruption()
{
    if (!m_pContext) return;
    // The context is released from being current before it is suspended, and EndInterruption goes
    // the opposite way: current first, then processing.
    alcMakeContextCurrent(nullptr);
    alcSuspendContext(m_pContext);
    SGraphicLogLine() << "kAudioSessionBeginInterruption";
}

void SAudioSystem::EndInterruption()
{
    if (!m_pContext) return;
    alcMakeContextCurrent(m_pContext);
    ALCenum error = alcGetError(m_pDevice);
    if (error != ALC_NO_ERROR) {
        SGraphicLogLine() << "alcMakeContextCurrent: Error " << static_cast<int32_t>(error);
    } else {
        alcProcessContext(m_pContext);
        error = alcGetError(m_pDevice);
        if (error != ALC_NO_ERROR) SGraphicLogLine() << "alcProcessContext: Error " << static_cast<int32_t>(error);
    }
    SGraphicLogLine() << "kAudioSessionEndInterruption";
}

// Unlike BeginInterruption, this also deactivates the audio session, and it drops the current
// context even when the system has none of its own.
void SAudioSystem::SuspendAudioForInterruption()
{
    plat::AudioSession::Instance().SetActive(false);
    alcMakeContextCurrent(nullptr);
    if (m_pContext) alcSuspendContext(m_pContext);
    SGraphicLogLine() << "kAudioSessionBeginInterruption";
}

// Returns 0 on success and 1 when it must be tried again; Update then repeats all steps from the
// start. The session has to be active before the context is made current, and the context current
// before alGetError means anything.
int32_t SAudioSystem::ResumeAudioAfterInterruption()
{
    plat::AudioSession& session = plat::AudioSession::Instance();
    session.SetCategory("ambient");
    if (!session.SetActive(true)) return 1;
    if (!m_pContext || !alcMakeContextCurrent(m_pContext)) return 1;
    // An error left from earlier also counts as a failure here, but reading it clears it, so it
    // does not block the next attempt.
    if (alGetError() != AL_NO_ERROR) return 1;
    alcProcessContext(m_pContext);
    if (alGetError() != AL_NO_ERROR) return 1;
    SGraphicLogLine() << "kAudioSessionEndInterruption";
    return 0;
}

// State 1 begins an interruption and 0 ends it; other values are ignored. A failed resume is not
// repeated here but left in m_nResumeRetry for Update.
void SAudioSystem::AudioSessionInterruption(uint32_t state)
{
    if (state == 1) SuspendAudioForInterruption();
    else if (state == 0) m_nResumeRetry.store(ResumeAudioAfterInterruption(), std::memory_order_release);
}
