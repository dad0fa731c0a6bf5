// The class property table of a standard widget: name hash -> property, searched before the base
// class's, with one walk position per class shared by all windows of the class.
#pragma once

#include "zgui/property_set.h"

#include <initializer_list>

namespace ZGUI {

class ClassPropertyTable {
public:
    // The first property filed under a hash wins.
    ClassPropertyTable(std::initializer_list<Property*> properties) {
        for (Property* p : properties) PropertySet::registerProperty(p, d_map);
        d_iter = d_map.end();
    }
    const PropertyMap& map() const { return d_map; }
    void reset() { d_iter = d_map.begin(); }
    // Null at the end of the table.
    Property* next() { return d_iter == d_map.end() ? nullptr : (d_iter++)->second; }

private:
    PropertyMap d_map;
    PropertyMap::const_iterator d_iter;
};

}  // namespace ZGUI

// The three property-set operations of a widget class with its own table `Initializer()`,
// defined in the class's source file.
#define ZGUI_ELEMENT_PROPERTY_SET(Base)                                        \
public:                                                                        \
    Property* findProperty(const String& name) const override {                \
        if (Property* p = findInMap(Initializer().map(), name)) return p;      \
        return Base::findProperty(name);                                       \
    }                                                                          \
    void resetPropertyIterator() override {                                    \
        Base::resetPropertyIterator();                                         \
        Initializer().reset();                                                 \
    }                                                                          \
    Property* nextProperty() override {                                        \
        if (Property* p = Initializer().next()) return p;                      \
        return Base::nextProperty();                                           \
    }                                                                          \
    static ClassPropertyTable& Initializer();

// One property class `Ns::Cls` of widget class `W`: `w` is the widget and `v` the text in the
// get expression and the set statement.
#define ZGUI_ELEMENT_PROPERTY(Ns, Cls, W, Name, Help, Type, Default, WritesXML, CanScale, GetExpr, SetStmt) \
    namespace Ns {                                                                                           \
    class Cls : public Property {                                                                            \
    public:                                                                                                  \
        Cls() : Property(Name, Help, Type, Default, WritesXML, CanScale) {}                                  \
        String get(const PropertyReceiver* r) const override {                                               \
            const W* w = static_cast<const W*>(r);                                                           \
            return GetExpr;                                                                                  \
        }                                                                                                    \
        void set(PropertyReceiver* r, const String& v) override {                                            \
            W* w = static_cast<W*>(r);                                                                       \
            SetStmt;                                                                                         \
        }                                                                                                    \
    };                                                                                                       \
    }
