// Imagery sections (named groups of components with master colours), section specifications
// (references to a section of some look, with override colours and a control property), layers
// of them by priority, and state imageries made of layers.
#pragma once

#include "zgui/theme/theme_components.h"

#include <memory>
#include <set>
#include <vector>

namespace ZGUI {

class WidgetLookFeel;
class FlatImagery;
class StateImagery;

class ImagerySection {
public:
    ImagerySection() : ImagerySection(String()) {}
    explicit ImagerySection(const String& name);

    void render(const Window& srcWindow, float scale, const ColourRect* modColours = nullptr,
                const Rect* clipper = nullptr, bool clipToDisplay = false) const;
    void render(const Window& srcWindow, float scale, const Rect& baseRect, const ColourRect* modColours = nullptr,
                const Rect* clipper = nullptr, bool clipToDisplay = false) const;
    // The union of every component's area within rect, and of the origin.
    Rect getBoundingRect(const Window& wnd, const Rect& rect) const;

    void addFrameComponent(const FrameComponent& c) { d_frames.push_back(c); }
    void addImageryComponent(const ImageryComponent& c) { d_images.push_back(c); }
    void addTextComponent(const TextComponent& c) { d_texts.push_back(c); }
    const ColourRect& getMasterColours() const { return d_masterColours; }
    void setMasterColours(const ColourRect& cols) {
        d_masterColours = cols;
        d_masterWhite = isOpaqueWhite(cols);
    }
    void setMasterColoursPropertySource(const PropertyDefinitionBase* property, bool isRect) {
        d_colourProperty = property;
        d_colourPropertyIsRect = isRect;
    }
    const String& getName() const { return d_name; }
    const std::vector<FrameComponent>& getFrameComponents() const { return d_frames; }
    const std::vector<ImageryComponent>& getImageryComponents() const { return d_images; }
    const std::vector<TextComponent>& getTextComponents() const { return d_texts; }

private:
    friend class FlatImagery;
    // Null when the result is opaque white in every corner.
    const ColourRect* finalColours(const Window& wnd, const ColourRect* modColours, ColourRect& out) const;
    static bool isOpaqueWhite(const ColourRect& cols) {
        return cols.isMonochromatic() && cols.d_top_left.getARGB() == 0xFFFFFFFFu;
    }

    String d_name;
    ColourRect d_masterColours;
    // The master colours are opaque white: with nothing to modulate them, they change nothing.
    bool d_masterWhite;
    std::vector<FrameComponent> d_frames;
    std::vector<ImageryComponent> d_images;
    std::vector<TextComponent> d_texts;
    const PropertyDefinitionBase* d_colourProperty;
    bool d_colourPropertyIsRect;
};

class SectionSpecification {
public:
    SectionSpecification(const String& owner, const String& sectionName, const String& controlPropertySource);

    void render(const Window& srcWindow, float scale, const ColourRect* modColours = nullptr,
                const Rect* clipper = nullptr, bool clipToDisplay = false) const;
    // Ignores the control property.
    void render(const Window& srcWindow, float scale, const Rect& baseRect, const ColourRect* modColours = nullptr,
                const Rect* clipper = nullptr, bool clipToDisplay = false) const;

    // Looked up on first use and kept until the look manager replaces a look.
    const WidgetLookFeel* getWidgetLookFeel() const;
    const ImagerySection* getImagerySection() const;

    void setOverrideColours(const ColourRect& cols) { d_coloursOverride = cols; }
    void setUsingOverrideColours(bool setting) { d_usingColourOverride = setting; }
    void setOverrideColoursPropertySource(const PropertyDefinitionBase* property, bool isRect) {
        d_colourProperty = property;
        d_colourPropertyIsRect = isRect;
    }
    bool isUsingOverrideColours() const { return d_usingColourOverride; }
    const ColourRect& getOverrideColours() const { return d_coloursOverride; }
    uint32_t getOwnerWidgetLookFeelHash() const { return d_ownerHash; }
    uint32_t getSectionNameHash() const { return d_sectionHash; }
    const String& getControlProperty() const { return d_renderControlProperty; }

private:
    friend class FlatImagery;
    // Null when the result is plain opaque white: no override, an opaque window, nothing to
    // modulate it.
    const ColourRect* finalColours(const Window& wnd, const ColourRect* modColours, ColourRect& out) const;
    bool cacheCurrent() const;

    mutable const WidgetLookFeel* d_owner;
    mutable const ImagerySection* d_section;
    // The look manager's generation the two pointers were taken in.
    mutable uint32_t d_cacheGeneration;
    uint32_t d_ownerHash;
    uint32_t d_sectionHash;
    ColourRect d_coloursOverride;
    bool d_usingColourOverride;
    const PropertyDefinitionBase* d_colourProperty;
    bool d_colourPropertyIsRect;
    String d_renderControlProperty;
};

class LayerSpecification {
public:
    explicit LayerSpecification(uint32_t priority) : d_layerPriority(priority) {}

