// SAudioFile: the engine resource behind one sound or music path, decoded on the loader thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/graphic_object.h"

class SAudioFile : public SGraphicObject {
    ZNV_DECLARE_CLASS(SAudioFile)
public:
    enum { KIND_OGG = 1, KIND_NONE = 2 };
    // Bytes of PCM decoded ahead for music; the streaming thread goes on from there.
    enum { MUSIC_PREDECODE = 262144 };
    // Longest PCM a sound may claim: a damaged header asking for more is refused, not allocated.
    static constexpr int64_t MAX_SOUND_PCM = 64ll * 1024 * 1024;

    SAudioFile();
    ~SAudioFile() override;

    // No persistent body: never read from or written to a resource file.
    void Serialize(SArchive& archive) override {}
    // Loader thread: decodes the file (path is the one given to SetFile). 1 decoded, 0 failed.
    int FileOverlapped(const char* path, void* buffer, uint32_t size, int32_t reserved1, void* reserved2) override;
    // Engine thread: end of the load; hands the result to the audio system.
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;
    // Refused (0) after a failed load or while one is pending; else queues the load.
    int RequestAsyncLoad() override;
    void WaitLoadHook() override {}
    uint32_t GetMemBytes() override { return m_nMemUse + static_cast<uint32_t>(sizeof(*this)); }

    void SetFile(const char* path, int32_t kind, int32_t music, uint32_t key);
    // Clears everything, identity included.
    void Reset();
    // Back to unloaded, keeping path, key, kind and music.
    void FreeData();
    // Drops the decoded block (after its upload to OpenAL).
    void ReleaseData();

    const std::string& GetPath() const { return m_strPath; }
    uint32_t GetKey() const { return m_nKey; }
    bool IsMusic() const { return m_nMusic != 0; }
    int32_t GetKind() const { return m_nKind; }
    uint32_t GetLastUse() const { return m_nLastUseMs; }
    void SetLastUse(uint32_t ms) { m_nLastUseMs = ms; }
    const uint8_t* GetData() const { return m_pData; }
    uint32_t GetDataSize() const { return m_nDataSize; }
    int32_t GetFormat() const { return m_nFormat; }
    const uint8_t* GetPCM() const { return m_pPCM; }
    uint32_t GetPCMSize() const { return m_nPCMSize; }
    int32_t GetFrequency() const { return m_nFrequency; }
    uint32_t GetBuffer() const { return m_nBuffer; }
    void SetBuffer(uint32_t buffer) { m_nBuffer = buffer; }
    int32_t GetStreamChannel() const { return m_nStreamChannel; }
    void SetStreamChannel(int32_t index) { m_nStreamChannel = index; }
    int32_t GetDecodeSlot() const { return m_nDecodeSlot; }
    void SetDecodeSlot(int32_t slot) { m_nDecodeSlot = slot; }
    int32_t GetChannels() const { return m_nChannels; }
    int32_t GetSampleRate() const { return m_nSampleRate; }
    int64_t GetPCMLength() const { return m_nPCMLength; }
    double GetDecodePosition() const { return m_fDecodePosition; }
    // Sample frame where streaming resumes after the pre-decoded block.
    int64_t GetDecodeFrame() const { return m_nDecodeFrame; }
    void SetDecodeStart(double seconds, int64_t frame)
    {
        m_fDecodePosition = seconds;
        m_nDecodeFrame = frame;
    }
    void SetLoadFailed(bool failed) { m_nLoadFailed = failed ? 1 : 0; }

    // OpenAL format of a channel count (mono, stereo, quad, 5.1), 0 for others.
    static int32_t FormatOfChannels(int32_t channels);

private:
    std::string m_strPath;
    uint32_t m_nKey = 0;
    std::string m_strFolder;
    int32_t m_nKind = KIND_NONE;
    int32_t m_nMusic = 0;
    uint32_t m_nLastUseMs = 0;
    uint8_t* m_pData = nullptr;
    uint32_t m_nDataSize = 0;
    int32_t m_nFormat = 0;
    uint8_t* m_pPCM = nullptr;
    uint32_t m_nPCMSize = 0;
    int32_t m_nFrequency = 0;
    uint32_t m_nBuffer = 0;
    int32_t m_nStreamChannel = -1;
    int32_t m_nDecodeSlot = -1;
    int32_t m_nChannels = 0;
    int32_t m_nSampleRate = 0;
    int64_t m_nPCMLength = 0;
    double m_fDecodePosition = 0.0;
    int64_t m_nDecodeFrame = 0;
    uint32_t m_nMemUse = 0;
};
