// The bridge's textures.
#include "ui/gameui/bridge/zgui_texture.h"

#include <algorithm>
#include <cstring>

#include "engine/graphic/iui_renderer.h"
#include "ui/gameui/bridge/zgui_renderer.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

// 1 / side, or 1 for a side of 0 (a file texture, an empty target) so that no coordinate
// becomes infinite.
float TexelOf(float side) { return side > 0 ? 1.0f / side : 1.0f; }

String Decimal(long long n) { return String(std::to_string(n)); }

}  // namespace

void SZGUIBridgeLog(const String& message)
{
    if (System* system = System::getSingletonPtr()) system->logEvent(message);
}

// ---- SZGUITexture ------------------------------------------------------------------------------

SZGUITexture::SZGUITexture(SZGUIRenderer* renderer, uint32_t handle)
    : SZGUITextureBase(KIND_TEXTURE, handle), m_pRenderer(renderer)
{
}

SZGUITexture::~SZGUITexture()
{
    // Reaches the engine through m_pRenderer, so the renderer must still be alive. Its destructor
    // destroys the textures in its body, while m_pEngine can still be read.
    if (IUiRenderer* e = engine()) e->DestroyTexture(getHandle());
}

IUiRenderer* SZGUITexture::engine() const { return m_pRenderer ? m_pRenderer->getUiRenderer() : nullptr; }

void SZGUITexture::noteCreation(int32_t answer, const char* what)
{
    // An answer of 0 means refused. A file texture that was refused is asked for again at each
    // restore, so without the flag one bad file would fill the log.
    if (answer != 0 || m_bRefusalLogged) return;
    m_bRefusalLogged = true;
    SZGUIBridgeLog(String("SZGUITexture::") + what + " - the engine refused texture " + Decimal(getHandle()) +
                   (m_FileName.empty() ? String() : String(" '") + m_FileName + "'") + ".");
}

void SZGUITexture::loadFromFile(const String& filename, const String& resourceGroup, int flag)
{
    if (IUiRenderer* e = engine()) {
        // The handle is used again for the new content, so whatever the engine holds under it is
        // released first.
        e->DestroyTexture(getHandle());
        m_nEngineReady = e->CreateTexture(getHandle(), filename.c_str(), flag);
    } else {
        m_nEngineReady = 0;
    }
    // The engine does not report the size of a file texture; imagesets take it from their files.
    m_Size = m_DataSize = Size(0, 0);
    // Set before noteCreation, which puts the name into its message, and kept so that remake can
    // load the file again.
    m_FileName = filename;
    m_ResourceGroup = resourceGroup;
    m_nFileFlag = flag;
    m_TexelScaling = Vector2(1, 1);
    if (engine()) noteCreation(m_nEngineReady, "loadFromFile");
}

void SZGUITexture::loadFromMemory(const void* buffer, uint width, uint height, int pixelFormat)
{
    // Format 0 takes 2 bytes a texel and becomes engine format 1; any other value takes 4 bytes
    // and becomes 2. A 64 x 32 block in format 0 is thus 4096 bytes, which the caller's buffer
    // must hold. A null buffer gives a zeroed block of the same length.
    const uint32_t bytesPerTexel = pixelFormat == 0 ? 2 : 4;
    m_nMemoryFormat = pixelFormat == 0 ? 1 : 2;
    // Widened before multiplying: 32768 x 32768 x 4 is 2^32 and would wrap to 0 in 32 bits.
    const size_t bytes = size_t(width) * size_t(height) * bytesPerTexel;
    if (buffer)
        m_Memory.assign(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + bytes);
    else
        m_Memory.assign(bytes, 0);
    m_nMemoryWidth = width;
    m_nMemoryHeight = height;
    // Without an engine this stays false, which lets remake ask once an engine is there.
    m_bMemoryAsked = false;
    if (IUiRenderer* e = engine()) {
        e->DestroyTexture(getHandle());
        m_nEngineReady = e->CreateTextureFromMemory(getHandle(), m_Memory.data(), int32_t(width), int32_t(height),
                                                    int32_t(m_nMemoryFormat));
        m_bMemoryAsked = true;
    }
}

// The block is read as 16-bit texels whatever format is passed. The page size is refreshed even if
// the block was refused; a side of 512 gives a texel scaling of 1/512, a side of 0 gives 1.
bool SZGUITexture::loadFontFromMemory(const void* buffer, uint x, uint y, uint width, uint height, int)
{
    IUiRenderer* e = engine();
    if (!e) return false;
    const int32_t answer = e->DrawBatchTexToFont(getHandle(), static_cast<const uint16_t*>(buffer), int32_t(x),
                                                 int32_t(y), int32_t(width), int32_t(height));
    uint32_t side = 0;
    e->GetFontTextureSize(&side);
    const float s = float(side);
    m_Size = m_DataSize = Size(s, s);
    m_TexelScaling = Vector2(TexelOf(s), TexelOf(s));
    noteGlyphRefused(answer);
    return answer == 1;
}

void SZGUITexture::noteGlyphRefused(int answer)
{
    // Has its own flag, so a refused creation does not hide a refused glyph block. The renderer's
    // writeFontTexture reports here as well, under the same message.
    if (answer != 0 || m_bGlyphRefusalLogged) return;
    m_bGlyphRefusalLogged = true;
    SZGUIBridgeLog("SZGUITexture::loadFontFromMemory - the engine refused a glyph block of font texture " +
                   Decimal(getHandle()) + "; glyphs that do not fit are not drawn.");
}

