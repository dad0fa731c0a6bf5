// GPU textures, vertex and index buffers (static, ring and batch), vertex declarations.
#include "engine/gles2/gles2_resource.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

#include "engine/gles2/gles2_ext.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/core/graphic_log.h"

namespace {

// Copies engine textures, vertex streams and index streams into GL objects and records what each
// object holds. Textures pass through a format choice, then either CreateRenderTarget or an upload
// check and UploadImages. Buffers are filled whole by Upload, piece by piece by Append, or from
// the shared batches by FlushBatch, with SGLES2BufferState tracking capacity and write position. A
// revision is stored only once an upload has succeeded, which lets a failed one be tried again.
// The code binds GL objects directly, so it tells the adapter to invalidate its bindings, and it
// needs a current GL context.
bool IsCompressedCode(uint32_t code) { return code >= 10 && code <= 17; }

// Vertex colours are stored B, G, R, A; GL reads normalised bytes as R, G, B, A.
void SwapVertexColours(uint8_t* data, uint32_t size, uint32_t stride, const SVertexStream& stream)
{
    if (stride == 0) return;
    SVertexComponent components[MAX_VERTEX_COMPONENTS];
    int n = stream.GetComponents(components);
    n = std::min(std::max(n, 0), static_cast<int>(MAX_VERTEX_COMPONENTS));
    uint32_t offset = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t bytes = SVertexComponentSize(components[i].m_nType);
        // Components are packed in order, so the running offset finds each one. With stride 24 and
        // a colour at offset 12, bytes 12 and 14 swap, then 36 and 38; green and alpha stay put.
        // The v + 2 < size test leaves out a cut-off last vertex.
        if (components[i].m_nType == VCT_UBYTE4N && offset + 3 <= stride) {
            for (uint32_t v = offset; v + 2 < size; v += stride) std::swap(data[v], data[v + 2]);
        }
        offset += bytes;
    }
}

// Writes bytes at offset of the bound buffer: through a write-only map when the device allows
// it (a failed map leaves the block unwritten), else through the upload scratch.
void WriteBuffer(SOpenGLES2Adapter* adapter, GLenum target, uint32_t offset, const void* data, uint32_t size)
{
    if (adapter->CanMapBuffers()) {
        // The OES call maps the whole buffer and takes no range, so the offset is added by hand;
        // bytes outside the block keep their contents.
        if (uint8_t* p = static_cast<uint8_t*>(g_pfnMapBufferOES(target, GL_WRITE_ONLY_OES))) {
            std::memcpy(p + offset, data, size);
        }
        g_pfnUnmapBufferOES(target);
    } else {
        std::vector<uint8_t>& scratch = SGLES2UploadScratch();
        scratch.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        glBufferSubData(target, offset, size, scratch.data());
    }
}

// A dynamic buffer of bytes (made on first use) bound at target, empty for appending.
void CreateDynamicBuffer(SGLES2BufferState& state, GLenum target, uint32_t bytes)
{
    if (!state.nBuffer) glGenBuffers(1, &state.nBuffer);
    glBindBuffer(target, state.nBuffer);
    // Null data allocates storage with undefined contents and drops the old storage under the same
    // name, so the cursor and last offset restart at 0.
    glBufferData(target, bytes, nullptr, GL_DYNAMIC_DRAW);
    state.nCapacity = bytes;
    state.nCursor = 0;
    state.nLastOffset = 0;
    state.nDynamic = 1;
    state.nCreated = 1;
}

// Rows of 4x4 blocks times bytes per row, with at least 2 rows and 16 bytes. 64x64 gives 16 * 128
// = 2048 bytes; 4x4 gives 2 * 16 = 32.
uint32_t Pvrtc4Size(uint32_t w, uint32_t h) { return (h > 7 ? h / 4 : 2) * (w < 8 ? 16 : (2 * w) & ~7u); }
// Blocks are 8 texels wide here, so a row takes half the bytes: 64x64 gives 16 * 64 = 1024.
uint32_t Pvrtc2Size(uint32_t w, uint32_t h) { return (h > 7 ? h / 4 : 2) * (w < 16 ? 16 : w & ~7u); }

}  // namespace

// ---- Pixel formats

