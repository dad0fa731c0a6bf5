// Particle material bodies and batch keys; the run-time materials' registration.
#include "engine/graphic/special_material.h"

#include <cstdlib>

#include "base/crc32.h"

// Registers the special material classes and gives the two particle materials their reference
// handling, batch key and archive bodies. Setters and destructors go through Hold, while loading
// goes through ReadTypedRef, which takes over the reference the archive hands out.
// SNoiseParticelMaterial appends its own words and textures to the particle body, so the base must
// be read or written first. Storing writes the newest layout; only loading looks at the version.
ZNV_IMPLEMENT_CLASS(SParticleMaterial)
ZNV_IMPLEMENT_CLASS(SNoiseParticelMaterial)
ZNV_IMPLEMENT_CLASS(STerrainMaterial)
ZNV_IMPLEMENT_CLASS(SFluidMaterial)
ZNV_IMPLEMENT_CLASS(SProjectMaterial)
ZNV_IMPLEMENT_CLASS(SGrayMaterial)
ZNV_IMPLEMENT_CLASS(SColorCoverMaterial)
ZNV_IMPLEMENT_CLASS(SPointSpriteMaterial)
ZNV_IMPLEMENT_CLASS(SEdgeMaterial)
ZNV_IMPLEMENT_CLASS(SZPassMaterial)
ZNV_IMPLEMENT_CLASS(SShadowMaterial)
ZNV_IMPLEMENT_CLASS(SNormalMapMaterial)

namespace {

// Version from which a particle body stores its batch key.
constexpr int VERSION_BATCH_KEY = 321;
// Versions of the noise particle's later words.
constexpr int VERSION_NOISE_DRIFT = 328;
constexpr int VERSION_NOISE_SEVENTH = 329;

// Swaps the object in slot for value, either of which may be null. The new object gains its
// reference before the old one loses its own, so setting the object already held cannot destroy it
// halfway.
template <class T>
void Hold(T*& slot, T* value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

// Reads a reference and keeps it only when it is of class desc.
template <class T>
void ReadTypedRef(SArchive& archive, T*& slot, const SCRuntime* desc)
{
    if (slot)
        slot->Release();
    // Cleared before the read, so a missing object or one of another class leaves null rather than
    // the pointer just released.
    slot = nullptr;
    SGraphicObject* object = nullptr;
    SReadObjectRef(archive, &object);
    // The reference that came with the object moves into slot, hence no AddRef here; an object of
    // the wrong class has to be released instead.
    if (object && object->IsKindOf(desc))
        slot = static_cast<T*>(object);
    else if (object)
        object->Release();
}

}  // namespace

// ---- SParticleMaterial ---------------------------------------------------------------------------

SParticleMaterial::SParticleMaterial()
{
    m_nDepthWrite = 0;
    m_nTwoSided = 1;
    m_nBlendMode = 3;
}

SParticleMaterial::~SParticleMaterial()
{
    // The type is spelled out because it cannot be deduced from nullptr.
    Hold<SMaterial>(m_pTexture, nullptr);
    Hold<STexture>(m_pBumpTexture, nullptr);
    Hold<STexCoordFilter>(m_apFilter[0], nullptr);
    Hold<STexCoordFilter>(m_apFilter[1], nullptr);
}

void SParticleMaterial::SetTexture(SMaterial* texture) { Hold(m_pTexture, texture); }
void SParticleMaterial::SetBumpTexture(STexture* texture) { Hold(m_pBumpTexture, texture); }
void SParticleMaterial::SetFilter(int index, STexCoordFilter* filter) { Hold(m_apFilter[index], filter); }

STexture* SParticleMaterial::GetBumpTexture() const
{
    return m_pBumpTexture && m_pBumpTexture->IsKindOf(&ZNV_RUNTIME_CLASS(STexture)) ? m_pBumpTexture : nullptr;
}

// The order of the words is part of the key, and keys are stored in files, so changing the list or
// its order makes new keys disagree with stored ones.
uint32_t SParticleMaterial::MakeBatchKey() const
{
    const uint32_t words[13] = {m_nBlendMode,     m_nTwoSided, m_nAlphaTest,          m_nCompilerFlag, m_nSecondCoord,
                                m_nBlendSwitch,   m_nColorOperation, m_nFilterSwitch, m_nDarken,       m_nDepthWrite,
                                m_nColorMode,     m_ConstColor.ToARGB(), m_nAlphaAsColor};
    uint8_t bytes[sizeof(words)];
    // Each word is laid out low byte first by shifting, so the key does not depend on the
    // machine's byte order: 3 becomes 3, 0, 0, 0.
    for (size_t i = 0; i < 13; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
    return SToCrc32(bytes, static_cast<int>(sizeof(bytes)));
}

void SParticleMaterial::Serialize(SArchive& archive)
{
    SMaterial::Serialize(archive);
    // The colour travels as one packed word so that the loop below can treat it like the others;
    // it is unpacked again after the loop.
    uint32_t color = m_ConstColor.ToARGB();
    // The fields are public and may have changed since the last key, so it is made afresh before
    // it is written.
    if (archive.IsStoring())
        m_nBatchKey = MakeBatchKey();
    uint32_t* words[] = {&m_nParameter1, &color, &m_nColorMode, &m_nSecondCoord, &m_nBlendSwitch,
                         &m_nAlphaAsColor, &m_nFilterSwitch, &m_nDarken, &m_nColorOperation};
    for (uint32_t* w : words)
        SArReadOrWrite(archive, *w);
    m_ConstColor = SColorI::FromARGB(color);
    // Bodies before version 321 carry no key. It is then computed here, after the loop and the
    // colour, because it depends on the values just read.
    if (archive.IsStoring() || archive.Version() >= VERSION_BATCH_KEY)
        SArReadOrWrite(archive, m_nBatchKey);
    else
        m_nBatchKey = MakeBatchKey();
    m_Bump.Serialize(archive);
    if (archive.IsStoring()) {
        SWriteObjectRef(archive, m_pTexture);
        SWriteObjectRef(archive, m_pBumpTexture);
        SWriteEmbeddedObject(archive, m_apFilter[0]);
        SWriteEmbeddedObject(archive, m_apFilter[1]);
        return;
    }
    // Loading keeps only an STexture here, although the field and SetTexture take any SMaterial.
    ReadTypedRef(archive, m_pTexture, &ZNV_RUNTIME_CLASS(STexture));
    ReadTypedRef(archive, m_pBumpTexture, &ZNV_RUNTIME_CLASS(STexture));
    for (STexCoordFilter*& filter : m_apFilter) {
        // The old filter goes first, so the slot is null if the archive yields no filter.
        Hold<STexCoordFilter>(filter, nullptr);
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(archive, &object);
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(STexCoordFilter)))
            filter = static_cast<STexCoordFilter*>(object);
        else if (object)
            object->Release();
    }
}

