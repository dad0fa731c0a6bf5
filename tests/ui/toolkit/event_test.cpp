// Tests of events: group order, handled counts, muting, the global set and disconnection.
#include "zgui/event_ids.h"
#include "zgui/event_set.h"
#include "zgui/exceptions.h"
#include "zgui/input_event.h"
#include "zgui/script_module.h"

#include "tests/support/zgui_test_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZGUI;

namespace {

class EventTest : public zgui_test::SystemFixture {
protected:
    // A subscriber that records its tag and answers `result`.
    SubscriberSlot recorder(const std::string& tag, bool result) {
        // The callable keeps a copy of the tag and a pointer to the fixture's list, so it does not
        // depend on the caller's string, and the list outlives the sets that the tests create.
        std::vector<std::string>* calls = &d_calls;
        return SubscriberSlot::fromFunctor([calls, tag, result](const EventArgs&) {
            calls->push_back(tag);
            return result;
        });
    }

    // The tags in the order of the calls. Tests clear it between firings.
    std::vector<std::string> d_calls;
};

// The two subscribers of group 0 run in the order they were added. All four run although "5"
// reports the event as handled: a true result is counted and does not end the walk, so "5" and
// "none" give 2.
TEST_F(EventTest, GroupsRunInAscendingOrderUngroupedLastAndHandledCounts) {
    EventSet set;
    set.subscribeEvent(EventSized, 5, recorder("5", true));
    set.subscribeEvent(EventSized, 0, recorder("0", false));
    set.subscribeEvent(EventSized, recorder("none", true));
    set.subscribeEvent(EventSized, 0, recorder("0b", false));
    EventArgs args;
    set.fireEvent(EventSized, args);
    EXPECT_EQ(d_calls, (std::vector<std::string>{"0", "0b", "5", "none"}));
    EXPECT_EQ(args.handled, 2u);
}

TEST_F(EventTest, MutedSetStillReachesTheGlobalSet) {
    EventSet set;
    set.subscribeEvent(EventShown, recorder("local", true));
    GlobalEventSet::getSingleton().subscribeEvent(EventShown, recorder("global", true));
    GlobalEventSet::getSingleton().subscribeEvent(EventHidden, recorder("global-hidden", false));
    // Muting silences the set's own subscribers. The firing is still passed on, and the global
    // subscriber's result is counted in the same arguments.
    set.setMutedState(true);
    EventArgs args;
    set.fireEvent(EventShown, args);
    EXPECT_EQ(d_calls, (std::vector<std::string>{"global"}));
    EXPECT_EQ(args.handled, 1u);
    // An id the set never added still reaches the global set.
    d_calls.clear();
    EventArgs args2;
    set.fireEvent(EventHidden, args2);
    EXPECT_EQ(d_calls, (std::vector<std::string>{"global-hidden"}));
    // Firing an unknown id does not add it to the set.
    EXPECT_FALSE(set.isEventPresent(EventHidden));
}

TEST_F(EventTest, DuplicateAddEventIsLoggedAndKeepsTheSubscribers) {
    EventSet set;
    set.addEvent(12);
    set.subscribeEvent(12, recorder("first", true));
    // The repeated id is logged and otherwise ignored. Replacing the event would lose "first",
    // which the firing below still reaches.
    set.addEvent(12);
    EXPECT_EQ(d_log->count("Zenvor GameUI An event id '12' already exists in the EventSet."), 1u);
    EventArgs args;
    set.fireEvent(12, args);
    EXPECT_EQ(d_calls, (std::vector<std::string>{"first"}));
}

TEST_F(EventTest, ConnectionsOutliveTheirEvent) {
    EventSet set;
    Event::Connection conn = set.subscribeEvent(EventMoved, recorder("x", true));
    EXPECT_TRUE(conn->connected());
    // Removing the event ends its subscriptions, while the handle held here stays valid and can
    // report that. Disconnecting it once more does nothing.
    set.removeEvent(EventMoved);
    EXPECT_FALSE(conn->connected());
    conn->disconnect();
    EXPECT_FALSE(conn->connected());
    set.removeEvent(EventMoved);  // absent: silent
}

TEST_F(EventTest, DisconnectStopsCallsAndDroppedConnectionsStaySubscribed) {
    EventSet set;
    Event::Connection a = set.subscribeEvent(EventMoved, recorder("a", true));
    { Event::Connection dropped = set.subscribeEvent(EventMoved, recorder("b", true)); }
    // Ends "a" explicitly. "b" lost its handle when the block above closed, and it is still
    // called: a connection is a handle, not the owner of the subscription.
    a->disconnect();
    EventArgs args;
    set.fireEvent(EventMoved, args);
    EXPECT_EQ(d_calls, (std::vector<std::string>{"b"}));
}

TEST_F(EventTest, DisconnectingDuringFiringKeepsTheWalkValid) {
    EventSet set;
    // Both connections are captured by reference, because they are assigned after the callables
    // that use them are created. They must be set before the event is fired.
    Event::Connection victim;
    Event::Connection self;
    std::vector<std::string>* calls = &d_calls;
    set.subscribeEvent(EventMoved, 0, SubscriberSlot::fromFunctor([&victim, calls](const EventArgs&) {
                           calls->push_back("killer");
                           // The victim is in group 2 and the call runs in group 0, so an entry
                           // that the walk has yet to reach is ended under it.
                           victim->disconnect();
                           return true;
                       }));
    self = set.subscribeEvent(EventMoved, 1, SubscriberSlot::fromFunctor([&self, calls](const EventArgs&) {
                                  calls->push_back("self");
                                  // Takes and drops a further reference to the subscription that
                                  // is being called, which must not release it.
                                  Event::Connection keep(self);
                                  return true;
                              }));
    victim = set.subscribeEvent(EventMoved, 2, recorder("victim", true));
    set.subscribeEvent(EventMoved, recorder("last", true));
    EventArgs args;
    set.fireEvent(EventMoved, args);
    EXPECT_EQ(d_calls, (std::vector<std::string>{"killer", "self", "last"}));
    // The killer, "self" and "last" answered true. The victim was not called, so it adds nothing.
    EXPECT_EQ(args.handled, 3u);
    EXPECT_FALSE(victim->connected());
    // A second firing walks the cleaned list.
    d_calls.clear();
    // Now only the killer and "last" remain. The killer disconnects the victim a second time,
    // which has no effect.
    self->disconnect();
    EventArgs again;
    set.fireEvent(EventMoved, again);
    EXPECT_EQ(d_calls, (std::vector<std::string>{"killer", "last"}));
}

// A subscriber can remove the event it is called for, every event of its set, or the set itself:
// the event's other subscriptions end at once (their connections report it), the walk ends
// unharmed after the call under way, and the global set still gets the firing.
TEST_F(EventTest, RemovingTheFiringEventOrItsSetEndsItsSubscriptions) {
    enum Removal { OneEvent, AllEvents, TheSet };
    for (const Removal removal : {OneEvent, AllEvents, TheSet}) {
        SCOPED_TRACE(removal);
        d_calls.clear();
        // On the heap, because one of the removals deletes the set from inside its own subscriber.
        EventSet* set = new EventSet();
        std::vector<std::string>* calls = &d_calls;
        // The removal deletes this callable too: nothing of it is read after.
        set->subscribeEvent(EventMoved, 0, SubscriberSlot::fromFunctor([&set, calls, removal](const EventArgs&) {
                                calls->push_back("remover");
                                // Copied to a local first: deleting the set destroys this callable
                                // and its captures, and the pointer must still be cleared
                                // afterwards. The variable it points to belongs to the test and
                                // survives.
                                EventSet** const where = &set;
                                switch (removal) {
                                case OneEvent: (*where)->removeEvent(EventMoved); break;
                                case AllEvents: (*where)->removeAllEvents(); break;
                                case TheSet:
                                    delete *where;
                                    *where = nullptr;
                                    break;
                                }
                                return true;
                            }));
        // Group 1 comes after the remover's group 0, so this subscriber would run next if its
        // subscription had not ended.
        Event::Connection later = set->subscribeEvent(EventMoved, 1, recorder("later", true));
        Event::Connection global = GlobalEventSet::getSingleton().subscribeEvent(EventMoved, recorder("global", true));
        EventArgs args;
        set->fireEvent(EventMoved, args);
        EXPECT_EQ(d_calls, (std::vector<std::string>{"remover", "global"}));
        // The remover and the global subscriber. The arguments belong to the test, so counting
        // goes on after the set is gone.
        EXPECT_EQ(args.handled, 2u);
        EXPECT_FALSE(later->connected());
        // The handle can still be used after its event, or even its whole set, has been destroyed.
        later->disconnect();
        // The global set lives on through the loop. Without this, the next round would call
        // "global" twice, and the second firing below would not stay empty.
        global->disconnect();
        // Null only after the round that deleted the set. In the other rounds the set must remain
        // usable without the event.
        if (set) {
            EXPECT_FALSE(set->isEventPresent(EventMoved));
            d_calls.clear();
            EventArgs again;
            set->fireEvent(EventMoved, again);
            EXPECT_TRUE(d_calls.empty());
            delete set;
        }
    }
}

struct Target {
    int calls = 0;
    bool onEvent(const EventArgs&) {
        ++calls;
        return true;
    }
};

TEST_F(EventTest, MemberFunctionSubscribers) {
    EventSet set;
    Target t;
    // The subscriber keeps the address of the target, so the target must exist whenever the event
    // is fired.
    set.subscribeEvent(EventClicked, SubscriberSlot(&Target::onEvent, &t));
    // A derived argument type goes through the base reference, and the count of handled calls
    // arrives in it all the same.
    WindowEventArgs args(nullptr);
    set.fireEvent(EventClicked, args);
    EXPECT_EQ(t.calls, 1);
    EXPECT_EQ(args.handled, 1u);
}

TEST_F(EventTest, ScriptedSubscriptionWithoutModuleThrows) {
    EventSet set;
    try {
        set.subscribeScriptedEvent(EventClicked, "onClick");
        // Reached only if nothing is thrown. It makes a missing exception a failure instead of a
        // silent pass.
        FAIL() << "no exception";
    } catch (const InvalidRequestException& e) {
        EXPECT_EQ(e.getMessage(), "[EventSet::subscribeScriptedEvent] No scripting module is available");
    }
}

using zgui_test::RecordingScriptModule;

TEST_F(EventTest, ScriptedSubscriptionGoesThroughTheModule) {
    RecordingScriptModule module;
    d_system->setScriptingModule(&module);
    EXPECT_EQ(module.d_created, 1);
    EventSet set;
    // The set hands the handler's name to the module and gets back an ordinary connection. The
    // firing then reaches the module with the same name.
    Event::Connection c = set.subscribeScriptedEvent(EventClicked, "onClick");
    EXPECT_EQ(module.d_subscribed, (std::vector<std::string>{"onClick"}));
    EventArgs args;
    set.fireEvent(EventClicked, args);
    EXPECT_EQ(args.handled, 1u);
    EXPECT_EQ(module.d_handlers, (std::vector<std::string>{"onClick"}));
    // The module is a local of this test, so it is taken out of the system before it goes out of
    // scope. Taking it out also has it destroy its bindings once.
    d_system->setScriptingModule(nullptr);
    EXPECT_EQ(module.d_destroyed, 1);
}

TEST(EventIds, TableSpotChecks) {
    EXPECT_EQ(EventSized, 0);
    EXPECT_EQ(EventTextChanged, 2);
    EXPECT_EQ(EventAlphaChanged, 4);
    EXPECT_EQ(EventMouseButtonUp, 26);
    EXPECT_EQ(EventDisplaySizeChanged, 41);
    // Two ids whose names differ only in the case of one letter. They are separate events, and the
    // tree's tests listen to the one numbered 83.
    EXPECT_EQ(EventMultiSelectModeChanged, 78);
    EXPECT_EQ(EventMultiselectModeChanged, 83);
    EXPECT_EQ(EventAfterMouseButtonUp, 147);
    EXPECT_EQ(EventTouchLongDown, 163);
    EXPECT_EQ(EventUser, 170);
    EXPECT_EQ(Key::Decimal, 83);
    EXPECT_EQ(Key::OEM_102, 86);
    EXPECT_EQ(Key::NumpadEnter, 156);
    EXPECT_EQ(Key::Return, 28);
    EXPECT_EQ(Key::MediaSelect, 237);
}

// Ids are walked in ascending signed order whatever order they were added in, so -1 comes first.
TEST_F(EventTest, IteratorWalksIdsInOrder) {
    EventSet set;
    set.addEvent(30);
    set.addEvent(-1);
    set.addEvent(7);
    std::vector<int> ids;
    for (EventSet::EventIterator it = set.getIterator(); !it.isAtEnd(); ++it) ids.push_back(it.key());
    EXPECT_EQ(ids, (std::vector<int>{-1, 7, 30}));
}

}  // namespace
