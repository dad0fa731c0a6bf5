// The seam through which the toolkit runs scripts and subscribes script functions to events.
#pragma once

#include <cstddef>

#include "zgui/event.h"

namespace ZGUI {

class EventSet;
class Image;
class ImageAnimation;
class Imageset;
class ListboxItem;
class STableItem;
class STableLine;
class TreeItem;
class Window;

// One argument of a scripted function call, handed over as a value: a number, or a text whose
// bytes stand as they are (local code page).
struct ScriptArg {
    enum Kind { Number, Text };
    ScriptArg(int value) : d_kind(Number), d_number(value) {}
    ScriptArg(unsigned value) : d_kind(Number), d_number(value) {}
    ScriptArg(const char* text) : d_kind(Text), d_text(text ? text : "") {}
    Kind d_kind;
    double d_number = 0;
    const char* d_text = nullptr;
};

class ScriptModule {
public:
    ScriptModule() : d_identifierString("Unknown scripting module (vendor did not set the ID string!)") {}
    virtual ~ScriptModule() {}

    virtual void executeScriptFile(const String& filename, const String& resourceGroup) = 0;
    virtual int executeScriptGlobal(const String& function_name) = 0;
    virtual bool executeScriptedEventHandler(const String& handler_name, const EventArgs& e) = 0;
    // The text's bytes as they stand, in the local code page.
    virtual void executeScriptString(const char* str) = 0;
    // Calls the function at a dotted path from the globals with the arguments as values.
    virtual void executeScriptFunction(const char* path, const ScriptArg* args, size_t count) = 0;
    virtual void createBindings() {}
    virtual void destroyBindings() {}
    virtual Event::Connection subscribeEvent(EventSet* target, int event_id, const String& subscriber_name) = 0;
    virtual Event::Connection subscribeEvent(EventSet* target, int event_id, Event::Group group,
                                             const String& subscriber_name) = 0;
    // The window is being freed: references the module handed to scripts must stop reaching it.
    // A module that hands out no references has nothing to drop.
    virtual void notifyWindowDestroyed(const Window* /*window*/) {}
    // The same for a list or tree item that its owner (or anyone) deletes.
    virtual void notifyItemDestroyed(const ListboxItem* /*item*/) {}
    virtual void notifyItemDestroyed(const TreeItem* /*item*/) {}
    // The same for the game table's items and lines (declared above the toolkit, named here only).
    virtual void notifyItemDestroyed(const STableItem* /*item*/) {}
    virtual void notifyItemDestroyed(const STableLine* /*line*/) {}
    // The same for an imageset being freed, and for an image or animation its imageset drops.
    virtual void notifyImagesetDestroyed(const Imageset* /*imageset*/) {}
    virtual void notifyImageDestroyed(const Image* /*image*/) {}
    virtual void notifyAnimationDestroyed(const ImageAnimation* /*animation*/) {}

    const String& getIdentifierString() const { return d_identifierString; }
    // Group used for script files when a call names none.
    static const String& getDefaultResourceGroup() { return defaultResourceGroup(); }
    static void setDefaultResourceGroup(const String& group) { defaultResourceGroup() = group; }

protected:
    static String& defaultResourceGroup() {
        static String ms_defaultResourceGroup;
        return ms_defaultResourceGroup;
    }

    String d_identifierString;
};

}  // namespace ZGUI
