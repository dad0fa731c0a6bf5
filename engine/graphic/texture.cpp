// Bitmap materials: texture bodies, level copies, frame stepping, cube faces.
#include "engine/graphic/texture.h"

#include <cstring>

#include "engine/core/graphic_log.h"
#include "engine/graphic/graphic.h"

// Stores and loads bitmap textures and hands their texels to callers. SerializeTexture is the
// shared body of common fields, level records and companion reference; animated textures append
// frames to it and cube maps append faces. On loading, each count is checked against the bytes
// left before a vector is resized, and the loops stop once the archive has failed. The data
// accessors answer only when the texture is loaded and the level still holds bytes, so levels
// dropped by FreeData read as null or 0.
ZNV_IMPLEMENT_ABSTRACT_CLASS(SBitmapMaterial)
ZNV_IMPLEMENT_CLASS(STexture)
ZNV_IMPLEMENT_CLASS(SAniTexture)
ZNV_IMPLEMENT_CLASS(SCubeMapTexture)
ZNV_IMPLEMENT_CLASS(SRenderTargetTexture)
ZNV_IMPLEMENT_CLASS(SUiSceneNodeTexture)

namespace {

// Version from which a texture body ends with its companion reference.
constexpr int VERSION_COMPANION = 327;
// Bytes of a mip record without its texels.
constexpr uint32_t MIP_RECORD_HEADER = 12;

}  // namespace

// Gives the bytes in a row and the number of rows. On failure it returns false and leaves both
// outputs untouched, so callers must test the result before using them.
bool SGetTextureRowLayout(SPixelFormat format, uint32_t width, uint32_t height, uint32_t* rowBytes, uint32_t* rows)
{
    uint64_t row = 0;
    uint32_t count = height;
    switch (format) {
    case 0:
    case 1:
    case 19:
        row = uint64_t(width) * 4;
        break;
    case 8:
    case 9:
        row = width;
        break;
    case 10:
    case 13:
    case 11:
    case 12: {
        // Block formats: a side below 5 counts as one whole block of 4.
        uint32_t w = width < 5 ? 4 : width;
        count = height < 5 ? 4 : height;
        // Formats 10 and 13 take half a byte per pixel, with the width rounded up to whole blocks:
        // width 6 gives 9 / 2 = 4, the same as width 8. Rows stay pixel rows, not block rows, so
        // an 8 by 8 level is 4 * 8 = 32 bytes.
        row = (format == 11 || format == 12) ? w : (((uint64_t(w) + 3) / 2) & ~uint64_t(1));
        break;
    }
    case 14:
    case 15:
    case 16:
    case 17:
        return false;
    default:
        // Every remaining format number up to the maximum counts as two bytes per pixel.
        if (format > SPIXEL_FORMAT_MAX)
            return false;
        row = uint64_t(width) * 2;
        break;
    }
    // The product was made in 64 bits so that this test can see an overflow: a width of 0x40000000
    // at four bytes is 0x100000000, which would wrap to 0 in 32 bits.
    if (row > 0xFFFFFFFFu)
        return false;
    *rowBytes = static_cast<uint32_t>(row);
    *rows = count;
    return true;
}

// ---- SBitmapMaterial -----------------------------------------------------------------------------

SBitmapMaterial::SBitmapMaterial() : m_nCacheID(SNewCacheID(CACHE_KIND_BITMAP)) {}

// ---- STexture ------------------------------------------------------------------------------------

STexture::~STexture()
{
    // A texture may be destroyed when there is no graphic object or no adapter, hence both tests.
    // The adapter files its resource under the cache ID.
    if (SGraphic* graphic = SGraphic::Instance()) {
        if (IAdapter* adapter = graphic->GetAdapter())
            adapter->ReleaseResource(m_nCacheID);
    }
    if (m_pCompanion)
        m_pCompanion->Release();
    m_pCompanion = nullptr;
}

void STexture::SetCompanion(STexture* companion)
{
    // The new reference is taken before the old one is dropped, so passing the companion already
    // held does not destroy it.
    if (companion)
        companion->AddRef();
    if (m_pCompanion)
        m_pCompanion->Release();
    m_pCompanion = companion;
}

