// Texture-coordinate filter matrices and bodies.
#include "engine/graphic/tex_coord_filter.h"

#include <cmath>
#include <cstdlib>

#include "base/fast_math.h"

// Builds the 4 by 4 matrices that move texture coordinates, and reads and writes each filter's
// fields. GetMatrix calls the class's UpdateMatrix, which derives m_Matrix from the fields and,
// for the moving filters, from a clock. Coordinates are row vectors (u, v, 1, 0), so row 3 of a
// matrix is the translation and the leftmost factor of a product acts first. Each Serialize runs
// the STexCoordFilter body before its own fields, in a fixed order without version tests.
ZNV_IMPLEMENT_ABSTRACT_CLASS(STexCoordFilter)
ZNV_IMPLEMENT_CLASS(SPannerFilter)
ZNV_IMPLEMENT_CLASS(SScalerFilter)
ZNV_IMPLEMENT_CLASS(SRotatorFilter)
ZNV_IMPLEMENT_CLASS(SOscillatorFilter)
ZNV_IMPLEMENT_CLASS(SCoordsFilter)


namespace {

// Floor rounds down, so the result is never negative: -0.25 gives 0.75.
float Frac(float x) { return x - std::floor(x); }

// Identity with row 3 = (u, v, 1, 0).
SMatrix4 Translation(float u, float v)
{
    SMatrix4 m;
    m(2, 0) = u;
    m(2, 1) = v;
    return m;
}


}  // namespace

// ---- STexCoordFilter -----------------------------------------------------------------------------

void STexCoordFilter::Serialize(SArchive& archive)
{
    SFilter::Serialize(archive);
    SArReadOrWrite(archive, m_fOffsetU);
    SArReadOrWrite(archive, m_fOffsetV);
    SArReadOrWrite(archive, m_nCoordFlag);
    SArReadOrWrite(archive, m_nProjective);
}

uint32_t STexCoordFilter::GetMemBytes()
{
    // Adds the input's own total, so a chain of filters is summed down to its texture.
    return GetClass()->m_nObjectSize + (m_pInput ? m_pInput->GetMemBytes() : 0);
}

float STexCoordFilter::OffsetFractionU()
{
    // A filter with no size to stand for has no offset to scale.
    float size = GetUSize();
    // Turns texels into texture coordinates: an offset of 64 on a side of 256 gives 0.25.
    return size != 0.0f ? m_fOffsetU / size : 0.0f;
}

float STexCoordFilter::OffsetFractionV()
{
    float size = GetVSize();
    return size != 0.0f ? m_fOffsetV / size : 0.0f;
}

void STexCoordFilter::MoveToCentre(SMatrix4& m)
{
    float ku = OffsetFractionU();
    float kv = OffsetFractionV();
    // Shifts the offset point to the origin, applies m there and shifts back, so a plain rotation
    // or scale leaves that point where it was.
    m = Translation(-ku, -kv) * m * Translation(ku, kv);
}

// ---- Panner --------------------------------------------------------------------------------------

void SPannerFilter::Serialize(SArchive& archive)
{
    STexCoordFilter::Serialize(archive);
    SArReadOrWrite(archive, m_fSpeed);
    SArReadOrWrite(archive, m_nDirectionU);
    SArReadOrWrite(archive, m_nDirectionV);
}

void SPannerFilter::UpdateMatrix()
{
    float a = SGetMaterialCycleTime() * m_fSpeed;
    // Only the fraction is kept, which looks the same on a repeating texture and keeps the numbers
    // small: a = 2.75 with direction 1 shifts by 0.75. Direction 0 holds an axis still.
    m_Matrix = Translation(Frac(a * static_cast<float>(m_nDirectionU)), Frac(a * static_cast<float>(m_nDirectionV)));
}

// ---- Scaler --------------------------------------------------------------------------------------

void SScalerFilter::Serialize(SArchive& archive)
{
    STexCoordFilter::Serialize(archive);
    SArReadOrWrite(archive, m_fScaleU);
    SArReadOrWrite(archive, m_fScaleV);
}

void SScalerFilter::UpdateMatrix()
{
    // Gives u / scale + offset, so a scale of 2 maps u = 1 to 0.5 before the offset and the image
    // looks twice as large. The scales must not be zero.
    m_Matrix = Translation(OffsetFractionU(), OffsetFractionV());
    m_Matrix(0, 0) = 1.0f / m_fScaleU;
    m_Matrix(1, 1) = 1.0f / m_fScaleV;
}

// ---- Rotator -------------------------------------------------------------------------------------

void SRotatorFilter::Serialize(SArchive& archive)
{
    STexCoordFilter::Serialize(archive);
    // The yaw angle is stored twice; the second copy counts.
    SArReadOrWrite(archive, m_afAngle[0]);
    SArReadOrWrite(archive, m_afAngle[0]);
    SArReadOrWrite(archive, m_afAngle[1]);
    SArReadOrWrite(archive, m_afAngle[2]);
    for (float& v : m_afFrequency)
        SArReadOrWrite(archive, v);
    for (float& v : m_afAmplitude)
        SArReadOrWrite(archive, v);
    for (float& v : m_afPhase)
        SArReadOrWrite(archive, v);
    SArReadOrWrite(archive, m_nMode);
}

