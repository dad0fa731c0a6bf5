// SOpenGLES2Adapter: the headless device body (capabilities, display size, frame clock).
#include "engine/gles2/opengles2_adapter.h"

#include <cstdio>
#include <new>

namespace {

SOpenGLES2Adapter* s_pAdapter = nullptr;

void CopyName(char* out, const char* text)
{
    if (out) std::snprintf(out, 256, "%s", text);
}

}  // namespace

SOpenGLES2Adapter::SOpenGLES2Adapter()
{
    m_Capability[26] = 512;
    m_Capability[27] = 256;
    m_Capability[28] = 1024;
    m_Capability[30] = 19;
    m_Capability[34] = 19;
}

SOpenGLES2Adapter* SOpenGLES2Adapter::Create()
{
    if (!s_pAdapter) s_pAdapter = new (std::nothrow) SOpenGLES2Adapter;
    if (s_pAdapter) s_pAdapter->AddRef();
    return s_pAdapter;
}

SOpenGLES2Adapter* SOpenGLES2Adapter::Instance() { return s_pAdapter; }

int SOpenGLES2Adapter::Release()
{
    if (m_nRef > 0) --m_nRef;
    if (m_nRef != 0) return static_cast<int>(m_nRef);
    if (s_pAdapter == this) s_pAdapter = nullptr;
    delete this;
    return 0;
}

void SOpenGLES2Adapter::CheckCapability()
{
    m_Capability[12] = 8;  // texture image units
    m_Capability[26] = 256;
    m_Capability[27] = 512;
    m_Capability[28] = 1024;
    m_Capability[30] = 1;
    m_Capability[31] = 1;
    m_Capability[32] = 5;
    m_Capability[33] = 7;
    m_Capability[34] = 1;  // 32-bit back buffer
}

int32_t SOpenGLES2Adapter::SetPreShaderConfigs(const SPreShaderConfigList* list) { return 1; }

int32_t SOpenGLES2Adapter::Init(const SDisplayParam& display, const SAdapterProgress* progress)
{
    m_nWidth = display.nWidth;
    m_nHeight = display.nHeight;
    m_nMultiThread = display.nMultiThread;
    CheckCapability();
    return 1;
}

int32_t SOpenGLES2Adapter::ResetDisplayHandle(const SDisplayParam& display, int32_t b, int32_t c)
{
    m_nWidth = display.nWidth;
    m_nHeight = display.nHeight;
    return 1;
}

void SOpenGLES2Adapter::Present(const SRenderTargetDesc& desc)
{
    const uint32_t slot = m_nFrameSlot;
    m_nFrameSlot = m_nOtherFrameSlot;
    m_nOtherFrameSlot = slot;
}

void SOpenGLES2Adapter::Tick(float seconds)
{
    if (seconds > 0.0f) m_fTotalTime += seconds;
    ++m_nFrameCounter;
}

void SOpenGLES2Adapter::GetDeviceName(char* renderer, char* vendor)
{
    CopyName(renderer, "Headless");
    CopyName(vendor, "Zenvor");
}

IAdapter* SCreateOpenGLES2Adapter() { return SOpenGLES2Adapter::Create(); }
