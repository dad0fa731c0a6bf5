// How the shell reaches the client core's interface: the core's own header once it is in the
// tree, else the interface as the core declares it, with no creator linked (the start sequence
// then reports "Client create failed" unless a creator is installed).
#pragma once

#if __has_include("client/core/client_interface.h")
#include "client/core/client_interface.h"
#define ZNV_HAVE_CLIENT_INTERFACE 1
#else
#include <cstdint>

#include "engine/core/object.h"

class IGraphic;
class IAudioSystem;
class SLogicMath;
struct lua_State;

// Called during long start-up work with its argument; 0 asks the loader to stop.
typedef int (*SClientProgressFun)(void* arg);
typedef void (*SClientSecondFun)(int32_t a, int32_t b);

class IClientInterface : public IZenvor {
public:
    virtual bool Init(IGraphic* graphic, SLogicMath* math) = 0;
    virtual bool StartLogic(IAudioSystem* audio, void* host, SClientProgressFun progress, void* progressArg,
                            SClientSecondFun second, int32_t phase, const char* text) = 0;
    virtual lua_State* GetScriptEnv() = 0;
    virtual void Update() = 0;
    virtual void KeepAlive() = 0;
    virtual void RefreshTime() = 0;
    virtual int32_t UnInit() = 0;
    virtual void SetInactive(int32_t flag) = 0;

protected:
    ~IClientInterface() = default;
};
#define ZNV_HAVE_CLIENT_INTERFACE 0
#endif