bool STexture::ReadRecordCount(SArchive& archive, uint32_t& count)
{
    if (!SArRead(archive, count))
        return false;
    // A record takes at least 12 bytes, so 120 bytes left allow ten at most. This stops a damaged
    // count from causing a huge allocation.
    if (count > SArLeft(archive) / MIP_RECORD_HEADER) {
        SArFail("Record Count Too Large");
        // SerializeTexture ignores the return value and goes by the count, so it must be zero
        // here.
        count = 0;
        return false;
    }
    return true;
}

void STexture::SerializeMip(SArchive& archive, STextureData& mip)
{
    if (archive.IsStoring()) {
        archive << mip.width << mip.height << static_cast<uint32_t>(mip.bytes.size());
        if (!mip.bytes.empty())
            archive.Write(reinterpret_cast<const char*>(mip.bytes.data()), static_cast<unsigned>(mip.bytes.size()));
        return;
    }
    uint32_t size = 0;
    // The reads are chained: the texels are fetched only when both sides and the size came
    // through.
    if (SArRead(archive, mip.width) && SArRead(archive, mip.height) && SArRead(archive, size))
        SArReadBytes(archive, mip.bytes, size);
}

void STexture::SerializeTexture(SArchive& archive)
{
    SMaterial::Serialize(archive);
    if (archive.IsStoring()) {
        // m_nMipCount and the number of records are stored separately; loading sizes m_Mips by the
        // second. The order must match the reads below.
        archive << m_nMipCount << m_nWidth << m_nHeight << m_nDepth << m_nReserved2 << m_nPixelFormat << m_nAddressU
                << m_nAddressV << m_nAddressW << m_nMinFilter << m_nMagFilter << m_nMipFilter
                << static_cast<uint32_t>(m_Mips.size());
        for (STextureData& mip : m_Mips)
            SerializeMip(archive, mip);
        SWriteObjectRef(archive, m_pCompanion);
        return;
    }
    SArRead(archive, m_nMipCount);
    SArRead(archive, m_nWidth);
    SArRead(archive, m_nHeight);
    SArRead(archive, m_nDepth);
    SArRead(archive, m_nReserved2);
    SArRead(archive, m_nPixelFormat);
    SArRead(archive, m_nAddressU);
    SArRead(archive, m_nAddressV);
    SArRead(archive, m_nAddressW);
    SArRead(archive, m_nMinFilter);
    SArRead(archive, m_nMagFilter);
    SArRead(archive, m_nMipFilter);
    uint32_t count = 0;
    ReadRecordCount(archive, count);
    m_Mips.clear();
    m_Mips.resize(count);
    // After a failure the remaining levels stay empty, and the accessors treat them as having no
    // data.
    for (uint32_t i = 0; i < count && !SArFailed(); ++i)
        SerializeMip(archive, m_Mips[i]);
    // The companion closes the shared body. Reading it from an older file would eat into whatever
    // the derived class or the next object stored there.
    if (archive.Version() >= VERSION_COMPANION) {
        if (m_pCompanion)
            m_pCompanion->Release();
        m_pCompanion = nullptr;
        SGraphicObject* object = nullptr;
        SReadObjectRef(archive, &object);
        // The reference from the archive passes to m_pCompanion, so there is no AddRef; an object
        // of another class is released.
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(STexture)))
            m_pCompanion = static_cast<STexture*>(object);
        else if (object)
            object->Release();
    }
}

void STexture::Serialize(SArchive& archive) { SerializeTexture(archive); }

uint32_t STexture::GetMemBytes()
{
    // Counts the text, the object, the level records and their texels; the companion is left out.
    size_t bytes = m_strText.size() + GetClass()->m_nObjectSize + m_Mips.size() * sizeof(STextureData);
    for (const STextureData& mip : m_Mips)
        bytes += mip.bytes.size();
    return static_cast<uint32_t>(bytes);
}

int STexture::IsDataReady()
{
    return IsLoaded() && !IsLoadFailed() && !IsLoadPending() && !m_Mips.empty() ? 1 : 0;
}