SGLES2PixelFormat SGLES2SelectPixelFormat(uint32_t code)
{
    if (code == 20) code = 7;
    const bool pvrtc = SGLES2HasExtension(GLES2_EXT_PVRTC) != 0;
    switch (code) {
    case 0:
        // Without the extension, code 0 falls back to upload code 1. No bytes are reordered for
        // it, so SGLES2CanUpload then refuses an ordinary texture, while a render target, which
        // has no texels to upload, takes plain RGBA.
        if (SGLES2HasExtension(GLES2_EXT_BGRA8888)) return {GL_BGRA_EXT, 0, GL_UNSIGNED_BYTE};
        return {GL_RGBA, 1, GL_UNSIGNED_BYTE};
    case 1:
    case 11:
    case 12: return {GL_RGBA, 1, GL_UNSIGNED_BYTE};
    case 2:
    case 3:
    case 10: return {GL_RGB, 3, GL_UNSIGNED_SHORT_5_6_5};
    case 4:
    case 5:
    case 18: return {GL_RGBA, 5, GL_UNSIGNED_SHORT_4_4_4_4};
    case 6:
    case 7: return {GL_LUMINANCE_ALPHA, 7, GL_UNSIGNED_BYTE};
    case 8: return {GL_ALPHA, 8, GL_UNSIGNED_BYTE};
    case 9: return {GL_LUMINANCE, 9, GL_UNSIGNED_BYTE};
    case 13:
        // The zero type is what makes UploadImages call glCompressedTexImage2D. The fallback below
        // has upload code 3, which SGLES2CanUpload refuses for code 13.
        if (SGLES2HasExtension(GLES2_EXT_ETC1)) return {GL_ETC1_RGB8_OES, 13, 0};
        return {GL_RGB, 3, GL_UNSIGNED_SHORT_5_6_5};
    case 14: return pvrtc ? SGLES2PixelFormat{GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 14, 0} : SGLES2PixelFormat{GL_RGB, 1, GL_UNSIGNED_BYTE};
    case 15: return pvrtc ? SGLES2PixelFormat{GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 15, 0} : SGLES2PixelFormat{GL_RGBA, 1, GL_UNSIGNED_BYTE};
    case 16: return pvrtc ? SGLES2PixelFormat{GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 16, 0} : SGLES2PixelFormat{GL_RGBA, 1, GL_UNSIGNED_BYTE};
    case 17: return pvrtc ? SGLES2PixelFormat{GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 17, 0} : SGLES2PixelFormat{GL_RGBA, 1, GL_UNSIGNED_BYTE};
    case 21: return {GL_RGB, 21, GL_UNSIGNED_BYTE};
    default: return {0, 22, 0};
    }
}

bool SGLES2CanUpload(uint32_t code, uint32_t uploadCode)
{
    if (code == 20) code = 7;
    // Texels go to GL unconverted, so the codes must agree. Code 14 with PVRTC support gives 14
    // and passes; without it the upload code is 1 and the texture is refused.
    return uploadCode == code || IsCompressedCode(uploadCode);
}

uint32_t SGLES2CompressedSize(uint32_t code, uint32_t w, uint32_t h)
{
    switch (code) {
    // Partial blocks count as whole ones: 5x5 texels take 2 * 2 blocks, so 32 bytes at 8 bytes a
    // block and 64 at 16. glCompressedTexImage2D rejects a size that does not match the format and
    // dimensions.
    case 10:
    case 13: return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case 11:
    case 12: return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    case 14:
    case 16: return Pvrtc4Size(w, h);
    case 15:
    case 17: return Pvrtc2Size(w, h);
    default: return 0;
    }
}

uint32_t SGLES2LevelMemory(uint32_t code, uint32_t w, uint32_t h)
{
    switch (code) {
    case 0:
    case 1:
    case 19: return 4 * w * h;
    case 8:
    case 9:
    case 11:
    case 12: return w * h;
    case 10:
    case 13: return ((w + 3) & ~3u) * h / 2;
    case 14:
    case 16: return Pvrtc4Size(w, h);
    case 15:
    case 17: return Pvrtc2Size(w, h);
    // Code 22, the value held before the first upload, counts nothing.
    default: return code <= 20 ? 2 * w * h : 0;
    }
}

