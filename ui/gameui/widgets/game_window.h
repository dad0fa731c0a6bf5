// The pattern every game window type follows. A window class `ZGUI::S<Name>` derives from
// ZGUI::Window or a standard widget and declares ZGUI_ELEMENT_PROPERTY_SET(Base): its class table
// `Initializer()` maps the name hash of each property class (ZGUI_ELEMENT_PROPERTY) to its one static
// object; lookup and iteration take the class's table first, then the base class's. A factory
// `ZGUI::S<Name>Factory` derives from SGameWindowFactory and exists once, as a static object of the
// UI manager's source; its row in the manager's registration table hands it to the window factory
// manager. The "Theme/" renderer of the type is registered by SFalModule. Main thread only.
#pragma once

#include "zgui/window_factory.h"
#include "zgui/elements/element_properties.h"

namespace ZGUI {

// Builds T with (the factory's type name, window name); deletes what it built.
template <class T>
class SGameWindowFactory : public WindowFactory {
public:
    explicit SGameWindowFactory(const char* type) : WindowFactory(type) {}
    Window* createWindow(const String& name) override { return Window::madeAs(new T(d_type, name)); }
    // Null does nothing.
    void destroyWindow(Window* window) override { delete window; }
};

// One row of a registration table; the table ends with a row whose name is null.
struct SWindowFactoryRow {
    const char* name;
    WindowFactory* factory;
};

// Hands each row's factory to the window factory manager, in row order, until the row with no
// name. A type registered already keeps its first factory (the manager logs the duplicate).
void SRegisterWindowFactoryRows(const SWindowFactoryRow* rows);

// The toolkit's template factory of T, owned by the window factory manager's list. Registering a
// type again logs the duplicate as any factory does, but makes no further factory object.
template <class T>
void SRegisterTplWindowFactory()
{
    WindowFactoryManager* mgr = WindowFactoryManager::getSingletonPtr();
    if (mgr && mgr->isFactoryPresent(T::WidgetTypeName)) {
        mgr->addFactory(mgr->getFactory(T::WidgetTypeName));
        return;
    }
    WindowFactoryManager::addFactory<T>();
}

}  // namespace ZGUI
