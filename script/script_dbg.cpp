// SScriptDbgHooker: the Lua debug hook with breakpoints, stepping and the front end's commands.
#include "script/script_dbg.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "script/script_call.h"
#include "script/tolua_custom.h"

namespace {

// Runs a debugging session from inside Lua's hook, on the thread that runs the script. With a
// connection, a line event first takes in pending commands, then weighs m_State and the
// breakpoints. A stop sends the stack, locals and watches, then polls until a command changes
// m_State or the connection goes. Commands travel through Lua: a packet names a method, which is
// called on this object by way of Zenvor.Debug.C2SRPCGate. m_Frame and m_CurLevel hold the frame
// in view and have meaning only during a stop.
const char kRegistryKey[] = "SDbgHooker";

}  // namespace

SScriptDbgHooker::SScriptDbgHooker(IScriptEnv* env, int sessionId, IScriptRemoteDbgSvr* server)
    : m_SessionId(sessionId), m_pEnv(env), m_pServer(server)
{
    lua_State* L = m_pEnv ? m_pEnv->GetLuaState() : nullptr;
    if (!L)
        return;
    // The registry entry leads the static Hook back to this object, so it is set before the hook
    // is switched on. A Lua state has one such key, so a second hooker on it would replace the
    // first.
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegistryKey);
    lua_sethook(L, Hook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
}

SScriptDbgHooker::~SScriptDbgHooker()
{
    lua_State* L = m_pEnv ? m_pEnv->GetLuaState() : nullptr;
    if (L) {
        // The light userdata keeps nothing alive, so the hook and the entry must both go before
        // the object does.
        lua_sethook(L, nullptr, 0, 0);
        lua_pushnil(L);
        lua_setfield(L, LUA_REGISTRYINDEX, kRegistryKey);
    }
    if (IScriptDbgNetConnection* c = m_pConnection.exchange(nullptr))
        c->Release();
}

void SScriptDbgHooker::SetConnection(IScriptDbgNetConnection* connection)
{
    // The reference passed in is kept without adding one. The exchange hands the old pointer to a
    // single caller, so it is released once.
    if (IScriptDbgNetConnection* old = m_pConnection.exchange(connection))
        old->Release();
}

void SScriptDbgHooker::AddBreakPoint(const char* file, int line)
{
    if (file)
        m_BreakPoints[file].insert(line);
}

void SScriptDbgHooker::RemoveBreakPoint(const char* file, int line)
{
    if (!file)
        return;
    auto it = m_BreakPoints.find(file);
    if (it == m_BreakPoints.end())
        return;
    it->second.erase(line);
    if (it->second.empty())
        m_BreakPoints.erase(it);
}

void SScriptDbgHooker::AddWatchExpression(const char* expr)
{
    if (!expr)
        return;
    // A repeated expression is not sent again. One added while the script runs waits for the next
    // stop.
    if (m_Watches.insert(expr).second && m_State == kPaused)
        SendWatch(expr);
}

void SScriptDbgHooker::RemoveWatchExpression(const char* expr)
{
    if (expr)
        m_Watches.erase(expr);
}

void SScriptDbgHooker::StepInto()
{
    if (m_State == kPaused)
        m_State = kStepInto;
}

// Takes effect only from a stop; the new state ends OnHook's wait. Stopped at depth 3, lines in a
// callee at depth 4 pass and the next line at 3 or less stops. StepOut records the same depth but
// needs 2 or less.
void SScriptDbgHooker::StepOver()
{
    if (m_State == kPaused) {
        m_State = kStepOver;
        m_StepDepth = m_Depth;
    }
}

void SScriptDbgHooker::StepOut()
{
    if (m_State == kPaused) {
        m_State = kStepOut;
        m_StepDepth = m_Depth;
    }
}

void SScriptDbgHooker::Go()
{
    if (m_State == kPaused)
        m_State = kRunning;
}

void SScriptDbgHooker::Pause()
{
    if (m_State == kRunning)
        m_State = kPaused;
}

void SScriptDbgHooker::DoString(const char* text)
{
    if (m_State != kPaused || !text)
        return;
    {
        SScriptCallHelper call(m_pEnv, "Zenvor.Debug:DoStringAtLayer", 0);
        if (call.PushArg(text))
            call.Call();
    }
    // Sent even when the call failed, since the text may have changed values before its error.
    SendLocals();
    SendWatches();
}

void SScriptDbgHooker::ChangeCurStackLayer(int n)
{
    if (m_State != kPaused || n < 0)
        return;
    lua_State* L = m_pEnv->GetLuaState();
    lua_Debug ar;
    // While this command runs, the bound method itself is level 0.
    if (!lua_getstack(L, n + 1, &ar))
        return;
    // Offset 1 skips the bound method, so n = 0 is the stopped function at level 1. The frame
    // record refers to the call itself rather than its level number, so it still holds once the
    // command has returned.
    MakeCurrentFrame(n, 1);
    SendLocals();
    SendWatches();
}

void SScriptDbgHooker::Print(const char* text)
{
    if (text && m_pConnection.load())
        SendCall("PrintMsg", text);
}

