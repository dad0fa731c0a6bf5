// Events, their subscriptions and event sets.
#include "zgui/event_set.h"

#include "zgui/exceptions.h"
#include "zgui/script_module.h"
#include "zgui/system.h"

#include <cstdio>

namespace ZGUI {

// ---- BoundSlot -----------------------------------------------------------------------------

BoundSlot::BoundSlot(Group group, const SubscriberSlot& subscriber, Event& event)
    : d_group(group), d_subscriber(new SubscriberSlot(subscriber)), d_event(&event) {}

// Disconnecting comes first because it still uses d_subscriber. After an earlier disconnect() it
// finds nothing left to do.
BoundSlot::~BoundSlot() {
    disconnect();
    delete d_subscriber;
}

bool BoundSlot::connected() const { return d_subscriber && d_subscriber->connected(); }

// The subscriber is cleaned up before the event is told. If the event is firing, the entry stays
// for now and the walk skips it because it no longer reports connected.
void BoundSlot::disconnect() {
    if (d_subscriber && d_subscriber->connected()) d_subscriber->cleanup();
    // The event's entry may hold the last reference to this slot: touch nothing after it.
    Event* event = d_event;
    // Cleared before unsubscribe(): erasing the entry may destroy this slot, whose destructor
    // calls disconnect() again and must find no event there.
    d_event = nullptr;
    if (event) event->unsubscribe(*this);
}

// ---- Event ---------------------------------------------------------------------------------

Event::Event(int id)
    : d_callOrderDirty(true), d_id(id), d_firing(0), d_erasePending(false), d_destroyPending(false) {}

// The slots lose their event pointer first, so their destructors do not call unsubscribe() on the
// container while it is being cleared.
Event::~Event() {
    endSubscriptions();
    d_slots.clear();
}

// Cuts both ends but keeps the entries. A Connection held elsewhere may outlive the event; its
// slot then has no event to call and its subscriber is already cleaned up.
void Event::endSubscriptions() {
    for (SlotContainer::iterator it = d_slots.begin(); it != d_slots.end(); ++it) {
        BoundSlot* slot = it->second.get();
        slot->d_event = nullptr;
        slot->d_subscriber->cleanup();
    }
}

// Ends in delete this, so the event must come from new, as EventSet makes it. Called from one of
// the event's own subscribers, it leaves the deletion to operator().
void Event::destroy() {
    if (d_firing == 0) {
        delete this;
        return;
    }
    // The walk still reads the slots: the entries that keep them stay until it ends.
    endSubscriptions();
    d_destroyPending = true;
}

Event::Connection Event::subscribe(Group group, const SubscriberSlot& slot) {
    Connection conn(new BoundSlot(group, slot, *this));
    // multimap inserts after every entry of an equal group.
    d_slots.insert(SlotContainer::value_type(group, conn));
    // Only marks the order as stale. operator() rebuilds it when no firing is under way, so the
    // array being walked does not change under it.
    d_callOrderDirty = true;
    return conn;
}

// Removes the first entry equal to the slot; one that is not found is ignored.
void Event::unsubscribe(const BoundSlot& slot) {
    for (SlotContainer::iterator it = d_slots.begin(); it != d_slots.end(); ++it) {
        if (*it->second == slot) {
            if (d_firing > 0) {
                // The walk in operator() still stands on this entry or may reach it.
                d_erasePending = true;
            } else {
                // This may destroy the slot passed in, so neither it nor the iterator is used
                // afterwards.
                d_slots.erase(it);
                // d_callOrder holds plain pointers to the subscribers, and one may just have been
                // freed; the next firing must rebuild the list before it walks it.
                d_callOrderDirty = true;
            }
            return;
        }
    }
}

// Makes up for the erasures put off during a firing. It must run with no walk in progress, since
// it frees subscribers that the call order still points to.
void Event::eraseDisconnected() {
    d_erasePending = false;
    d_callOrderDirty = true;
    for (SlotContainer::iterator it = d_slots.begin(); it != d_slots.end();) {
        if (!it->second->connected()) {
            it = d_slots.erase(it);
        } else {
            ++it;
        }
    }
}

// Calls the subscribers in the order of their groups and adds one to handled for each that returns
// true: results of true, false and true raise it by 2. A subscriber may fire the same event again,
// in which case the inner call walks the same array.
void Event::operator()(EventArgs& args) {
    if (d_callOrderDirty && d_firing == 0) {
        d_callOrder.clear();
        for (SlotContainer::iterator it = d_slots.begin(); it != d_slots.end(); ++it)
            d_callOrder.push_back(it->second->d_subscriber);
        d_callOrderDirty = false;
    }
    // Slots disconnected during the walk stay allocated (their erase waits) and report
    // not connected; subscriptions made during the walk join the next firing.
    ++d_firing;
    const size_t count = d_callOrder.size();
    for (size_t i = 0; i < count; ++i) {
        SubscriberSlot* slot = d_callOrder[i];
        // Asked just before the call, because an earlier subscriber in this walk may have
        // disconnected this one.
        if (slot->connected() && (*slot)(args)) ++args.handled;
    }
    // Only the outermost firing tidies up; an inner one returns to a walk that still needs the
    // slots.
    if (--d_firing != 0) return;
    if (d_destroyPending) {
        // No member may be touched after this, hence the return. The destructor clears the slots,
        // so pending erasures need no step of their own.
        delete this;
        return;
    }
    if (d_erasePending) eraseDisconnected();
}

// ---- EventSet ------------------------------------------------------------------------------

EventSet::EventSet() : d_muted(false) {}

EventSet::~EventSet() { removeAllEvents(); }

void EventSet::addEvent(int id) {
    if (isEventPresent(id)) {
        if (System* sys = System::getSingletonPtr()) {
            // Sixteen bytes are enough for a 32-bit id: -2147483648 takes 11 characters and the
            // terminator.
            char num[16];
            std::snprintf(num, sizeof(num), "%d", id);
            sys->logEvent(String("An event id '") + num + "' already exists in the EventSet.");
        }
        return;
    }
    d_events[id] = new Event(id);
}

void EventSet::removeEvent(int id) {
    EventMap::iterator it = d_events.find(id);
    if (it == d_events.end()) return;
    Event* ev = it->second;
    // The entry goes first, so the id is free at once even if the event lives on until its firing
    // ends.
    d_events.erase(it);
    ev->destroy();
}

void EventSet::removeAllEvents() {
    EventMap events;
    // The events are destroyed from a local map, so code reached from their cleanup sees an empty
    // set and cannot disturb this loop.
    events.swap(d_events);
    for (EventMap::iterator it = events.begin(); it != events.end(); ++it) it->second->destroy();
}

// An event added here stays in the set, even if nobody subscribes to it. Without autoAdd an
// unknown id gives null.
Event* EventSet::getEventObject(int id, bool autoAdd) {
    EventMap::iterator it = d_events.find(id);
    if (it != d_events.end()) return it->second;
    if (!autoAdd) return nullptr;
    Event* ev = new Event(id);
    d_events[id] = ev;
    return ev;
}

Event::Connection EventSet::subscribeEvent(int id, const SubscriberSlot& subscriber) {
    return getEventObject(id, true)->subscribe(subscriber);
}

Event::Connection EventSet::subscribeEvent(int id, Group group, const SubscriberSlot& subscriber) {
    return getEventObject(id, true)->subscribe(group, subscriber);
}

Event::Connection EventSet::subscribeScriptedEvent(int id, const String& subscriber_name) {
    System* sys = System::getSingletonPtr();
    ScriptModule* sm = sys ? sys->getScriptingModule() : nullptr;
    if (!sm)
        throw InvalidRequestException("[EventSet::subscribeScriptedEvent] No scripting module is available",
                                      __FILE__, __LINE__);
    Event::Connection connection = sm->subscribeEvent(this, id, subscriber_name);
    // Recorded only once the module has returned, so a subscription that throws leaves no entry.
    d_scripted.emplace_back(id, subscriber_name);
    return connection;
}

void EventSet::fireEvent_impl(int id, EventArgs& args) {
    // The global set usually has no events at all: every firing passes here.
    if (d_muted || d_events.empty()) return;
    EventMap::iterator it = d_events.find(id);
    // A subscriber may remove this very event from the set: destroy() then waits for the walk to
    // end.
    if (it != d_events.end()) (*it->second)(args);
}

// The set's own subscribers run first, then the global ones, with the same args, so the handled
// count carries over. Muting this set stops only the first part.
void EventSet::fireEvent(int id, EventArgs& args) {
    fireEvent_impl(id, args);
    if (GlobalEventSet* global = GlobalEventSet::getSingletonPtr()) global->fireEvent(id, args);
}

// ---- GlobalEventSet ------------------------------------------------------------------------

GlobalEventSet::GlobalEventSet() {}

GlobalEventSet::~GlobalEventSet() {}

// Leaves out the forwarding that EventSet::fireEvent() does; with it the global set would call
// itself without end.
void GlobalEventSet::fireEvent(int id, EventArgs& args) { fireEvent_impl(id, args); }

}  // namespace ZGUI
