// Window factories by type name, with type aliases and look mappings.
#pragma once

#include "zgui/singleton.h"
#include "zgui/string.h"
#include "zgui/window.h"

#include <map>
#include <vector>

namespace ZGUI {

// Makes and deletes windows through factory objects that are looked up by type name. The manager
// keeps three maps with the same string ordering: factories by name, stacks of alias targets, and
// records that tie a type to a base type, look and renderer. The template form of addFactory
// builds a factory for a class, hands it to the manager if one exists, and records it in a static
// list either way, so types can be added before a manager is made.
class WindowFactory {
public:
    virtual Window* createWindow(const String& name) = 0;
    virtual void destroyWindow(Window* window) = 0;
    virtual ~WindowFactory() {}
    const String& getTypeName() const { return d_type; }

protected:
    explicit WindowFactory(const String& type) : d_type(type) {}
    String d_type;
};

template <typename T>
class TplWindowFactory : public WindowFactory {
public:
    TplWindowFactory() : WindowFactory(T::WidgetTypeName) {}
    // T needs a constructor taking the type name and the window name. madeAs gets the pointer
    // while its static type is still T*; after the return only a Window* is left.
    Window* createWindow(const String& name) override { return Window::madeAs(new T(d_type, name)); }
    // Pairs with the new in createWindow, so pass only windows that came from a factory of this
    // kind.
    void destroyWindow(Window* window) override { delete window; }
};

class WindowFactoryManager : public Singleton<WindowFactoryManager> {
public:
    class AliasTargetStack {
    public:
        // The last target in the list is the active one: with targets A then B it returns B, and
        // the count is 2. The list must hold at least one target, because back() on an empty
        // vector is undefined.
        const String& getActiveTarget() const { return d_targets.back(); }
        size_t getStackedTargetCount() const { return d_targets.size(); }

    private:
        friend class WindowFactoryManager;
        std::vector<String> d_targets;
    };

    struct ThemeWindowMapping {
        String d_windowType;
        String d_lookName;
        String d_baseType;
        String d_rendererType;
        String d_lookAfterName;
    };

    // Holds plain pointers, so erasing an entry does not delete its factory.
    typedef std::map<String, WindowFactory*, String::FastLessCompare> FactoryRegistry;
    typedef std::map<String, AliasTargetStack, String::FastLessCompare> TypeAliasRegistry;
    typedef std::map<String, ThemeWindowMapping, String::FastLessCompare> ThemeMappingRegistry;

    WindowFactoryManager();
    ~WindowFactoryManager();

    void addFactory(WindowFactory* factory);
    template <typename T>
    static void addFactory() {
        // Each call makes a new factory, even for a T added before, so a second call puts a second
        // object with the same type name in the list.
        WindowFactory* factory = new TplWindowFactory<T>();
        if (WindowFactoryManager* mgr = getSingletonPtr()) mgr->addFactory(factory);
        ownedFactories().push_back(factory);
    }
    void removeFactory(const String& name);
    void removeAllFactories();
    bool isFactoryPresent(const String& name) const;
    WindowFactory* getFactory(const String& type) const;
    const FactoryRegistry& getFactories() const { return d_factoryRegistry; }
    const ThemeMappingRegistry& getThemeMappings() const { return d_themeMappingRegistry; }
    const TypeAliasRegistry& getAliases() const { return d_aliasRegistry; }

    // Refused (with a log line) when the target leads back to the alias.
    void addWindowTypeAlias(const String& aliasName, const String& targetType);
    void removeWindowTypeAlias(const String& aliasName, const String& targetType);
    String getDereferencedAliasType(const String& type) const;

    void addThemeWindowMapping(const String& newType, const String& targetType, const String& lookName,
                               const String& renderer, const String& lookAfterName = String());
    void removeThemeWindowMapping(const String& type);
    bool isThemeMappedType(const String& type) const;
    const ThemeWindowMapping* getThemeMappingForType(const String& type) const;

    // Factories made by addFactory<T>(), in creation order; they outlive a manager.
    static std::vector<WindowFactory*>& ownedFactories();

private:
    FactoryRegistry d_factoryRegistry;
    TypeAliasRegistry d_aliasRegistry;
    ThemeMappingRegistry d_themeMappingRegistry;
};

}  // namespace ZGUI