void SScriptDbgHooker::Hook(lua_State* L, lua_Debug* ar)
{
    // A native exception must not unwind through the interpreter.
    try {
        lua_getfield(L, LUA_REGISTRYINDEX, kRegistryKey);
        SScriptDbgHooker* self = static_cast<SScriptDbgHooker*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        if (self)
            self->OnHook(L, ar);
    } catch (void*) {
        // Lua built as C++ raises its errors by throwing a pointer, which this handler matches. It
        // must travel on to the protected call that awaits it.
        throw;
    } catch (...) {
    }
}

void SScriptDbgHooker::DropConnection()
{
    if (IScriptDbgNetConnection* c = m_pConnection.exchange(nullptr))
        c->Release();
    // Breakpoints, watches and any step in progress end with the connection, so the script is not
    // stopped again on their account.
    m_BreakPoints.clear();
    m_Watches.clear();
    m_State = kRunning;
    if (m_pServer)
        m_pServer->FreeSession(m_SessionId);
}

void SScriptDbgHooker::OnHook(lua_State* L, lua_Debug* ar)
{
    IScriptDbgNetConnection* conn = m_pConnection.load();
    if (!m_pEnv || !conn)
        return;
    if (!conn->IsConnecting()) {
        DropConnection();
        return;
    }
    if (ar->event == LUA_HOOKCALL) {
        ++m_Depth;
        return;
    }
    if (ar->event == LUA_HOOKRET || ar->event == LUA_HOOKTAILRET) {
        // A tail call raises a call event but no return of its own; the tail-return event makes up
        // for it. Only differences in m_Depth matter, so its starting point does not.
        --m_Depth;
        return;
    }
    DispatchCommands();
    if (!m_pConnection.load())
        return;
    lua_getinfo(L, "Sl", ar);
    bool stop = false;
    switch (m_State) {
    case kStepInto:
    case kPaused:
        stop = true;
        break;
    case kStepOver:
        stop = m_Depth <= m_StepDepth;
        break;
    case kStepOut:
        stop = m_Depth < m_StepDepth;
        break;
    default:
        break;
    }
    if (!stop) {
        // The key is Lua's short_src, so a breakpoint matches only when its file is spelled that
        // way. This is checked while stepping too, so a breakpoint inside a stepped-over call
        // still stops.
        auto it = m_BreakPoints.find(ar->short_src);
        stop = it != m_BreakPoints.end() && it->second.count(ar->currentline) != 0;
    }
    if (!stop)
        return;
    m_State = kPaused;

    // During the stop, script output goes to Print and so to the front end; the former printer is
    // put back on the way out.
    IScriptPrinter* oldPrinter = m_pEnv->SetPrinter(this);
    MakeCurrentFrame(0, 0);
    SendBreak();
    SendLocals();
    SendWatches();
    while (m_pConnection.load()) {
        DispatchCommands();
        if (m_State != kPaused)
            break;
        conn = m_pConnection.load();
        if (conn && !conn->IsConnecting()) {
            DropConnection();
            break;
        }
        SSleep();
    }
    m_pEnv->SetPrinter(oldPrinter);
    m_CurLevel = -1;
    // Scripts must not keep the pointer to m_Frame once the script runs on and the record goes
    // stale.
    m_pEnv->PushNil();
    m_pEnv->SetByPath("Zenvor.Debug.StackFrame");
}

void SScriptDbgHooker::DispatchCommands()
{
    unsigned char buf[kMaxCommand];
    for (;;) {
        IScriptDbgNetConnection* conn = m_pConnection.load();
        if (!conn)
            return;
        const int len = conn->Recv(buf, sizeof(buf));
        if (len <= 0)
            return;
        if (buf[0] != 0)
            continue;
        // [0][name][NUL][values]
        const unsigned char* nul = static_cast<const unsigned char*>(memchr(buf + 1, 0, static_cast<size_t>(len - 1)));
        if (!nul)
            continue;
        std::string name(reinterpret_cast<const char*>(buf + 1), static_cast<size_t>(nul - buf - 1));
        if (name.size() > 255)
            name.resize(255);
        // Only plain method names: the name must not walk the path or reach metamethods.
        bool valid = !name.empty() && isalpha(static_cast<unsigned char>(name[0]));
        for (char c : name)
            valid = valid && (isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!valid)
            continue;

        const int top = m_pEnv->GetTop();
        SSCRIPTOBJARG self;
        self.m_pObject = this;
        self.m_pszType = "SScriptDbgHooker";
        // The gate is set anew for each command, so the method runs on this session's hooker.
        m_pEnv->PushObject(self);
        m_pEnv->SetByPath("Zenvor.Debug.C2SRPCGate");
        char path[256];
        snprintf(path, sizeof(path), "%s:%s", "Zenvor.Debug.C2SRPCGate", name.c_str());
        {
            SScriptCallHelper call(m_pEnv, path, 0);
            const unsigned char* args = nul + 1;
            const int argLen = static_cast<int>(buf + len - args);
            // Damaged values cancel the command. Call counts what lies above the function, so the
            // unpacked values become arguments without a count of their own.
            if (call.IsFound() && m_pEnv->UnpackVals(args, argLen))
                call.Call();
        }
        m_pEnv->SetTop(top);
    }
}