const void* STexture::GetTextureData(unsigned mip, unsigned& width, unsigned& height)
{
    // On null, width and height are not written. The pointer returned leads into the level's own
    // storage, so it is valid only until the levels are freed or loaded again.
    if (!IsLoaded() || mip >= m_Mips.size() || m_Mips[mip].bytes.empty())
        return nullptr;
    width = m_Mips[mip].width;
    height = m_Mips[mip].height;
    return m_Mips[mip].bytes.data();
}

int STexture::GetTextureData(unsigned mip, void* dst, unsigned pitch, SPixelFormat format)
{
    // No conversion is done: the caller must ask for the format the texture is stored in.
    if (dst == nullptr || !IsLoaded() || mip >= m_Mips.size() || m_Mips[mip].bytes.empty() ||
        format != m_nPixelFormat)
        return 0;
    const STextureData& level = m_Mips[mip];
    uint32_t rowBytes = 0;
    uint32_t rows = 0;
    if (!SGetTextureRowLayout(format, level.width, level.height, &rowBytes, &rows))
        return 0;
    // Never read past the stored level nor write rows over each other.
    if (uint64_t(rowBytes) * rows > level.bytes.size() || pitch < rowBytes)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(dst);
    // Without padding between rows the whole level goes in one copy.
    if (pitch == rowBytes) {
        std::memcpy(out, level.bytes.data(), size_t(rowBytes) * rows);
        return 1;
    }
    // Rows are packed in the source and pitch bytes apart in the target: with 400 bytes a row and
    // a pitch of 512, row 2 goes from byte 800 to byte 1024. The padding in the target is not
    // written.
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(out + size_t(r) * pitch, level.bytes.data() + size_t(r) * rowBytes, rowBytes);
    return 1;
}

void STexture::FreeData()
{
    // A texture with the frame flag set keeps its levels.
    if (m_nFrameFlag)
        return;
    m_Mips.clear();
    // Clearing alone keeps the vector's capacity; this asks for the memory back.
    m_Mips.shrink_to_fit();
}

// ---- SAniTexture ---------------------------------------------------------------------------------

SAniTexture::~SAniTexture()
{
    ReleaseFrames();
    m_fFrameRate = 30.0f;
    m_fLastSwitch = 0.0f;
    m_nCurrent = 0;
}

void SAniTexture::ReleaseFrames()
{
    // Slots can be null, since loading leaves one for each frame it could not accept.
    for (STexture* frame : m_Frames)
        if (frame)
            frame->Release();
    m_Frames.clear();
}

void SAniTexture::AddFrame(STexture* frame)
{
    // The list takes over the caller's reference: nothing is added here, yet ReleaseFrames
    // releases each frame. A caller that goes on using the frame needs a reference of its own.
    if (frame)
        frame->SetFrame(true);
    m_Frames.push_back(frame);
}

void SAniTexture::Serialize(SArchive& archive)
{
    SerializeTexture(archive);
    if (archive.IsStoring()) {
        archive << m_fFrameRate << static_cast<uint32_t>(m_Frames.size());
        for (STexture* frame : m_Frames)
            SWriteEmbeddedObject(archive, frame);
        return;
    }
    SArRead(archive, m_fFrameRate);
    ReleaseFrames();
    uint32_t count = 0;
    // An embedded frame takes at least its 4-byte flag.
    if (SArRead(archive, count) && count > SArLeft(archive) / 4) {
        SArFail("Frame Count Too Large");
        count = 0;
    }
    // Slots start as null, so a rejected frame leaves a gap and the others keep their numbers.
    m_Frames.resize(count, nullptr);
    for (uint32_t i = 0; i < count && !SArFailed(); ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(archive, &object);
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(STexture))) {
            m_Frames[i] = static_cast<STexture*>(object);
            m_Frames[i]->SetFrame(true);
        } else if (object) {
            object->Release();
        }
    }
}

