// The game-master questions module.
#include "client/logic/social/game_master_mgr.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "client/core/c2s_rpc.h"
#include "client/core/client_graphic.h"
#include "client/logic/player_local/player.h"
#include "client/logic/social/social_event.h"
#include "script/script_env.h"

namespace {

// Sends the local player's questions and answer ratings to the server, and keeps the question
// entries that come back in a deque. A page request is answered from the deque when the page is
// held and goes to the server otherwise; both paths end in the same event. A total of -1 means no
// list has arrived yet, while 0 means the server reported none and stops further page requests.
// The insert flag, set by a new question and cleared by a page request or an arriving list, picks
// the end where entries join.
const char kGMModule[] = "SClientGameMasterMgr";

}  // namespace

bool SClientGameMasterMgr::Init()
{
    m_TotalCount = -1;
    IScriptEnv* env = SGetClientScriptEnv();
    // A world without its script environment (tests) starts all the same.
    return !env || (env->PushObject(SSCRIPTOBJARG{this, kGMModule}) && env->SetByPath("GMMgr"));
}

uint32_t SClientGameMasterMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientGameMasterMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

void SClientGameMasterMgr::OnExit()
{
    m_Questions.clear();
    // Back to -1 rather than 0, because ReqGetQue refuses on 0 and could not load the list again.
    m_TotalCount = -1;
}

namespace {

// The question list, the module's one record after the category and sub-id bytes. A list of more
// than ten questions is ignored whole.
using namespace SRecordFields;
// The widths add up to 4 + 4 + 256 + 4 + 256 + 4 + 1 = 529 bytes, the header's ENTRY.
constexpr SRecordField kQuestionFields[] = {U32("id"),   U32("type"),          Name("question", 256), Skip(4),
                                            Name("answer", 256), Skip(4),     U8("assess")};
constexpr SRecordLayout kQuestion = SRecordLayoutOf(0, kQuestionFields);
constexpr SRecordField kQuestionList[] = {I16("v"), I16("total"), U8("count"),
                                          List("questions", kQuestion, SRecordListCount::Exact, 2,
                                               SClientGameMasterMgr::MAX_ENTRIES)};
constexpr SRecordLayout kGMLayouts[] = {SRecordLayoutOf(0, kQuestionList)};
constexpr SRecordSchema kGMSchema = SRecordSchemaOf("GM", true, kGMLayouts);

// The layouts' structs.
struct GmQuestion {
    // The members follow the field table one for one, skipped gaps included, so change both
    // together.
    static constexpr const auto& kFields = kQuestionFields;
    uint32_t id, type;
    std::string question;
    SRecordSkip skipped;
    std::string answer;
    SRecordSkip skipped2;
    uint32_t assess;
};
struct GmQuestionList {
    static constexpr const auto& kFields = kQuestionList;
    int32_t v, total;
    uint32_t count;
    SRecordList questions;
};

}  // namespace

const SRecordSchema* SClientGameMasterMgr::GetRecordSchema() const { return &kGMSchema; }

void SClientGameMasterMgr::ProcessRecord(const SRecordValues& v) { OnQuestionList(v); }

int32_t SClientGameMasterMgr::ReqCmtQue(uint32_t kind, const char* text)
{
    // The null test must precede the reads of text. The limit of 255 bytes leaves room for the
    // terminator in QuestionDesc.
    if (!SGetLocalPlayer() || kind >= static_cast<uint32_t>(KINDS) || !text || !*text ||
        std::strlen(text) > static_cast<size_t>(MAX_TEXT))
        return 0;
    m_InsertFront = true;
    SC2SRPCCallerDef call("ReqCmtQue");
    if (call.PushVal(kind, text))
        call.DoCall(true, 10000, true);
    return 1;
}

int32_t SClientGameMasterMgr::ReqGetQue(uint32_t page)
{
    if (!SGetLocalPlayer() || m_TotalCount == 0)
        return 0;
    const uint32_t n = static_cast<uint32_t>(m_Questions.size());
    // Testing for 0 first keeps n - 1 from wrapping around. With 20 held, page 1 is local and page
    // 2 is requested.
    if (n == 0 || page > (n - 1) / PAGE_SIZE) {
        SC2SRPCCallerDef call("ReqGetQue");
        if (call.PushVal(page))
            call.DoCall(true, 10000, true);
        m_InsertFront = false;
        return 1;
    }
    // With 25 held, page 2 equals 25 / 10 and gets 25 - 20 = 5; with 20 held, page 1 is full and
    // gets 10.
    const int32_t onPage = page == n / PAGE_SIZE ? static_cast<int32_t>(n - PAGE_SIZE * page) : PAGE_SIZE;
    SRaiseSocialEvent("OnGMEnv.OnRefQueList", page, onPage);
    return 1;
}

int32_t SClientGameMasterMgr::ReqAssess(uint32_t questionId, int32_t rating)
{
    if (!SGetLocalPlayer() || rating < 0 || rating > MAX_RATING)
        return 0;
    SC2SRPCCallerDef call("ReqAssess");
    if (call.PushVal(questionId, rating))
        call.DoCall(true, 10000, true);
    return 1;
}

// A total of 21 gives (21 + 9) / 10 = 3 pages.
int32_t SClientGameMasterMgr::GetPageCnt() const
{
    if (m_TotalCount == 0)
        return 0;
    // Rounded up the signed way: -1 (no list yet) gives 1.
    return m_TotalCount > 0 ? (m_TotalCount + PAGE_SIZE - 1) / PAGE_SIZE : 1;
}

SClientGMQuestionDesc* SClientGameMasterMgr::GetQueDesc(int32_t i)
{
    // The pointer survives later pushes at either end but not the clear in OnExit; a push at the
    // front shifts the indexes.
    return i >= 0 && static_cast<size_t>(i) < m_Questions.size() ? &m_Questions[static_cast<size_t>(i)] : nullptr;
}

void SClientGameMasterMgr::OnQuestionList(const SRecordValues& v)
{
    const GmQuestionList r = SRecordAs<GmQuestionList>(v);
    r.questions.Each<GmQuestion>([this](const GmQuestion& e) {
        SClientGMQuestionDesc q;
        q.QuestionID = e.id;
        q.QuestionType = e.type;
        // The "%s" keeps percent signs in the text from being read as formats, and longer text is
        // cut to 255 bytes.
        std::snprintf(q.QuestionDesc, sizeof q.QuestionDesc, "%s", e.question.c_str());
        std::snprintf(q.AnswerDesc, sizeof q.AnswerDesc, "%s", e.answer.c_str());
        q.AssessType = static_cast<int32_t>(e.assess);
        if (m_InsertFront)
            m_Questions.push_front(q);
        else
            m_Questions.push_back(q);
    });
    m_InsertFront = false;
    m_TotalCount = r.total;
    // Raised last, so that a handler reading the deque or the total finds the new values.
    SRaiseSocialEvent("OnGMEnv.OnRefQueList", r.v, static_cast<int32_t>(r.count));
}
