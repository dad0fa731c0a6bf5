// Per-window values of look-defined properties. A window keeps a value only while it differs
// from the property's default, so most windows keep none and allocate no map.
#pragma once

#include "zgui/window.h"

namespace ZGUI {

template <typename T>
void setPropertyValue(Window* window, const Property* property, const T& value) {
    if (window) window->valueMap<T>()[property] = value;
}

// False, leaving `out` untouched, when nothing is stored.
template <typename T>
bool getPropertyValue(const Window* window, const Property* property, T& out) {
    if (!window || !property) return false;
    const PropertyValueMap<T>* m = window->getValueMap<T>();
    if (!m) return false;
    typename PropertyValueMap<T>::const_iterator it = m->find(property);
    if (it == m->end()) return false;
    out = it->second;
    return true;
}

// An emptied map stays allocated.
template <typename T>
void erasePropertyValue(Window* window, const Property* property) {
    if (!window || !property) return;
    if (PropertyValueMap<T>* m = window->template getValueMap<T>()) m->erase(property);
}

#define ZGUI_VALUE_STORE_OPS(Name, Type)                                                                     \
    inline void set##Name##Value(Window* w, const Property* p, const Type& v) { setPropertyValue(w, p, v); } \
    inline bool get##Name##Value(const Window* w, const Property* p, Type& out) { return getPropertyValue(w, p, out); } \
    inline void erase##Name##Value(Window* w, const Property* p) { erasePropertyValue<Type>(w, p); }

ZGUI_VALUE_STORE_OPS(colour, colour)
ZGUI_VALUE_STORE_OPS(UVector2, UVector2)
ZGUI_VALUE_STORE_OPS(URect, URect)
ZGUI_VALUE_STORE_OPS(ImageHashId, ImageHashId)
ZGUI_VALUE_STORE_OPS(ColourRect, ColourRect)
ZGUI_VALUE_STORE_OPS(String, String)
#undef ZGUI_VALUE_STORE_OPS

// Copies every map of the source into the destination, keeping the destination's other entries.
inline void copyPropertyValues(Window* destination, const Window* source) {
    if (destination && source) destination->copyPropertyValuesFrom(*source);
}

}  // namespace ZGUI
