// The manager template behind imagesets, fonts and schemes: objects built from XML files, owned by
// the manager and found by the hash of their names. Main (UI) thread only.
#pragma once

#include "zgui/event_set.h"
#include "zgui/exceptions.h"
#include "zgui/resource_provider.h"
#include "zgui/system.h"

#include <algorithm>
#include <map>
#include <vector>

namespace ZGUI {

// What create does when the new object's name hash is taken already.
// Scripts may pass any integer, so every int is a value of the type.
enum XMLResourceExistsAction : int {
    ReturnExisting = 0,
    ReplaceExisting = 1,
    ThrowIfExisting = 2
};

class ResourceEventSet : public EventSet {};

// T is the object type; U its XML handler, whose constructor (file name, resource group) parses
// the file, whose getName names the built object and whose getObject hands it over.
template <typename T, typename U>
class NamedXMLResourceManager : public ResourceEventSet {
public:
    typedef std::map<uint32_t, T*> ObjectRegistry;

    explicit NamedXMLResourceManager(const String& resourceType) : d_resourceType(resourceType) {}
    // Deletes no object: each concrete manager runs destroyAll in its own destructor.
    ~NamedXMLResourceManager() override {}

    T& create(const String& xml_filename, const String& resource_group = String(),
              XMLResourceExistsAction action = ReturnExisting) {
        U xml_loader(xml_filename, resource_group);
        const String name(xml_loader.getName());
        return doExistingObjectAction(name, &xml_loader.getObject(), action);
    }

    // Every file of the group matching the pattern; an error ends the walk and passes on.
    void createAll(const String& pattern, const String& resource_group) {
        std::vector<String> names;
        System::getSingleton().getResourceProvider()->listResourceGroupFiles(names, pattern, resource_group);
        for (const String& name : names) create(name, resource_group, ReturnExisting);
    }

    T& get(const String& object_name) const {
        typename ObjectRegistry::const_iterator it = d_objects.find(object_name.get_hash_val());
        if (it == d_objects.end())
            throw UnknownObjectException(String("NamedXMLResourceManager::get: No object of type '") + d_resourceType +
                                             "' named '" + object_name + "' is present in the collection.",
                                         __FILE__, __LINE__);
        return *it->second;
    }
    T* get(uint32_t name_hash) const {
        typename ObjectRegistry::const_iterator it = d_objects.find(name_hash);
        return it == d_objects.end() ? nullptr : it->second;
    }
    bool isDefined(const String& object_name) const { return d_objects.count(object_name.get_hash_val()) != 0; }

    // Each destroy, and a create that replaces, passes over an object the manager keeps.
    void destroy(const String& object_name) {
        typename ObjectRegistry::iterator it = d_objects.find(object_name.get_hash_val());
        if (it != d_objects.end() && !keepsObject(*it->second)) destroyObject(it);
    }
    void destroy(const T& object) {
        for (typename ObjectRegistry::iterator it = d_objects.begin(); it != d_objects.end(); ++it) {
            if (it->second == &object) {
                if (!keepsObject(object)) destroyObject(it);
                return;
            }
        }
    }
    // Smallest hash first.
    void destroyAll() {
        std::vector<const T*> kept;
        for (typename ObjectRegistry::iterator it = d_objects.begin(); it != d_objects.end();) {
            if (std::find(kept.begin(), kept.end(), it->second) != kept.end()) {
                ++it;
                continue;
            }
            if (keepsObject(*it->second)) {
                kept.push_back(it->second);
                ++it;
                continue;
            }
            destroyObject(it);
            // Destroying one may have destroyed others: start again from the smallest hash.
            it = d_objects.begin();
        }
    }

    const ObjectRegistry& getRegistry() const { return d_objects; }
    const String& getResourceType() const { return d_resourceType; }

protected:
    virtual void doPostObjectAdditionAction(T&) {}
    // Whether the object stays through a destroy or a replacing create: another part of the
    // toolkit holds it (the manager says why in the log).
    virtual bool keepsObject(const T&) const { return false; }
    // Every object, kept or not: the manager's own end.
    void destroyEveryObject() {
        while (!d_objects.empty()) destroyObject(d_objects.begin());
    }
    // Deletes the object there and removes the entry; the end of every destroy.
    virtual void destroyObject(typename ObjectRegistry::iterator ob) {
        T* object = ob->second;
        d_objects.erase(ob);
        delete object;
    }
    // Deletes an object that was built but never entered.
    virtual void discardObject(T* object) { delete object; }

    T& doExistingObjectAction(const String& object_name, T* object, XMLResourceExistsAction action) {
        const uint32_t hash = object_name.get_hash_val();
        if (d_objects.count(hash)) {
            switch (action) {
            case ReturnExisting:
                discardObject(object);
                return *d_objects[hash];
            case ReplaceExisting:
                if (keepsObject(*d_objects[hash])) {
                    discardObject(object);
                    return *d_objects[hash];
                }
                destroy(object_name);
                break;
            case ThrowIfExisting:
                discardObject(object);
                throw AlreadyExistsException(
                    String("NamedXMLResourceManager::checkExistingObjectAction: an object of type '") + d_resourceType +
                        "' named '" + object_name + "' already exists in the collection.",
                    __FILE__, __LINE__);
            default:
                discardObject(object);
                throw InvalidRequestException(
                    "NamedXMLResourceManager::checkExistingObjectAction: Invalid ZGUI::XMLResourceExistsAction was "
                    "specified.",
                    __FILE__, __LINE__);
            }
        }
        d_objects[hash] = object;
        doPostObjectAdditionAction(*object);
        return *object;
    }

    String d_resourceType;
    ObjectRegistry d_objects;
};

}  // namespace ZGUI