    void render(const Window& srcWindow, float scale, const ColourRect* modColours = nullptr,
                const Rect* clipper = nullptr, bool clipToDisplay = false) const;
    void render(const Window& srcWindow, float scale, const Rect& baseRect, const ColourRect* modColours = nullptr,
                const Rect* clipper = nullptr, bool clipToDisplay = false) const;

    void addSectionSpecification(const SectionSpecification& section) { d_sections.push_back(section); }
    uint32_t getLayerPriority() const { return d_layerPriority; }
    const std::vector<SectionSpecification>& getSections() const { return d_sections; }
    bool operator<(const LayerSpecification& other) const { return d_layerPriority < other.d_layerPriority; }

private:
    std::vector<SectionSpecification> d_sections;
    uint32_t d_layerPriority;
};

struct SharedLookOutput;
struct KeptImagery;

// A state imagery resolved for drawing: kept with the generations it was resolved in, and
// never copied with the state (it points into the state's own layers).
class FlatImageryCache {
public:
    FlatImageryCache();
    FlatImageryCache(const FlatImageryCache&);
    FlatImageryCache& operator=(const FlatImageryCache&);
    ~FlatImageryCache();

    // The program for the generations now in force, resolved anew when one moved.
    const FlatImagery& current(const StateImagery& state, const Window& wnd) const;
    void reset();
    // The images-only stamp of the program (0 for none), when it was resolved or kept for these
    // generations; false when current() has to be asked.
    bool knownStamp(uint32_t looks, uint32_t resources, uint32_t images, uint32_t& stamp) const {
        if (!d_program || d_looks != looks || d_resources != resources || d_images != images) return false;
        stamp = d_stamp;
        return true;
    }
    // What one window of pixel size `size` drew from the program of images-only stamp `stamp`,
    // when every window of its size, scale and state draws the same from it; null when none is
    // held. One for each of a few sizes.
    SharedLookOutput* sharedOutput(uint32_t stamp, const Size& size) const {
        for (int i = 0; i < kSharedSizes; ++i)
            if (stamp && d_sharedStamps[i] == stamp && d_sharedSizes[i] == size) return d_shared[i];
        return nullptr;
    }
    // Offers what a window kept of a draw from the program alone, drawn in its buffer at
    // `translation`: held when the program draws alike for every window.
    void offerOutput(const KeptImagery& kept, const Vector3& translation) const;

private:
    mutable std::unique_ptr<FlatImagery> d_program;
    // Held with holdShared(): windows that took it over may hold it longer.
    static constexpr int kSharedSizes = 4;
    mutable SharedLookOutput* d_shared[kSharedSizes] = {};
    mutable uint32_t d_sharedStamps[kSharedSizes] = {};
    mutable Size d_sharedSizes[kSharedSizes];
    mutable uint32_t d_looks = 0;
    mutable uint32_t d_resources = 0;
    mutable uint32_t d_images = 0;
    mutable uint32_t d_stamp = 0;
};

class StateImagery {
public:
    StateImagery() : StateImagery(String()) {}
    explicit StateImagery(const String& name) : d_stateName(name), d_clipToDisplay(false) {}

    void render(const Window& srcWindow, float scale, const ColourRect* modColours = nullptr,
                const Rect* clipper = nullptr) const;
    void render(const Window& srcWindow, float scale, const Rect& baseRect, const ColourRect* modColours = nullptr,
                const Rect* clipper = nullptr) const;

    // Equal priorities keep the order they were added in.
    void addLayer(const LayerSpecification& layer) {
        d_layers.insert(layer);
        d_flat.reset();
    }
    const String& getName() const { return d_stateName; }
    bool isClippedToDisplay() const { return d_clipToDisplay; }
    void setClippedToDisplay(bool setting) { d_clipToDisplay = setting; }
    const std::multiset<LayerSpecification>& getLayers() const { return d_layers; }
    // Whether a draw for `wnd` without a base rectangle runs the resolved program for every piece
    // (false when some piece is read in full at each draw: a property-dependent area, a missing
    // section).
    bool isDrawnFlat(const Window& wnd) const;
    // While the state draws nothing but the images its resolved program holds, the program's
    // stamp: the same stamp later means a window draws from it what it drew (0 otherwise).
    uint32_t getImagesOnlyStamp(const Window& wnd) const;
    // render() without a base rectangle or colours, returning getImagesOnlyStamp() of the
    // program it drew: the state is resolved once.
    uint32_t renderStamped(const Window& srcWindow, float scale) const;
    // The same without resolving, while the program stands for these generations.
    bool knownImagesOnlyStamp(uint32_t looks, uint32_t resources, uint32_t images, uint32_t& stamp) const {
        return d_flat.knownStamp(looks, resources, images, stamp);
    }
    SharedLookOutput* sharedOutput(uint32_t stamp, const Size& size) const { return d_flat.sharedOutput(stamp, size); }
    void offerOutput(const KeptImagery& kept, const Vector3& translation) const {
        d_flat.offerOutput(kept, translation);
    }

private:
    String d_stateName;
    std::multiset<LayerSpecification> d_layers;
    bool d_clipToDisplay;
    FlatImageryCache d_flat;
};

}  // namespace ZGUI