// ---- Textures

SOpenGLES2Texture::SOpenGLES2Texture(SOpenGLES2Adapter* adapter, uint64_t cacheID) : SOpenGLES2Resource(adapter, cacheID) {}

SOpenGLES2Texture::~SOpenGLES2Texture()
{
    DeleteTarget();
    if (m_nTexture) glDeleteTextures(1, &m_nTexture);
    m_nTexture = 0;
}

// Releases the framebuffer and depth buffer but not the colour texture, which the callers delete
// themselves. Zeroing the names lets it run again without deleting twice.
void SOpenGLES2Texture::DeleteTarget()
{
    if (m_nFrameBuffer) glDeleteFramebuffers(1, &m_nFrameBuffer);
    if (m_nDepthRenderBuffer) glDeleteRenderbuffers(1, &m_nDepthRenderBuffer);
    m_nFrameBuffer = 0;
    m_nDepthRenderBuffer = 0;
}

uint32_t SOpenGLES2Texture::GetDataSize() const
{
    uint64_t bytes = 0;
    // Shifting a 32-bit size by 32 or more is undefined, hence the cap on levels. The sum is
    // 64-bit, and the result saturates at 0xFFFFFFFF instead of wrapping.
    for (uint32_t i = 0; i < m_nMipCount && i < 32; ++i)
        bytes += SGLES2LevelMemory(m_nUploadCode, m_nWidth >> i, m_nHeight >> i);
    if (m_nCubeMap) bytes *= 6;
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
}

bool SOpenGLES2Texture::Upload(SGLES2BitmapSource* source)
{
    m_pAdapter->InvalidateTextureBinding();
    // Missing data is not logged as an error: a load is requested unless one is pending or has
    // failed, and false leaves the texture to be tried again.
    if (!source->IsDataReady()) {
        if (!source->IsLoadingOrFailed()) source->RequestAsyncLoad();
        return false;
    }
    const uint32_t width = source->GetWidth(), height = source->GetHeight(), mips = source->GetMips();
    uint32_t code = source->GetPixelFormat();
    if (code == 20) code = 7;
    const SGLES2PixelFormat format = SGLES2SelectPixelFormat(code);
    if (format.nUploadCode == 22) return false;

    const int32_t kind = source->GetKind();
    // A render target is rebuilt from nothing on each upload, so its old contents are lost. The
    // old objects go first because CreateRenderTarget generates new names into the same members.
    if (kind == SGLES2BitmapSource::KIND_RENDER_TARGET) {
        m_nRenderTarget = 1;
        DeleteTarget();
        if (m_nTexture) glDeleteTextures(1, &m_nTexture);
        m_nTexture = 0;
        const bool depth = source->IsHasDepth() != 0;
        uint32_t uploadCode = format.nUploadCode;
        // A compressed format has type 0, which glTexImage2D does not accept, so a byte type takes
        // its place. If the chosen format cannot be rendered to, the second try uses RGBA bytes; a
        // failed first try leaves the GL names at 0.
        if (!CreateRenderTarget(width, height, format.nFormat, uploadCode, format.nType ? format.nType : GL_UNSIGNED_BYTE,
                                depth)) {
            uploadCode = 1;
            if (!CreateRenderTarget(width, height, GL_RGBA, 1, GL_UNSIGNED_BYTE, depth)) return false;
        }
        m_nRevision = source->GetCacheRevision();
        // The source's own size is kept, not the enlarged size CreateRenderTarget may have
        // allocated.
        m_nWidth = width;
        m_nHeight = height;
        m_nMipCount = mips;
        m_nUploadCode = uploadCode;
        return true;
    }

    const bool cube = kind == SGLES2BitmapSource::KIND_CUBE_MAP;
    if (cube && width != height) {
        SGraphicLogLine() << "Warning: CubeMap Must Be square";
        return false;
    }
    if (!SGLES2CanUpload(code, format.nUploadCode)) {
        SGraphicLogLine() << "Warning: Texture " << source->GetName() << (cube ? " Format Error: " : " FormatError: ")
                          << code << " " << format.nUploadCode;
        return false;
    }
    // UploadImages compares the new width and upload code with the stored ones, so these members
    // must keep their old values until it returns.
    if (!UploadImages(source, code, format, cube)) return false;
    m_nCubeMap = cube ? 1 : 0;
    m_nRevision = source->GetCacheRevision();
    m_nWidth = width;
    m_nHeight = height;
    m_nMipCount = mips;
    m_nUploadCode = format.nUploadCode;
    return true;
}

