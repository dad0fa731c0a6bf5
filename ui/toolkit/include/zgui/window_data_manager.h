// Positions and UI effects that layout files give their windows, read without creating windows
// and cached per file for the life of the manager.
#pragma once

#include "zgui/singleton.h"
#include "zgui/string.h"
#include "zgui/u_dim.h"
#include "zgui/xml_attributes.h"

#include <map>
#include <utility>
#include <vector>

namespace ZGUI {

// One named Window element of a layout; owns its children.
class PointInfo {
public:
    PointInfo() {}
    ~PointInfo();
    PointInfo(const PointInfo&) = delete;
    PointInfo& operator=(const PointInfo&) = delete;

    size_t getChildCount() const { return d_children.size(); }
    // The child whose name hash equals that of `name`, or null.
    PointInfo* getChild(const String& name) const;
    const UDim& getXPosition() const { return d_x; }
    const UDim& getYPosition() const { return d_y; }
    UVector2 getPosition() const { return UVector2(d_x, d_y); }
    float getAbsXPosition(float parentWidth) const { return d_x.d_offset + parentWidth * d_x.d_scale; }
    float getAbsYPosition(float parentHeight) const { return d_y.d_offset + parentHeight * d_y.d_scale; }
    // Empty past the end.
    String getEffect(unsigned index) const;
    // 1 past the end.
    float getEffectScale(unsigned index) const;

private:
    friend class LayoutData_xmlHandler;

    UDim d_x{0, 0};
    UDim d_y{0, 0};
    std::map<unsigned int, PointInfo*> d_children;
    std::vector<String> d_effects;
    std::vector<float> d_effectScales;
};

class LayoutData_xmlHandler : public XMLHandler {
public:
    LayoutData_xmlHandler() {}
    ~LayoutData_xmlHandler() override;

    void elementStart(const String& element, const XMLAttributes& attributes) override;
    void elementEnd(const String& element) override;
    // Hands the root over to the caller; null when there is none.
    PointInfo* takeRoot();

private:
    void abort();

    bool d_aborted = false;
    std::vector<std::pair<String, PointInfo*>> d_stack;
    PointInfo* d_root = nullptr;
};

class WindowDataManager : public Singleton<WindowDataManager> {
public:
    WindowDataManager() {}
    ~WindowDataManager();

    // The cached root of the file, read on first use; null for an empty name, an unreadable file
    // or one that holds a Window without a name.
    PointInfo* loadWindowLayout(const String& filename);
    // Never loads.
    PointInfo* getWindowData(const String& filename) const;

private:
    std::map<unsigned int, PointInfo*> d_layouts;
};

}  // namespace ZGUI
