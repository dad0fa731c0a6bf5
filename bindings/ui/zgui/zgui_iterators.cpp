// The iterators' ties to the toolkit: the events of a set, and the image copies handed to scripts.
#include "bindings/ui/zgui/zgui_iterators.h"

namespace ZGUI {

namespace {

// Reads the protected event map of any set.
struct EventMapReader : EventSet {
    static const EventMap* of(const EventSet& set) { return &(set.*(&EventMapReader::d_events)); }
};

int collectImage(lua_State* L)
{
    delete static_cast<Image*>(tolua_tousertype(L, 1, 0));
    return 0;
}

}  // namespace

EventIterator::EventIterator(const EventSet& set) : CollectionIterator(nullptr), d_events(EventMapReader::of(set))
{
    toStart();
}

void ImageIterator::pushValue(lua_State* L, const Image& image)
{
    tolua_pushusertype(L, new Image(image), "ZGUI::Image");
    // The copy is collected by the image class's collector, set here unless a package has set one.
    luaL_getmetatable(L, "ZGUI::Image");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, ".collector");
        lua_rawget(L, -2);
        const bool missing = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (missing) {
            lua_pushstring(L, ".collector");
            lua_pushcfunction(L, collectImage);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
    tolua_register_gc(L, lua_gettop(L));
}

}  // namespace ZGUI