bool SOpenGLES2Texture::UploadImages(SGLES2BitmapSource* source, uint32_t code, const SGLES2PixelFormat& format, bool cube)
{
    const uint32_t width = source->GetWidth(), mips = source->GetMips();
    if (!m_nTexture || m_nWidth != width || m_nUploadCode != format.nUploadCode) {
        if (m_nTexture) glDeleteTextures(1, &m_nTexture);
        m_nTexture = 0;
        // Clears earlier errors, so that the one logged below belongs to glGenTextures.
        while (glGetError() != GL_NO_ERROR) {
        }
        glGenTextures(1, &m_nTexture);
        if (!m_nTexture) {
            SGraphicLogLine() << "Warning glGenTextures Failed Error " << static_cast<uint32_t>(glGetError());
            return false;
        }
    }
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(target, m_nTexture);
    // Rows are taken as tightly packed. With GL's default alignment of 4, a row of three 16-bit
    // texels would be read as 8 bytes instead of 6.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Leaves out the largest levels. With m_StartMipIdx 1, low memory and 5 mips, skip is 2, and
    // source levels 2 to 4 become GL levels 0 to 2. The clamp keeps at least the last level, and a
    // mip count of 0 still uploads level 0.
    uint32_t skip = static_cast<uint32_t>(m_pAdapter->GetEngineCapability().m_StartMipIdx) + (m_pAdapter->IsLowMemState() ? 1 : 0);
    if (mips == 0) skip = 0;
    else skip = std::min(skip, mips - 1);
    const bool compressed = format.nType == 0;
    const uint32_t faces = cube ? 6 : 1;
    for (uint32_t level = skip; level < std::max(mips, 1u); ++level) {
        for (uint32_t face = 0; face < faces; ++face) {
            uint32_t lw = 0, lh = 0;
            const void* data = source->GetTextureData(face, level, &lw, &lh);
            // Upload then returns false without recording the revision; the levels sent so far
            // stay in the texture.
            if (!data) {
                SGraphicLogLine() << "Warning: Texture " << source->GetName() << " Data Is NULL";
                glBindTexture(target, 0);
                return false;
            }
            // The six face targets are consecutive values, so faces 0 to 5 are +X, -X, +Y, -Y, +Z
            // and -Z.
            const GLenum faceTarget = cube ? static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
            const GLint glLevel = static_cast<GLint>(level - skip);
            if (compressed)
                glCompressedTexImage2D(faceTarget, glLevel, format.nFormat, lw, lh, 0,
                                       SGLES2CompressedSize(format.nUploadCode, lw, lh), data);
            else
                glTexImage2D(faceTarget, glLevel, format.nFormat, lw, lh, 0, format.nFormat, format.nType, data);
        }
    }
    // A chain cut to one level by mip skipping is sampled without mipmaps: GL would treat the
    // short chain as incomplete and sample black.
    const uint32_t uploaded = mips > skip ? mips - skip : 1;
    GLint minFilter = GL_LINEAR_MIPMAP_LINEAR;
    // A filter of 1 wins over the mipmap choice, so such a texture is minified from GL level 0
    // alone.
    if (source->GetMinFilter() == 1)
        minFilter = GL_NEAREST;
    else if (mips < 2 || uploaded < 2)
        minFilter = GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, source->GetMagFilter() == 1 ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, source->GetAddressU() == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, source->GetAddressV() == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glBindTexture(target, 0);
    // GL has copied the texels by the time the upload calls return, so the source can release
    // them. The null-data exit above does not reach this call.
    source->FreeData();
    (void)code;
    return true;
}

