// Objects whose settings are found by the name hash of the property name.
#pragma once

#include "zgui/property.h"

#include <map>

namespace ZGUI {

// Property name hash -> property; a class table or an instance's own properties (not owned).
typedef std::map<uint32_t, Property*> PropertyMap;

class PropertySet : public PropertyReceiver {
public:
    PropertySet();
    ~PropertySet() override;

    virtual uint getMemoryUsage() const { return 36 + 8 * uint(d_properties.size()); }
    // This instance's properties, then the shared reference map; subclasses add their class tables.
    virtual Property* findProperty(const String& name) const;
    virtual void resetPropertyIterator();
    // Null at the end; walks this instance's own properties in hash order.
    virtual Property* nextProperty();

    // Files a property in a class table unless its name hash is there already.
    static void registerProperty(Property* property, PropertyMap& table);

    void addProperty(Property* property);
    void removeProperty(const String& name);
    void setPropertyReference(const PropertyMap* reference);
    const PropertyMap* getPropertyReference() const { return d_propertyReference; }
    bool isPropertyPresent(const String& name) const { return findProperty(name) != nullptr; }
    String getProperty(const String& name) const;
    void setProperty(const String& name, const String& value);
    String getPropertyHelp(const String& name) const;
    bool isPropertyDefault(const String& name) const;
    String getPropertyDefault(const String& name) const;
    void copyPropertiesFrom(const PropertySet& source);

protected:
    // After setProperty wrote a value through one of the set's properties.
    virtual void onPropertyWritten() {}
    // The lookup of one class table, with the hash checks of every lookup.
    static Property* findInMap(const PropertyMap& map, const String& name) {
        const uint32_t hash = name.get_hash_val();
        PropertyMap::const_iterator it = map.find(hash);
        if (it == map.end()) return nullptr;
        if (it->second->getNameHash() != hash) reportMismatch(it->second, name);
        return it->second;
    }
    static void reportMismatch(const Property* property, const String& name);

    PropertyMap d_properties;
    PropertyMap::iterator d_propertyIter;
    const PropertyMap* d_propertyReference;
};

}  // namespace ZGUI
