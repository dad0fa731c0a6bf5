// The sound sink the game UI framework gives the System.
#pragma once

#include "zgui/string.h"

namespace ZGUI {

class SoundPlayer {
public:
    virtual int play(const String& file) = 0;
    virtual int stop(const String& file) = 0;
    virtual int pause(const String& file, bool pause) = 0;
    virtual int setVolume(float volume) = 0;
    virtual ~SoundPlayer() {}
};

}  // namespace ZGUI
