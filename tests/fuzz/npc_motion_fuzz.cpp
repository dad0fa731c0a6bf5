// NPC motion files: the bytes as a figure's motion file or as the move-line file (by the first
// byte's low bit), loaded by the motion set with the animation tables of the test writer, then
// every motion and move line looked up and walked.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "client/core/logic_cfg.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_motion.h"
#include "tests/client/logic/npc/npc_motion_util.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temp_dir.h"

namespace {

using npctest::Entry;
using npctest::MotionBody;

// Touches every field a reader of a motion reads (summed wide: the values are the file's).
int64_t Walk(const SNpcMotion* m)
{
    if (m == nullptr)
        return 0;
    int64_t sum = int64_t(m->m_FrameCount) + m->m_RootMotion + m->m_TurnFrame + m->m_CancelFrame;
    for (const SMotionTransKeyFrame& k : m->m_MoveKeys)
        sum += int64_t(k.m_Frame) + k.m_Dx;
    for (const SMotionCtrlKeyFrame& k : m->m_KeyFrames)
        sum += int64_t(k.m_EndFrame) + k.m_StartFrame;
    for (const SMotionSkillDmgKeyFrame& h : m->m_Hits)
        sum += int64_t(h.GetFirstFrame()) + h.GetLastFrame() + h.GetEffectType() + h.GetDmgParam();
    for (const SMotionSkillDmgStatFrame& p : m->m_HitPos)
        sum += p.m_X;
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The seeds carry their selector byte first: even for the figure file, odd for the move lines.
    const std::string walk = MotionBody().Key(0, 0, 0, 0).Key(5, 100, -20, 0).Bytes(2);
    const std::string full = MotionBody()
                                 .Key(1, 3, 4, 5)
                                 .Ctrl({9, 1, 2, 1, 3, 10, 0, 0, -1, 0, 0})
                                 .Ctrl({4, 0, 0, 0, 7})
                                 .Hit(2, 4, 1, 5, 6, 7)
                                 .Hit(6, 6)
                                 .Bytes(2);
    znvfuzz::WriteSeeds({
        std::string(1, '\0') +
            npctest::FigureFile(2, "body", {Entry("act2", walk), Entry("act43", full), Entry("nope", walk)}),
        std::string(1, '\2') + npctest::FigureFile(1, "face", {Entry("act3", MotionBody().Hit(1, 2).Bytes(1))}),
        std::string(1, '\1') + npctest::MoveLineFile(2, {Entry("line1", walk), Entry("line2", full)}),
        std::string(1, '\3') + npctest::MoveLineFile(1, {Entry("old", MotionBody().Key(2, 1, 1, 1).Bytes(1))}),
        // The most negative frame count a file can hold, with no turn frame of its own.
        std::string(1, '\1') + npctest::MoveLineFile(2, {Entry("line2", [] {
                                   MotionBody b;
                                   b.m_Frames = std::numeric_limits<int32_t>::min();
                                   return b.Bytes(2);
                               }())}),
    });
    if (chdir(znvfuzz::ScratchDir().c_str()) != 0)
        abort();
    npctest::WriteAniTables(".");
    npctest::WriteFigures(".", {"fz", ""});
    static SNpcAniCfgCreator aniCreator;
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    SSetLogicCfgMgr(mgr);
    if (!mgr->RegisterCfg("Anicfgs", &aniCreator, 0) || !mgr->LoadAll() || SGetNpcAniCfgTable() == nullptr)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool moveLines = (data[0] & 1) != 0;
    npctest::WriteSct(".", moveLines ? "moveline" : "fz", body);
    npctest::WriteSct(".", moveLines ? "fz" : "moveline", "");
    SNpcMotionSet* set = new SNpcMotionSet("./settings/npc/");
    if (set->Load(nullptr)) {
        int64_t sum = 0;
        for (int32_t figure = 0; figure <= set->GetFigureCount() + 1; ++figure)
            for (int32_t action = -1; action <= NPC_ACTION_NUM; ++action)
                sum += Walk(set->GetMotion(figure, action)) + int64_t(set->GetMotionFlags(figure, action));
        for (int32_t i = -1; i <= set->GetMoveLineCount(); ++i)
            sum += Walk(set->GetMoveLine(i));
        sum += Walk(set->GetMotionByName("fz", "act2")) + set->GetMoveLineIndex("line1");
        if (sum == 1)
            (void)set->GetMoveLineIndex("");
    }
    set->Release();
    return 0;
}
