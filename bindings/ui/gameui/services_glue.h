// What the services package calls besides the services' own members: chat and settings operations
// over copied texts (settings through their interface), the UI log's text as an argument, and the
// translator's element operations, which take no null element.
#pragma once

#include <string>

#include "ui/gameui/chat_msg_center.h"
#include "ui/gameui/richtext/lable_parser.h"
#include "ui/gameui/richtext/lo_types.h"
#include "ui/gameui/richtext/translator.h"
#include "ui/gameui/services/game_configs.h"
#include "ui/gameui/services/ui_effect_center.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/input_keys_name_map.h"
#include "ui/gameui/widgets/lable.h"

namespace ZGUI {
// Adapts the UI services to what a Lua binding can pass and return. Texts come in as std::string
// and go on as C texts, flags travel as numbers, and references from the natives leave as
// pointers. The functions keep no state of their own: each makes at most one call on the service
// passed as self, which must not be null. Only the log text and the translator's elements are
// checked for null.
class SEditBox;
}

// Element and attribute names of a settings file.
constexpr const char* ZNV_CONFIG_ROOT = "Root";
constexpr const char* ZNV_IDENTIFY = "Section";
constexpr const char* ZNV_CONFIG = "Key";
constexpr const char* ZNV_NAME = "Name";
constexpr const char* ZNV_VALUE = "Value";

// As with the other texts passed by c_str() here, a zero byte inside the text ends it early: "ab",
// a zero byte and "cd" arrive as "ab".
inline void SChatAddChatMsg(SUIChatMsgCenter* self, ZGUI::SLable* label, std::string& text, std::string& tag)
{
    self->AddChatMsg(label, text.c_str(), tag.c_str());
}
inline void SChatAddChatMsgToFront(SUIChatMsgCenter* self, ZGUI::SLable* label, std::string& text, std::string& tag)
{
    self->AddChatMsgToFront(label, text.c_str(), tag.c_str());
}
inline void SChatAppendChatMsg(SUIChatMsgCenter* self, ZGUI::SLable* label, std::string& text, std::string& tag)
{
    self->AppendChatMsg(label, text.c_str(), tag.c_str());
}
inline void SChatAddSearchMsg(SUIChatMsgCenter* self, std::string& text, int id)
{
    self->AddSearchMsg(text.c_str(), id);
}
inline void SChatBeginSearch(SUIChatMsgCenter* self, std::string& keyword) { self->BeginSearch(keyword.c_str()); }
inline void SChatAddBubbleMsg(SUIChatMsgCenter* self, ZGUI::SLable* label, std::string& text, unsigned int id)
{
    self->AddBubbleMsg(label, text.c_str(), id);
}

// Converts to the base so that the wrappers below pick from the interface's overloads and access,
// whatever SUIGameConfigs declares itself.
inline IGameConfigs* SGameConfigsOf(SUIGameConfigs* self) { return self; }

