// Camera tracks: the track body with its key points and markers at the current and older
// versions, then the path build and poses along it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/camera_action.h"
#include "engine/core/object.h"
#include "file/archive.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/engine_fixture.h"

namespace {

// Feeds arbitrary bytes to the camera track reader and, when they are accepted, builds the path
// and asks for poses along it. Key makes the key points for the seed tracks, whose serialised
// bodies give the fuzzer well-formed input to start from. Each input is read twice, once per
// archive version, into a new track.
SCameraKeyPoint* Key(float x, float duration, uint32_t curved, uint32_t mode)
{
    SCameraKeyPoint* k = new SCameraKeyPoint;
    k->SetPosition(SVector3(x, 0, x / 2));
    k->m_fSegmentDuration = duration;
    k->m_nCurved = curved;
    k->m_nRotationMode = mode;
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SRegisterEngineCoreClasses();
    SCameraAction* track = new SCameraAction;
    track->AddKeyPoint(Key(0, 1, 1, 3));
    SCameraKeyPoint* k = Key(300, 2, 0, 2);
    // The null marker puts an empty slot into the seed beside a real one.
    k->m_Markers = {new SCameraSubKeyAction, nullptr};
    k->m_nSampleCount = 7;
    track->AddKeyPoint(k);
    track->AddKeyPoint(Key(900, 0.5f, 1, 1));
    std::vector<std::string> seeds = {znvtest::BodyBytes(track)};
    track->Release();
    SCameraAction empty;
    seeds.push_back(znvtest::BodyBytes(&empty));
    znvfuzz::WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int version : {333, 303}) {
        SCameraAction* track = new SCameraAction;
        // The failure flag outlives a single archive, so it is cleared before reading; a failure
        // left from the previous round would otherwise skip the path and pose calls.
        SArClearFailure();
        SGMemArchive archive(reinterpret_cast<const char*>(data), static_cast<unsigned>(size), version);
        track->Serialize(archive);
        if (!SArFailed()) {
            track->BuildPath();
            for (float f : {0.0f, 0.3f, 0.999f, 1.0f})
                track->ApplyAt(f);
            SVector3 position;
            SQuaternion rotation;
            track->EvaluateAt(2.0f, 1.0f, 1, SQuaternion(), SVector3(), &position, &rotation);
            track->EvaluateBetween(-1, -1, 0.5f, 1.0f, &position, &rotation);
            track->Stop();
        }
        SArClearFailure();
        track->Release();
    }
    return 0;
}
