// The cut-scene role base: keyframe storage and the seek, do-only and advance entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/logic/movie/movie_role.h"

namespace {

// Writes every virtual entry point it receives as one line.
class SMovieRoleJournal : public SMovieRole {
public:
    // The role gets no manager, so these tests exercise the base class alone, without a running
    // movie.
    SMovieRoleJournal() : SMovieRole(nullptr, MOVIE_ROLE_SCRIPT, "r", 1) {}
    void Valid(int32_t flag) override { m_Log.push_back("Valid(" + std::to_string(flag) + ")"); }
    // An absent keyframe is written as "null", so a line reads frame, keyframe, successor, span to
    // the successor, and transition of the keyframe before, as in "Do(10,kf10,kf30,20,2)".
    void Do(uint32_t frame, const SLogicMovieKeyFrameData* k, const SLogicMovieKeyFrameData* next, uint32_t span,
            int32_t prevTrans) override
    {
        m_Log.push_back("Do(" + std::to_string(frame) + "," + (k ? k->m_Text : "null") + "," +
                        (next ? next->m_Text : "null") + "," + std::to_string(span) + "," +
                        std::to_string(prevTrans) + ")");
    }
    void Interpolation(uint32_t offset) override { m_Log.push_back("Interp(" + std::to_string(offset) + ")"); }
    void SeekLifeUpdate(uint32_t frame) override { m_Log.push_back("Life(" + std::to_string(frame) + ")"); }
    // Joins the lines with single spaces and empties the log, so each expectation covers just the
    // calls since the last Take. An empty string means that nothing was called.
    std::string Take()
    {
        std::string s;
        for (const std::string& l : m_Log)
            s += (s.empty() ? "" : " ") + l;
        m_Log.clear();
        return s;
    }
    std::vector<std::string> m_Log;
};

// Sets only the text, which identifies the keyframe in the journal, and the transition; the other
// fields keep their defaults.
SLogicMovieKeyFrameData MovieRoleKey(const char* text, int32_t trans)
{
    SLogicMovieKeyFrameData k;
    k.m_Text = text;
    k.m_Trans = trans;
    return k;
}

// Keyframes at 0 (transition 2), 10 (transition 1) and 30.
void MovieRoleThreeKeys(SMovieRoleJournal& r)
{
    r.SetKeyFrame(0, MovieRoleKey("kf0", MOVIE_TRANS_PATH));
    r.SetKeyFrame(10, MovieRoleKey("kf10", MOVIE_TRANS_LINE));
    r.SetKeyFrame(30, MovieRoleKey("kf30", MOVIE_TRANS_NONE));
}

}  // namespace

TEST(MovieRole, AdvanceAppliesOnlyTheKeyFrameOnTheNewFrame)
{
    SMovieRoleJournal r;
    MovieRoleThreeKeys(r);
    // A new role stands on kNoFrame rather than on 0. Otherwise the first advance would step past
    // a keyframe at frame 0.
    EXPECT_EQ(SMovieRole::kNoFrame, r.GetCurFrame());
    r.Advance();
    EXPECT_EQ(0u, r.GetCurFrame()) << "the first advance reaches frame 0";
    EXPECT_EQ("Do(0,kf0,kf10,10,0)", r.Take());
    // Puts the role one frame before the keyframe at 10. The calls made by the seek are thrown
    // away, so the next Take shows the advance alone.
    r.SeekTo(9);
    r.Take();
    r.Advance();
    EXPECT_EQ("Do(10,kf10,kf30,20,2)", r.Take()) << "span 20 and the transition of keyframe 0";
    // Frame 11 has no keyframe, and an advance does not call Interpolation there.
    r.Advance();
    EXPECT_EQ("", r.Take()) << "nothing between keyframes";
    r.SeekTo(29);
    r.Take();
    r.Advance();
    // The last argument is 1, the transition of the keyframe at 10, the one before 30.
    EXPECT_EQ("Do(30,kf30,null,0,1)", r.Take()) << "the last keyframe has no successor and span 0";
}

TEST(MovieRole, SeekAndDoOnly)
{
    // A seek applies the last keyframe at or before the frame, then interpolates by the distance
    // past it: 17 gives keyframe 10 and offset 7, 40 gives keyframe 30 and offset 10. Frame 5 lies
    // before the first keyframe and yields Valid(0). The previous transition is 0 in a seek, even
    // for keyframe 30, where an advance passes 1.
    struct Case {
        uint32_t m_Frame;
        const char* m_Seek;
        const char* m_DoOnly;
    } cases[] = {
        {5, "Valid(0)", ""},
        {10, "Life(10) Do(10,kf10,kf30,20,0)", "Do(10,kf10,kf30,20,0)"},
        {17, "Life(10) Do(10,kf10,kf30,20,0) Interp(7)", ""},
        {40, "Life(30) Do(30,kf30,null,0,0) Interp(10)", ""},
    };
    for (const Case& c : cases) {
        SMovieRoleJournal r;
        r.SetKeyFrame(10, MovieRoleKey("kf10", MOVIE_TRANS_LINE));
        r.SetKeyFrame(30, MovieRoleKey("kf30", MOVIE_TRANS_NONE));
        r.SeekTo(c.m_Frame);
        EXPECT_EQ(c.m_Seek, r.Take()) << "seek to " << c.m_Frame;
        EXPECT_EQ(c.m_Frame, r.GetCurFrame());
        // DoAt acts only when a keyframe lies exactly on the frame; it neither looks back nor
        // interpolates, so 17 and 40 give nothing.
        r.DoAt(c.m_Frame);
        EXPECT_EQ(c.m_DoOnly, r.Take()) << "do-only at " << c.m_Frame;
        EXPECT_EQ(c.m_Frame, r.GetCurFrame());
    }
}

TEST(MovieRole, KeyFramesAreReplacedAndRemovedByFrame)
{
    SMovieRoleJournal r;
    MovieRoleThreeKeys(r);
    // Setting a frame that already has a keyframe replaces it and still returns 1, so the count
    // stays at 3.
    EXPECT_EQ(1, r.SetKeyFrame(10, MovieRoleKey("again", MOVIE_TRANS_TRACK)));
    ASSERT_EQ(3u, r.GetKeyFrames().size());
    EXPECT_EQ("again", r.GetKeyFrames().at(10).m_Text);
    // Removal needs the exact frame: 11 returns 0 although a keyframe lies at 10, and the second
    // removal of 10 finds nothing.
    EXPECT_EQ(0, r.RmvKeyFrame(11));
    EXPECT_EQ(1, r.RmvKeyFrame(10));
    EXPECT_EQ(0, r.RmvKeyFrame(10));
    // With keyframe 10 gone, only 0 and 30 are left, so frame 12 falls back to "kf0".
    r.SeekTo(12);
    r.Take();
    ASSERT_NE(nullptr, r.CurKeyFrame());
    EXPECT_EQ("kf0", r.CurKeyFrame()->m_Text) << "the last keyframe at or before the frame";
    EXPECT_EQ(nullptr, r.FindCurKeyFrame()) << "none exactly on frame 12";
    SLogicMovieKeyFrameData init = MovieRoleKey("x", 3);
    // The keyframe arrives with a text and transition 3, so the checks show that old values are
    // overwritten, with visible as the one field set to 1.
    r.InitKeyFrame(init);
    EXPECT_EQ(1, init.m_Visible);
    EXPECT_EQ("", init.m_Text);
    EXPECT_EQ(0, init.m_Trans);
}
