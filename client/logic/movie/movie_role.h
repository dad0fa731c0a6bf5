// A cut-scene role: an actor of the loaded movie that owns its keyframes, ordered by frame, and
// turns them into engine and game calls when the timeline reaches them. Each role kind derives
// from SMovieRole and overrides the virtual operations it needs. Time counts frames of 50 ms.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class SMovieSceneMgr;
class SNpc;
class SRepresentUnit;

// How a role gets from one keyframe to the next.
enum SLogicMovieTransType : int32_t {
    MOVIE_TRANS_NONE = 0,   // the next keyframe is reached by a jump
    MOVIE_TRANS_LINE = 1,   // straight move and turn over the span
    MOVIE_TRANS_PATH = 2,   // follow a path (characters) / turn only on arrival
    MOVIE_TRANS_TRACK = 3,  // a named engine track
    MOVIE_TRANS_STAY = 5,   // leave the object where it is
};

// Role kinds.
enum : int32_t {
    MOVIE_ROLE_CAMERA = 0,
    MOVIE_ROLE_ENTITY = 1,
    MOVIE_ROLE_EFFECT = 2,
    MOVIE_ROLE_SCRIPT = 3,
    MOVIE_ROLE_AUDIO = 4,
    MOVIE_ROLE_SUBTITLE = 5,
    MOVIE_ROLE_DIRECTOR = 6,
    MOVIE_ROLE_IMAGE = 7,
};

// Frames per second of the timeline; a span of n frames lasts n * 1000 / 20 ms.
constexpr int32_t kMovieFps = 20;
inline int32_t SMovieFramesToMs(int64_t frames) { return static_cast<int32_t>(frames * 1000 / kMovieFps); }

// One keyframe, copied by value into the role.
struct SLogicMovieKeyFrameData {
    int32_t m_Visible = 1;
    int32_t m_Pos[3] = {0, 0, 0};  // world coordinates once stored
    int32_t m_Rot[3] = {0, 0, 0};  // the third is the facing
    std::string m_Text;            // a script, a resource or an animation name
    int32_t m_Trans = MOVIE_TRANS_NONE;
    std::string m_Text2;  // a track name, or the first value of a path move
    std::string m_Text3;  // the second value of a path move
};

// Editor mouse input handed to the selected role.
struct SMovieMouseEvent {
    int32_t m_Event = 0;   // button event kind
    int32_t m_Button = 0;  // button
    int32_t m_X = 0;
    int32_t m_Y = 0;
    int32_t m_ViewPos = 0;
    int32_t m_Modifiers = 0;
};

// The base of every role kind. The manager owns its roles and drives them through SeekTo, DoAt
// and Advance. Main thread only.
class SMovieRole {
public:
    using KeyFrameMap = std::map<uint32_t, SLogicMovieKeyFrameData>;
    static constexpr uint32_t kNoFrame = 0xFFFFFFFFu;

    SMovieRole(SMovieSceneMgr* mgr, int32_t kind, const char* name, int32_t renamable);
    virtual ~SMovieRole();
    SMovieRole(const SMovieRole&) = delete;
    SMovieRole& operator=(const SMovieRole&) = delete;

    // Changes a named attribute (editor); 1 when changed.
    virtual int32_t ChgAttr(const char* key, const char* value) { return 0; }
    // Loads resources ahead of play.
    virtual void Preload() {}
    // Stores a copy, replacing any keyframe on that frame; 1.
    virtual int32_t SetKeyFrame(uint32_t frame, const SLogicMovieKeyFrameData& kf);
    // Erases the keyframe exactly on the frame; 1 when one was erased.
    virtual int32_t RmvKeyFrame(uint32_t frame);
    virtual void ForceVisible(int32_t visible, int32_t force) { m_ForceVisible = visible; }
    virtual void Select(int32_t flag) { m_Selected = flag; }
    // The role's object exists and shows (1) or hides (0) as the timeline enters or leaves its life.
    virtual void Valid(int32_t flag) {}
    // The defaults; kinds fill in their object's current state.
    virtual void InitKeyFrame(SLogicMovieKeyFrameData& out);
    // One frame on: the keyframe exactly on the new frame is applied.
    virtual void Advance();
    // Applies keyframe k (on `frame`); next is its successor or null, span the frames between
    // them (0 for the last), prevTrans the transition of the keyframe before k.
    virtual void Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next,
                    uint32_t span, int32_t prevTrans)
    {}
    // The state reached `offset` frames after the keyframe applied last.
    virtual void Interpolation(uint32_t offset) {}
    // Editor manipulation of the keyframe at the current frame; 1 when it changed.
    virtual int32_t HandleMouseEvent(SLogicMovieKeyFrameData& kf, const SMovieMouseEvent& ev) { return 0; }
    // Restores what all keyframes up to the frame leave behind (scripts, looks).
    virtual void SeekLifeUpdate(uint32_t frame) {}
    // The keyframe exactly on the current frame, or null.
    virtual const SLogicMovieKeyFrameData* FindCurKeyFrame() const;

    // What the manager asks of particular kinds; the base answers "none".
    // The live character of an entity role.
    virtual SNpc* GetRoleNpc() { return nullptr; }
    // The scene unit of the role (an effect's handle, a character's current unit).
    virtual SRepresentUnit* GetNodeUnit() { return nullptr; }
    // A camera role drives the view (1) or stops driving it (0).
    virtual void Enable(int32_t flag) {}
    // The local player's character changed a figure part (roles that dress like it follow).
    virtual void OnPlayerFigureChged(int32_t part, int32_t value) {}

    // Full seek: the state at frame f.
    void SeekTo(uint32_t f);
    // Runs only a keyframe that lies exactly on frame f.
    void DoAt(uint32_t f);
    // The last keyframe at or before the current frame, or null.
    const SLogicMovieKeyFrameData* CurKeyFrame() const;

    int32_t GetKind() const { return m_Kind; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    int32_t IsRenamable() const { return m_Renamable; }
    int32_t IsSelected() const { return m_Selected; }
    int32_t IsForceVisible() const { return m_ForceVisible; }
    uint32_t GetCurFrame() const { return m_CurFrame; }
    const KeyFrameMap& GetKeyFrames() const { return m_KeyFrames; }
    SMovieSceneMgr* GetMgr() const { return m_Mgr; }

protected:
    // Calls Do for the keyframe at `it` with its successor and span.
    void DoKeyFrame(KeyFrameMap::const_iterator it, int32_t prevTrans);

    KeyFrameMap m_KeyFrames;
    uint32_t m_CurFrame = kNoFrame;
    int32_t m_Selected = 0;
    int32_t m_ForceVisible = 1;
    int32_t m_Kind = 0;
    std::string m_Name;
    int32_t m_Renamable = 0;
    SMovieSceneMgr* m_Mgr = nullptr;
};
