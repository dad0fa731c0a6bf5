// Ogg Vorbis fixtures: vorbisenc for writing, vorbisfile over memory for reference decodes.
#include "tests/audio/ogg_writer.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace znvtest {

// Builds Ogg Vorbis images in memory and decodes them again for comparison. EncodeOgg runs
// generated samples, such as those of Sine, through the real encoder, and DecodeOgg turns an image
// back into 16-bit PCM. TinyVorbisOgg instead packs its headers bit by bit, so a test can choose
// codebooks the encoder would not write, and WithHiddenImage buries one image inside a page body
// of another stream. All the writers queue packets on an ogg stream and append its pages to a
// string, headers before audio.
std::string EncodeOgg(int channels, int rate, int64_t frames, const SampleFn& sample)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Settings the encoder does not support give an empty string; the info is cleared on this path
    // too.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        return std::string();
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);

    std::string out;
    ogg_page og;
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Flush forces the headers out even when a page is not full, so that audio starts on a fresh
    // page as Vorbis requires. A page only points into the stream's memory, hence the copy before
    // the next call.
    while (ogg_stream_flush(&os, &og)) {
        out.append(reinterpret_cast<char*>(og.header), og.header_len);
        out.append(reinterpret_cast<char*>(og.body), og.body_len);
    }
    const int64_t chunk = 4096;
    int64_t done = 0;
    bool eos = false;
    while (!eos) {
        // 44100 frames go in as ten chunks of 4096 and one of 3140; the next pass gets n = 0 and
        // tells the encoder that the input has ended. With no frames at all that happens on the
        // first pass.
        int64_t n = std::min(chunk, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = sample(done + i, c);
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is taken here: the block goes through the bitrate manager, which hands out
            // the finished packets below.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    out.append(reinterpret_cast<char*>(og.header), og.header_len);
                    out.append(reinterpret_cast<char*>(og.body), og.body_len);
                    // The loop ends on the page flagged as last, not when the samples run out,
                    // because the encoder still holds blocks at that point.
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    // The info goes last, since the encoder state set up from it refers to it.
    vorbis_info_clear(&vi);
    return out;
}

// The phase comes from the absolute frame number, so the wave runs on smoothly across the
// encoder's chunks. The channel is ignored: all channels get the same signal.
SampleFn Sine(double hz, int rate, float amplitude)
{
    return [hz, rate, amplitude](int64_t frame, int) {
        return amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(frame) / rate));
    };
}

namespace {

struct MemSource {
    const std::string* bytes;
    size_t pos;
};

// Works like fread over the string: with 30 bytes left, a request for 100 items of size 1 copies
// 30 and returns 30, and at the end it returns 0. The position never passes the string's size.
size_t MemRead(void* ptr, size_t size, size_t count, void* src)
{
    MemSource* m = static_cast<MemSource*>(src);
    size_t want = size * count;
    size_t left = m->bytes->size() - m->pos;
    if (want > left) want = left;
    memcpy(ptr, m->bytes->data() + m->pos, want);
    m->pos += want;
    return size ? want / size : 0;
}

}  // namespace

std::vector<int16_t> DecodeOgg(const std::string& bytes, int* channels, int* rate)
{
    MemSource src{&bytes, 0};
    // With no seek callback the decoder treats the source as a plain stream and reads it front to
    // back.
    ov_callbacks cb = {&MemRead, nullptr, nullptr, nullptr};
    OggVorbis_File vf;
    std::vector<int16_t> pcm;
    if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) != 0) return pcm;
    vorbis_info* info = ov_info(&vf, -1);
    if (channels) *channels = info->channels;
    if (rate) *rate = static_cast<int>(info->rate);
    char buf[8192];
    int bs = 0;
    for (;;) {
        // Little-endian signed 16-bit samples, channels interleaved; n counts bytes, hence the
        // halving below. An error code ends the decode like the end of the data, keeping the PCM
        // gathered so far.
        long n = ov_read(&vf, buf, sizeof(buf), 0, 2, 1, &bs);
        if (n <= 0) break;
        size_t at = pcm.size();
        pcm.resize(at + static_cast<size_t>(n) / 2);
        memcpy(pcm.data() + at, buf, static_cast<size_t>(n));
    }
    ov_clear(&vf);
    return pcm;
}

