// Calling script functions from native code, and the type-tagged value format of named calls
// ("n" nil, "i" int32, "u" uint32, "s" u16 length + bytes + NUL, "t" pairs then "n", "f" float).
#pragma once

#include <cstdint>
#include <string>

#include "script/script_env.h"

struct lua_State;

// Up to four names that locate a script function from the globals.
struct SScriptFuncPath {
    const char* m_Names[4] = {nullptr, nullptr, nullptr, nullptr};

    explicit SScriptFuncPath(const char* name0, const char* name1 = nullptr)
    {
        m_Names[0] = name0;
        m_Names[1] = name1;
    }
    SScriptFuncPath(const char* name0, const char* name1, const char* name2, const char* name3 = nullptr)
    {
        m_Names[0] = name0;
        m_Names[1] = name1;
        m_Names[2] = name2;
        m_Names[3] = name3;
    }
};

// Finds a function, pushes typed arguments, calls it protected with the environment's error
// handler and reads typed results; the destructor puts the stack back as it was.
class SScriptCallHelper {
public:
    SScriptCallHelper(IScriptEnv* env, const SScriptFuncPath& path, bool passSelf);
    // A dotted path; a last separator ":" passes the holding table as the first argument.
    SScriptCallHelper(IScriptEnv* env, const char* path, int inPlace);
    // The value at a stack index.
    SScriptCallHelper(IScriptEnv* env, int index, bool passSelf);
    ~SScriptCallHelper();
    SScriptCallHelper(const SScriptCallHelper&) = delete;
    SScriptCallHelper& operator=(const SScriptCallHelper&) = delete;

    bool IsFound() const { return m_Found; }

    bool PushArg() { return m_Found; }
    template <class T, class... Rest>
    bool PushArg(const T& first, const Rest&... rest)
    {
        if (!m_Found || !m_pEnv->PushTyped(first))
            return false;
        return PushArg(rest...);
    }

    bool Call();
    int GetResultCount() const { return m_ResultCount; }
    int GetResultPos(int i) const;

    template <class T>
    bool GetResultByIdx(int i, T& out)
    {
        const int pos = GetResultPos(i);
        return pos != 0 && m_pEnv->ReadTyped(pos, out);
    }
    template <class... T>
    bool GetResult(T&... out)
    {
        return GetResultsFrom(0, out...);
    }
    template <class K, class V>
    bool GetTableResultByIdx(int i, const K& key, V& out)
    {
        const int pos = GetResultPos(i);
        return pos != 0 && IsTableAt(pos) && m_pEnv->GetTableField(pos, key, out);
    }

private:
    bool GetResultsFrom(int) { return true; }
    template <class T, class... Rest>
    bool GetResultsFrom(int i, T& first, Rest&... rest)
    {
        return GetResultByIdx(i, first) && GetResultsFrom(i + 1, rest...);
    }
    bool IsTableAt(int pos) const;
    void FoundAtTop(bool passSelf, int holderIndex);

    IScriptEnv* m_pEnv;
    lua_State* m_L;  // null when there is no environment or it is closed
    int m_Top = 0;
    int m_FuncIndex = 0;
    bool m_Found = false;
    int m_ResultCount = 0;
    int m_ErrFunc = 0;
};

// Writes type-tagged values into a caller's buffer; an element that does not fit is not written.
class SScriptValPacker {
public:
    enum { kMaxDepth = 64 };

    SScriptValPacker() = default;
    bool SetBuffer(unsigned char* buf, int capacity);
    int GetLen() const { return m_Used; }
    const unsigned char* GetBuffer() const { return m_pBuf; }

    bool PushVal(int value);
    bool PushVal(unsigned int value);
    bool PushVal(const char* text);
    bool PushVal(const std::string& text) { return PushVal(text.c_str()); }
    bool PushNil();
    bool BeginTable();
    bool EndTable();

    template <class T1, class T2, class... Rest>
    bool PushVal(const T1& a, const T2& b, const Rest&... rest)
    {
        return PushVal(a) && PushVal(b, rest...);
    }
    template <class K, class V>
    bool PushTableKeyVal(const K& key, const V& value)
    {
        return PushVal(key) && PushVal(value);
    }

    // Packs count stack values from first (0 or below counts from the top).
    bool PushScriptVals(IScriptEnv* env, int first, int count);

private:
    bool Room(int n) const { return m_pBuf && n <= m_Capacity - m_Used; }
    bool PutTagged(unsigned char tag, uint32_t value);
    bool PushText(const char* text, size_t len);
    bool PackValue(IScriptEnv* env, lua_State* L, int index, int depth);
    bool PackNumber(double x);
    bool PackString(lua_State* L, int index);

    unsigned char* m_pBuf = nullptr;
    int m_Capacity = 0;
    int m_Used = 0;
};

// Reads type-tagged values and pushes each on the stack: damaged or hostile bytes (truncation,
// NaN keys, deep nesting) give false with the stack as it was, and never raise. Tables
// nest at most SScriptValPacker::kMaxDepth levels. The bytes are only read.
bool SScriptUnpackVals(lua_State* L, const unsigned char* data, int length);
