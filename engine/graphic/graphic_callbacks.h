// Notifications from engine code to the game. Producers (skeletal instances, triggers, effects,
// the map resource) fill one of these and hand it to the facade's Post... operation: with a render
// thread it crosses the callback ring as a record under the producer's command name and runs in
// ProcessCallbacks; without one it runs at once, or after the frame for the three posted kinds
// (trigger, animation end, client notify).
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/graphic/igraphic.h"

// Kind A ("SetAnimEndTrigger", "Stop", "UpdateBlendChannel"): callback(word, user, payload, 1).
struct SAnimEndCallback {
    SGameNotifyFun pfnCallback;
    uintptr_t nUser;
    uint8_t Payload[68];
    int32_t nWord;
};

// Kind B ("NotifyClient", "NotifyClientCall"): callback(1, user, payload, word).
struct SClientCallback {
    SGameNotifyFun pfnCallback;
    uintptr_t nUser;
    int32_t nWord;
    uint8_t Payload[12];
};

// Kind C ("UINotifyCall"): callback(8, user, null, 0).
struct SUiNotifyCallback {
    SGameNotifyFun pfnCallback;
    uintptr_t nUser;
};

// Kind D ("ForceCallBack", "SetCallBackTrigger", "ProcessSequenceTriggerEnd", "ProcessEffectNotify",
// "ProcessTriggerNotify", "Triggered"): callback(1, user, {word1, word2, word3}, word4).
struct STriggerCallback {
    int32_t nWord1;
    int32_t nWord2;
    SGameNotifyFun pfnCallback;
    uintptr_t nUser;
    int32_t nWord3;
    int32_t nWord4;
};

// Kind E ("Triggered", logic-notify trigger): callback(word1, payload, word2, word3).
struct SLogicNotifyCallback {
    int32_t nWord1;
    int32_t nWord2;
    int32_t nWord3;
    SLogicNotifyFun pfnCallback;
    uint8_t Payload[64];
};

// Kind F ("Triggered", client-notify trigger, an element's frame passed): the channel's callback
// (element index, user, extra, notify counter).
struct SClientNotifyCallback {
    SGameNotifyFun pfnCallback;
    uintptr_t nUser;
    uintptr_t nExtra;
    int32_t nElement;
    int32_t nCounter;
};

// Kind G ("Triggered", skill-key trigger): callback(5, user, payload, 0).
struct SSkillKeyCallback {
    SGameNotifyFun pfnCallback;
    uintptr_t nUser;
    int32_t nPayload;
};

// What a skill-key trigger with damage display hands to the game and, when the game asks for it,
// back to the character: two texts, a position, a rotation and a float (544 bytes).
struct SDamageDescription {
    char szText1[256];
    char szText2[256];
    SVector3 Position;
    SQuaternion Rotation;
    float fValue;
};
static_assert(sizeof(SDamageDescription) == 544, "damage description is 544 bytes");

// Returns non-zero when the character is to show the damage.
typedef int32_t (*SDamageNotifyFun)(int32_t code, uintptr_t user, const void* data, int32_t value);

// Kind H ("Triggered", skill-key trigger with damage display): callback(4, user, payload, word);
// a non-zero answer for a node id other than -1 sends the description back to the render thread
// ("ThreadDmgRepresentCallBackWhenPlayEffect").
struct SDamageCallback {
    SDamageDescription Description;
    int32_t nPayload;
    SDamageNotifyFun pfnCallback;
    uintptr_t nUser;
    int32_t nWord;
    int32_t nNodeID;
};
