// GPU copies of textures, vertex and index streams, and vertex declarations, kept by the adapter
// under the cache id of their source. Render thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/core/stream.h"

class SOpenGLES2Adapter;
class SOpenGLES2Texture;
class SOpenGLES2VertexStream;
class SOpenGLES2IndexStream;

// What a texture upload reads of a bitmap material: size, format, levels, sampler state and
// texels. The bitmap materials of the engine answer it; tests give their own.
class SGLES2BitmapSource {
public:
    enum Kind { KIND_TEXTURE = 0, KIND_CUBE_MAP = 1, KIND_RENDER_TARGET = 2 };

    virtual ~SGLES2BitmapSource() = default;
    virtual int32_t GetKind() const = 0;
    virtual const char* GetName() const = 0;
    virtual uint64_t GetCacheID() const = 0;
    virtual uint32_t GetCacheRevision() const = 0;
    virtual int32_t IsDataReady() const = 0;
    // True while an asynchronous load is pending or after it failed.
    virtual int32_t IsLoadingOrFailed() const = 0;
    // Asks the loader for the texels (argument 2 of RequestAsyncLoad).
    virtual void RequestAsyncLoad() = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual uint32_t GetMips() const = 0;
    virtual uint32_t GetPixelFormat() const = 0;
    // Texels of one level (face 0 for plain textures; faces 0..5 of a cube map), or null.
    virtual const void* GetTextureData(uint32_t face, uint32_t mip, uint32_t* width, uint32_t* height) = 0;
    virtual uint32_t GetAddressU() const = 0;
    virtual uint32_t GetAddressV() const = 0;
    virtual uint32_t GetMinFilter() const = 0;
    virtual uint32_t GetMagFilter() const = 0;
    virtual void FreeData() = 0;
    virtual int32_t IsHasDepth() const = 0;
};

// Upload of a texture format code: GL format, the code the GPU copy is made in, GL type.
struct SGLES2PixelFormat {
    GLenum nFormat;
    uint32_t nUploadCode;  // 22: no texture is made
    GLenum nType;          // 0 for compressed formats
};
// The device flags decide BGRA, ETC1 and PVRTC. 20 reads as 7.
SGLES2PixelFormat SGLES2SelectPixelFormat(uint32_t code);
// Whether a texture of this code uploads with this upload code (equal, or a compressed upload).
bool SGLES2CanUpload(uint32_t code, uint32_t uploadCode);
// Bytes of one compressed level of a compressed code (10 to 17); 0 for other codes.
uint32_t SGLES2CompressedSize(uint32_t code, uint32_t width, uint32_t height);
// GPU bytes of one level of a texture with this upload code.
uint32_t SGLES2LevelMemory(uint32_t code, uint32_t width, uint32_t height);

class SOpenGLES2Resource {
public:
    explicit SOpenGLES2Resource(SOpenGLES2Adapter* adapter, uint64_t cacheID)
        : m_pAdapter(adapter), m_nCacheID(cacheID), m_nRevision(0), m_nLastUsedFrame(0)
    {
    }
    virtual ~SOpenGLES2Resource() = default;
    SOpenGLES2Resource(const SOpenGLES2Resource&) = delete;
    SOpenGLES2Resource& operator=(const SOpenGLES2Resource&) = delete;

    virtual SOpenGLES2Texture* GetTexture() { return nullptr; }
    virtual SOpenGLES2VertexStream* GetVertexStream() { return nullptr; }
    virtual SOpenGLES2IndexStream* GetIndexStream() { return nullptr; }
    virtual uint32_t GetDataSize() const = 0;

    uint64_t GetCacheID() const { return m_nCacheID; }
    uint32_t GetRevision() const { return m_nRevision; }
    uint32_t GetLastUsedFrame() const { return m_nLastUsedFrame; }
    void SetLastUsedFrame(uint32_t frame) { m_nLastUsedFrame = frame; }

protected:
    SOpenGLES2Adapter* m_pAdapter;
    uint64_t m_nCacheID;
    uint32_t m_nRevision;
    uint32_t m_nLastUsedFrame;
};

class SOpenGLES2Texture final : public SOpenGLES2Resource {
public:
    SOpenGLES2Texture(SOpenGLES2Adapter* adapter, uint64_t cacheID);
    ~SOpenGLES2Texture() override;

    SOpenGLES2Texture* GetTexture() override { return this; }
    uint32_t GetDataSize() const override;

    // Makes or refreshes the GPU copy of the source; false leaves the revision as it was, so the
    // next use tries again.
    bool Upload(SGLES2BitmapSource* source);

