// The script face of fonts, images, imagesets and the imageset manager where it differs from the
// native members: scaled image metrics, the number forms of defineImage, the short form of
// getCharAtPixel, a manager lookup that answers nil, and the creating members' integer actions.
#pragma once

#include "bindings/ui/zgui/zgui_iterators.h"
#include "zgui/font.h"
#include "zgui/imageset_manager.h"

namespace ZGUI {

// Font

inline unsigned int zguiLua_getCharAtPixel(const Font* self, const String& text, unsigned int start, float pixel,
                                           uint8_t size, int type, float x_scale = 1.0f)
{
    return static_cast<unsigned int>(self->getCharAtPixel(text, start, pixel, size, type, x_scale));
}
inline unsigned int zguiLua_getCharAtPixel(const Font* self, const String& text, float pixel, uint8_t size, int type,
                                           float x_scale = 1.0f)
{
    return zguiLua_getCharAtPixel(self, text, 0, pixel, size, type, x_scale);
}

// Image: the scaled metrics.

inline Size zguiLua_getSize(const Image* self) { return Size(self->getWidth(), self->getHeight()); }
inline Vector2 zguiLua_getOffsets(const Image* self) { return self->getScaledOffsets(); }
inline float zguiLua_getOffsetX(const Image* self) { return self->getScaledOffsets().d_x; }
inline float zguiLua_getOffsetY(const Image* self) { return self->getScaledOffsets().d_y; }

// Imageset: an image missing by name is logged and its "full_image" used; without either the
// metrics are 0.

inline Size zguiLua_getImageSize(const Imageset* self, const String& name)
{
    const Image* image = self->getImage(name);
    return image ? zguiLua_getSize(image) : Size();
}
inline float zguiLua_getImageWidth(const Imageset* self, const String& name)
{
    const Image* image = self->getImage(name);
    return image ? image->getWidth() : 0.0f;
}
inline float zguiLua_getImageHeight(const Imageset* self, const String& name)
{
    const Image* image = self->getImage(name);
    return image ? image->getHeight() : 0.0f;
}
inline Vector2 zguiLua_getImageOffset(const Imageset* self, const String& name)
{
    const Image* image = self->getImage(name);
    return image ? image->getScaledOffsets() : Vector2();
}
inline float zguiLua_getImageOffsetX(const Imageset* self, const String& name)
{
    return zguiLua_getImageOffset(self, name).d_x;
}
inline float zguiLua_getImageOffsetY(const Imageset* self, const String& name)
{
    return zguiLua_getImageOffset(self, name).d_y;
}

inline void zguiLua_defineImage(Imageset* self, const String& name, const Vector2& position, const Size& size,
                                const Vector2& offset)
{
    self->defineImage(name, position, size, offset);
}
inline void zguiLua_defineImage(Imageset* self, const String& name, const Rect& area, const Vector2& offset)
{
    self->defineImage(name, area, offset);
}
inline void zguiLua_defineImage(Imageset* self, const String& name, float x, float y, float width, float height,
                                const Vector2& offset = Vector2())
{
    self->defineImage(name, Rect(x, y, x + width, y + height), offset);
}

// ImagesetManager

inline Imageset* zguiLua_find(const ImagesetManager* self, const String& name)
{
    return self->get(name.get_hash_val());
}

inline Imageset* zguiLua_create(ImagesetManager* self, const String& file, const String& group = String(),
                                int action = ReturnExisting)
{
    return &self->create(file, group, XMLResourceExistsAction(action));
}
inline Imageset* zguiLua_create(ImagesetManager* self, const String& name, Texture& texture)
{
    return &self->create(name, texture, ReturnExisting);
}
inline Imageset* zguiLua_createFromImageFile(ImagesetManager* self, const String& name, const String& file, bool flag,
                                             const String& group = String())
{
    return &self->createFromImageFile(name, file, flag, group, ReturnExisting);
}
// A full userdata given as the buffer must hold width x height pixels of 4 bytes.
Imageset* zguiLua_createFromMemory(ImagesetManager* self, lua_State* L, const String& name, void* buffer,
                                   unsigned int width, unsigned int height, bool flag, int action);

inline ImagesetIterator zguiLua_getIterator(const ImagesetManager*) { return ImagesetIterator(); }

}  // namespace ZGUI
