// SAudioFile: decoding on the loader thread and the load completion on the engine thread.
#include "audio/audio_file.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cstdlib>
#include <cstring>

#include "audio/audio_system.h"
#include "audio/ogg_stream.h"
#include "engine/core/graphic_log.h"
#include "file/sfile.h"

// Holds one sound or music path and turns its Ogg Vorbis file into 16-bit PCM. SetFile gives the
// identity, RequestAsyncLoad queues the work, FileOverlapped decodes on the loader thread, and
// FileOverlapAsynComplete passes the result to the audio system on the engine thread. A sound is
// decoded whole, while music gets only a first block plus the position where streaming goes on.
// FreeData returns the object to unloaded so that the same path can be loaded again.
ZNV_IMPLEMENT_CLASS(SAudioFile)

SAudioFile::SAudioFile() { Reset(); }

SAudioFile::~SAudioFile() { free(m_pData); }

int32_t SAudioFile::FormatOfChannels(int32_t channels)
{
    switch (channels) {
    case 1: return AL_FORMAT_MONO16;
    case 2: return AL_FORMAT_STEREO16;
    case 4: return AL_FORMAT_QUAD16;
    case 6: return AL_FORMAT_51CHN16;
    default: return 0;
    }
}

void SAudioFile::SetFile(const char* path, int32_t kind, int32_t music, uint32_t key)
{
    // Resetting first means a null path leaves an empty resource. The path must not point into
    // this object's own string, which is cleared here.
    Reset();
    if (!path) return;
    m_strPath = path;
    SetName(path);
    m_nMusic = kind == 0 ? 0 : music;
    size_t cut = m_strPath.find_last_of("/\\");
    // The separator stays in the folder: "music/town/a.ogg" gives "music/town/".
    m_strFolder = cut == std::string::npos ? std::string() : m_strPath.substr(0, cut + 1);
    m_nKind = kind;
    m_nKey = key;
}

void SAudioFile::Reset()
{
    m_strPath.clear();
    m_strFolder.clear();
    m_nKind = KIND_NONE;
    m_nMusic = 0;
    m_nKey = 0;
    FreeData();
    m_nFormat = 0;
    m_pPCM = nullptr;
    m_nPCMSize = 0;
    m_nFrequency = 0;
    m_fDecodePosition = 0.0;
    m_nDecodeFrame = 0;
}

void SAudioFile::FreeData()
{
    m_nLoadPending = 0;
    m_nLoaded = 0;
    m_nLoadFailed = 0;
    m_nLastUseMs = 0;
    ReleaseData();
    m_nMemUse = 0;
    // The OpenAL buffer name is only forgotten here, so the caller must delete the buffer first.
    m_nBuffer = 0;
    m_nStreamChannel = -1;
    m_nDecodeSlot = -1;
    m_nChannels = 0;
    m_nSampleRate = 0;
    m_nPCMLength = 0;
}

void SAudioFile::ReleaseData()
{
    free(m_pData);
    m_pData = nullptr;
    // m_pPCM points into the same block and must go with it; m_nPCMSize stays, so the sound's size
    // is still known after the block is gone.
    m_pPCM = nullptr;
    m_nDataSize = 0;
}

int SAudioFile::RequestAsyncLoad()
{
    if (m_nLoadFailed || m_nLoadPending) return 0;
    IResourceLoader* loader = SGetResourceLoader();
    // Marked before the hand-over because the loader works on another thread, and a mark set
    // afterwards could come after the load had ended.
    m_nLoadPending = 1;
    int queued = loader ? loader->Overlapped(this, m_strPath.c_str()) : 0;
    if (!queued) m_nLoadPending = 0;
    return queued;
}

int SAudioFile::FileOverlapped(const char* path, void* buffer, uint32_t size, int32_t reserved1, void* reserved2)
{
    SFile file;
    if (!file.Open(m_strPath.c_str(), nullptr, 2, 1)) return 0;
    if (m_nKind != KIND_OGG) return 0;
    OggVorbis_File stream;
    if (!SOggOpen(&file, &stream, m_strPath.c_str())) {
        (void)file.Close();
        return 0;
    }
    vorbis_info* info = ov_info(&stream, -1);
    ogg_int64_t frames = ov_pcm_total(&stream, -1);
    int result = 0;
    if (info && info->channels > 0 && frames >= 0) {
        m_nChannels = info->channels;
        m_nSampleRate = static_cast<int32_t>(info->rate);
        // Two bytes per sample: 10 seconds of stereo at 44100 Hz is 441000 frames, or 1764000
        // bytes.
        m_nPCMLength = static_cast<int64_t>(frames) * m_nChannels * 2;
        if (m_nMusic) {
            m_pData = static_cast<uint8_t*>(calloc(1, MUSIC_PREDECODE));
            if (!m_pData) {
                SGraphicLogLine() << "Warning: PCMData Alloc " << static_cast<uint32_t>(MUSIC_PREDECODE) << " Bytes Failed!";
            } else if (m_nPCMLength <= MUSIC_PREDECODE) {
                SGraphicLogLine() << "Warning: Music " << m_strPath.c_str() << " Invalide Format!";
                ReleaseData();
            } else {
                m_nDataSize = MUSIC_PREDECODE;
                m_pPCM = m_pData;
                SOggDecode(&stream, MUSIC_PREDECODE, m_pData, nullptr);
                // The decoder now stands just behind the first block; its time and frame are kept
                // so streaming can go on without a gap or a repeat.
                m_fDecodePosition = ov_time_tell(&stream);
                m_nDecodeFrame = ov_pcm_tell(&stream);
                result = 1;
            }
        } else if (m_nPCMLength > MAX_SOUND_PCM) {
            SGraphicLogLine() << "Warning: Audio " << m_strPath.c_str() << " claims too much PCM";
        } else {
            m_nFormat = FormatOfChannels(m_nChannels);
            m_nPCMSize = static_cast<uint32_t>(m_nPCMLength);
            m_nFrequency = m_nSampleRate;
            // At least one byte is asked for, so an empty sound is not taken for a failed
            // allocation. Zeroed memory leaves silence where the decode falls short.
            m_pData = static_cast<uint8_t*>(calloc(1, m_nPCMSize ? m_nPCMSize : 1));
            if (!m_pData) {
                SGraphicLogLine() << "Warning: PCMData Alloc " << m_nPCMSize << " Bytes Failed!";
            } else {
                m_nDataSize = m_nPCMSize;
                m_pPCM = m_pData;
                SOggDecode(&stream, m_nPCMSize, m_pData, nullptr);
                result = 1;
            }
        }
    }
    // The stream reads through the local file object, so it is cleared before that file is closed.
    ov_clear(&stream);
    (void)file.Close();
    return result;
}

void SAudioFile::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    SGraphicObject::FileOverlapAsynComplete(data, result);
    if (result == 0) SGraphicLogLine() << "Warning: Audio " << m_strPath.c_str() << " is loaded failed! ";
    m_nMemUse = m_nPCMSize;
    // Keeps the resource alive through the hand-over, whatever the audio system drops.
    AddRef();
    if (SAudioSystem* audio = SAudioSystem::Instance()) audio->OnSoundLoaded(static_cast<int32_t>(result), this);
    Release();
}