    GLuint GetTextureName() const { return m_nTexture; }
    int32_t IsCubeMap() const { return m_nCubeMap; }
    int32_t IsRenderTarget() const { return m_nRenderTarget; }
    GLuint GetFrameBuffer() const { return m_nFrameBuffer; }
    GLuint GetDepthRenderBuffer() const { return m_nDepthRenderBuffer; }
    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    uint32_t GetMipCount() const { return m_nMipCount; }
    uint32_t GetUploadCode() const { return m_nUploadCode; }

private:
    bool UploadImages(SGLES2BitmapSource* source, uint32_t code, const SGLES2PixelFormat& format, bool cube);
    bool CreateRenderTarget(uint32_t width, uint32_t height, GLenum format, uint32_t code, GLenum type, bool depth);
    void DeleteTarget();

    uint32_t m_nReserved0 = 0;
    GLuint m_nTexture = 0;
    int32_t m_nCubeMap = 0;
    int32_t m_nRenderTarget = 0;
    uint32_t m_nReserved1 = 0;
    GLuint m_nFrameBuffer = 0;
    GLuint m_nDepthRenderBuffer = 0;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nReserved2 = 0;
    uint32_t m_nMipCount = 0;
    uint32_t m_nUploadCode = 22;
};

// Fields shared by vertex and index buffers.
struct SGLES2BufferState {
    int32_t nBatchMode = 0;  // 2: holds a flushed batch
    uint32_t nCapacity = 0;
    uint32_t nCursor = 0;
    int32_t nDynamic = 0;
    uint32_t nLastOffset = 0;
    GLuint nBuffer = 0;
    int32_t nCreated = 0;
};

class SOpenGLES2VertexStream : public SOpenGLES2Resource {
public:
    using SOpenGLES2Resource::SOpenGLES2Resource;
    SOpenGLES2VertexStream* GetVertexStream() override { return this; }
    SGLES2BufferState& State() { return m_State; }
    const SGLES2BufferState& State() const { return m_State; }

protected:
    SGLES2BufferState m_State;
};

class SOpenGLES2VertexStream_VBO final : public SOpenGLES2VertexStream {
public:
    SOpenGLES2VertexStream_VBO(SOpenGLES2Adapter* adapter, uint64_t cacheID);
    ~SOpenGLES2VertexStream_VBO() override;

    uint32_t GetDataSize() const override { return m_State.nCapacity; }
    // Static upload of the whole stream; -1 when it holds no bytes.
    int32_t Upload(const SVertexStream& stream);
    const void* GetVertexData() const { return nullptr; }
    void CreateBuffer(uint32_t bytes);
    // Ring append of a per-frame stream; returns its base vertex, or -1 when it holds no bytes.
    int32_t Append(const SVertexStream& stream);
};

class SOpenGLES2IndexStream : public SOpenGLES2Resource {
public:
    using SOpenGLES2Resource::SOpenGLES2Resource;
    SOpenGLES2IndexStream* GetIndexStream() override { return this; }
    SGLES2BufferState& State() { return m_State; }
    const SGLES2BufferState& State() const { return m_State; }

protected:
    SGLES2BufferState m_State;
};

class SOpenGLES2IndexStream_IOB final : public SOpenGLES2IndexStream {
public:
    SOpenGLES2IndexStream_IOB(SOpenGLES2Adapter* adapter, uint64_t cacheID);
    ~SOpenGLES2IndexStream_IOB() override;

    uint32_t GetDataSize() const override { return m_State.nCapacity; }
    // Static upload; the vertex buffers of the current render state are bound around it (none:
    // failure, retried at the next bind).
    bool Upload(const SIndexStream& stream, const GLuint* vertexBuffers, uint32_t vertexBufferCount);
    void CreateBuffer(uint32_t bytes);
    bool Append(const SIndexStream& stream);
};

// A vertex layout of up to 16 streams of up to 8 components each.
class SOpenGLES2VertexDecl {
public:
    enum { MAX_STREAMS = 16 };
    SOpenGLES2VertexDecl(SOpenGLES2Adapter* adapter, const SVertexStream* const* streams, uint32_t count);
    virtual ~SOpenGLES2VertexDecl() = default;

    const SVertexComponent* GetComponents(uint32_t stream) const { return m_Components[stream]; }
    uint32_t GetComponentCount(uint32_t stream) const { return m_nComponentCount[stream]; }
    uint32_t GetStreamCount() const { return m_nStreamCount; }

private:
    SVertexComponent m_Components[MAX_STREAMS][MAX_VERTEX_COMPONENTS];
    uint32_t m_nComponentCount[MAX_STREAMS];
    uint32_t m_nStreamCount;
    SOpenGLES2Adapter* m_pAdapter;
};
