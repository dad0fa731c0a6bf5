// Login and role records: the client records of the login road, the server's login messages and
// exchange order (bounded readers), and the role and server values that scripts see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/core/record_schema.h"

class IConnection;
class SStringRes;

// Categories of the login road.
enum : uint8_t {
    C2S_LOGIN = 2,     // client records of the login road
    S2C_LOGIN = 3,     // server messages of the login road
    S2C_EXCHANGE = 11, // exchange order (read by the player module)
};

// Sub-ids of the client records (byte 1).
enum : uint8_t {
    C2S_LOGIN_SHORT = 0,
    C2S_LOGIN_CREATE_ROLE = 1,
    C2S_LOGIN_DELETE_ROLE = 2,
    C2S_LOGIN_SELECT_ROLE = 3,
    C2S_LOGIN_ROLE_PAGE = 4,
    C2S_LOGIN_RENAME_ROLE = 5,
    C2S_LOGIN_ACCOUNT_REQ = 6,
    C2S_LOGIN_REGISTER = 7,
    C2S_LOGIN_LONG = 8,
    C2S_LOGIN_TOKEN = 9,
};

// Sub-ids of the server messages (byte 1).
enum : uint8_t {
    S2C_LOGIN_ROLE_LIST = 0,
    S2C_LOGIN_RESULT = 1,
    S2C_LOGIN_QUEUE = 2,
    S2C_LOGIN_GEN_ACCOUNT = 4,
};

constexpr uint32_t kLoginShortLength = 539;
constexpr uint32_t kLoginLongBase = 413;        // + credential length
constexpr uint32_t kLoginLongBuffer = 8192;
constexpr uint32_t kLoginCredentialMax = 7778;  // longest password or token of the long forms
constexpr uint32_t kLoginShortAccountMax = 31;
constexpr uint32_t kLoginShortPasswordMax = 127;
constexpr uint32_t kLoginLongAccountMax = 32;
constexpr uint32_t kCreateRoleLength = 24;
constexpr uint32_t kDeleteRoleLength = 147;
constexpr uint32_t kSelectRoleLength = 19;
constexpr uint32_t kRolePageLength = 3;
constexpr uint32_t kRenameRoleLength = 36;
constexpr uint32_t kAccountReqLength = 6;
constexpr uint32_t kRegisterLength = 166;
constexpr uint32_t kRoleNameField = 17;  // role names travel in 17-byte fields
constexpr uint32_t kRoleListHead = 14;
constexpr uint32_t kRoleEntrySize = 55;
constexpr uint32_t kRolesPerPage = 6;
constexpr uint32_t kExchangeOrderLength = 74;
constexpr uint32_t kNoDestroyPending = 0xFFFFFFFFu;

// What the first record of a login or authentication road carries. The login manager fills it
// from its stored login data and the client settings.
struct SLoginRecordArgs {
    std::string m_Account;    // lowered when written
    std::string m_Password;   // never logged
    std::string m_Token;      // credential mode 1
    int32_t m_CredentialMode = 0;
    uint32_t m_ServerKey = 0xFFFFFFFFu;
    uint32_t m_Version[4] = {0, 0, 0, 0};  // major, minor, revision, build of "./version.ini"
    std::string m_DeviceId;
    bool m_Login = true;      // road flag: login (true) or authentication
    bool m_Jailbroken = false;
    int32_t m_LoginKind = 0;  // sent as one byte
    std::string m_ExchangeTicket;
    std::string m_SvrAd;
    uint32_t m_SmallValues[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // each cut to 16 bits
};

// The login record in the form the credentials call for (short, long credential or token).
// False (out emptied) when a limit refuses it: a token or long password above
// kLoginCredentialMax bytes, or a token road account above kLoginLongAccountMax bytes.
bool SBuildLoginRecord(const SLoginRecordArgs& args, std::vector<uint8_t>* out);
// Builds and writes the login record with SendPacket; the built copy is wiped afterwards.
// False for a null connection, a refused record or a failed write. Any thread (the connect
// worker writes the first record).
bool SSendLoginRecord(IConnection* conn, const SLoginRecordArgs& args);

// The other client records; every text is cut to its field and NUL-terminated.
std::vector<uint8_t> SBuildAccountRequestRecord(uint32_t serverKey);
// The account is lowered; the password is cut to 32 bytes.
std::vector<uint8_t> SBuildRegisterRecord(const char* account, const char* password, uint32_t serverKey);
std::vector<uint8_t> SBuildCreateRoleRecord(uint8_t profession, const char* name);
std::vector<uint8_t> SBuildDeleteRoleRecord(const char* name, const char* password);
std::vector<uint8_t> SBuildSelectRoleRecord(const char* name);
std::vector<uint8_t> SBuildRoleListPageRecord(uint8_t page);
std::vector<uint8_t> SBuildRenameRoleRecord(const char* currentName, const char* newName);

// One role of the role list as the client keeps it and scripts see it.
struct SClientRoleInfo {
    char RoleName[32];
    int32_t Prof;
    int32_t ModelVariant;
    int32_t Face;
    int32_t Level;
    int32_t LastMapTemplateId;
    char DestroyTime[64];  // empty when no deletion is pending
    int32_t FigureParts[6];
    int32_t BodyEffects[4];
    int32_t MsgIndex;  // position of the entry within its message
    int32_t Freeze;
    int32_t FobidChat;
    int32_t Rename;
    int32_t NoLoadingWait;
    int32_t Valid;  // 1 for a filled entry, 0 in a zeroed slot
    int32_t nIdx;   // slot in the role array (page * 6 + k)
    uint32_t LastPlayingDate;
};

// One server of the server list (788 bytes).
struct SClientSvrInfo {
    // ServerState values (script table "Playerdef").
    enum : int32_t { UnknownStatus = -1, Free = 0, Crowed = 1, Full = 2, Queue = 3, Maintaining = 10 };
    // ServerFlag values.
    enum : int32_t { None = 0, Recommend = 1, New = 2 };

