// Window renderers: objects made by name from registered factories, each attached to one window,
// that fill the window's geometry buffer from its look.
#pragma once

#include "zgui/rect.h"
#include "zgui/singleton.h"
#include "zgui/string.h"

#include <map>
#include <memory>
#include <type_traits>
#include <vector>

namespace ZGUI {

class Property;
class WidgetLookFeel;
class Window;
struct RenderingContext;

class WindowRenderer {
public:
    WindowRenderer(const String& name, const String& class_name);
    virtual ~WindowRenderer() {}

    virtual void render() {}
    // True when render() only draws the look into the window's buffer from what the window is told
    // of (its state, area, text and properties): the window may then keep what it drew and send
    // it again until one of them changes.
    virtual bool keepsImagery() const { return false; }
    virtual void renderAfter() {}
    virtual bool queueAfter() { return false; }
    // The look's "inner_rect" area, else the window's unclipped outer rect.
    virtual Rect getUnclippedInnerRect() const;
    virtual void performChildWindowLayout() {}
    virtual void getRenderingContext(RenderingContext& ctx) const;
    virtual void update(float) {}
    virtual uint getMemoryUsage() const;
    virtual void onAttach();
    virtual void onDetach();
    virtual void onLookNFeelAssigned() {}
    virtual void onLookNFeelUnassigned() {}

    const String& getName() const { return d_name; }
    const String& getClass() const { return d_class; }
    Window* getWindow() const { return d_window; }
    // Null when the window has no such look.
    const WidgetLookFeel* getLookNFeel() const;
    // Whether laying the window's children out does nothing: the renderer's class keeps the
    // empty layout and the window's look, found current, has no child components (or it has no
    // look).
    bool laysOutNothing() const;
    // Marks a renderer just made as a `T`, which a factory knows.
    template <class T>
    static T* madeAs(T* renderer) {
        renderer->d_emptyLayout =
            std::is_same<decltype(&T::performChildWindowLayout), void (WindowRenderer::*)()>::value;
        return renderer;
    }

protected:
    friend class Window;
    void registerProperty(Property* property) { d_properties.push_back(property); }

    Window* d_window;
    const String d_name;
    const String d_class;
    std::vector<Property*> d_properties;

private:
    // The look last found, for the window, look name and look generation it was found under.
    mutable const WidgetLookFeel* d_foundLook = nullptr;
    mutable const Window* d_foundFor = nullptr;
    mutable uint32_t d_foundName = 0;
    mutable uint32_t d_foundGeneration = 0;
    // The look found has no child components.
    mutable bool d_foundNoComponents = false;
    // The class keeps the empty performChildWindowLayout() (madeAs()).
    bool d_emptyLayout = false;
};

class WindowRendererFactory {
public:
    explicit WindowRendererFactory(const String& name) : d_factoryName(name) {}
    virtual ~WindowRendererFactory() {}
    virtual WindowRenderer* create() = 0;
    virtual void destroy(WindowRenderer* wr) = 0;
    const String& getName() const { return d_factoryName; }

protected:
    String d_factoryName;
};

// T has a static TypeName and a constructor taking that name.
template <typename T>
class TplWindowRendererFactory : public WindowRendererFactory {
public:
    TplWindowRendererFactory() : WindowRendererFactory(T::TypeName) {}
    WindowRenderer* create() override { return WindowRenderer::madeAs(new T(T::TypeName)); }
    void destroy(WindowRenderer* wr) override { delete wr; }
};

class WindowRendererManager : public Singleton<WindowRendererManager> {
public:
    WindowRendererManager();
    ~WindowRendererManager();

    // Factories made before the manager exists wait in the owned list.
    template <typename T>
    static void addFactory();
    void addFactory(WindowRendererFactory* factory);
    bool isFactoryPresent(const String& name) const { return d_wrReg.count(name) != 0; }
    // Null (logged) when absent.
    WindowRendererFactory* getFactory(const String& name) const;
    void removeFactory(const String& name);
    WindowRenderer* createWindowRenderer(const String& name);
    void destroyWindowRenderer(WindowRenderer* wr);

private:
    typedef std::map<String, WindowRendererFactory*, String::FastLessCompare> WR_Registry;
    // Owned for the life of the program: a later System registers them again.
    static std::vector<std::unique_ptr<WindowRendererFactory>>& ownedFactories();
    WR_Registry d_wrReg;
};

template <typename T>
void WindowRendererManager::addFactory() {
    WindowRendererFactory* factory = new TplWindowRendererFactory<T>();
    if (WindowRendererManager* wrm = getSingletonPtr()) wrm->addFactory(factory);
    ownedFactories().emplace_back(factory);
}

class WRFactoryRegisterer {
public:
    explicit WRFactoryRegisterer(const char* type) : d_type(type) {}
    virtual ~WRFactoryRegisterer() {}
    void registerFactory() const;
    void unregisterFactory() const;
    const char* getTypeName() const { return d_type; }

protected:
    virtual void doFactoryAdd() const = 0;
    const char* d_type;
};

template <typename T>
class TplWRFactoryRegisterer : public WRFactoryRegisterer {
public:
    TplWRFactoryRegisterer() : WRFactoryRegisterer(T::TypeName) {}

protected:
    void doFactoryAdd() const override { WindowRendererManager::addFactory<T>(); }
};

class WindowRendererModule {
public:
    virtual ~WindowRendererModule() {}
    void registerFactory(const String& type_name);
    uint registerAllFactories();
    void unregisterFactory(const String& type_name);
    uint unregisterAllFactories();

protected:
    // Not owned: registerers are usually static objects of the module.
    std::vector<WRFactoryRegisterer*> d_registry;
};

}  // namespace ZGUI
