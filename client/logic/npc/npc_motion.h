// Motion data: one binary motion file per figure ("./settings/npc/motion/<res>.sct") and one of
// move lines ("./settings/npc/motion/moveline.sct"), loaded once into motion records that the
// mover, the cast action, missiles and the skill module read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "client/core/logic_cfg.h"
#include "client/logic/npc/npc_anicfg.h"

// One move key (28 bytes in the file): movement in the character's local frame at a frame.
struct SMotionTransKeyFrame {
    int32_t m_Frame;
    int32_t m_Dx;
    int32_t m_Dy;
    int32_t m_Dz;
    int32_t m_Spare[3];
};

// One key frame (48 bytes in the file).
struct SMotionCtrlKeyFrame {
    int32_t m_EndFrame;
    int32_t m_CondType;
    int32_t m_CondValue;
    int32_t m_KeyMode;
    // Start frame of a hold range (key mode 1), else the value the key sets.
    int32_t m_StartFrame;
    int32_t m_Vel[3];
    int32_t m_Acc[3];
    int32_t m_Spare;
};

// One hit frame, kept as its 566 packed little-endian bytes for the combat code; the fields the
// client reads have accessors.
struct SMotionSkillDmgKeyFrame {
    enum { SIZE_V1 = 546, SIZE = 566, OFS_FIRST = 0, OFS_LAST = 4, OFS_SELF_FUNC = 40, OFS_TARGET_FUNC = 45,
           OFS_EF_TYPE = 54, OFS_EF_A = 58, OFS_EF_B = 62, OFS_EF_C = 66, OFS_DMG_PARAM = 550 };
    uint8_t m_Bytes[SIZE];

    int32_t GetInt(int32_t offset) const;
    void SetInt(int32_t offset, int32_t value);
    int32_t GetFirstFrame() const { return GetInt(OFS_FIRST); }
    int32_t GetLastFrame() const { return GetInt(OFS_LAST); }
    void SetFirstFrame(int32_t f) { SetInt(OFS_FIRST, f); }
    void SetLastFrame(int32_t f) { SetInt(OFS_LAST, f); }
    int32_t GetSelfFunc() const { return GetInt(OFS_SELF_FUNC); }
    int32_t GetTargetFunc() const { return GetInt(OFS_TARGET_FUNC); }
    int32_t GetEffectType() const { return GetInt(OFS_EF_TYPE); }
    int16_t GetDmgParam() const;
    void SetDmgParam(int16_t value);
};

// Accumulated horizontal movement of a motion up to a hit.
struct SMotionSkillDmgStatFrame {
    int32_t m_X;
    int32_t m_Y;
};

// One figure motion or move line.
struct SNpcMotion {
    int32_t m_StartCollisionMode = 0;
    int32_t m_CollisionResponse = 0;
    int32_t m_FrameCount = 0;
    int32_t m_ChannelsOn = 0;
    int32_t m_RootMotion = 0;
    int32_t m_SecondFlag = 0;
    std::vector<SMotionTransKeyFrame> m_MoveKeys;
    std::vector<SMotionCtrlKeyFrame> m_KeyFrames;
    std::vector<SMotionSkillDmgKeyFrame> m_Hits;
    uint16_t m_TurnFrame = 0;
    uint16_t m_CancelFrame = 0;
    // One per hit of a version 2 file.
    std::vector<SMotionSkillDmgStatFrame> m_HitPos;
    int32_t m_Spare = 0;
};

class SNpcMotionSetCreator : public ILogicCfgCreator {
public:
    // root: the folder above "npcfigures.txt" and "motion/", ending in '/'.
    explicit SNpcMotionSetCreator(const char* root = "./settings/npc/") : m_Root(root) {}
    ILogicCfg* CreateCfg() override;

private:
    std::string m_Root;
};

// Reference counted (atomic); destroyed at 0. Main thread only otherwise.
class SNpcMotionSet : public ILogicCfg {
public:
    enum : uint32_t { MAX_FILE = 1048576 };
    enum { FLAG_DISABLED = 0, FLAG_MOVING = 1 };

    explicit SNpcMotionSet(std::string root) : m_Root(std::move(root)) {}
    int AddRef() override { return ++m_Ref; }
    int Release() override;
    int GetRef() const override { return m_Ref; }
    // Fails only without the animation names or without npcfigures.txt; missing or damaged
    // motion files leave their figures or the move lines empty.
    bool Load(ILogicCfg* earlier) override;
    size_t GetMemUsed() override { return 0; }

    // Null for an action above 139, a figure outside 1..figure count, a disabled action, or a
    // missing record or one of 0 frames.
    const SNpcMotion* GetMotion(int32_t figureIndex, int32_t actionId) const;
    // By the figure's resource name and the animation name; null when either is unknown or the
    // action id is 0.
    const SNpcMotion* GetMotionByName(const char* figureName, const char* aniName) const;
    // Bit 0: the motion moves the character; 0 outside the ranges.
    int32_t GetMotionFlags(int32_t figureIndex, int32_t actionId) const;
    SNpcMotion* GetMotionForEdit(int32_t figureIndex, int32_t actionId)
    {
        return const_cast<SNpcMotion*>(GetMotion(figureIndex, actionId));
    }
    int32_t GetFigureCount() const { return static_cast<int32_t>(m_Figures.size()); }
    // The collision body size a motion gives a character of the figure; no motion carries one,
    // so every query answers -1.
    int32_t GetBodySize(int32_t /*figureIndex*/, int32_t /*actionId*/, int32_t /*variant*/) const { return -1; }
    // Null outside 0..count - 1.
    const SNpcMotion* GetMoveLine(int32_t index) const;
    int32_t GetMoveLineCount() const { return m_MoveLineCount; }
    // The line loaded under the name; -1 for an unknown name or one whose body failed to load.
    int32_t GetMoveLineIndex(const char* name) const;

    // Parses one body (version 1 or 2) into the record: fields are overwritten, arrays appended;
    // on failure the record is unchanged. Answers the moving flag (bit 0) or -1 on failure.
    static int32_t ParseBody(const uint8_t* data, size_t size, int32_t version, SNpcMotion& into);

protected:
    ~SNpcMotionSet() override = default;

private:
    struct SFigureBlock {
        SNpcMotion* m_Motions[NPC_ACTION_NUM] = {};
        uint8_t m_Flags[NPC_ACTION_NUM][2] = {};
    };
    void ParseFigureFile(const uint8_t* data, size_t size, SFigureBlock& block, const SNpcAniCfgSet& ani);
    void ParseMoveLines(const uint8_t* data, size_t size);

    std::string m_Root;
    std::vector<SFigureBlock> m_Figures;
    std::vector<std::string> m_FigureNames;
    std::deque<SNpcMotion> m_Pool;
    std::vector<SNpcMotion> m_MoveLines;
    int32_t m_MoveLineCount = 0;
    std::map<std::string, int32_t> m_MoveLineNames;
    std::atomic<int32_t> m_Ref{1};
};

// The loaded motion set ("MotionCfg"), or null.
SNpcMotionSet* SGetNpcMotionTable();