    char ServerName[256];
    char ServerIP[256];
    int32_t ServerPort;
    int32_t ServerState;
    int32_t ServerFlag;
    int32_t StopingTimeBegin;
    int32_t StopingTimeEnd;
    char StopingTip[256];
};
static_assert(sizeof(SClientSvrInfo) == 788, "SClientSvrInfo layout");

// Role list message (sub-id 0). m_pEntries points at m_Count entries of kRoleEntrySize bytes
// inside the parsed record, valid as long as the record.
struct SRoleListMsg {
    uint8_t m_MayCreate = 0;
    uint8_t m_Total = 0;
    uint8_t m_Page = 0;
    uint8_t m_Count = 0;
    int32_t m_CurSvrId = 0;
    uint32_t m_RushTime = 0;
    const uint8_t* m_pEntries = nullptr;

    const uint8_t* GetEntry(uint32_t k) const { return m_pEntries + k * kRoleEntrySize; }
};

// Refuses (false) a record shorter than its head or its entries, one that is not a role list,
// and a count above one page (kRolesPerPage): such a page would be stored over the next page.
// Bytes after the entries refuse it too. A refused login message leaves the one refusal line.
bool SParseRoleList(const uint8_t* data, uint32_t length, SRoleListMsg* msg);

// The layouts of the login messages (category 3, by sub-id) and of the exchange order
// (category 11), which the parsers below decode by.
struct SRecordSchema;
const SRecordSchema& SGetLoginRecordSchema();
const SRecordSchema& SGetExchangeRecordSchema();

// Fills a role from one entry of kRoleEntrySize bytes; false (info untouched) when length is
// short. The name is cut to its 17-byte field. res gives the deletion text; null: the bare
// number and no unit.
bool SFillRoleInfo(const uint8_t* entry, uint32_t length, int32_t msgIndex, int32_t slot, const SStringRes* res,
                   SClientRoleInfo* info);

// The deletion text for seconds until destruction: "" for kNoDestroyPending; else the number and
// the unit (whole days above one day, else whole hours, at least 1) put into dayFormat's "%s".
// An empty format gives the bare number and unit, so a pending deletion never reads as none.
std::string SMakeDestroyTimeText(uint32_t seconds, const char* dayUnit, const char* hourUnit, const char* format);
std::string SMakeDestroyTimeText(uint32_t seconds, const SStringRes* res);

struct SLoginResultMsg {
    uint8_t m_Code = 0;
    std::string m_ExtraInfo;
};
// Result (sub-id 1): needs the code, bytes 3 to 6 and a NUL-terminated text at byte 7.
bool SParseLoginResult(const uint8_t* data, uint32_t length, SLoginResultMsg* msg);
// Queue (sub-id 2).
bool SParseLoginQueue(const uint8_t* data, uint32_t length, uint8_t* position);

struct SGenAccountMsg {
    std::string m_Account;
    std::string m_Password;  // a secret: never logged
};
// Generated account (sub-id 4): the account must end within its 32-byte field, the password
// before the record's end.
bool SParseGenAccount(const uint8_t* data, uint32_t length, SGenAccountMsg* msg);

struct SExchangeOrder {
    std::string m_Host;
    uint16_t m_Port = 0;
    std::string m_Ticket;
    uint32_t m_Unused = 0;
    uint8_t m_Notify = 0;
};
// The exchange order's fields after its category byte: the login road and the player module
// decode it by this one table.
inline constexpr SRecordField kExchangeOrderFields[] = {
    SRecordFields::Name("host", 16), SRecordFields::U16("port"), SRecordFields::Name("ticket", 50),
    SRecordFields::U32("unused"), SRecordFields::U8("notify")};
// Exchange order (category 11, 74 bytes): host and ticket must end within their fields.
bool SParseExchangeOrder(const uint8_t* data, uint32_t length, SExchangeOrder* order);
// The order a decoded exchange record holds (the login road's and the world's alike).
SExchangeOrder SExchangeOrderFrom(const SRecordValues& v);

// Copies at most size - 1 bytes of text (up to its NUL) and always terminates; zero-fills the
// rest. A null text gives an empty field.
void SCopyTextField(char* dest, std::size_t size, const char* text);