void SScriptDbgHooker::MakeCurrentFrame(int level, int offset)
{
    m_CurLevel = level;
    lua_State* L = m_pEnv->GetLuaState();
    if (level < 0) {
        m_pEnv->PushNil();
        m_pEnv->SetByPath("Zenvor.Debug.StackFrame");
        return;
    }
    if (!lua_getstack(L, level + offset, &m_Frame))
        return;
    const int top = lua_gettop(L);
    lua_getinfo(L, "f", &m_Frame);
    // A level lost to a tail call has no function, and so no environment to publish.
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_getfenv(L, -1);
    m_pEnv->SetByPath("Zenvor.Debug.FrameEnv");
    lua_settop(L, top);
    lua_pushlightuserdata(L, &m_Frame);
    m_pEnv->SetByPath("Zenvor.Debug.StackFrame");
}

void SScriptDbgHooker::SendCall(const char* name, const std::string& text)
{
    IScriptDbgNetConnection* conn = m_pConnection.load();
    if (!conn)
        return;
    unsigned char buf[kMaxCommand];
    const size_t nameLen = strlen(name);
    if (nameLen + 2 > sizeof(buf))
        return;
    buf[0] = 0;
    memcpy(buf + 1, name, nameLen);
    buf[1 + nameLen] = 0;
    SScriptValPacker packer;
    // For "Break" the header takes 1 + 5 + 1 = 7 bytes, so the value starts at buf + 7; the text
    // "ab" packs into 6 more and 13 are sent.
    packer.SetBuffer(buf + nameLen + 2, static_cast<int>(sizeof(buf) - nameLen - 2));
    // A text that does not fit drops the message.
    if (!packer.PushVal(text.c_str()))
        return;
    conn->Send(buf, static_cast<int>(nameLen + 2) + packer.GetLen());
}

void SScriptDbgHooker::SendBreak()
{
    lua_State* L = m_pEnv->GetLuaState();
    std::string text;
    lua_Debug ar;
    char num[32];
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Snl", &ar);
        // C functions and chunks loaded from strings are left out, yet still use up a level, so an
        // entry's place in the list may differ from its stack level. A kept one reads like
        // "@a.lua@12@In function foo".
        if (!ar.source || ar.source[0] != '@' || ar.currentline <= 0)
            continue;
        snprintf(num, sizeof(num), "@%d", ar.currentline);
        text += "\n@";
        text += ar.short_src;
        text += num;
        if (*ar.what == 'C' || *ar.what == 't') {
            text += "@?";
        } else if (ar.namewhat && *ar.namewhat) {
            text += "@In function ";
            text += ar.name ? ar.name : "?";
        } else if (*ar.what == 'm') {
            text += "@In main chunk";
        } else {
            snprintf(num, sizeof(num), ",%d", ar.linedefined);
            text += "@In function <";
            text += ar.short_src;
            text += num;
        }
    }
    SendCall("Break", text);
}

void SScriptDbgHooker::SendLocals()
{
    if (m_CurLevel < 0)
        return;
    lua_State* L = m_pEnv->GetLuaState();
    for (int n = 1;; ++n) {
        const int top = lua_gettop(L);
        const char* name = lua_getlocal(L, &m_Frame, n);
        if (!name)
            break;
        const std::string localName = name;
        const int valueIndex = lua_gettop(L);
        // Lua gives its own slots, such as loop counters and temporaries, names in parentheses.
        if (localName[0] == '(') {
            lua_settop(L, top);
            continue;
        }
        bool found = false;
        {
            SScriptCallHelper call(m_pEnv, "Zenvor.Debug.DumpExp", 0);
            found = call.IsFound();
            std::string type, value;
            if (found && m_pEnv->PushValue(valueIndex) && call.Call() && call.GetResult(type, value))
                SendCall("Expressions", "@l@" + localName + "@" + type + "@" + value);
        }
        lua_settop(L, top);
        // Without DumpExp no local can be shown, so the loop ends; a failed dump skips just that
        // local.
        if (!found)
            break;
    }
}

void SScriptDbgHooker::SendWatch(const std::string& expr)
{
    std::string type = "Unkown", value = "Unkown";
    {
        SScriptCallHelper call(m_pEnv, "Zenvor.Debug:ExpParseToDumpAtLayer", 0);
        if (call.PushArg(expr) && call.Call()) {
            std::string t, v;
            // The results are read one by one, so a missing value still leaves the type, and a
            // failed expression is sent with the placeholders.
            if (call.GetResultByIdx(0, t))
                type = t;
            if (call.GetResultByIdx(1, v))
                value = v;
        }
    }
    SendCall("Expressions", "@w@" + expr + "@" + type + "@" + value);
}

void SScriptDbgHooker::SendWatches()
{
    for (const std::string& w : m_Watches)
        SendWatch(w);
}
