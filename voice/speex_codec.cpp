// SpeexCodec over libspeex.
#include "voice/speex_codec.h"

#include <algorithm>
#include <cstring>

SpeexCodec::~SpeexCodec()
{
    while (m_nOpened > 0) Close();
}

bool SpeexCodec::Open(int quality)
{
    if (quality < 1 || quality > 10) return false;
    // Only the first open creates the states; a nested one just adds to the count and its quality
    // is not applied: Open(3) and then Open(8) stays at 3.
    if (m_nOpened++ > 0) return true;
    speex_bits_init(&m_EncodeBits);
    speex_bits_init(&m_DecodeBits);
    m_pEncodeState = speex_encoder_init(&speex_nb_mode);
    m_pDecodeState = speex_decoder_init(&speex_nb_mode);
    speex_encoder_ctl(m_pEncodeState, SPEEX_SET_QUALITY, &quality);
    speex_encoder_ctl(m_pEncodeState, SPEEX_GET_FRAME_SIZE, &m_nEncodeFrameSize);
    speex_decoder_ctl(m_pDecodeState, SPEEX_GET_FRAME_SIZE, &m_nDecodeFrameSize);
    return true;
}

void SpeexCodec::Close()
{
    // After two opens the first Close goes from 2 to 1 and returns; the second reaches 0 and
    // frees. A surplus Close changes nothing.
    if (m_nOpened <= 0 || --m_nOpened > 0) return;
    speex_bits_destroy(&m_EncodeBits);
    speex_bits_destroy(&m_DecodeBits);
    speex_encoder_destroy(m_pEncodeState);
    speex_decoder_destroy(m_pDecodeState);
    m_pEncodeState = nullptr;
    m_pDecodeState = nullptr;
}

std::vector<uint8_t> SpeexCodec::Encode(const int16_t* samples, int count)
{
    std::vector<uint8_t> out;
    if (!IsOpen() || !samples || count < m_nEncodeFrameSize) return out;
    spx_int16_t frame[FRAME_SAMPLES];
    // A copy, as speex_encode_int takes a non-const pointer. Samples past the first 160 are
    // ignored.
    memcpy(frame, samples, sizeof(frame));
    // Each packet holds one frame: the bits start empty for every frame.
    speex_bits_reset(&m_EncodeBits);
    speex_encode_int(m_pEncodeState, frame, &m_EncodeBits);
    char bytes[MAX_PACKET];
    int n = speex_bits_write(&m_EncodeBits, bytes, std::min<int>(MAX_PACKET, m_nEncodeFrameSize));
    out.assign(bytes, bytes + n);
    return out;
}

int SpeexCodec::Decode(const uint8_t* packet, int length, int16_t* out)
{
    if (!IsOpen() || !packet || length <= 0 || !out) return 0;
    speex_bits_read_from(&m_DecodeBits, reinterpret_cast<const char*>(packet), std::min<int>(length, MAX_PACKET));
    // A packet that does not decode becomes one frame of silence and still counts as a full frame,
    // so the clip keeps its timing.
    if (speex_decode_int(m_pDecodeState, &m_DecodeBits, out) != 0) memset(out, 0, sizeof(int16_t) * m_nDecodeFrameSize);
    return m_nDecodeFrameSize;
}
