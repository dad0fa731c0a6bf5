// The Lua script host: one Lua 5.1 state with loading through the file layer, protected calls,
// typed stack access, path look-ups and the attachment point of the remote debugger.
#pragma once

#include <cstdint>
#include <string>

struct lua_State;
class IScriptRemoteDbgSvr;

// Receives script output in pieces (not whole lines).
class IScriptPrinter {
public:
    virtual void Print(const char* text) = 0;

protected:
    ~IScriptPrinter() = default;
};

// A native object handed to scripts: with a type name it becomes a bound user object of that type,
// without one a light user value.
struct SSCRIPTOBJARG {
    void* m_pObject = nullptr;
    const char* m_pszType = nullptr;
};

// Asked before each DoFile; false refuses the file.
class IScriptLoadFilter {
public:
    virtual bool Accept(const char* path) = 0;

protected:
    ~IScriptLoadFilter() = default;
};

// Supplies a script file's bytes instead of the file layer; the bytes stay the loader's.
class IScriptFileLoader {
public:
    virtual bool Load(const char* path, const char** data, uint32_t* length) = 0;

protected:
    ~IScriptFileLoader() = default;
};

typedef int (*SScriptCFunction)(lua_State*);

// One entry of RegisterFuncs; the list ends with a null function.
struct SScriptFuncReg {
    const char* m_pszName;
    SScriptCFunction m_pfnFunc;
};

// Every operation fails quietly (false, 0 or null) while the environment is not open.
// An environment belongs to the thread that created it; only the reference count is atomic.
class IScriptEnv {
public:
    virtual int AddRef() = 0;
    // At zero: detaches the debugger, closes the state and deletes the environment.
    virtual int Release() = 0;
    virtual int GetRef() const = 0;

    virtual const char* GetEnvName() const = 0;
    virtual bool SetEnvName(const char* name) = 0;
    virtual lua_State* GetLuaState() const = 0;
    virtual bool SetScriptRoot(const char* root) = 0;
    virtual bool SetLoadFilter(IScriptLoadFilter* filter) = 0;

    // Loads and runs a file through the file layer; errors are printed, never thrown.
    virtual bool DoFile(const char* path) = 0;
    virtual bool IsLoaded(const char* path) const = 0;
    virtual void ClearLoaded() = 0;
    // Compiles and runs text (its chunk name is the text). Precompiled chunks are refused.
    virtual bool DoString(const char* text) = 0;

    // Returns the previous printer.
    virtual IScriptPrinter* SetPrinter(IScriptPrinter* printer) = 0;
    virtual void Print(const char* text) = 0;
    virtual bool SetGlobalModiMode(int on) = 0;
    virtual uint32_t GetCurMemUsed() const = 0;
    virtual uint32_t GetCallCount() const = 0;
    virtual bool RegisterFuncs(const char* table, const SScriptFuncReg* list) = 0;

    // Null detaches from the server attached before.
    virtual bool AttachDebugger(IScriptRemoteDbgSvr* server) = 0;
    virtual bool IsDebuggerAttached() const = 0;

    virtual void SetTop(int index) = 0;
    virtual int GetTop() const = 0;
    virtual void Pop(int n) = 0;
    virtual bool CheckStack(int n) = 0;
    virtual bool PushInt(int value) = 0;
    virtual bool PushUInt(unsigned int value) = 0;
    virtual bool PushFloat(float value) = 0;
    virtual bool PushString(const char* text) = 0;
    virtual bool PushNil() = 0;
    // A null object pushes nil; an object of a type no binding package registered goes as a
    // plain pointer.
    virtual bool PushObject(SSCRIPTOBJARG obj) = 0;
    // Pushes each type-tagged value of the bytes; false at the first bad value.
    // Values pushed before a failure may stay: callers restore the top.
    virtual bool UnpackVals(const unsigned char* data, int length) = 0;
    virtual bool NewTable() = 0;
    virtual bool PushValue(int index) = 0;
    virtual bool GetTable(int index) = 0;
    virtual bool SetTable(int index) = 0;
    virtual bool Next(int index) = 0;
    virtual bool GetInt(int index, int* value) = 0;
    virtual bool GetUInt(int index, unsigned int* value) = 0;
    virtual bool GetFloat(int index, float* value) = 0;
    // Nil gives "" and false.
    virtual bool GetString(int index, const char** value) = 0;
    // Nil gives the empty string and true.
    virtual bool GetString(int index, std::string& value) = 0;
    virtual bool GetObject(int index, void** value) = 0;
    // Pushes every level of a dotted path ("a.b:c"); true when the last one is not nil.
    virtual bool GetByPath(const char* path, int inPlace, int* isMethod) = 0;
    // Stores the top value at the dotted path and pops it.
    virtual bool SetByPath(const char* path) = 0;
    virtual bool GetByNames(const char* const names[4]) = 0;
    virtual bool SetByNames(const char* const names[4]) = 0;
    virtual bool PushErrorHandler() = 0;
    virtual bool PCall(int nargs, int nresults, int errfunc) = 0;
    virtual bool SetFileLoader(IScriptFileLoader* loader) = 0;
    // 0xFFFFFFFF: a full collection; otherwise one incremental step of that size.
    virtual int CollectGarbage(unsigned int n) = 0;