uint32_t SParticleMaterial::GetMemBytes()
{
    // Counts the base texture only; the bump texture and the filters are left out.
    return GetClass()->m_nObjectSize + (m_pTexture ? m_pTexture->GetMemBytes() : 0);
}

// ---- SNoiseParticelMaterial ----------------------------------------------------------------------

SNoiseParticelMaterial::SNoiseParticelMaterial()
    : m_fRandomPhase(static_cast<float>(rand()) / 2147483648.0f)
{
}

SNoiseParticelMaterial::~SNoiseParticelMaterial()
{
    for (SBitmapMaterial*& texture : m_apTexture)
        Hold<SBitmapMaterial>(texture, nullptr);
}

void SNoiseParticelMaterial::SetNoiseTexture(int index, SBitmapMaterial* texture) { Hold(m_apTexture[index], texture); }

void SNoiseParticelMaterial::Serialize(SArchive& archive)
{
    SParticleMaterial::Serialize(archive);
    const bool storing = archive.IsStoring();
    const int version = archive.Version();
    for (int i = 0; i < 6; ++i)
        SArReadOrWrite(archive, m_afNoise[i]);
    // The seventh value came in version 329 but sits before m_nCombine, not at the end. A version
    // 328 body therefore skips it and still reads the drift and mode below; without the test every
    // later word would shift by four bytes.
    if (storing || version >= VERSION_NOISE_SEVENTH)
        SArReadOrWrite(archive, m_afNoise[6]);
    SArReadOrWrite(archive, m_nCombine);
    if (storing || version >= VERSION_NOISE_DRIFT) {
        SArReadOrWrite(archive, m_afDrift[0]);
        SArReadOrWrite(archive, m_afDrift[1]);
        SArReadOrWrite(archive, m_nNoiseMode);
    }
    for (SBitmapMaterial*& texture : m_apTexture) {
        if (storing)
            SWriteObjectRef(archive, texture);
        else
            ReadTypedRef(archive, texture, &ZNV_RUNTIME_CLASS(SBitmapMaterial));
    }
}