bool SOpenGLES2Texture::CreateRenderTarget(uint32_t width, uint32_t height, GLenum format, uint32_t code, GLenum type,
                                           bool depth)
{
    GLint previous = 0;
    // Creating the target binds its own framebuffer, so the caller's binding is saved here and put
    // back on success and on failure.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // Integer scaling by one and a half: 640x360 becomes 960x540. Colour and depth must share the
    // enlarged size, since ES 2.0 needs attachments of equal dimensions.
    if (m_pAdapter->GetEngineCapability().m_DownSampleEnable) {
        width = width * 3 / 2;
        height = height * 3 / 2;
    }
    const bool depth24 = SGLES2HasExtension(GLES2_EXT_DEPTH24) != 0;
    // Drained first, so that an error logged on failure comes from the calls below.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (depth) {
        glGenRenderbuffers(1, &m_nDepthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_nDepthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depth24 ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16, width, height);
    }
    glGenTextures(1, &m_nTexture);
    glBindTexture(GL_TEXTURE_2D, m_nTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &m_nFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_nFrameBuffer);
    // Without depth the name is 0, which leaves the depth attachment empty.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_nDepthRenderBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_nTexture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    bool ok = status == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        SGraphicLogLine() << "Warning: Create RenderBuffer Failed, Error " << static_cast<uint32_t>(glGetError());
        SGraphicLogLine() << "Warning: RenderBuffer Desc: Format: " << static_cast<uint32_t>(format) << " Width: " << width
                          << " Height: " << height << " Pixel Format: " << code << " bDepth24 " << (depth24 ? 1 : 0)
                          << " bHaveDepth " << (depth ? 1 : 0) << " Failed State: " << static_cast<uint32_t>(status);
        // Restored before DeleteTarget, because deleting the bound framebuffer would make GL fall
        // back to framebuffer 0.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        DeleteTarget();
        glDeleteTextures(1, &m_nTexture);
        m_nTexture = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return ok;
}

// ---- Vertex buffers

SOpenGLES2VertexStream_VBO::SOpenGLES2VertexStream_VBO(SOpenGLES2Adapter* adapter, uint64_t cacheID)
    : SOpenGLES2VertexStream(adapter, cacheID)
{
}

SOpenGLES2VertexStream_VBO::~SOpenGLES2VertexStream_VBO()
{
    if (m_State.nBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &m_State.nBuffer);
    }
}

int32_t SOpenGLES2VertexStream_VBO::Upload(const SVertexStream& stream)
{
    m_pAdapter->InvalidateVertexBinding();
    const uint32_t size = stream.GetDataSize(), stride = stream.GetStride();
    if (size < 1) return -1;
    if (!m_State.nCreated || (size != m_State.nCapacity && !m_State.nBuffer)) {
        if (!m_State.nBuffer) glGenBuffers(1, &m_State.nBuffer);
        m_State.nCreated = 1;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_State.nBuffer);
    const GLenum usage = stream.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    bool done = false;
    if (m_pAdapter->CanMapBuffers()) {
        // Storage is allocated anew at the full size each time, so a changed size needs no new
        // buffer name. It must also exist before it can be mapped.
        glBufferData(GL_ARRAY_BUFFER, size, nullptr, usage);
        if (uint8_t* p = static_cast<uint8_t*>(g_pfnMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES))) {
            stream.GetData(p);
            SwapVertexColours(p, size, stride, stream);
            g_pfnUnmapBufferOES(GL_ARRAY_BUFFER);
            done = true;
        } else {
            SGraphicLogLine() << "Warning glMapBufferOES Failed " << static_cast<uint32_t>(glGetError());
            g_pfnUnmapBufferOES(GL_ARRAY_BUFFER);
        }
    }
    // Reached without map support or after a failed map; in the second case glBufferData replaces
    // the storage just allocated.
    if (!done) {
        std::vector<uint8_t>& scratch = SGLES2UploadScratch();
        scratch.resize(size);
        stream.GetData(scratch.data());
        SwapVertexColours(scratch.data(), size, stride, stream);
        glBufferData(GL_ARRAY_BUFFER, size, scratch.data(), usage);
    }
    m_State.nCapacity = size;
    m_nRevision = stream.GetCacheRevision();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return 1;
}

void SOpenGLES2VertexStream_VBO::CreateBuffer(uint32_t bytes) { CreateDynamicBuffer(m_State, GL_ARRAY_BUFFER, bytes); }

