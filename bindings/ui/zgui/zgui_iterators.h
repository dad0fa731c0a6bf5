// The iterators scripts walk the toolkit's collections with. An iterator keeps the key it stands on,
// not a position into the map, and finds its place again on every use: an element removed under it
// moves it to the following one, and a collection that is gone leaves it at its end.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include <map>

#include "zgui/event_set.h"
#include "zgui/font.h"
#include "zgui/imageset_manager.h"
#include "zgui/window_manager.h"

namespace ZGUI {

// D supplies collection(): the map walked, or null when it is gone.
template <class D, class Map>
class CollectionIterator {
public:
    typedef typename Map::key_type Key;
    typedef typename Map::const_iterator Position;

    bool isAtEnd() const
    {
        const Map* m = map();
        return !m || position(*m) == m->end();
    }
    bool isAtStart() const
    {
        const Map* m = map();
        return !m || position(*m) == m->begin();
    }
    void toStart()
    {
        const Map* m = map();
        stand(m, m ? m->begin() : Position());
    }
    void toEnd() { d_atEnd = true; }
    D& next()
    {
        if (const Map* m = map()) {
            Position p = position(*m);
            if (p != m->end()) stand(m, ++p);
        }
        return static_cast<D&>(*this);
    }
    D& previous()
    {
        if (const Map* m = map()) {
            Position p = position(*m);
            if (p != m->begin()) stand(m, --p);
        }
        return static_cast<D&>(*this);
    }
    // Same collection, same element (or both at its end).
    bool operator==(const D& other) const
    {
        const Map* m = map();
        if (m != other.map()) return false;
        return !m || position(*m) == other.position(*m);
    }

    // The key and value at the current position pushed onto the stack (nil at the end); the index
    // of the pushed value.
    int getCurrentKey(lua_State* L) const
    {
        const Map* m = map();
        const Position p = m ? position(*m) : Position();
        if (!m || p == m->end())
            lua_pushnil(L);
        else
            D::pushKey(L, p->first);
        return lua_gettop(L);
    }
    int getCurrentValue(lua_State* L) const
    {
        const Map* m = map();
        const Position p = m ? position(*m) : Position();
        if (!m || p == m->end())
            lua_pushnil(L);
        else
            D::pushValue(L, p->second);
        return lua_gettop(L);
    }

protected:
    // At the collection's first element.
    explicit CollectionIterator(const Map* m) : d_key(), d_atEnd(true) { stand(m, m ? m->begin() : Position()); }

    const Map* map() const { return static_cast<const D*>(this)->collection(); }

private:
    Position position(const Map& m) const { return d_atEnd ? m.end() : m.lower_bound(d_key); }
    void stand(const Map* m, Position p)
    {
        d_atEnd = !m || p == m->end();
        if (!d_atEnd) d_key = p->first;
    }

    Key d_key;
    bool d_atEnd;
};

// The events of one event set, by id; the set must outlive the iterator.
class EventIterator : public CollectionIterator<EventIterator, EventSet::EventMap> {
public:
    explicit EventIterator(const EventSet& set);
    const EventSet::EventMap* collection() const { return d_events; }
    static void pushKey(lua_State* L, int id) { lua_pushnumber(L, id); }
    static void pushValue(lua_State* L, Event* event) { tolua_pushusertype(L, event, "ZGUI::Event"); }

private:
    const EventSet::EventMap* d_events;
};

// The windows of the window manager, by name.
class WindowIterator : public CollectionIterator<WindowIterator, WindowManager::WindowRegistry> {
public:
    WindowIterator() : CollectionIterator(collection()) {}
    static const WindowManager::WindowRegistry* collection()
    {
        const WindowManager* wm = WindowManager::getSingletonPtr();
        return wm ? &wm->getRegistry() : nullptr;
    }
    static void pushKey(lua_State* L, const String& name) { lua_pushstring(L, name.c_str()); }
    static void pushValue(lua_State* L, Window* window) { tolua_pushusertype(L, window, "ZGUI::Window"); }
};

// The imagesets of the imageset manager, by name hash.
class ImagesetIterator : public CollectionIterator<ImagesetIterator, ImagesetManager::ObjectRegistry> {
public:
    ImagesetIterator() : CollectionIterator(collection()) {}
    static const ImagesetManager::ObjectRegistry* collection()
    {
        const ImagesetManager* m = ImagesetManager::getSingletonPtr();
        return m ? &m->getRegistry() : nullptr;
    }
    static void pushKey(lua_State* L, uint32_t hash) { lua_pushnumber(L, hash); }
    static void pushValue(lua_State* L, Imageset* set) { tolua_pushusertype(L, set, "ZGUI::Imageset"); }
};

// The images of one imageset of the manager, by name hash; its value is a copy the script owns.
class ImageIterator : public CollectionIterator<ImageIterator, Imageset::ImageRegistry> {
public:
    explicit ImageIterator(const Imageset& set)
        : CollectionIterator(nullptr), d_set(&set), d_setHash(set.getName().get_hash_val())
    {
        toStart();
    }
    // Only while the manager still holds that imageset.
    const Imageset::ImageRegistry* collection() const
    {
        const ImagesetManager* m = ImagesetManager::getSingletonPtr();
        return m && m->get(d_setHash) == d_set ? &d_set->getImages() : nullptr;
    }
    static void pushKey(lua_State* L, uint32_t hash) { lua_pushnumber(L, hash); }
    static void pushValue(lua_State* L, const Image& image);

private:
    const Imageset* d_set;
    uint32_t d_setHash;
};

// The fonts of the font manager, by name hash.
class FontIterator : public CollectionIterator<FontIterator, FontManager::ObjectRegistry> {
public:
    FontIterator() : CollectionIterator(collection()) {}
    static const FontManager::ObjectRegistry* collection()
    {
        const FontManager* m = FontManager::getSingletonPtr();
        return m ? &m->getRegistry() : nullptr;
    }
    static void pushKey(lua_State* L, uint32_t hash) { lua_pushnumber(L, hash); }
    static void pushValue(lua_State* L, Font* font) { tolua_pushusertype(L, font, "ZGUI::Font"); }
};

// The move members under the names their self checks use.
template <class I>
I& zguiLua_next(I* self)
{
    return self->next();
}
template <class I>
I& zguiLua_previous(I* self)
{
    return self->previous();
}

}  // namespace ZGUI
