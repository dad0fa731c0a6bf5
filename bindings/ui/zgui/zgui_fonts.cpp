// The imageset manager's creation from a script's pixel buffer.
#include "bindings/ui/zgui/zgui_fonts.h"

namespace ZGUI {

Imageset* zguiLua_createFromMemory(ImagesetManager* self, lua_State* L, const String& name, void* buffer,
                                   unsigned int width, unsigned int height, bool, int action)
{
    // The buffer is argument 3; a block the script made has a size to hold the pixels against.
    const uint64_t bytes = uint64_t(width) * height * 4;
    if (lua_type(L, 3) == LUA_TUSERDATA && uint64_t(lua_objlen(L, 3)) < bytes)
        throw InvalidRequestException("ImagesetManager::createFromMemory: the buffer is smaller than " +
                                          std::to_string(width) + " x " + std::to_string(height) + " pixels.",
                                      __FILE__, __LINE__);
    // Four bytes a pixel.
    return &self->createFromMemory(name, buffer, width, height, 1, XMLResourceExistsAction(action));
}

}  // namespace ZGUI
