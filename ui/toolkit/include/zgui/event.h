// Numbered events: subscribers in group order (ungrouped last), connections, event sets.
#pragma once

#include "zgui/ref_counted.h"
#include "zgui/subscriber_slot.h"

#include <map>
#include <vector>

namespace ZGUI {

class Event;

// One subscription: its group, a heap copy of the slot (owned) and the event it is bound to.
class BoundSlot {
public:
    typedef uint Group;

    BoundSlot(Group group, const SubscriberSlot& subscriber, Event& event);
    BoundSlot(const BoundSlot& other) = delete;
    BoundSlot& operator=(const BoundSlot& other) = delete;
    ~BoundSlot();

    bool connected() const;
    // Deletes the callable, then drops the event's entry for this slot.
    void disconnect();
    bool operator==(const BoundSlot& other) const { return d_subscriber == other.d_subscriber; }
    bool operator!=(const BoundSlot& other) const { return !(*this == other); }

private:
    friend class Event;
    Group d_group;
    SubscriberSlot* d_subscriber;
    Event* d_event;
};

class Event {
public:
    typedef RefCounted<BoundSlot> Connection;
    typedef uint Group;
    // Group of subscriptions made without one: they run after every grouped subscriber.
    static const Group UngroupedGroup = 0xFFFFFFFFu;

    explicit Event(int id);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event();

    int getId() const { return d_id; }
    Connection subscribe(const SubscriberSlot& slot) { return subscribe(UngroupedGroup, slot); }
    Connection subscribe(Group group, const SubscriberSlot& slot);
    // Calls every live subscriber and counts those that returned true in `args.handled`.
    void operator()(EventArgs& args);
    // Deletes the event. While it fires (a subscriber removed it), its subscriptions end at once
    // and the event itself goes when the walk ends.
    void destroy();

private:
    friend class BoundSlot;
    void unsubscribe(const BoundSlot& slot);
    void eraseDisconnected();
    // Deletes every callable and detaches every slot from this event.
    void endSubscriptions();

    typedef std::multimap<Group, Connection> SlotContainer;
    SlotContainer d_slots;
    // The subscribers in call order, rebuilt after a change when no walk is running.
    std::vector<SubscriberSlot*> d_callOrder;
    bool d_callOrderDirty;
    int d_id;
    // Removals asked for while the event fires wait until the walk ends.
    int d_firing;
    bool d_erasePending;
    // Destroyed while it fired: deleted when the walk ends.
    bool d_destroyPending;
};

}  // namespace ZGUI
