// Recording fakes of the renderer side.
#include "tests/support/zgui_recording_renderer.h"

namespace zgui_test {

// Makes and destroys the renderer's buffers, textures and texture targets. The renderer's lists
// own them, callers get plain references or pointers, and a destroy call finds its object by
// address and frees it by erasing the entry; an address not in the list is ignored.
ZGUI::GeometryBuffer& RecordingRenderer::createGeometryBuffer() {
    d_buffers.emplace_back(new RecordingGeometryBuffer());
    // All buffers share the renderer's one log, which gives the draw order across buffers.
    d_buffers.back()->d_drawLog = &d_drawLog;
    ++d_buffersCreated;
    return *d_buffers.back();
}

void RecordingRenderer::destroyGeometryBuffer(const ZGUI::GeometryBuffer& buffer) {
    for (auto it = d_buffers.begin(); it != d_buffers.end(); ++it) {
        if (it->get() == &buffer) {
            d_buffers.erase(it);
            ++d_buffersDestroyed;
            return;
        }
    }
}

ZGUI::TextureTarget* RecordingRenderer::createTextureTarget() {
    if (!d_textureTargets) return nullptr;
    d_targets.emplace_back(new RecordingTextureTarget());
    return d_targets.back().get();
}

void RecordingRenderer::destroyTextureTarget(ZGUI::TextureTarget* target) {
    for (auto it = d_targets.begin(); it != d_targets.end(); ++it) {
        if (it->get() == target) {
            d_targets.erase(it);
            return;
        }
    }
}

RecordingTexture& RecordingRenderer::addTexture() {
    d_textures.emplace_back(new RecordingTexture());
    return *d_textures.back();
}

void RecordingRenderer::destroyTexture(ZGUI::Texture* texture) {
    for (auto it = d_textures.begin(); it != d_textures.end(); ++it) {
        if (it->get() == texture) {
            // The name and the upload count must be taken before the erase, which frees the
            // texture.
            d_destroyedTextures.push_back((*it)->d_filename.c_str());
            d_destroyedFontUploads += (*it)->d_fontUploads;
            d_textures.erase(it);
            return;
        }
    }
}

}  // namespace zgui_test