// Writes the stream at the next free whole-vertex position and returns that position in vertices.
// Storage is reallocated only when the stream is larger than the whole buffer; otherwise a lack of
// room wraps to 0, over older appends. The buffer stays bound afterwards, unlike after Upload.
int32_t SOpenGLES2VertexStream_VBO::Append(const SVertexStream& stream)
{
    m_pAdapter->InvalidateVertexBinding();
    const uint32_t a = stream.GetDataSize(), b = stream.GetStride();
    if (a == 0 || b == 0) return -1;
    uint32_t start = m_State.nCursor;
    if (m_State.nCapacity < a || !m_State.nBuffer) {
        CreateBuffer(a);
        start = 0;
    }
    // The extra stride covers rounding up. With cursor 108, stride 20 and 200 bytes, end is 328,
    // base is (108 + 19) / 20 = 6, and the write runs from byte 120 to 320. The 65535 test keeps
    // vertex numbers within 16 bits, so a large buffer of small vertices can wrap before it is
    // full.
    const uint64_t end = static_cast<uint64_t>(a) + b + start;
    if (m_State.nCapacity < end || end / b > 65535) start = 0;
    const uint32_t base = (start + b - 1) / b;
    m_State.nLastOffset = base * b;
    // A local block rather than SGLES2UploadScratch: WriteBuffer may assign into that scratch from
    // this pointer, and a vector cannot be assigned from its own elements.
    std::vector<uint8_t> bytes(a);
    stream.GetData(bytes.data());
    glBindBuffer(GL_ARRAY_BUFFER, m_State.nBuffer);
    WriteBuffer(m_pAdapter, GL_ARRAY_BUFFER, m_State.nLastOffset, bytes.data(), a);
    m_State.nCursor = m_State.nLastOffset + a;
    return static_cast<int32_t>(base);
}

// ---- Index buffers

SOpenGLES2IndexStream_IOB::SOpenGLES2IndexStream_IOB(SOpenGLES2Adapter* adapter, uint64_t cacheID)
    : SOpenGLES2IndexStream(adapter, cacheID)
{
}

SOpenGLES2IndexStream_IOB::~SOpenGLES2IndexStream_IOB()
{
    if (m_State.nBuffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &m_State.nBuffer);
    }
}

bool SOpenGLES2IndexStream_IOB::Upload(const SIndexStream& stream, const GLuint* vertexBuffers, uint32_t vertexBufferCount)
{
    m_pAdapter->InvalidateIndexBinding();
    if (!vertexBuffers || vertexBufferCount == 0) return false;
    for (uint32_t i = 0; i < vertexBufferCount; ++i) glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[i]);
    const uint32_t size = stream.GetDataSize();
    if (size == 0) return false;
    if (!m_State.nBuffer) glGenBuffers(1, &m_State.nBuffer);
    m_State.nCreated = 1;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_State.nBuffer);
    const GLenum usage = stream.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    std::vector<uint8_t>& scratch = SGLES2UploadScratch();
    if (m_pAdapter->CanMapBuffers()) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, nullptr, usage);
        if (void* p = g_pfnMapBufferOES(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY_OES)) {
            stream.GetData(p);
            g_pfnUnmapBufferOES(GL_ELEMENT_ARRAY_BUFFER);
        } else {
            SGraphicLogLine() << "_glMapBufferOES Failed " << static_cast<uint32_t>(glGetError());
            g_pfnUnmapBufferOES(GL_ELEMENT_ARRAY_BUFFER);
            scratch.resize(size);
            stream.GetData(scratch.data());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, scratch.data(), usage);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            // Not recorded: the buffer uploads again at its next bind.
            return true;
        }
    } else {
        scratch.resize(size);
        stream.GetData(scratch.data());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, scratch.data(), usage);
    }
    // Recorded after the bytes are in place, so an earlier return leaves the old revision and the
    // stream is still seen as changed.
    m_nRevision = stream.GetCacheRevision();
    m_State.nCapacity = size;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void SOpenGLES2IndexStream_IOB::CreateBuffer(uint32_t bytes)
{
    CreateDynamicBuffer(m_State, GL_ELEMENT_ARRAY_BUFFER, bytes);
}

