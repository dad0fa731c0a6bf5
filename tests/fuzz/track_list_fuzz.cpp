// The map camera-track list the loader thread reads at its start: the bytes as the track file of
// a map on the list (two skipped blocks, then embedded tracks of any class), loaded into the
// table, post-loaded as the engine thread does, and released.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/camera_action.h"
#include "engine/core/object.h"
#include "engine/graphic/file_loader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Each input becomes the track file of the map "town", which a fresh loader then reads into a
// fresh table, while the map list and the file of "field" are written once and stay the same. The
// helpers build valid track files for the seeds, and the one for "field". Paths are relative, so
// the initializer's change of directory must come before the first input is written.
std::string TrackFile(const std::string& tracks, uint32_t count, uint32_t magic = SRESOURCE_MAGIC)
{
    // The count is written as given and not derived from the tracks, so a caller that wants a
    // readable file must keep both in step: the first seed passes three tracks and 3.
    return znvtest::Le32(magic) + znvtest::Le32(333) + znvtest::Text("first block") + znvtest::Text("second") +
           znvtest::Le32(count) + tracks;
}

std::string Embedded(const char* name, float length)
{
    SCameraAction* track = new SCameraAction;
    track->SetName(name);
    // A length of 300 gives keys at x 0, 300 and 600 with z 0, 100 and 200; the first is not
    // curved, the other two are.
    for (float x : {0.0f, length, 2 * length}) {
        SCameraKeyPoint* k = new SCameraKeyPoint;
        k->SetPosition(SVector3(x, 0, x / 3));
        k->m_nCurved = x > 0 ? 1 : 0;
        track->AddKeyPoint(k);
    }
    const std::string bytes =
        znvtest::Le32(1) + znvtest::Text("SCameraAction") + znvtest::Text(name) + znvtest::BodyBytes(track);
    track->Release();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SRegisterEngineCoreClasses();
    znvfuzz::WriteSeeds({
        TrackFile(Embedded("intro", 300) + Embedded("outro", 10) + Embedded("intro", 5), 3),
        TrackFile("", 0),
        TrackFile(znvtest::Le32(1) + znvtest::Text("SCameraKeyPoint") + znvtest::Text("k") + znvtest::Le32(0), 1),
    });
    if (chdir(znvfuzz::ScratchDir().c_str()) != 0)
        abort();
    // The list mixes line endings, has an empty line, names "town" twice and ends without a line
    // break.
    znvtest::WriteFile("settings/graphic/mapcurve.txt", "town\r\n\ntown\nfield");
    znvtest::WriteFile("map/track/field.Matinee", TrackFile(Embedded("f", 100), 1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    znvtest::WriteFile("map/track/town.Matinee", std::string(reinterpret_cast<const char*>(data), size));
    SFileAsynLoader loader;
    SMapCurveTable curves;
    SArClearFailure();
    loader.LoadMapCurves(curves);
    curves.PostLoadAll();
    // The cast gives null for a null entry or an object of another class, which is then skipped.
    for (const auto& [map, tracks] : curves.maps)
        for (const auto& [key, object] : tracks)
            if (SCameraAction* track = dynamic_cast<SCameraAction*>(object)) {
                track->BuildPath();
                track->ApplyAt(0.5f);
                track->Stop();
            }
    curves.Clear();
    SArClearFailure();
    return 0;
}
