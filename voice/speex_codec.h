// SpeexCodec: narrow-band Speex encoding and decoding of 160-sample frames.
#pragma once

#include <speex/speex.h>

#include <cstdint>
#include <vector>

class SpeexCodec {
public:
    enum { FRAME_SAMPLES = 160, MAX_PACKET = 200 };

    SpeexCodec() = default;
    ~SpeexCodec();
    SpeexCodec(const SpeexCodec&) = delete;
    SpeexCodec& operator=(const SpeexCodec&) = delete;

    // Quality 1..10; other values leave the codec as it is. Nested opens only count.
    bool Open(int quality);
    // One close per open; the last releases the coder states.
    void Close();
    bool IsOpen() const { return m_nOpened > 0; }

    // Encodes one frame of count samples (the kit passes 160); empty when closed.
    std::vector<uint8_t> Encode(const int16_t* samples, int count);
    // Decodes one packet (at most 200 bytes are read) into out (room for a frame); the frame
    // size, or 0 when closed.
    int Decode(const uint8_t* packet, int length, int16_t* out);

    int GetEncodeFrameSize() const { return m_nEncodeFrameSize; }
    int GetDecodeFrameSize() const { return m_nDecodeFrameSize; }

private:
    int m_nOpened = 0;
    int m_nEncodeFrameSize = 0;
    int m_nDecodeFrameSize = 0;
    SpeexBits m_EncodeBits{};
    SpeexBits m_DecodeBits{};
    void* m_pEncodeState = nullptr;
    void* m_pDecodeState = nullptr;
};