// The same as SGameConfigsLoad with an empty folder and a reload of 0.
inline unsigned int SGameConfigsLoadName(SUIGameConfigs* self, std::string& name)
{
    return SGameConfigsOf(self)->Load(name.c_str(), "", 0);
}
inline unsigned int SGameConfigsLoad(SUIGameConfigs* self, std::string& name, std::string& folder, unsigned int reload)
{
    return SGameConfigsOf(self)->Load(name.c_str(), folder.c_str(), reload);
}
// The result is a number, and in Lua 0 counts as true, so a script has to compare it with 0
// instead of testing it directly.
inline unsigned int SGameConfigsSave(SUIGameConfigs* self) { return SGameConfigsOf(self)->Save() ? 1 : 0; }
inline unsigned int SGameConfigsGetUInt(SUIGameConfigs* self, std::string& section, std::string& key, unsigned int def)
{
    return SGameConfigsOf(self)->GetUInt(section.c_str(), key.c_str(), def);
}
// Unlike the save above, nothing here reduces the default or the result to 0 or 1; that is left to
// GetBool.
inline unsigned int SGameConfigsGetBool(SUIGameConfigs* self, std::string& section, std::string& key, unsigned int def)
{
    return SGameConfigsOf(self)->GetBool(section.c_str(), key.c_str(), def);
}
// Returned by value, so the caller's text does not change when the settings do.
inline std::string SGameConfigsGetString(SUIGameConfigs* self, std::string& section, std::string& key, std::string& def)
{
    return SGameConfigsOf(self)->GetString(section.c_str(), key.c_str(), def.c_str());
}
inline void SGameConfigsSetUInt(SUIGameConfigs* self, std::string& section, std::string& key, unsigned int value)
{
    SGameConfigsOf(self)->SetUInt(section.c_str(), key.c_str(), value);
}
inline void SGameConfigsSetBool(SUIGameConfigs* self, std::string& section, std::string& key, unsigned int value)
{
    SGameConfigsOf(self)->SetBool(section.c_str(), key.c_str(), value);
}
inline void SGameConfigsSetString(SUIGameConfigs* self, std::string& section, std::string& key, std::string& value)
{
    SGameConfigsOf(self)->SetString(section.c_str(), key.c_str(), value.c_str());
}

// The script's text is a value of "%s", never the format; nil writes nothing.
inline void SUiLogWriteLog(IUiLogger* self, const char* text)
{
    // A text such as "100%d" is logged as written; used as the format it would make WriteLog read
    // an argument that was not passed.
    if (text) self->WriteLog("%s", text);
}

// A nil element answers the empty text or 0.
inline std::string STranslatorElemInfoToText(SUITranslator* self, const SLOElemInfo* elem)
{
    // The cast keeps the byte 0xFF where char is signed; there it reads as -1, so it has to be
    // compared as a char and not with the int 0xFF.
    return elem ? self->ElemInfoToText(*elem, static_cast<char>(0xFF)) : std::string();
}
inline unsigned int STranslatorElemInfoToUIntByIdx(SUITranslator* self, const SLOElemInfo* elem, int index)
{
    // There is no range check here, and a negative index turns into a huge one: -1 becomes
    // 4294967295.
    return elem ? self->ElemInfoToUIntByIdx(*elem, static_cast<uint32_t>(index)) : 0;
}
inline unsigned int STranslatorGetElemInfoUIntCount(SUITranslator* self, const SLOElemInfo* elem)
{
    // The 0 for nil lets a script loop over the indexes run no rounds, without a check of its own.
    return elem ? self->GetElemInfoUIntCount(*elem) : 0;
}
inline SLOElemInfo* STranslatorTextToElemInfo(SUITranslator* self, std::string& text)
{
    // Passes on the address of the element that the translator refers to, not a copy, so the
    // script must not delete it and changes made through it reach that same element.
    return &self->TextToElemInfo(text.c_str());
}
inline std::string STranslatorGetAnsiContext(SUITranslator* self, const SLOElemInfo* elem)
{
    return elem ? self->GetAnsiContext(*elem) : std::string();
}
inline std::string STranslatorGetAnsiDescription(SUITranslator* self, const SLOElemInfo* elem)
{
    return elem ? self->GetAnsiDescription(*elem) : std::string();
}
inline const SUITranslator::SItemType* STranslatorParseItemType(SUITranslator* self, std::string& text)
{
    // Also an address and not a copy, but const: the item type is there to be read.
    return &self->ParseItemType(text.c_str());
}
inline int STranslatorParseCommand(SUITranslator* self, std::string& text) { return self->ParseCommand(text.c_str()); }

inline SUILableInfo* SLableParserParseText(SUILableParser* self, std::string& text)
{
    // As with TextToElemInfo, the caller gets the parser's own result and no ownership of it.
    return &self->ParseText(text.c_str());
}