void SRotatorFilter::UpdateMatrix()
{
    const float t = SGetMaterialEngineTime();
    float angle[3];
    for (int i = 0; i < 3; ++i) {
        switch (m_nMode) {
        case MODE_STATIC:
            angle[i] = m_afAngle[i] * SMath::PI / 180.0f;
            break;
        case MODE_SPIN:
            angle[i] = t * m_afAngle[i] * SMath::PI / 180.0f;
            break;
        case MODE_OSCILLATE:
            // Seconds times hertz gives turns, and the phase is added in turns too. With 0.5 Hz, t
            // = 3.5 and no phase, 1.75 turns become 0.75 and the angle is about minus the
            // amplitude.
            angle[i] = m_afAmplitude[i] * SFastSin(SMath::TWO_PI * (Frac(t * m_afFrequency[i]) + m_afPhase[i]));
            break;
        default:
            // An unknown mode keeps the matrix from before.
            return;
        }
    }
    float sy, cy, sp, cp, sr, cr;
    SFastSinCos(&sy, &cy, angle[0]);
    SFastSinCos(&sp, &cp, angle[1]);
    SFastSinCos(&sr, &cr, angle[2]);
    // With yaw and pitch at zero this is a plain turn of (u, v) by the roll angle. Yaw and pitch
    // also reach row 3 and so shift the coordinates.
    SMatrix4 r(cr * cy + sr * sp * sy, sr * cp, sr * sp * cy - cr * sy, 0,  //
               cr * sp * sy - sr * cy, cr * cp, sr * sy + cr * sp * cy, 0,  //
               cp * sy, -sp, cp * cy, 0,                                     //
               0, 0, 0, 1);
    // Only the spin turns about the offset point; the other modes turn about the origin.
    if (m_nMode == MODE_SPIN)
        MoveToCentre(r);
    m_Matrix = r;
}

// ---- Oscillator ----------------------------------------------------------------------------------

void SOscillatorFilter::Serialize(SArchive& archive)
{
    STexCoordFilter::Serialize(archive);
    SArReadOrWrite(archive, m_anMode[0]);
    SArReadOrWrite(archive, m_anMode[1]);
    // The last four fields are the random mode's running state. They are stored as well, so a
    // loaded value may not fit the present clock; UpdateMatrix checks for that.
    float* fields[] = {&m_afFrequency[0],  &m_afFrequency[1],    &m_afPhase[0],          &m_afPhase[1],
                       &m_afAmplitude[0],  &m_afAmplitude[1],    &m_afNextChange[0],     &m_afNextChange[1],
                       &m_afRandomOffset[0], &m_afRandomOffset[1]};
    for (float* f : fields)
        SArReadOrWrite(archive, *f);
}

void SOscillatorFilter::UpdateMatrix()
{
    const float t = SGetMaterialEngineTime();
    SMatrix4 m;
    for (int axis = 0; axis < 2; ++axis) {
        float x = t * m_afFrequency[axis];
        float phase = SMath::TWO_PI * m_afPhase[axis];
        // Each axis writes either its translation or its scale; the other keeps its identity
        // value.
        float& translation = m(2, axis);
        float& scale = m(axis, axis);
        switch (m_anMode[axis]) {
        case MODE_WAVE:
            translation = m_afAmplitude[axis] * SFastSin(SMath::TWO_PI * Frac(x) + phase);
            break;
        case MODE_PULSE:
            scale = 1.0f + m_afAmplitude[axis] * SFastSin(SMath::TWO_PI * Frac(x) + phase);
            break;
        case MODE_RAMP:
            // Covers only a quarter turn: with no phase the scale climbs from 1 to 1 + amplitude,
            // then drops back when the fraction wraps.
            scale = 1.0f + m_afAmplitude[axis] * SFastSin(SMath::HALF_PI * Frac(x) + phase);
            break;
        case MODE_RANDOM: {
            float& next = m_afNextChange[axis];
            // Despite its name, next holds the start of the current interval. A value not yet set,
            // or one ahead of the clock, is restarted from the present time.
            if (next < 1.0f || next > x + 1.0f)
                next = std::floor(x) + m_afPhase[axis];
            // At frequency 1 and phase 0, x = 5.2 sets next to 5; at x = 6.1 the gap is 1.1, so a
            // new offset is drawn and next becomes 6. Between draws the offset stays put.
            if (x - next > 1.0f) {
                m_afRandomOffset[axis] = m_afAmplitude[axis] * (static_cast<float>(rand()) / 2147483648.0f);
                next = std::floor(x) + m_afPhase[axis];
            }
            translation = m_afRandomOffset[axis];
            break;
        }
        default:
            break;
        }
    }
    // Moving the centre leaves a pure translation unchanged; it matters for the scaling modes.
    if (m_fOffsetU != 0.0f || m_fOffsetV != 0.0f)
        MoveToCentre(m);
    m_Matrix = m;
}

// ---- Coordinate generation -----------------------------------------------------------------------

void SCoordsFilter::Serialize(SArchive& archive)
{
    // This class has no UpdateMatrix of its own, so GetMatrix returns m_Matrix as it stands.
    STexCoordFilter::Serialize(archive);
    SArReadOrWrite(archive, m_nUseEnvMap);
    SArReadOrWrite(archive, m_nEnvType);
}
