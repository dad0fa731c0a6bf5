// The SClientGameMasterMgr game logic module (category 123): questions to the game masters, the
// pages of questions already asked with their answers, and the ratings of answers.
#pragma once

#include <cstdint>
#include <deque>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"

struct SClientGMQuestionDesc {
    uint32_t QuestionID = 0;
    uint32_t QuestionType = 0;
    char QuestionDesc[256] = {};
    char AnswerDesc[256] = {};
    int32_t AssessType = 0;
};

// Main thread only.
class SClientGameMasterMgr : public IClientLogicModule {
public:
    enum : int32_t { PAGE_SIZE = 10, MAX_ENTRIES = 10, HEAD = 7, ENTRY = 529, MAX_TEXT = 255, KINDS = 2, MAX_RATING = 3 };

    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
    void OnExit() override;

    // Requests: 1 when sent (or, for a held page, answered at once), 0 when refused.
    int32_t ReqCmtQue(uint32_t kind, const char* text);
    int32_t ReqGetQue(uint32_t page);
    int32_t ReqAssess(uint32_t questionId, int32_t rating);

    int32_t GetCurQueNum() const { return static_cast<int32_t>(m_Questions.size()); }
    int32_t GetPageCnt() const;
    // Question i (0-based, 0 the front), or null.
    SClientGMQuestionDesc* GetQueDesc(int32_t i);
    int32_t GetTotalCount() const { return m_TotalCount; }

private:
    void OnQuestionList(const SRecordValues& v);

    std::deque<SClientGMQuestionDesc> m_Questions;
    bool m_InsertFront = false;
    int32_t m_TotalCount = -1;
};
