// The clip reader: Ogg sync and stream states over the clip, one Speex decoder per clip.
#include "voice/decapsulator.h"

#include <ogg/ogg.h>

#include <cstring>

#include "voice/encapsulator.h"
#include "voice/speex_codec.h"

// Feeds the clip to libogg in pieces, takes whole pages out, and passes the packets of the audio
// pages through one decoder to the sink. pageNo drives the order: 0 looks for the header page, 1
// skips the page after it, and from 2 on pages go into the stream state. Ogg failures set complete
// to false with an error text, whereas a stop through keepGoing leaves complete true. All ways out
// of the loop meet at the same cleanup.
SVoiceDecodeResult SDecodeVoiceClip(const std::string& clip, const SVoicePcmSink& sink,
                                    const std::atomic<bool>* keepGoing)
{
    SVoiceDecodeResult result;
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_sync_init(&sync);
    bool streamReady = false;
    int pageNo = 0;
    size_t offset = 0;
    SpeexCodec codec;
    codec.Open(voiceclip::kQuality);
    int16_t frame[voiceclip::kFrameSamples];
    for (;;) {
        // Checked once per piece, so the pages completed by the current piece are still delivered
        // after a stop request.
        if (keepGoing && !keepGoing->load(std::memory_order_acquire)) break;
        // A piece shorter than 4096 marks the end. A clip of 10000 bytes is read as 4096, 4096 and
        // 1808; one of 8192 needs a third, empty piece.
        size_t chunk = clip.size() - offset < 4096 ? clip.size() - offset : 4096;
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(chunk));
        if (!buffer) {
            result.complete = false;
            result.error = "error:the number of bytes written overflows the internal storage of the ogg_sync_state "
                           "struct or an internal error occurred.";
            break;
        }
        memcpy(buffer, clip.data() + offset, chunk);
        offset += chunk;
        if (ogg_sync_wrote(&sync, static_cast<long>(chunk)) != 0) {
            result.complete = false;
            result.error = "error:the number of bytes written overflows the internal storage of the ogg_sync_state "
                           "struct or an internal error occurred.";
            break;
        }
        ogg_page page;
        int got;
        bool failed = false;
        while ((got = ogg_sync_pageout(&sync, &page)) != 0) {
            if (got < 0) continue;  // sync lost: skipped bytes, go on
            if (pageNo == 0) {
                // The header is recognised by its body size alone, which works because the writer
                // flushes the header packet into a page of its own.
                if (page.body_len != static_cast<long>(voiceclip::kHeaderBytes)) continue;
                if (streamReady) ogg_stream_clear(&stream);
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                streamReady = true;
                pageNo = 1;
                continue;
            }
            if (pageNo == 1) {
                pageNo = 2;
                continue;
            }
            // The stream state was set up with the header page's serial number, so a page with
            // another serial number is refused here and ends the decoding.
            if (ogg_stream_pagein(&stream, &page) != 0) {
                result.complete = false;
                result.error = "ogg_stream_pagein failure";
                failed = true;
                break;
            }
            ogg_packet packet;
            int out;
            // The header pages never enter the stream state: the first audio page reads as a gap (-1).
            while ((out = ogg_stream_packetout(&stream, &packet)) != 0) {
                if (out < 0) continue;
                int n = codec.Decode(packet.packet, static_cast<int>(packet.bytes), frame);
                // After the header pages this counts packets, not pages; the tests above need only
                // that it stays at 2 or more.
                ++pageNo;
                if (n <= 0) continue;
                // frame is reused for the next packet, so the sink must copy samples it wants to
                // keep.
                sink(frame, static_cast<size_t>(n));
                // Two bytes per sample: a full frame of 160 samples adds 320.
                result.pcmBytes += static_cast<uint32_t>(n) * 2;
            }
        }
        if (failed || chunk < 4096) break;
    }
    codec.Close();
    // The stream state exists only once a header page has been found.
    if (streamReady) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return result;
}
