// Ogg sounds and music: the setup check, then the sound resource's whole decode and the
// streamed, looping decode of the same file.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_class_registry.h"
#include "audio/audio_file.h"
#include "audio/ogg_stream.h"
#include "audio/vorbis_setup.h"
#include "file/sfile.h"
#include "tests/audio/ogg_writer.h"
#include "tests/fuzz/fuzz_support.h"

// vorbisfile drops a few bytes of its own when an open fails on a damaged stream, and the stream
// information it had libvorbis read for a link it then gives up on (the unwinder sees only
// libvorbis's frames there); that is the libraries', not the reader's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\nleak:libvorbis.so\n"; }

namespace {

// A book before the classification book whose codes leave its tree half empty.
std::string DamagedTree()
{
    znvtest::TinyVorbis v;
    v.spareLengths = {1, 2};
    v.residueType = 2;
    return znvtest::TinyVorbisOgg(v);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SRegisterAudioClasses();
    znvfuzz::WriteSeeds({
        znvtest::EncodeOgg(1, 8000, 2000, znvtest::Sine(440, 8000)),
        znvtest::EncodeOgg(2, 11025, 3000, znvtest::Sine(200, 11025)),
        znvtest::TinyVorbisOgg({}),
        znvtest::TinyVorbisOgg({3, 1, 1}),
        znvtest::WithHiddenImage(znvtest::TinyVorbisOgg({}), znvtest::TinyVorbisOgg({3, 1, 1})),
        DamagedTree(),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = znvfuzz::WriteScratchFile("input.ogg", data, size);
    SAudioFile* sound = static_cast<SAudioFile*>(SCRuntime::CreateObject(&ZNV_RUNTIME_CLASS(SAudioFile)));
    sound->SetFile(path.c_str(), SAudioFile::KIND_OGG, 0, 1);
    sound->FileOverlapped(nullptr, nullptr, 0, 0, nullptr);
    sound->Release();

    SFile file;
    if (!file.Open(path.c_str(), nullptr, 2, 1)) return 0;
    OggVorbis_File stream;
    if (SOggOpen(&file, &stream, path.c_str())) {
        // As the music thread decodes: 16 KiB blocks, looping through ov_pcm_seek(0) at each end,
        // so a short stream is sought back to its start several times.
        std::vector<uint8_t> block(16384);
        SOggDecodeState state;
        state.loop = 1;
        for (int i = 0; i < 8; ++i) SOggDecode(&stream, static_cast<uint32_t>(block.size()), block.data(), &state);
        ov_clear(&stream);
    }
    (void)file.Close();
    return 0;
}
