// Encapsulator: writes recorded 8000 Hz mono PCM into a voice clip (Ogg pages of Speex
// narrow-band packets) on a background thread while the recording goes on.
#pragma once

#include <ogg/ogg.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "system/thread.h"

// The clip format's fixed pieces.
namespace voiceclip {
constexpr int kRate = 8000;
constexpr int kFrameSamples = 160;
constexpr uint32_t kChunkBytes = kFrameSamples * 2;
constexpr uint32_t kHeaderBytes = 80;
constexpr int kQuality = 4;
extern const char kVendor[];
extern const char kVersion[];
// The 80-byte Speex header packet, field by field, little-endian.
std::vector<uint8_t> HeaderPacket();
// The comment packet: vendor length, vendor, no user comments.
std::vector<uint8_t> CommentPacket(const char* vendor);
}  // namespace voiceclip

class EncapsulatingDelegate {
public:
    // The clip is complete (not sent for a cancelled clip). Called on the encoding thread.
    virtual void EncapsulatingOver() = 0;

protected:
    ~EncapsulatingDelegate() = default;
};

class Encapsulator {
public:
    // Deletes an existing file at the path.
    explicit Encapsulator(const std::string& fileName);
    // Cancels and joins a running encoding.
    ~Encapsulator();
    Encapsulator(const Encapsulator&) = delete;
    Encapsulator& operator=(const Encapsulator&) = delete;

    // Cancels any running encoding, takes the new path (deleting a file there) and empties the
    // buffers.
    void ResetWithFileName(const std::string& fileName);
    // Starts the encoding thread and writes the two header pages on the calling thread.
    bool PrepareForEncapsulating();
    // Recording thread: queues PCM in 320-byte chunks; ignored unless more data is expected.
    void InputPCMData(const void* data, uint32_t size);
    // Ends the input; cancel drops the last page and the completion message.
    void StopEncapsulating(bool cancel);
    // Waits (bounded) for the encoding thread to end; false on time-out.
    bool WaitFinished(uint32_t timeoutMs);

    void SetDelegate(EncapsulatingDelegate* d) { m_pDelegate = d; }
    const std::string& GetFileName() const { return m_strFileName; }
    size_t GetTempBytes();
    bool IsMoreDataInputing() const { return m_bMoreData.load(std::memory_order_acquire); }
    bool IsCanceled() const { return m_bCanceled.load(std::memory_order_acquire); }
    uint32_t GetSerialNumber() const { return m_nSerial; }

private:
    void Operation();
    void WriteHeaderWithComment(const char* vendor);
    void OutputPage(const ogg_page& page);
    void SubmitPacket(const std::vector<uint8_t>& bytes, bool bos);
    void JoinOperation();

    std::string m_strFileName;
    std::vector<uint8_t> m_TempData;
    std::deque<std::vector<uint8_t>> m_PcmDatas;
    std::mutex m_PcmLock;
    std::atomic<bool> m_bMoreData{false};
    std::atomic<bool> m_bCanceled{false};
    EncapsulatingDelegate* m_pDelegate = nullptr;
    uint32_t m_nSerial = 0;
    // Written by the header writer before the thread starts, then by the thread alone.
    ogg_stream_state m_Stream{};
    bool m_bStreamOpen = false;
    int64_t m_nPacketCount = 0;
    int64_t m_nGranulepos = 0;
    std::unique_ptr<SThreadHelper<Encapsulator>> m_pThread;
    // Signalled when a chunk arrives or the input ends.
    SEvent m_Work;
};
