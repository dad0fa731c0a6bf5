// Colour sources, operators and the surface material: colours, slot links and bodies.
#include "engine/graphic/color_material.h"

#include <cmath>

#include "base/fast_math.h"
#include "engine/core/graphic_log.h"

// Stores and loads material nodes, evaluates animated colours, and reports memory use and the need
// for sorting. Each Serialize runs one member order for both directions, base class first, so that
// order is the stored format. Operators and the surface material hold a reference to each of their
// inputs: the setters take it, loading replaces it and the destructors give it back. Memory totals
// and the sorting answer are gathered by following those same pointers.
ZNV_IMPLEMENT_ABSTRACT_CLASS(SColorArgument)
ZNV_IMPLEMENT_CLASS(SConstColor)
ZNV_IMPLEMENT_CLASS(SAniColor)
ZNV_IMPLEMENT_CLASS(SVertexColor)
ZNV_IMPLEMENT_CLASS(SColorFilter)
ZNV_IMPLEMENT_CLASS(SBlendOperator)
ZNV_IMPLEMENT_CLASS(SBumpOperator)
ZNV_IMPLEMENT_ABSTRACT_CLASS(SUserMaterial)
ZNV_IMPLEMENT_CLASS(SFinalMaterial)

namespace {

// A colour is stored as its four bytes in memory order, which is its 0xAARRGGBB value.
void ReadOrWriteColor(SArchive& archive, SColorI& c)
{
    // Works in both directions: storing writes v and rebuilds the same colour, loading overwrites
    // v first.
    uint32_t v = c.ToARGB();
    SArReadOrWrite(archive, v);
    c = SColorI::FromARGB(v);
}

uint32_t InputMemBytes(SMaterial* input) { return input ? input->GetMemBytes() : 0; }

}  // namespace

// ---- Colour sources ------------------------------------------------------------------------------

uint32_t SColorArgument::GetMemBytes() { return GetClass()->m_nObjectSize + InputMemBytes(m_pInput); }

void SColorArgument::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    SFilter::FileOverlapAsynComplete(data, result);
    // A result of 0 means failure; the base class has already handled the completion by then.
    if (result == 0)
        SGraphicLogLine() << GetClass()->m_pszClassName << " Load Failed! Name : " << GetName();
}

void SConstColor::Serialize(SArchive& archive)
{
    SFilter::Serialize(archive);
    ReadOrWriteColor(archive, m_Color);
}

void SAniColor::Serialize(SArchive& archive)
{
    SFilter::Serialize(archive);
    ReadOrWriteColor(archive, m_ColorA);
    ReadOrWriteColor(archive, m_ColorB);
    SArReadOrWrite(archive, m_fPeriod);
    SArReadOrWrite(archive, m_fPhase);
    SArReadOrWrite(archive, m_nSmooth);
}

SColorI SAniColor::GetColor() { return GetColorAt(SGetMaterialEngineTime()); }

SColorI SAniColor::GetColorAt(float t) const
{
    // Without a period there is no movement to compute: hold the start colour.
    if (!(m_fPeriod > 0.0f))
        return m_ColorA;
    // q counts periods, not seconds: with period 2 and phase 1, t = 3.5 gives 2.25.
    float q = (t + m_fPhase) / m_fPeriod;
    if (m_nSmooth) {
        // The smooth form completes a cycle in one period: q = 0 is an even mix, 0.25 is pure A
        // and 0.75 pure B. The added whole turn leaves the sine unchanged.
        float w = 0.5f + 0.5f * SFastSin(SMath::TWO_PI * (1.0f + q));
        return m_ColorA * w + m_ColorB * (1.0f - w);
    }
    // floor rather than truncation keeps f within 0 to 1 for a negative time too.
    float n = std::floor(q);
    float f = q - n;
    // Even periods run from A to B, odd ones back, so a full ramp cycle takes two periods. q =
    // 2.25 gives 0.75 of A, q = 3.25 gives 0.25 of A.
    if (std::fmod(n, 2.0f) == 0.0f)
        f = 1.0f - f;
    return m_ColorA * f + m_ColorB * (1.0f - f);
}

void SColorFilter::Serialize(SArchive& archive)
{
    SFilter::Serialize(archive);
    ReadOrWriteColor(archive, m_Color);
    SArReadOrWrite(archive, m_nOperation);
}

uint32_t SColorFilter::GetMemBytes() { return GetClass()->m_nObjectSize + InputMemBytes(m_pInput); }

// ---- Operators -----------------------------------------------------------------------------------

SOperatorInputs::~SOperatorInputs()
{
    for (SMaterial*& input : m_apInput) {
        if (input)
            input->Release();
        input = nullptr;
    }
}