void SZGUITexture::setAlphaBlend(bool blend, uint alphaTestValue)
{
    // Word 8 is inverted: 0 while blending, 1 when not. Word 9 is the alpha test value capped at
    // 255, so 300 is stored as 255.
    m_anRenderState[8] = blend ? 0 : 1;
    m_anRenderState[9] = int32_t(std::min<uint>(alphaTestValue, 255));
}

bool SZGUITexture::testTransparent(uint x, uint y)
{
    IUiRenderer* e = engine();
    if (!e) return true;
    // The cap keeps large unsigned coordinates from turning negative as int32_t. Only an answer of
    // 1 counts as transparent, yet without an engine the result is true.
    return e->TestTransparent(getHandle(), int32_t(std::min<uint>(x, 0x7FFFFFFF)),
                              int32_t(std::min<uint>(y, 0x7FFFFFFF))) == 1;
}

uint SZGUITexture::getMemoryUsage() const
{
    return uint(sizeof(*this)) + uint(m_FileName.getMemoryUsage()) + uint(m_ResourceGroup.getMemoryUsage());
}

void SZGUITexture::makeEmpty(const Size& size, bool renderTarget)
{
    if (IUiRenderer* e = engine()) {
        // Negative and NaN sides become 0, fractions are cut and 1048576 is the ceiling: 700.7 is
        // asked for as 700. m_Size keeps the value as it was passed.
        const auto side = [](float v) { return v > 0 ? int32_t(std::min(v, 1048576.0f)) : 0; };
        m_nEngineReady = e->CreateEmptyTexture(getHandle(), side(size.d_width), side(size.d_height),
                                               renderTarget ? 1 : 0);
        noteCreation(m_nEngineReady, "createTexture");
    }
    m_Size = m_DataSize = size;
    m_TexelScaling = Vector2(TexelOf(size.d_width), TexelOf(size.d_height));
    // Sends a later remake back to this method, with m_nPlain telling it whether to ask for a
    // render target.
    m_nMadeAtSize = 1;
    m_nPlain = renderTarget ? 0 : 1;
}

void SZGUITexture::makeFontPage()
{
    m_bFontPage = true;
    m_nEngineReady = 1;
    // The page's side is known before its first glyph: image coordinates are taken from it.
    if (IUiRenderer* e = engine()) {
        uint32_t side = 0;
        e->GetFontTextureSize(&side);
        // A side of 0 leaves the size and scaling as they were, 1 x 1 for a new texture.
        if (side > 0) {
            const float s = float(side);
            m_Size = m_DataSize = Size(s, s);
            m_TexelScaling = Vector2(TexelOf(s), TexelOf(s));
        }
    }
}

void SZGUITexture::setRenderParam(const int32_t* words)
{
    if (!words) return;
    // Copies all 10 words, so the caller must supply that many; what setAlphaBlend stored in words
    // 8 and 9 is overwritten.
    memcpy(m_anRenderState, words, sizeof(m_anRenderState));
    if (IUiRenderer* e = engine()) e->Reserved7(int32_t(getHandle()));
}

void SZGUITexture::remake()
{
    IUiRenderer* e = engine();
    // The ready value stays 0 here, so the next restore tries again.
    if (!e) return;
    if (m_bFontPage) {
        e->CreateFontTexture(getHandle());
        m_nEngineReady = 1;
    } else if (m_nMadeAtSize) {
        makeEmpty(m_Size, m_nPlain == 0);
    } else if (!m_Memory.empty() || m_nMemoryWidth || m_nMemoryHeight) {
        // The answer for a memory texture may stay 0, and restore would then send the whole copy
        // again for each draw. One request is enough until invalidate clears the flag.
        if (m_bMemoryAsked) return;
        m_nEngineReady = e->CreateTextureFromMemory(getHandle(), m_Memory.data(), int32_t(m_nMemoryWidth),
                                                    int32_t(m_nMemoryHeight), int32_t(m_nMemoryFormat));
        m_bMemoryAsked = true;
    } else if (!m_FileName.empty()) {
        loadFromFile(m_FileName, m_ResourceGroup, 1);
    }
}

void SZGUITexture::invalidate()
{
    // Both are needed for a memory texture: the first lets restore reach remake, the second lets
    // remake ask the engine again.
    m_nEngineReady = 0;
    m_bMemoryAsked = false;
}

// ---- SZGUIAnimationTexture ---------------------------------------------------------------------

SZGUIAnimationTexture::SZGUIAnimationTexture(uint32_t handle, const String& name)
    : SZGUITextureBase(KIND_ANIMATION, handle), m_Name(name)
{
}

void SZGUIAnimationTexture::create(IUiRenderer* engine)
{
    // The answer stays as it was, 0 for a new texture, so restore can ask later.
    if (!engine) return;
    m_nEngineAnswer = engine->CreateTexture(getHandle(), m_Name.c_str(), 0);
    if (m_nEngineAnswer == 0 && !m_bRefusalLogged) {
        m_bRefusalLogged = true;
        SZGUIBridgeLog("SZGUIAnimationTexture - the engine refused texture '" + m_Name + "'.");
    }
}

void SZGUIAnimationTexture::restore(SZGUIRenderer* renderer)
{
    // The engine comes from the caller because this class keeps no renderer. A refused name is
    // asked for again at each restore, but logged once.
    if (m_nEngineAnswer == 0 && renderer && renderer->getUiRenderer()) create(renderer->getUiRenderer());
}

}  // namespace ZGUI
