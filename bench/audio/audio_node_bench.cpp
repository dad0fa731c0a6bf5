// A sound node's frame check on openal-soft's loopback device: the play-state query and the range
// test of a node whose sound is cached but not playing.
#include <benchmark/benchmark.h>

#include <AL/alc.h>
#include <AL/alext.h>

#include <string>
#include <vector>

#include "audio/audio_class_registry.h"
#include "audio/audio_node.h"
#include "audio/audio_system.h"
#include "engine/core/object.h"

namespace {

ALCdevice* OpenLoopback(const char* name)
{
    if (name) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open ? open(nullptr) : nullptr;
}

const ALCint kAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                              ALC_FREQUENCY, 44100, 0};
const SAudioDeviceProvider kLoopback = {&OpenLoopback, kAttributes};

// 64 nodes out of the listener's range, as in an idle scene.
void BM_SoundNodeUpdate(benchmark::State& state)
{
    SRegisterAudioClasses();
    SAudioSystem* audio = SAudioSystem::Create(kLoopback);
    if (!audio || !audio->Init(1.0f, 32, 0, false)) {
        state.SkipWithError("no loopback device");
        if (audio) audio->Release();
        return;
    }
    std::vector<SAudio*> nodes;
    for (int i = 0; i < 64; ++i) {
        auto* node = static_cast<SAudio*>(SCRuntime::CreateObjectByName("SAudio"));
        node->SetSound("Audio/Ambient/Forest_Wind_" + std::to_string(i) + ".ogg");
        node->SetPosition(SVector3(10000.0f, 0.0f, float(i)));
        nodes.push_back(node);
    }
    for (auto _ : state)
        for (SAudio* node : nodes) node->Update(0.04f);
    state.SetItemsProcessed(state.iterations() * int64_t(nodes.size()));
    for (SAudio* node : nodes) node->Release();
    audio->Release();
}
BENCHMARK(BM_SoundNodeUpdate);

}  // namespace