    // Typed pushes: integers up to 32 bits signed through PushInt, unsigned int and bool through
    // PushUInt (scripts see a bool as 0 or 1), float through PushFloat, text through PushString.
    bool PushTyped(int v) { return PushInt(v); }
    bool PushTyped(short v) { return PushInt(v); }
    bool PushTyped(unsigned short v) { return PushInt(v); }
    bool PushTyped(char v) { return PushInt(v); }
    bool PushTyped(signed char v) { return PushInt(v); }
    bool PushTyped(unsigned char v) { return PushInt(v); }
    bool PushTyped(unsigned int v) { return PushUInt(v); }
    bool PushTyped(bool v) { return PushUInt(v ? 1u : 0u); }
    bool PushTyped(float v) { return PushFloat(v); }
    bool PushTyped(const char* v) { return PushString(v); }
    bool PushTyped(const std::string& v) { return PushString(v.c_str()); }
    bool PushTyped(SSCRIPTOBJARG v) { return PushObject(v); }

    bool ReadTyped(int index, int& v) { return GetInt(index, &v); }
    bool ReadTyped(int index, unsigned int& v) { return GetUInt(index, &v); }
    bool ReadTyped(int index, float& v) { return GetFloat(index, &v); }
    bool ReadTyped(int index, std::string& v) { return GetString(index, v); }
    bool ReadTyped(int index, const char*& v) { return GetString(index, &v); }
    template <class T>
    bool ReadTyped(int index, T*& v)
    {
        void* p = nullptr;
        const bool ok = GetObject(index, &p);
        v = static_cast<T*>(p);
        return ok;
    }

    template <class K, class V>
    bool SetTabelField(int table, const K& key, const V& value)
    {
        table = AbsIndex(table);
        if (!PushTyped(key))
            return false;
        if (!PushTyped(value)) {
            Pop(1);
            return false;
        }
        return SetTable(table);
    }
    // Stores the value on top of the stack under the key and removes it.
    template <class K>
    bool SetTabelField(int table, const K& key)
    {
        table = AbsIndex(table);
        if (!PushTyped(key))
            return false;
        PushValue(-2);
        const bool ok = SetTable(table);
        if (!ok)
            Pop(2);
        Pop(1);
        return ok;
    }
    template <class K, class V>
    bool GetTableField(int table, const K& key, V& value)
    {
        table = AbsIndex(table);
        if (!PushTyped(key))
            return false;
        if (!GetTable(table)) {
            Pop(1);
            return false;
        }
        const bool ok = ReadTyped(-1, value);
        Pop(1);
        return ok;
    }
    // Pushes t[key] and leaves it on the stack.
    template <class K>
    bool GetTableField(int table, const K& key)
    {
        table = AbsIndex(table);
        if (!PushTyped(key))
            return false;
        if (!GetTable(table)) {
            Pop(1);
            return false;
        }
        return true;
    }

protected:
    ~IScriptEnv() = default;

private:
    int AbsIndex(int index) { return index < 0 && index > -10000 ? GetTop() + 1 + index : index; }
};

// The environment held as a light user value in upvalue 1 of the running native function: how
// every closure registered by the host or by RegisterFuncs finds its environment.
IScriptEnv* SScriptGetUpvalueEnv(lua_State* L);

// Builds and opens an environment (the flag is ignored); null when opening fails.
IScriptEnv* SCreateScriptEnv(const char* name, int flag = 0);
