// Bitmap materials answering the texture upload.
#include "engine/gles2/bitmap_source.h"

#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/texture.h"

// Presents one engine bitmap material to the texture upload through the generic bitmap source
// interface. The constructor classifies the material once, and the later calls forward to it
// without keeping copies, so they return what the material holds at that moment. Only the pixel
// and depth queries depend on the kind. The adapter's material overload at the end builds such a
// source on the stack and hands it on.
SGLES2MaterialBitmapSource::SGLES2MaterialBitmapSource(SBitmapMaterial* material) : m_pMaterial(material)
{
    // The kind chosen here is what makes the later static_casts valid, so the class tests and the
    // casts must change together.
    if (material->IsKindOf(SCubeMapTexture::StaticClass()))
        m_nKind = KIND_CUBE_MAP;
    else if (material->IsKindOf(SRenderTargetTexture::StaticClass()))
        m_nKind = KIND_RENDER_TARGET;
    else
        m_nKind = KIND_TEXTURE;
}

const char* SGLES2MaterialBitmapSource::GetName() const { return m_pMaterial->GetName(); }
uint64_t SGLES2MaterialBitmapSource::GetCacheID() const { return m_pMaterial->GetCacheID(); }
uint32_t SGLES2MaterialBitmapSource::GetCacheRevision() const { return m_pMaterial->GetCacheRevision(); }
int32_t SGLES2MaterialBitmapSource::IsDataReady() const { return m_pMaterial->IsDataReady(); }

// Merges two states into one answer: a load still pending and a load that failed both give 1.
int32_t SGLES2MaterialBitmapSource::IsLoadingOrFailed() const
{
    return m_pMaterial->IsLoadPending() || m_pMaterial->IsLoadFailed() ? 1 : 0;
}

void SGLES2MaterialBitmapSource::RequestAsyncLoad() { m_pMaterial->RequestAsyncLoad(); }
uint32_t SGLES2MaterialBitmapSource::GetWidth() const { return m_pMaterial->GetWidth(); }
uint32_t SGLES2MaterialBitmapSource::GetHeight() const { return m_pMaterial->GetHeight(); }
uint32_t SGLES2MaterialBitmapSource::GetMips() const { return m_pMaterial->GetMips(); }
uint32_t SGLES2MaterialBitmapSource::GetPixelFormat() const { return m_pMaterial->GetPixelFormat(); }

// Only a cube map has more than face 0. Asking a plain texture for face 2, for example, returns
// null with a width and height of 0, because the locals start at zero.
const void* SGLES2MaterialBitmapSource::GetTextureData(uint32_t face, uint32_t mip, uint32_t* width, uint32_t* height)
{
    unsigned w = 0, h = 0;
    const void* data = nullptr;
    if (m_nKind == KIND_CUBE_MAP)
        data = static_cast<SCubeMapTexture*>(m_pMaterial)->GetFaceData(face, mip, w, h);
    else if (face == 0)
        data = m_pMaterial->GetTextureData(mip, w, h);
    *width = w;
    *height = h;
    return data;
}

uint32_t SGLES2MaterialBitmapSource::GetAddressU() const { return m_pMaterial->GetAddressU(); }
uint32_t SGLES2MaterialBitmapSource::GetAddressV() const { return m_pMaterial->GetAddressV(); }
uint32_t SGLES2MaterialBitmapSource::GetMinFilter() const { return m_pMaterial->GetMinFilter(); }
uint32_t SGLES2MaterialBitmapSource::GetMagFilter() const { return m_pMaterial->GetMagFilter(); }
void SGLES2MaterialBitmapSource::FreeData() { m_pMaterial->FreeData(); }

int32_t SGLES2MaterialBitmapSource::IsHasDepth() const
{
    return m_nKind == KIND_RENDER_TARGET ? static_cast<SRenderTargetTexture*>(m_pMaterial)->IsHasDepth() : 0;
}

SOpenGLES2Texture* SOpenGLES2Adapter::FindTexture(SBitmapMaterial* material)
{
    if (!material) return nullptr;
    SGLES2MaterialBitmapSource source(material);
    // The source's address selects the overload that takes a bitmap source, so this does not call
    // itself.
    return FindTexture(&source);
}
