// The game-text translator: embedded game objects of rich text (SLOElemInfo) to their tag text
// ("CI=1|2|...", read between "<" and ">") and back, item template ids and chat commands.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/gameui/richtext/lo_types.h"

class SUITranslator {
public:
    struct SItemType {
        int32_t m_Genre = -1;
        int32_t m_Detail = -1;
        int32_t m_Particular = -1;
        int32_t m_Level = -1;
    };

    static SUITranslator& Instance();

    // "<TAG=value>" to an element (a picture element of the tag's kind); text without a tag is
    // a plain text element, an unknown tag an empty one. The result is overwritten by each call.
    SLOElemInfo& TextToElemInfo(const char* text);
    // The element's tag text framed by the marker byte; a plain element's content unframed; an
    // element of a kind without a writer gives the empty text.
    std::string ElemInfoToText(const SLOElemInfo& elem, char marker);
    uint16_t GetElemInfoUIntCount(const SLOElemInfo& elem) const;
    uint16_t ElemInfoToUIntByIdx(const SLOElemInfo& elem, uint32_t idx) const;
    std::string GetAnsiContext(const SLOElemInfo& elem);
    std::string GetAnsiDescription(const SLOElemInfo& elem);
    // Four hexadecimal numbers "g|d|p|l"; fields not read stay -1.
    SItemType& ParseItemType(const char* text);
    // "/command param": -1 when the text ends before the command, 0 without the "/" (or for a text
    // of 256 bytes or more, which leaves command and param alone), else the fields read.
    int32_t ParseCommand(const char* text);
    const std::string& GetCommand() const { return m_Command; }
    const std::string& GetParam() const { return m_Param; }
    SLOElemInfo& GetTmpElem();

    SUITranslator(const SUITranslator&) = delete;
    SUITranslator& operator=(const SUITranslator&) = delete;

private:
    using Writer = std::string (SUITranslator::*)(const SLOElemInfo&);
    using Reader = void (SUITranslator::*)(const std::string&);

    SUITranslator();

    // UTF-16 to the UI code page through the shared buffer; a unit that does not convert ends
    // the result there.
    const char* ToCodePage(const SLOString& s);

    void ReadCountenance(const std::string& v);
    void ReadVoice(const std::string& v);
    void ReadColorItem(const std::string& v);
    void ReadItem(const std::string& v);
    void ReadMap(const std::string& v);
    void ReadNpc(const std::string& v);
    void ReadPlayer(const std::string& v);
    void ReadPosition(const std::string& v);
    void ReadQuest(const std::string& v);
    void ReadSkill(const std::string& v);
    void ReadCreature(const std::string& v);
    void ReadAchievement(const std::string& v);
    void ReadTitle(const std::string& v);
    void ReadMount(const std::string& v);
    void ReadReplay(const std::string& v);
    template <int N, int Texts>
    void ReadCom(const std::string& v);

    std::string WriteCountenance(const SLOElemInfo& e);
    std::string WriteVoice(const SLOElemInfo& e);
    std::string WriteColorItem(const SLOElemInfo& e);
    std::string WriteMap(const SLOElemInfo& e);
    std::string WriteNpc(const SLOElemInfo& e);
    std::string WritePosition(const SLOElemInfo& e);
    std::string WriteQuest(const SLOElemInfo& e);
    std::string WriteSkill(const SLOElemInfo& e);
    std::string WriteCreature(const SLOElemInfo& e);
    std::string WriteAchievement(const SLOElemInfo& e);
    std::string WriteTitle(const SLOElemInfo& e);
    std::string WriteMount(const SLOElemInfo& e);
    std::string WriteReplay(const SLOElemInfo& e);
    template <int N, int Texts>
    std::string WriteCom(const SLOElemInfo& e);

    std::map<uint32_t, Writer> m_Writers;
    std::map<std::string, Reader> m_Readers;
    SLOElemInfo m_ParseElem;
    SLOElemInfo m_TmpElem;
    std::string m_Command;
    std::string m_Param;
    std::vector<char> m_ConvBuf;
    SItemType m_ItemType;
};
