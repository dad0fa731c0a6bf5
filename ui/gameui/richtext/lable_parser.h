// The chat label parser: one "<TAG=value>" command of chat and system text decoded by its tag
// into up to six numbers and one text, for the UI scripts to read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct SUILableInfo {
    uint32_t m_Data[6] = {};
    int32_t m_Type = -1;
    std::string m_Content;

    uint32_t GetDataAsUInt(uint32_t i) const { return i < 6 ? m_Data[i] : 0; }
    int32_t GetDataAsInt(uint32_t i) const { return i < 6 ? static_cast<int32_t>(m_Data[i]) : -1; }
};

class SUILableParseFunc {
public:
    explicit SUILableParseFunc(const char* tag) : m_Tag(tag) {}
    virtual ~SUILableParseFunc() = default;
    const std::string& Tag() const { return m_Tag; }
    virtual void Parse(SUILableInfo& info, const std::string& value) = 0;

private:
    std::string m_Tag;
};

class SUILableParser {
public:
    static SUILableParser& Instance();

    // Decodes one command; the result is the parser's own record, valid until the next call.
    // m_Content keeps its value unless the command's handler sets it.
    SUILableInfo& ParseText(const char* text);

    SUILableParser(const SUILableParser&) = delete;
    SUILableParser& operator=(const SUILableParser&) = delete;

private:
    SUILableParser();

    SUILableInfo m_Info;
    std::map<std::string, std::unique_ptr<SUILableParseFunc>> m_Handlers;
};