void SOperatorInputs::SetOperatorInput(int slot, SMaterial* input)
{
    // The new reference is taken before the old one is released, so setting the input already held
    // cannot destroy it. The slot indexes the array directly and must be 0 to 2.
    if (input)
        input->AddRef();
    if (m_apInput[slot])
        m_apInput[slot]->Release();
    m_apInput[slot] = input;
}

void SOperatorInputs::SerializeInputs(SArchive& archive)
{
    for (uint32_t& link : m_anLink)
        SArReadOrWrite(archive, link);
    for (SMaterial*& input : m_apInput) {
        if (archive.IsStoring()) {
            SWriteSlotLink(archive, input);
            continue;
        }
        if (input)
            input->Release();
        bool unknownClass = false;
        input = SReadSlotLink(archive, SLOT_LINK_TEXTURE_REF, &unknownClass);
        if (unknownClass) {
            // The body of an input that cannot be made cannot be skipped.
            SArFail("Unknown Operator Input Class");
            // Later inputs keep what they held. SArFail carries the error out, as this method
            // returns nothing.
            return;
        }
    }
}

uint32_t SOperatorInputs::InputBytes() const
{
    return InputMemBytes(m_apInput[0]) + InputMemBytes(m_apInput[1]) + InputMemBytes(m_apInput[2]);
}

void SBlendOperator::Serialize(SArchive& archive)
{
    SFilter::Serialize(archive);
    SArReadOrWrite(archive, m_nOperation);
    SArReadOrWrite(archive, m_nParameter);
    SArReadOrWrite(archive, m_nInvertMask);
    SerializeInputs(archive);
}

uint32_t SBlendOperator::GetMemBytes()
{
    // m_pInput comes from the filter base and is counted beside the three operator inputs. A node
    // linked twice is counted twice.
    return GetClass()->m_nObjectSize + InputMemBytes(m_pInput) + InputBytes();
}

void SBumpOperator::Serialize(SArchive& archive)
{
    SFilter::Serialize(archive);
    SArReadOrWrite(archive, m_fBumpValue1);
    SArReadOrWrite(archive, m_fBumpValue2);
    for (float& v : m_afMatrix)
        SArReadOrWrite(archive, v);
    SArReadOrWrite(archive, m_nAnimated);
    SArReadOrWrite(archive, m_fAmount);
    SArReadOrWrite(archive, m_nLuminance);
    SerializeInputs(archive);
}

uint32_t SBumpOperator::GetMemBytes()
{
    return GetClass()->m_nObjectSize + InputMemBytes(m_pInput) + InputBytes();
}

// ---- Surface material ----------------------------------------------------------------------------

SFinalMaterial::~SFinalMaterial()
{
    for (SMaterial*& slot : m_apSlot) {
        if (slot)
            slot->Release();
        slot = nullptr;
    }
}

void SFinalMaterial::SetSlot(int slot, SMaterial* input)
{
    if (input)
        input->AddRef();
    if (m_apSlot[slot])
        m_apSlot[slot]->Release();
    m_apSlot[slot] = input;
}

void SFinalMaterial::Serialize(SArchive& archive)
{
    SMaterial::Serialize(archive);
    for (uint32_t& p : m_anParameter)
        SArReadOrWrite(archive, p);
    if (archive.IsStoring()) {
        for (SMaterial* slot : m_apSlot)
            SWriteSlotLink(archive, slot);
        return;
    }
    // All slots are emptied before any is read, so an early return below leaves the unread ones
    // null, not holding inputs of the previous state.
    for (SMaterial*& slot : m_apSlot) {
        if (slot)
            slot->Release();
        slot = nullptr;
    }
    for (SMaterial*& slot : m_apSlot) {
        bool unknownClass = false;
        slot = SReadSlotLink(archive, SLOT_LINK_ANY_REF_LOAD, &unknownClass);
        if (unknownClass) {
            // Unlike an operator input, an unknown class here is only logged and raises no archive
            // failure; the slots already read stay.
            SGraphicLogLine() << "Warning: Material " << GetName() << " Alloc Object Failed";
            return;
        }
        if (SArFailed())
            return;
    }
}

uint32_t SFinalMaterial::GetMemBytes()
{
    uint32_t bytes = GetClass()->m_nObjectSize + static_cast<uint32_t>(m_strText.size());
    for (SMaterial* slot : m_apSlot)
        bytes += InputMemBytes(slot);
    return bytes;
}

int SFinalMaterial::NeedSorting()
{
    // Any opacity input in slot 1 is enough by its presence, while the base in slot 0 is asked; a
    // blend or bump operator there passes the question to its input A.
    return m_nBlendMode == 2 || (m_apSlot[0] && m_apSlot[0]->NeedSorting()) || m_apSlot[1] != nullptr ||
                   m_nTranslucent
               ? 1
               : 0;
}
