// Recording fakes of the services the game UI framework gives the toolkit: sound player,
// UI effect hook and script module.
#pragma once

#include "zgui/event_set.h"
#include "zgui/script_module.h"
#include "zgui/sound_player.h"
#include "zgui/ui_effect_manager.h"

#include <string>
#include <vector>

namespace zgui_test {

// Each class here implements one toolkit service by writing down what it is called with, so a test
// can read the public vectors afterwards; no sound, effect or script is run. Answers are fixed or
// come from a public member. The script module also closes a loop: subscribing a name hooks a
// functor onto the target event set, and firing that event comes back into the module's own
// handler method. That functor keeps a plain pointer to the module, so the module must outlive the
// subscriptions it makes.
class RecordingSoundPlayer : public ZGUI::SoundPlayer {
public:
    int play(const ZGUI::String& file) override {
        d_played.push_back(file.c_str());
        // An empty file name is answered with 1, any other with 0; both are recorded first.
        return file.empty() ? 1 : 0;
    }
    int stop(const ZGUI::String&) override { return 0; }
    int pause(const ZGUI::String&, bool) override { return 0; }
    int setVolume(float) override { return 0; }

    std::vector<std::string> d_played;
};

class RecordingUIEffectManager : public ZGUI::UIEffectManager {
public:
    struct Effect {
        std::string name;
        int playOnce;
        bool visible = true;
        float scale = 1;
        bool removed = false;
        ZGUI::Window* attachedTo = nullptr;
        float x = 0, y = 0;
    };

    // The handle is the index of the new entry, so the first effect gets 0 and the third gets 2. A
    // null name is stored as an empty string, and the vector argument is not recorded.
    int createEffect(const char* name, int playOnce, const ZGUI::Vector2*) override {
        d_effects.push_back(Effect{name ? name : "", playOnce});
        return int(d_effects.size()) - 1;
    }
    // Marks the entry instead of erasing it, because erasing would shift the handles of later
    // effects. Removing the same effect twice answers 1 both times.
    int removeEffect(int handle) override {
        if (!valid(handle)) return 0;
        d_effects[size_t(handle)].removed = true;
        return 1;
    }
    // Lies outside the range valid() accepts, so handing it back to the other methods changes
    // nothing.
    int getInvalidHandle() const override { return -1; }
    void setEffectVisible(int handle, bool visible) override {
        if (valid(handle)) d_effects[size_t(handle)].visible = visible;
    }
    void setEffectScale(int handle, float scale) override {
        if (valid(handle)) d_effects[size_t(handle)].scale = scale;
    }
    void attachEffect(int handle, float x, float y, int, ZGUI::Window* window) override {
        if (!valid(handle)) return;
        d_effects[size_t(handle)].attachedTo = window;
        d_effects[size_t(handle)].x = x;
        d_effects[size_t(handle)].y = y;
    }

    std::vector<Effect> d_effects;

private:
    // A removed effect still counts as valid, since its entry stays. With two effects made, 0 and
    // 1 pass while -1 and 2 do not.
    bool valid(int handle) const { return handle >= 0 && size_t(handle) < d_effects.size(); }
};

// Subscribes script names as recorded subscribers that answer `d_result`.
class RecordingScriptModule : public ZGUI::ScriptModule {
public:
    void executeScriptFile(const ZGUI::String& file, const ZGUI::String&) override { d_files.push_back(file.c_str()); }
    int executeScriptGlobal(const ZGUI::String& name) override {
        d_globals.push_back(name.c_str());
        return 0;
    }
    // d_result is read at the time of the call, so a test can change the answer after subscribing.
    bool executeScriptedEventHandler(const ZGUI::String& name, const ZGUI::EventArgs&) override {
        d_handlers.push_back(name.c_str());
        return d_result;
    }
    void executeScriptString(const char* str) override { d_strings.push_back(str); }
    // Recorded as "path(a,b)": numbers as whole numbers, texts quoted.
    void executeScriptFunction(const char* path, const ZGUI::ScriptArg* args, size_t count) override {
        // Path "f" with the number 3 and the text "ab" is recorded as f(3,'ab'); without arguments
        // it is f().
        std::string call = std::string(path) + "(";
        for (size_t i = 0; i < count; ++i) {
            if (i) call += ",";
            call += args[i].d_kind == ZGUI::ScriptArg::Text ? "'" + std::string(args[i].d_text) + "'"
                                                              : std::to_string(static_cast<long long>(args[i].d_number));
        }
        d_functions.push_back(call + ")");
    }
    void createBindings() override { ++d_created; }
    void destroyBindings() override { ++d_destroyed; }
    ZGUI::Event::Connection subscribeEvent(ZGUI::EventSet* target, int id, const ZGUI::String& name) override {
        return subscribeEvent(target, id, ZGUI::Event::UngroupedGroup, name);
    }
    ZGUI::Event::Connection subscribeEvent(ZGUI::EventSet* target, int id, ZGUI::Event::Group group,
                                           const ZGUI::String& name) override {
        // Recorded on subscribing, whether or not the event ever fires; firing adds to d_handlers
        // instead.
        d_subscribed.push_back(name.c_str());
        RecordingScriptModule* self = this;
        // The functor needs its own copy, as the caller's name may be gone when the event fires.
        const ZGUI::String handler = name;
        return target->subscribeEvent(id, group, ZGUI::SubscriberSlot::fromFunctor([self, handler](const ZGUI::EventArgs& e) {
                                          return self->executeScriptedEventHandler(handler, e);
                                      }));
    }

    bool d_result = true;
    int d_created = 0;
    int d_destroyed = 0;
    std::vector<std::string> d_files, d_functions, d_globals, d_handlers, d_strings, d_subscribed;
};

}  // namespace zgui_test