double Rms(const std::vector<float>& samples, size_t from, size_t count)
{
    if (from >= samples.size()) return 0.0;
    // SIZE_MAX means up to the end and is handled apart because adding it to from would wrap
    // around. An empty range gives 0 rather than a division by zero.
    size_t end = count == SIZE_MAX ? samples.size() : std::min(samples.size(), from + count);
    double sum = 0.0;
    for (size_t i = from; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return end > from ? std::sqrt(sum / static_cast<double>(end - from)) : 0.0;
}

namespace {

void PutText(oggpack_buffer* b, const char* text)
{
    for (; *text; ++text) oggpack_write(b, static_cast<unsigned char>(*text), 8);
}

void PutHeaderStart(oggpack_buffer* b, int type)
{
    oggpack_write(b, static_cast<unsigned long>(type), 8);
    PutText(b, "vorbis");
}

// Largest v with v^dim <= entries: the value count of a lookup of type 1.
int LatticeValues(int entries, int dim)
{
    int v = 0;
    for (;;) {
        // Tests whether v + 1 still fits: with 8 entries and 2 dimensions, 1 and 4 fit but 9 does
        // not, so the result is 2. With no dimensions the power stays 1, so that case needs its
        // own exit.
        double power = 1.0;
        for (int i = 0; i < dim; ++i) power *= v + 1;
        if (dim == 0 || power > entries) return v;
        ++v;
    }
}

// A codebook of the given codeword lengths; lookup values of one bit when it has any.
void PutBook(oggpack_buffer* b, int dim, int lookup, const std::vector<int>& lengths)
{
    const int entries = static_cast<int>(lengths.size());
    bool sparse = false;
    for (int n : lengths) sparse = sparse || n == 0;
    oggpack_write(b, 0x564342, 24);
    oggpack_write(b, static_cast<unsigned long>(dim), 16);
    oggpack_write(b, static_cast<unsigned long>(entries), 24);
    oggpack_write(b, 0, 1);  // not ordered
    oggpack_write(b, sparse ? 1 : 0, 1);
    // Lengths 1 to 32 are stored less one in five bits. In a sparse book a flag comes first, and
    // an entry of length 0 is that flag alone.
    for (int n : lengths) {
        if (sparse) oggpack_write(b, n > 0 ? 1 : 0, 1);
        if (n > 0) oggpack_write(b, static_cast<unsigned long>(n - 1), 5);
    }
    oggpack_write(b, static_cast<unsigned long>(lookup), 4);
    if (lookup == 0) return;
    oggpack_write(b, 0, 32);                          // minimum 0
    // Vorbis packs floats as a 21-bit mantissa below an exponent biased by 788, so this is 1 times
    // 2 to the power 0.
    oggpack_write(b, (788ul << 21) | 1ul, 32);        // delta 1
    oggpack_write(b, 0, 4);                           // one bit a value
    oggpack_write(b, 0, 1);
    // Four entries of two dimensions take 2 shared values with lookup 1, but 8 with lookup 2.
    const int values = lookup == 1 ? LatticeValues(entries, dim) : entries * dim;
    for (int i = 0; i < values; ++i) oggpack_write(b, static_cast<unsigned long>(i & 1), 1);
}

// The packet borrows the buffer's memory, so the buffer must live until ogg_stream_packetin has
// copied it.
ogg_packet Packet(oggpack_buffer* b, long number, ogg_int64_t granule, bool last)
{
    ogg_packet p{};
    p.packet = oggpack_get_buffer(b);
    p.bytes = oggpack_bytes(b);
    p.b_o_s = number == 0;
    p.e_o_s = last;
    p.granulepos = granule;
    p.packetno = number;
    return p;
}

}  // namespace

std::string TinyVorbisOgg(const TinyVorbis& v)
{
    oggpack_buffer id, comment, setup, audio;
    oggpack_writeinit(&id);
    PutHeaderStart(&id, 1);
    oggpack_write(&id, 0, 32);     // version
    oggpack_write(&id, 1, 8);      // channels
    oggpack_write(&id, 8000, 32);  // rate
    for (int i = 0; i < 3; ++i) oggpack_write(&id, 0, 32);
    oggpack_write(&id, 8, 4);      // 256-sample blocks
    oggpack_write(&id, 8, 4);
    oggpack_write(&id, 1, 1);

    oggpack_writeinit(&comment);
    PutHeaderStart(&comment, 3);
    oggpack_write(&comment, 0, 32);
    oggpack_write(&comment, 0, 32);
    oggpack_write(&comment, 1, 1);

    oggpack_writeinit(&setup);
    PutHeaderStart(&setup, 5);
    // A spare book takes number 0 and moves the other two up by one. The count is stored less one:
    // 1 stands for two books, 2 for three.
    const unsigned long classBook = v.spareLengths.empty() ? 0 : 1;
    oggpack_write(&setup, classBook + 1, 8);  // two or three books
    if (classBook) PutBook(&setup, 1, 0, v.spareLengths);
    PutBook(&setup, v.classDim, 0, v.classLengths);
    PutBook(&setup, v.stageDim, v.stageLookup, v.stageLengths);
    oggpack_write(&setup, 0, 6);  // one time slot
    oggpack_write(&setup, 0, 16);
    oggpack_write(&setup, 0, 6);  // one floor, type 1, no partitions
    oggpack_write(&setup, 1, 16);
    oggpack_write(&setup, 0, 5);
    oggpack_write(&setup, 0, 2);
    oggpack_write(&setup, 8, 4);
    oggpack_write(&setup, 0, 6);  // one residue over the first 128 samples
    oggpack_write(&setup, static_cast<unsigned long>(v.residueType), 16);
    oggpack_write(&setup, 0, 24);
    oggpack_write(&setup, 128, 24);
    oggpack_write(&setup, 31, 24);  // partitions of 32
    oggpack_write(&setup, 0, 6);    // one classification
    oggpack_write(&setup, classBook, 8);      // the classification book
    oggpack_write(&setup, 1, 3);              // stage 0 only
    oggpack_write(&setup, 0, 1);
    oggpack_write(&setup, classBook + 1, 8);  // the stage book decodes it
    oggpack_write(&setup, 0, 6);    // one mapping: one submap, no coupling
    oggpack_write(&setup, 0, 16);
    oggpack_write(&setup, 0, 1);
    oggpack_write(&setup, 0, 1);
    oggpack_write(&setup, 0, 2);
    oggpack_write(&setup, 0, 8);
    oggpack_write(&setup, 0, 8);
    oggpack_write(&setup, 0, 8);
    oggpack_write(&setup, 0, 6);    // one mode
    oggpack_write(&setup, 0, 1);
    oggpack_write(&setup, 0, 16);
    oggpack_write(&setup, 0, 16);
    oggpack_write(&setup, 0, 8);
    oggpack_write(&setup, 1, 1);

    // An audio packet: floor present with two posts, then zero bits for every codeword.
    oggpack_writeinit(&audio);
    // A zero bit marks an audio packet; with a single mode no mode number follows.
    oggpack_write(&audio, 0, 1);
    oggpack_write(&audio, 1, 1);
    oggpack_write(&audio, 40, 8);
    oggpack_write(&audio, 40, 8);
    for (int i = 0; i < 64; ++i) oggpack_write(&audio, 0, 8);

    ogg_stream_state os;
    ogg_stream_init(&os, 77);
    ogg_packet p = Packet(&id, 0, 0, false);
    ogg_stream_packetin(&os, &p);
    p = Packet(&comment, 1, 0, false);
    ogg_stream_packetin(&os, &p);
    p = Packet(&setup, 2, 0, false);
    ogg_stream_packetin(&os, &p);
    std::string out;
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) {
        out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
        out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
    }
    for (long i = 0; i < 4; ++i) {
        // Blocks of 256 samples overlap by half, so each packet after the first completes 128
        // more: the positions are 0, 128, 256 and 384.
        p = Packet(&audio, 3 + i, i * 128, i == 3);
        ogg_stream_packetin(&os, &p);
    }
    while (ogg_stream_flush(&os, &og)) {
        out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
        out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
    }
    ogg_stream_clear(&os);
    for (oggpack_buffer* b : {&id, &comment, &setup, &audio}) oggpack_writeclear(b);
    return out;
}

std::string WithHiddenImage(const std::string& image, const std::string& hidden)
{
    ogg_stream_state os;
    ogg_stream_init(&os, 9);
    // The first byte matches a Vorbis identification header but the name does not, so the stream
    // reads as another codec. The hidden image's pages lie inside this one packet, where walking
    // from page to page would step over them.
    std::string body = std::string(1, char(1)) + "carrier" + hidden;
    ogg_packet p = {};
    p.packet = reinterpret_cast<unsigned char*>(&body[0]);
    p.bytes = static_cast<long>(body.size());
    p.b_o_s = 1;
    p.e_o_s = 1;
    ogg_stream_packetin(&os, &p);
    std::string out = image;
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) {
        out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
        out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
    }
    ogg_stream_clear(&os);
    return out;
}

}  // namespace znvtest
