// Objects that carry numbered events; firing runs local subscribers, then the global set's.
#pragma once

#include "zgui/event.h"
#include "zgui/singleton.h"

#include <map>
#include <utility>
#include <vector>

namespace ZGUI {

class EventSet {
public:
    typedef Event::Group Group;
    typedef std::map<int, Event*> EventMap;

    // Walks the (id, Event) pairs in id order.
    class EventIterator {
    public:
        EventIterator(EventMap::const_iterator start, EventMap::const_iterator end) : d_pos(start), d_end(end) {}
        bool isAtEnd() const { return d_pos == d_end; }
        int key() const { return d_pos->first; }
        Event* value() const { return d_pos->second; }
        EventIterator& operator++() {
            if (d_pos != d_end) ++d_pos;
            return *this;
        }

    private:
        EventMap::const_iterator d_pos, d_end;
    };

    EventSet();
    EventSet(const EventSet&) = delete;
    EventSet& operator=(const EventSet&) = delete;
    virtual ~EventSet();

    void addEvent(int id);
    void removeEvent(int id);
    void removeAllEvents();
    bool isEventPresent(int id) const { return d_events.find(id) != d_events.end(); }

    virtual Event::Connection subscribeEvent(int id, const SubscriberSlot& subscriber);
    virtual Event::Connection subscribeEvent(int id, Group group, const SubscriberSlot& subscriber);
    // Through the System's script module; throws InvalidRequestException without one.
    virtual Event::Connection subscribeScriptedEvent(int id, const String& subscriber_name);
    // The script functions subscribed by name, (event id, function) in subscription order: what a
    // written layout must name again so that reading it back subscribes the same handlers.
    const std::vector<std::pair<int, String>>& getScriptedSubscriptions() const { return d_scripted; }
    virtual void fireEvent(int id, EventArgs& args);

    bool isMuted() const { return d_muted; }
    // Whether firing any event of this set would call nobody: neither it nor the global set has
    // an event.
    bool firesNobody() const;
    void setMutedState(bool setting) { d_muted = setting; }
    EventIterator getIterator() const { return EventIterator(d_events.begin(), d_events.end()); }

protected:
    // Calls this set's own subscribers of `id` (unless muted), nothing else.
    void fireEvent_impl(int id, EventArgs& args);
    Event* getEventObject(int id, bool autoAdd);

    EventMap d_events;
    bool d_muted;
    std::vector<std::pair<int, String>> d_scripted;
};

// The one set that sees every event of every set. Final, so that every set's firing reaches it
// without a virtual call.
class GlobalEventSet final : public Singleton<GlobalEventSet>, public EventSet {
public:
    GlobalEventSet();
    ~GlobalEventSet() override;

    void fireEvent(int id, EventArgs& args) override;
};

inline bool EventSet::firesNobody() const {
    if (!d_events.empty()) return false;
    const EventSet* global = GlobalEventSet::getSingletonPtr();
    return !global || global->d_events.empty();
}

}  // namespace ZGUI