// Works like the vertex ring but in plain bytes, without rounding to a stride. The result tells
// only success; the start of the block is left in nLastOffset.
bool SOpenGLES2IndexStream_IOB::Append(const SIndexStream& stream)
{
    const uint32_t a = stream.GetDataSize();
    if (a == 0) return false;
    if (m_State.nCapacity < a || !m_State.nBuffer) {
        CreateBuffer(a);
        m_State.nCursor = 0;
    }
    // With capacity 600 and cursor 500, a block of 120 bytes would end at 620, so it goes to
    // offset 0 and leaves the cursor at 120.
    if (m_State.nCapacity < m_State.nCursor + a) m_State.nCursor = 0;
    m_State.nLastOffset = m_State.nCursor;
    std::vector<uint8_t> bytes(a);
    stream.GetData(bytes.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_State.nBuffer);
    WriteBuffer(m_pAdapter, GL_ELEMENT_ARRAY_BUFFER, m_State.nLastOffset, bytes.data(), a);
    m_State.nCursor = m_State.nLastOffset + a;
    m_pAdapter->InvalidateIndexBinding();
    return true;
}

// ---- Batches

namespace {

// Vertex and index batches upload the same way; only the buffer kind and GL target differ.
template <class Buffer>
bool UploadBatch(SOpenGLES2Adapter* adapter, bool resetVbo, Buffer* buffer, std::vector<uint8_t>& batch,
                 GLenum target)
{
    // False also keeps FlushBatch from invalidating a binding that was not touched.
    if (!buffer || batch.empty()) return false;
    SGLES2BufferState& s = buffer->State();
    const uint32_t size = static_cast<uint32_t>(batch.size());
    // With resetVbo set, each flush gets new storage, so the driver need not wait for draws still
    // reading the old one. Otherwise storage is replaced only when it is too small or absent.
    if (resetVbo || s.nCapacity < size || !s.nBuffer) buffer->CreateBuffer(size);
    // Needed when storage is reused, since CreateBuffer resets these only for new storage. A batch
    // always starts at offset 0.
    s.nCursor = 0;
    s.nLastOffset = 0;
    glBindBuffer(target, s.nBuffer);
    WriteBuffer(adapter, target, 0, batch.data(), size);
    s.nCursor = size;
    // The batch is shared, so it must be emptied after the copy or the next flush would send the
    // same bytes again.
    batch.clear();
    return true;
}

}  // namespace

// Moves the shared vertex batch into the given buffer, so the first buffer flushed takes the
// gathered bytes and a second flush finds nothing.
void SOpenGLES2Adapter::FlushBatch(SOpenGLES2VertexStream_VBO* buffer)
{
    if (UploadBatch(this, m_EngineCapability.m_ResetVBO, buffer, SGLES2VertexBatch(), GL_ARRAY_BUFFER))
        InvalidateVertexBinding();
}

void SOpenGLES2Adapter::FlushBatch(SOpenGLES2IndexStream_IOB* buffer)
{
    if (UploadBatch(this, m_EngineCapability.m_ResetVBO, buffer, SGLES2IndexBatch(), GL_ELEMENT_ARRAY_BUFFER))
        InvalidateIndexBinding();
}

// ---- Vertex declarations

SOpenGLES2VertexDecl::SOpenGLES2VertexDecl(SOpenGLES2Adapter* adapter, const SVertexStream* const* streams, uint32_t count)
    : m_nStreamCount(std::min<uint32_t>(count, MAX_STREAMS)), m_pAdapter(adapter)
{
    // Slots past the stream count get defined values too, because the getters do not compare their
    // index with that count.
    for (uint32_t s = 0; s < MAX_STREAMS; ++s) {
        m_nComponentCount[s] = 0;
        for (auto& c : m_Components[s]) {
            c = SVertexComponent();
            c.m_nType = 2;
            c.m_nUsage = 0;
        }
    }
    for (uint32_t s = 0; s < m_nStreamCount; ++s) {
        // A null stream keeps its place with 0 components, so the streams after it keep their
        // indices.
        const int n = streams[s] ? streams[s]->GetComponents(m_Components[s]) : 0;
        // Clamped before the cast, since a count of -1 would otherwise turn into 4294967295.
        m_nComponentCount[s] = static_cast<uint32_t>(std::min(std::max(n, 0), static_cast<int>(MAX_VERTEX_COMPONENTS)));
    }
}
