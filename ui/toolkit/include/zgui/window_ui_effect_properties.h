// The four properties each UI effect record of a window carries, under numbered names, while the
// record exists. They hold the record's index, never a pointer to it.
#pragma once

#include "zgui/property.h"

namespace ZGUI {
namespace WindowProperties {

// What the four have in common: fixed flags and the index of their record.
class UIEffectRecordProperty : public Property {
protected:
    UIEffectRecordProperty(const String& name, const String& help, const String& dataType, const String& defaultValue,
                           uint index)
        : Property(name, help, dataType, defaultValue, true, false), d_index(index) {}

    uint d_index;
};

class UIEffect : public UIEffectRecordProperty {
public:
    UIEffect(const String& name, uint index)
        : UIEffectRecordProperty(name, "Property to get/set the UI effect that used for playing.", "string", "",
                                 index) {}
    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
    // Written nested in the effect count's element.
    void writeXMLToStream(const PropertyReceiver*, XMLSerializer&) const override {}
};

class UIEffectPosition : public UIEffectRecordProperty {
public:
    UIEffectPosition(const String& name, uint index)
        : UIEffectRecordProperty(name, "Property to get/set the UI effect position that used for playing.", "uvector2",
                                 "", index) {}
    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
    void writeXMLToStream(const PropertyReceiver*, XMLSerializer&) const override {}
};

class PlayUIEffectOnce : public UIEffectRecordProperty {
public:
    PlayUIEffectOnce(const String& name, uint index)
        : UIEffectRecordProperty(name, "Property to get/set whether play UI effects once.", "bool", "False", index) {}
    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
};

class UIEffectScale : public UIEffectRecordProperty {
public:
    UIEffectScale(const String& name, uint index)
        : UIEffectRecordProperty(name, "Property to get/set the scale factor of the UI effect.", "float", "1", index) {}
    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
    void writeXMLToStream(const PropertyReceiver*, XMLSerializer&) const override {}
};

}  // namespace WindowProperties
}  // namespace ZGUI
