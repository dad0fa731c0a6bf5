// The remote script debugger: the in-process hook of one environment and the TCP server that
// lets a front end log in, list the debuggable environments and attach to one of them.
#pragma once

#include <lua.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "script/script_env.h"
#include "system/thread.h"

// One framed TCP connection (16-bit little-endian length, then the payload).
class IScriptDbgNetConnection {
public:
    virtual bool IsConnecting() = 0;
    // Blocking; true when the length and the data were sent whole.
    virtual bool Send(const void* data, int len) = 0;
    // Non-blocking: the payload length of one whole message, or 0 when none is complete.
    virtual int Recv(void* buf, int capacity) = 0;
    virtual void Release() = 0;

protected:
    ~IScriptDbgNetConnection() = default;
};

class IScriptDbgNetServer {
public:
    virtual bool Open(const std::string& address, int port) = 0;
    virtual void Close() = 0;
    // Non-blocking; null when nobody is waiting.
    virtual IScriptDbgNetConnection* AcceptConnection() = 0;
    virtual void Release() = 0;

protected:
    ~IScriptDbgNetServer() = default;
};

// Decides a front end's login. The password is never stored or logged.
class IScriptDbgLoginChecker {
public:
    virtual bool Check(const char* user, const char* password) = 0;

protected:
    ~IScriptDbgLoginChecker() = default;
};

class IScriptRemoteDbgSvr {
public:
    virtual void SetLoginChecker(IScriptDbgLoginChecker* checker) = 0;
    // Listens on a loopback address only, and only with a login checker set.
    virtual bool Start(const char* address, int port) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    virtual void Release() = 0;

    // Environment side, on the environment's thread.
    // Registers the environment as a debug session (creating its hooker); the id, or -1.
    virtual int RegisterEnv(IScriptEnv* env) = 0;
    virtual void UnregisterEnv(int sessionId) = 0;
    // Called by a hooker whose connection died: the session can be attached again.
    virtual void FreeSession(int sessionId) = 0;

protected:
    ~IScriptRemoteDbgSvr() = default;
};

// A server object, created stopped.
IScriptRemoteDbgSvr* SCreateScriptRemoteDbgSvr();

// The front end's commands; each is also a method of the bound class "SScriptDbgHooker".
class IScriptDbgC2SRPCProvider {
public:
    virtual void AddBreakPoint(const char* file, int line) = 0;
    virtual void RemoveBreakPoint(const char* file, int line) = 0;
    virtual void AddWatchExpression(const char* expr) = 0;
    virtual void RemoveWatchExpression(const char* expr) = 0;
    virtual void StepInto() = 0;
    virtual void StepOver() = 0;
    virtual void StepOut() = 0;
    virtual void Go() = 0;
    virtual void Pause() = 0;
    virtual void DoString(const char* text) = 0;
    virtual void ChangeCurStackLayer(int n) = 0;

protected:
    ~IScriptDbgC2SRPCProvider() = default;
};

// The in-process half of the debugger for one environment. Runs on the environment's thread;
// the server only hands the connection over.
class SScriptDbgHooker : public IScriptDbgC2SRPCProvider, public IScriptPrinter {
public:
    enum { kRunning = 0, kStepInto = 1, kStepOver = 2, kStepOut = 3, kPaused = 4 };
    enum { kMaxCommand = 4096 };

    SScriptDbgHooker(IScriptEnv* env, int sessionId, IScriptRemoteDbgSvr* server);
    virtual ~SScriptDbgHooker();
    SScriptDbgHooker(const SScriptDbgHooker&) = delete;
    SScriptDbgHooker& operator=(const SScriptDbgHooker&) = delete;

    void AddBreakPoint(const char* file, int line) override;
    void RemoveBreakPoint(const char* file, int line) override;
    void AddWatchExpression(const char* expr) override;
    void RemoveWatchExpression(const char* expr) override;
    void StepInto() override;
    void StepOver() override;
    void StepOut() override;
    void Go() override;
    void Pause() override;
    void DoString(const char* text) override;
    void ChangeCurStackLayer(int n) override;
    void Print(const char* text) override;

    // Attaches the front end (from the server's thread).
    void SetConnection(IScriptDbgNetConnection* connection);
    int GetState() const { return m_State; }

private:
    static void Hook(lua_State* L, lua_Debug* ar);
    void OnHook(lua_State* L, lua_Debug* ar);
    void DispatchCommands();
    void MakeCurrentFrame(int level, int offset);
    void SendCall(const char* name, const std::string& text);
    void SendBreak();
    void SendLocals();
    void SendWatch(const std::string& expr);
    void SendWatches();
    void DropConnection();

    int m_SessionId;
    std::map<std::string, std::set<int>> m_BreakPoints;
    std::set<std::string> m_Watches;
    int m_State = kRunning;
    int32_t m_Depth = 0;
    int32_t m_StepDepth = 0;
    int m_CurLevel = -1;
    lua_Debug m_Frame{};
    IScriptEnv* m_pEnv;
    IScriptRemoteDbgSvr* m_pServer;
    std::atomic<IScriptDbgNetConnection*> m_pConnection{nullptr};
};

// The front end's counterpart, bound for scripts of a front end; no class of the client
// implements the front end itself.
class IScriptDbgS2CRPCProvider {
public:
    virtual void Break(const char* text) = 0;
    virtual void Expressions(const char* text) = 0;
    virtual void PrintMsg(const char* text) = 0;

protected:
    ~IScriptDbgS2CRPCProvider() = default;
};

class SScriptRemoteDbgClient {
public:
    explicit SScriptRemoteDbgClient(IScriptDbgS2CRPCProvider* frontEnd) : m_pFrontEnd(frontEnd) {}
    void Break(const char* text) { if (m_pFrontEnd) m_pFrontEnd->Break(text ? text : ""); }
    void Expressions(const char* text) { if (m_pFrontEnd) m_pFrontEnd->Expressions(text ? text : ""); }
    void PrintMsg(const char* text) { if (m_pFrontEnd) m_pFrontEnd->PrintMsg(text ? text : ""); }

private:
    IScriptDbgS2CRPCProvider* m_pFrontEnd;
};

// Opens the debugger's binding package (generated by tolua++), which also runs the prelude.
extern "C++" int tolua_znv_env_open(lua_State* L);