void SAniTexture::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    STexture::FileOverlapAsynComplete(data, result);
    // A result of 0 means failure; the frames are then not told.
    if (result == 0) {
        SGraphicLogLine() << "AniTexture Load Failed! Name : " << GetName();
        return;
    }
    // The frames came inside this file and have no load of their own, so the completion is passed
    // on to them.
    for (STexture* frame : m_Frames)
        if (frame)
            frame->FileOverlapAsynComplete(data, result);
}

// Steps the animation as it answers, so calling it changes the state. It returns null before
// loading or without frames, and also when the current slot is empty.
STexture* SAniTexture::GetCurrentFrame()
{
    if (!IsLoaded() || m_Frames.empty())
        return nullptr;
    // The index may be left over from a longer frame list.
    if (m_nCurrent >= m_Frames.size())
        m_nCurrent = 0;
    // A rate of zero means one step per call, and it must be handled before the division below.
    if (m_fFrameRate == 0.0f) {
        m_nCurrent = (m_nCurrent + 1) % m_Frames.size();
        return m_Frames[m_nCurrent];
    }
    float now = SGetMaterialEngineTime();
    // At 30 frames a second a frame stays for about 0.033 seconds. A late call still moves on by
    // one frame only, so long gaps slow the animation rather than skip frames.
    if (now - m_fLastSwitch < 1.0f / m_fFrameRate)
        return m_Frames[m_nCurrent];
    m_nCurrent = (m_nCurrent + 1) % m_Frames.size();
    m_fLastSwitch = now;
    return m_Frames[m_nCurrent];
}

// ---- SCubeMapTexture -----------------------------------------------------------------------------

void SCubeMapTexture::Serialize(SArchive& archive)
{
    SerializeTexture(archive);
    if (archive.IsStoring()) {
        archive << static_cast<uint32_t>(m_Faces.size());
        for (std::vector<STextureData>& face : m_Faces) {
            archive << static_cast<uint32_t>(face.size());
            for (STextureData& mip : face)
                SerializeMip(archive, mip);
        }
        return;
    }
    m_Faces.clear();
    uint32_t faces = 0;
    // A face takes at least its 4-byte level count.
    if (SArRead(archive, faces) && faces > SArLeft(archive) / 4) {
        SArFail("Face Count Too Large");
        // With the count at zero the resize and the loop below do nothing.
        faces = 0;
    }
    m_Faces.resize(faces);
    for (uint32_t f = 0; f < faces && !SArFailed(); ++f) {
        uint32_t levels = 0;
        // The faces not reached keep empty level lists.
        if (!ReadRecordCount(archive, levels))
            break;
        m_Faces[f].resize(levels);
        for (uint32_t i = 0; i < levels && !SArFailed(); ++i)
            SerializeMip(archive, m_Faces[f][i]);
    }
}

uint32_t SCubeMapTexture::GetMemBytes()
{
    // The base total covers the shared body; the faces add only their texel bytes, not their level
    // records.
    size_t bytes = STexture::GetMemBytes();
    for (const std::vector<STextureData>& face : m_Faces)
        for (const STextureData& mip : face)
            bytes += mip.bytes.size();
    return static_cast<uint32_t>(bytes);
}

int SCubeMapTexture::IsDataReady()
{
    // A cube map is judged by its faces; the levels in m_Mips play no part.
    return IsLoaded() && !IsLoadFailed() && !IsLoadPending() && !m_Faces.empty() ? 1 : 0;
}

void SCubeMapTexture::FreeData()
{
    if (m_nFrameFlag)
        return;
    m_Faces.clear();
    m_Faces.shrink_to_fit();
}

const void* SCubeMapTexture::GetFaceData(unsigned face, unsigned mip, unsigned& width, unsigned& height)
{
    // The tests run left to right, each making the next index valid. The level is checked against
    // its own face, since faces may hold different numbers of levels.
    if (!IsLoaded() || face >= m_Faces.size() || mip >= m_Faces[face].size() || m_Faces[face][mip].bytes.empty())
        return nullptr;
    width = m_Faces[face][mip].width;
    height = m_Faces[face][mip].height;
    return m_Faces[face][mip].bytes.data();
}
