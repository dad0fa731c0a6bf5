// Effect files: effect and emitter bodies read at the current and at older versions.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/core/graphic_object.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_class_registry.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_sound.h"
#include "file/archive.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/engine_fixture.h"

namespace {

// A file may ask for pools of up to 65,536 particles of 256 bytes (the reader's bound, tested on
// its own); clearing such pools under the sanitizers would cost a second an input, while a few
// slots reach the same code. Pools are held to this size after every read.
constexpr int32_t kPoolSlots = 8;

// Lowers the pool size to kPoolSlots and leaves smaller values as read. It has to run between the
// read and Init or the first update. Null is accepted, so the result of GetEmitter can be passed
// straight in.
void HoldPool(SParticleEmitter* emitter)
{
    if (emitter != nullptr && emitter->m_MaxParticles > kPoolSlots)
        emitter->m_MaxParticles = kPoolSlots;
}

// Reads the bytes into the object as if written at the given version. The failure state is shared
// between archives, so it is cleared before the read and again after it; otherwise a truncated
// input would affect the next read. Callers are not told of a failure and go on with whatever the
// object holds by then.
void ReadAs(SGraphicObject* object, const uint8_t* data, size_t size, int version)
{
    SArClearFailure();
    SGMemArchive archive(reinterpret_cast<const char*>(data), static_cast<unsigned>(size), version);
    object->Serialize(archive);
    SArClearFailure();
}

// The drawing kinds: each reads its own fields after the base body.
const char* const kKinds[] = {"SSpriteEmitter", "SSimpleEmitter", "SSparkEmitter", "STrailEmitter",
                              "STraceRibbonEmitter", "SRibbonEmitter", "SRingEmitter", "SBeamEmitter", "SFogEmitter",
                              "SProjectEmitter", "SAnimCoverEmitter", "SLightEmitter",
                              "SEffectEmitter", "SSkeletalmeshEmitter", "SMeshEmitter"};

// Creates an emitter by class name, fills it from the input at version 333, and plays three frames
// inside an effect, writing out its geometry after each update and render. A name the registry
// cannot create is skipped.
void PlayKind(const char* kind, const uint8_t* data, size_t size)
{
    SParticleEmitter* e = static_cast<SParticleEmitter*>(SCRuntime::CreateObjectByName(kind));
    if (e == nullptr)
        return;
    ReadAs(e, data, size, 333);
    HoldPool(e);
    SEffect* effect = new SEffect;
    effect->AddEmitter(e);
    e->Init(kPoolSlots);
    e->EmitParticles(3);
    SViewport viewport;
    for (int i = 0; i < 3; ++i) {
        e->Update(0.1f);
        e->Render(nullptr, &viewport);
        // Sized afresh each frame, because the update may change how much geometry there is. The
        // extra byte keeps the buffer non-empty when both sizes are 0. Indices are written over
        // the vertices from the same start, which is fine as the contents are not looked at.
        std::vector<uint8_t> out(static_cast<size_t>(e->GetVertexDataSize()) +
                                 static_cast<size_t>(e->GetIndexDataSize()) + 1);
        e->FillVertices(out.data());
        e->FillIndices(out.data());
    }
    // The effect goes first; the emitter is still held by the reference from its creation, dropped
    // next.
    effect->Release();
    e->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Has to run before CreateObjectByName is used, both for the seeds below and for the inputs
    // later.
    SRegisterEffectClasses();
    SParticleEmitter plain;
    SParticleEmitter full;
    full.m_ColorCurve = {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}};
    full.m_SizeCurve = {{2, 2, 2, 0.5f}};
    full.m_AlphaTestCurve = {{0.5f, 1}};
    full.m_Scripts = {{"x = 1"}};
    SParticleSound* sound = new SParticleSound;
    sound->SetName("s");
    sound->m_SoundPath = "AUDIO/a.ogg";
    // The null entry puts an empty slot into the seed's sound list.
    full.m_Sounds = {sound, nullptr};
    SEffect effect;
    effect.m_NotifyTimes = {0.5f};
    effect.m_Dilations = {{2.0f, 0.0f}, {1.0f, 1.0f}};
    SParticleEmitter* inner = new SParticleEmitter;
    inner->m_ColorCurve = full.m_ColorCurve;
    effect.AddEmitter(inner);
    // The effect keeps its own reference from AddEmitter, so the emitter is still there when the
    // effect is written out below.
    inner->Release();
    std::vector<std::string> seeds = {znvtest::BodyBytes(&plain), znvtest::BodyBytes(&full), znvtest::BodyBytes(&effect)};
    for (const char* kind : kKinds) {
        SGraphicObject* e = static_cast<SGraphicObject*>(SCRuntime::CreateObjectByName(kind));
        if (e) {
            seeds.push_back(znvtest::BodyBytes(e));
            e->Release();
        }
    }
    znvfuzz::WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* kind : kKinds)
        PlayKind(kind, data, size);
    // Older versions take other paths through the readers; the lone emitter is played at 333 only,
    // while the effect is cloned and updated at all three versions.
    for (int version : {333, 331, 321}) {
        SParticleEmitter* emitter = new SParticleEmitter;
        ReadAs(emitter, data, size, version);
        HoldPool(emitter);
        if (version == 333) {
            // Whatever the file held, the emitter plays a few frames.
            SEffect* effect = new SEffect;
            effect->AddEmitter(emitter);
            emitter->Init(kPoolSlots);
            emitter->Retrigger();
            emitter->EmitParticles(3);
            for (int i = 0; i < 4; ++i)
                emitter->Update(0.1f);
            effect->Release();
        }
        emitter->Release();
        SEffect* effect = new SEffect;
        ReadAs(effect, data, size, version);
        // The effect's emitters came out of the file with their own pool sizes, so they are held
        // down before Clone copies the effect and the copy is updated.
        for (int i = 0; i < effect->GetEmitterCount(); ++i)
            HoldPool(effect->GetEmitter(i));
        effect->FileOverlapAsynComplete(nullptr, 1);
        SEffect* instance = new SEffect;
        // The instance plays only if the clone succeeds, but is released either way.
        if (effect->Clone(instance))
            for (int i = 0; i < 3; ++i)
                instance->UpdateEmitters(0.1f);
        instance->Release();
        effect->Release();
    }
    return 0;
}
