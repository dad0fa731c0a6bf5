// The four properties each UI effect record of a window carries, under numbered names, while the
// record exists. They hold the record's index, never a pointer to it.
#pragma once

#include "zgui/property.h"

namespace ZGUI {
namespace WindowProperties {

class UIEffect : public Property {
public:
    UIEffect(const String& name, uint index)
        : Property(name, "Property to get/set the UI effect that used for playing.", "string", "", true, false),
          d_index(index) {}
    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
    // Written nested in the effect count's element.
    void writeXMLToStream(const PropertyReceiver*, XMLSerializer&) const override {}

private:
    uint d_index;
};

class UIEffectPosition : public Property {
public:
    UIEffectPosition(const String& name, uint index)
        : Property(name, "Property to get/set the UI effect position that used for playing.", "uvector2", "", true,
                   false),
          d_index(index) {}
    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
    void writeXMLToStream(const PropertyReceiver*, XMLSerializer&) const override {}

private:
    uint d_index;
};

class PlayUIEffectOnce : public Property {
public:
    PlayUIEffectOnce(const String& name, uint index)
        : Property(name, "Property to get/set whether play UI effects once.", "bool", "False", true, false),
          d_index(index) {}
    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;

private:
    uint d_index;
};

class UIEffectScale : public Property {
public:
    UIEffectScale(const String& name, uint index)
        : Property(name, "Property to get/set the scale factor of the UI effect.", "float", "1", true, false),
          d_index(index) {}
    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
    void writeXMLToStream(const PropertyReceiver*, XMLSerializer&) const override {}

private:
    uint d_index;
};

}  // namespace WindowProperties
}  // namespace ZGUI
