// Named settings read and written as text; one static object per class and setting.
#pragma once

#include "zgui/string.h"

namespace ZGUI {

class XMLSerializer;

// The object a property reads and writes; every PropertySet is one.
class PropertyReceiver {
public:
    PropertyReceiver() {}
    virtual ~PropertyReceiver() {}
};

class Property {
public:
    Property(const String& name, const String& help, const String& dataType, const String& defaultValue = String(),
             bool writesXML = true, bool canScale = false)
        : d_name(name),
          d_help(help),
          d_default(defaultValue),
          d_dataType(dataType),
          d_writeXML(writesXML),
          d_canScale(canScale),
          d_nameHash(d_name.get_hash_val()) {}
    virtual ~Property() {}

    virtual String get(const PropertyReceiver* receiver) const = 0;
    virtual void set(PropertyReceiver* receiver, const String& value) = 0;
    virtual bool isDefault(const PropertyReceiver* receiver) const { return get(receiver) == d_default; }
    virtual String getDefault(const PropertyReceiver* receiver) const { return d_default; }
    virtual void writeXMLToStream(const PropertyReceiver* receiver, XMLSerializer& xml_stream) const;
    virtual uint getMemoryUsage() const {
        return d_name.getMemoryUsage() + d_help.getMemoryUsage() + d_default.getMemoryUsage() +
               d_dataType.getMemoryUsage() + 8;
    }

    const String& getName() const { return d_name; }
    uint32_t getNameHash() const { return d_nameHash; }
    const String& getHelp() const { return d_help; }
    const String& getDataType() const { return d_dataType; }
    bool isWriteXML() const { return d_writeXML; }
    bool canScale() const { return d_canScale; }

protected:
    String d_name;
    String d_help;
    String d_default;
    String d_dataType;
    bool d_writeXML;
    bool d_canScale;
    // The name never changes after construction; lookups compare against this copy.
    uint32_t d_nameHash;
};

}  // namespace ZGUI
