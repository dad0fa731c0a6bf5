// Colour sources, the colour filter, operators and the surface material.
#include <gtest/gtest.h>

#include "engine/graphic/color_material.h"
#include "engine/graphic/file_loader.h"
#include "engine/graphic/texture.h"
#include "tests/engine/graphic/resource_test_util.h"
#include "tests/support/engine_fixture.h"

using znvtest::Le32;
using znvtest::ResourceImage;
using znvtest::Text;

namespace {

// The two ends differ in every channel, so swapped ends would show. With truncating arithmetic
// their midpoint is (100, 50, 50, 154): alpha is 127 from 255 plus 27 from 55.
const SColorI kA(200, 0, 100, 255);
const SColorI kB(0, 100, 0, 55);

}  // namespace

TEST(ColorTest, AnimatedColourPingPong)
{
    SAniColor* c = Make<SAniColor>();
    c->m_ColorA = kA;
    c->m_ColorB = kB;
    // On the linear path the period is the time of one way, not of the whole cycle: A to B takes
    // 2, and the way back ends at 4. So t = 1 and t = 3 both give the midpoint.
    c->m_fPeriod = 2.0f;
    struct {
        float t;
        SColorI expected;
    } cases[] = {
        {0.0f, kA}, {1.0f, kA * 0.5f + kB * 0.5f}, {2.0f, kB}, {3.0f, kA * 0.5f + kB * 0.5f}, {4.0f, kA},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.t);
        EXPECT_EQ(c->GetColorAt(k.t).ToARGB(), k.expected.ToARGB());
    }
    // GetColorAt takes its time as an argument, while GetColor reads the material clock. Pinning
    // that clock to 2.0 must give the same B as the table. The pin is shared state, so it is
    // cleared before the test ends.
    SSetTestMaterialTime(2.0f, 2.0f);
    EXPECT_EQ(c->GetColor().ToARGB(), kB.ToARGB());
    SClearTestMaterialTime();
    c->Release();
}

TEST(ColorTest, AnimatedColourSmoothAndZeroPeriod)
{
    SAniColor* c = Make<SAniColor>();
    c->m_ColorA = kA;
    c->m_ColorB = kB;
    c->m_fPeriod = 4.0f;
    // In smooth mode the period spans the whole cycle: q = t / 4, and w is the weight of A. The
    // two times below are the extremes, pure A at a quarter and pure B at three quarters.
    c->m_nSmooth = 1;
    EXPECT_EQ(c->GetColorAt(1.0f).ToARGB(), kA.ToARGB());  // q = 0.25: w = 1
    EXPECT_EQ(c->GetColorAt(3.0f).ToARGB(), kB.ToARGB());  // q = 0.75: w = 0
    // The phase is in the units of time, not a fraction of the period. Here it shifts by half a
    // cycle, so t = 1 now answers what t = 3 did.
    c->m_fPhase = 2.0f;
    EXPECT_EQ(c->GetColorAt(1.0f).ToARGB(), kB.ToARGB());
    // A period of zero or below cannot divide the time, so the colour rests at A, even with
    // smoothing and the phase still set.
    for (float period : {0.0f, -1.0f}) {
        c->m_fPeriod = period;
        EXPECT_EQ(c->GetColorAt(7.0f).ToARGB(), kA.ToARGB());
    }
    c->Release();
}

TEST(ColorTest, ColourArithmetic)
{
    // Scaling truncates and covers alpha too: 127.5 becomes 127.
    EXPECT_EQ((SColorI(255, 255, 255, 255) * 0.5f).ToARGB(), SColorI(127, 127, 127, 127).ToARGB());
    // Addition saturates per channel: 200 + 100 gives 255 instead of wrapping round to 44.
    EXPECT_EQ((SColorI(200, 0, 0, 0) + SColorI(100, 0, 0, 0)).ToARGB(), SColorI(255, 0, 0, 0).ToARGB());
}

TEST(ColorTest, SourcesRoundTripAndAnswerTheirColour)
{
    ScopedCache cache;
    SConstColor* c = Make<SConstColor>();
    c->SetName("const");
    c->m_Color = SColorI::FromARGB(0x80112233u);
    std::string body = znvtest::BodyBytes(c);
    // The colour is the last field of the body, so the tail can be checked without knowing what
    // precedes it.
    EXPECT_EQ(body.substr(body.size() - 4), Le32(0x80112233u));  // bytes 33 22 11 80
    SConstColor* back = Make<SConstColor>();
    ASSERT_TRUE(ReadImage(back, ResourceImage("const", body)));
    EXPECT_EQ(back->GetColor().ToARGB(), 0x80112233u);
    EXPECT_EQ(back->GetMemBytes(), sizeof(SConstColor));
    back->Release();

    SColorFilter* f = Make<SColorFilter>();
    f->m_Color = kA;
    f->m_nOperation = 7;
    f->SetInput(c);
    SColorFilter* fb = Make<SColorFilter>();
    ASSERT_TRUE(ReadImage(fb, znvtest::ResourceBytes(f)));
    // The filter answers its own stored colour, not its input's and not a mix of the two.
    EXPECT_EQ(fb->GetColor().ToARGB(), kA.ToARGB());
    EXPECT_EQ(fb->m_nOperation, 7u);
    ASSERT_NE(fb->GetInput(), nullptr);
    EXPECT_EQ(static_cast<SFilter*>(fb->GetInput())->GetColor().ToARGB(), 0x80112233u);
    // A filter's size includes its input, whereas a constant colour above counts only itself.
    EXPECT_EQ(fb->GetMemBytes(), sizeof(SColorFilter) + sizeof(SConstColor));
    fb->Release();
    f->Release();
    c->Release();

    SVertexColor* v = Make<SVertexColor>();
    // A vertex colour source has no colour of its own to answer, so it gives zero in all four
    // channels.
    EXPECT_EQ(v->GetColor().ToARGB(), 0u);
    v->Release();
}

TEST(ColorTest, FailedLoadsOfColourSourcesAreLogged)
{
    for (const char* className : {"SConstColor", "SAniColor", "SVertexColor"}) {
        LogCapture log;
        SGraphicObject* c = static_cast<SGraphicObject*>(SCRuntime::CreateObjectByName(className));
        c->SetName("n");
        // Completing with no data takes the failure path directly, without a loader. The log is
        // captured afresh for each class, so the exact comparison also proves that one line is
        // written and no more.
        c->FileOverlapAsynComplete(nullptr, 0);
        EXPECT_EQ(log.Text(), std::string("Zenvor Graphic ") + className + " Load Failed! Name : n\n");
        EXPECT_TRUE(c->IsLoadFailed());
        c->Release();
    }
}

using OperatorTest = znvtest::ResourceClassesTest;

TEST_F(OperatorTest, BlendOperatorInputsAndKindOneSlotsTakeOnlyTextures)
{
    ScopedCache cache;
    SBlendOperator* op = Make<SBlendOperator>();
    op->SetName("blend");
    op->m_nOperation = 11;
    op->m_nParameter = 3;
    op->m_nInvertMask = 1;
    op->m_anLink[1] = 2;
    STexture* tex = static_cast<STexture*>(cache->GetOrCreate("STexture", "base", 1));
    SConstColor* color = Make<SConstColor>();
    color->SetName("c");
    color->m_Color = kB;
    op->SetOperatorInput(SBlendOperator::INPUT_A, tex);
    op->SetOperatorInput(SBlendOperator::INPUT_B, color);
    // Only input A carries a blend mode; B is a plain constant colour. The positive answer
    // therefore has to come from A.
    tex->m_nBlendMode = 2;
    EXPECT_EQ(op->NeedSorting(), 1);  // asks input A

    SBlendOperator* back = Make<SBlendOperator>();
    ASSERT_TRUE(ReadImage(back, znvtest::ResourceBytes(op)));
    EXPECT_EQ(back->m_nOperation, 11u);
    EXPECT_EQ(back->m_nParameter, 3u);
    EXPECT_EQ(back->m_nInvertMask, 1u);
    EXPECT_EQ(back->m_anLink[1], 2u);
    EXPECT_EQ(back->GetOperatorInput(SBlendOperator::INPUT_A), tex);  // kind 1: the cached texture
    ASSERT_NE(back->GetOperatorInput(SBlendOperator::INPUT_B), nullptr);
    EXPECT_NE(back->GetOperatorInput(SBlendOperator::INPUT_B), color);  // kind 0: read in place
    EXPECT_EQ(back->GetOperatorInput(SBlendOperator::INPUT_MASK), nullptr);
    back->Release();

    // A kind-1 slot naming something that is not a texture stays empty.
    std::string body = znvtest::BodyBytes(op);
    // A filled slot is stored as a leading 1, the class name, the object name and the kind. Kind 1
    // ends there, while kind 0 is followed by the object's body.
    std::string slotA = Le32(1) + Text("STexture") + Text("base") + Le32(1);
    size_t at = body.find(slotA);
    ASSERT_NE(at, std::string::npos);
    // Only the record of slot A is swapped. A kind-1 record has no body, so the reader can reject
    // the class and still find slot B at the right place.
    std::string edited = body.substr(0, at) + Le32(1) + Text("STestMaterial") + Text("m") + Le32(1) +
                         body.substr(at + slotA.size());
    SBlendOperator* wrong = Make<SBlendOperator>();
    ASSERT_TRUE(ReadImage(wrong, ResourceImage("blend", edited)));
    EXPECT_EQ(wrong->GetOperatorInput(SBlendOperator::INPUT_A), nullptr);
    EXPECT_NE(wrong->GetOperatorInput(SBlendOperator::INPUT_B), nullptr);
    wrong->Release();

    // An embedded input of an unknown class cannot be skipped: the file fails.
    std::string slotB = body.substr(at + slotA.size());
    // The body is cut after slot A and continues with a kind-0 record. Nothing in that record
    // tells the length of the body that should follow.
    std::string unknown = body.substr(0, at + slotA.size()) + Le32(1) + Text("SNoSuch") + Text("x") + Le32(0);
    LogCapture log;
    SBlendOperator* broken = Make<SBlendOperator>();
    EXPECT_FALSE(ReadImage(broken, ResourceImage("blend", unknown)));
    EXPECT_TRUE(log.Has("Load Failed! "));
    broken->Release();

    color->Release();
    tex->Release();
    op->Release();
}

TEST_F(OperatorTest, BumpOperatorRoundTrip)
{
    ScopedCache cache;
    SBumpOperator* op = Make<SBumpOperator>();
    // These are the constructor's defaults, checked before anything is set or read.
    EXPECT_EQ(op->m_fBumpValue2, 1.0f);
    EXPECT_EQ(op->m_fAmount, 0.04f);
    op->m_afMatrix[1] = 0.5f;
    op->m_nAnimated = 1;
    op->m_nLuminance = 1;
    STexture* bump = znvtest::MakeTexture("bump", 1, 2, 2, 1);
    op->SetOperatorInput(SBumpOperator::INPUT_BUMP, bump);
    SBumpOperator* back = Make<SBumpOperator>();
    ASSERT_TRUE(ReadImage(back, znvtest::ResourceBytes(op)));
    EXPECT_EQ(back->m_afMatrix[1], 0.5f);
    EXPECT_EQ(back->m_nAnimated, 1u);
    EXPECT_EQ(back->m_nLuminance, 1u);
    ASSERT_NE(back->GetOperatorInput(SBumpOperator::INPUT_BUMP), nullptr);
    EXPECT_STREQ(back->GetOperatorInput(SBumpOperator::INPUT_BUMP)->GetName(), "bump");
    EXPECT_EQ(back->NeedSorting(), 0);
    back->Release();
    bump->Release();
    op->Release();
}

TEST(FinalMaterialTest, SortingRules)
{
    SFinalMaterial* m = Make<SFinalMaterial>();
    m->SetName("surface");
    EXPECT_EQ(m->NeedSorting(), 0);
    EXPECT_STREQ(m->GetDesc(), "surface");
    SConstColor* c = Make<SConstColor>();
    m->SetSlot(1, c);
    EXPECT_EQ(m->NeedSorting(), 1);  // only slot 1 set, blend mode 0
    // Slot 1 is emptied so that the answers below depend on slot 0 and the material's own blend
    // mode alone.
    m->SetSlot(1, nullptr);
    STexture* t = znvtest::MakeTexture("t", 1, 2, 2, 1);
    t->m_nTranslucent = 1;
    m->SetSlot(0, t);
    EXPECT_EQ(m->NeedSorting(), 1);
    t->m_nTranslucent = 0;
    EXPECT_EQ(m->NeedSorting(), 0);
    // The material's own blend mode is enough to require sorting, even though the texture in slot
    // 0 is opaque again.
    m->m_nBlendMode = 2;
    EXPECT_EQ(m->NeedSorting(), 1);
    t->Release();
    c->Release();
    m->Release();
}

TEST(FinalMaterialTest, SlotsRoundTripAndTexturesAreRequested)
{
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    SFileAsynLoader loader;
    ASSERT_TRUE(loader.CreateRings());
    SSetResourceLoader(&loader);
    ASSERT_TRUE(znvtest::WriteCheckerTexture("wall"));

    SFinalMaterial* m = Make<SFinalMaterial>();
    m->SetName("surface");
    m->m_anParameter[6] = 42;
    // A non-zero value is set so that the zero expected after loading proves that this array stays
    // out of the file.
    m->m_anRuntime[0] = 5;
    // The wall comes from the cache and is stored by name only; the glow below is made directly
    // and its body is embedded in the material's file.
    STexture* wall = static_cast<STexture*>(cache->GetOrCreate("STexture", "wall", 1));
    SAniColor* glow = Make<SAniColor>();
    glow->SetName("glow");
    glow->m_fPeriod = 3.0f;
    m->SetSlot(0, wall);
    m->SetSlot(4, glow);
    ASSERT_TRUE(znvtest::SaveResource(m));
    wall->Release();
    glow->Release();
    m->Release();
    // With the test's references gone, the purge empties the cache. Otherwise the lookup below
    // could hand back the wall made here, and nothing would show that it loads from its file.
    cache->PurgeAll();
    EXPECT_EQ(cache->GetCount(), 0u);

    SFinalMaterial* back = static_cast<SFinalMaterial*>(cache->GetOrCreate("SFinalMaterial", "surface", 1));
    // The lookup only makes the object; its content arrives through the request and the two loader
    // steps, run here on the test's thread. This first round loads the material, and reading its
    // slots queues the wall for the next round.
    back->RequestAsyncLoad();
    loader.ProcessRequests();
    loader.ProcessCompleted();
    ASSERT_TRUE(back->IsLoaded());
    EXPECT_EQ(back->m_anParameter[6], 42u);
    EXPECT_EQ(back->m_anRuntime[0], 0u);  // not stored
    ASSERT_NE(back->GetSlot(0), nullptr);
    EXPECT_TRUE(back->GetSlot(0)->IsLoadPending());  // the cached texture was requested
    ASSERT_NE(back->GetSlot(4), nullptr);
    ASSERT_TRUE(back->GetSlot(4)->IsKindOf(SAniColor::StaticClass()));
    EXPECT_EQ(static_cast<SAniColor*>(back->GetSlot(4))->m_fPeriod, 3.0f);
    EXPECT_EQ(back->GetSlot(1), nullptr);
    loader.ProcessRequests();
    loader.ProcessCompleted();
    EXPECT_TRUE(back->GetSlot(0)->IsLoaded());
    // The width comes from the checker file written at the start, so the texture's data really was
    // read.
    EXPECT_EQ(static_cast<STexture*>(back->GetSlot(0))->GetWidth(), 4u);
    back->Release();
    // The global loader pointer refers to a local object, so it is reset before that object goes
    // out of scope.
    SSetResourceLoader(nullptr);
}

TEST(FinalMaterialTest, UnknownSlotClassStopsReadingWithALogLine)
{
    ScopedCache cache;
    SFinalMaterial* m = Make<SFinalMaterial>();
    m->SetName("surface");
    SConstColor* c = Make<SConstColor>();
    c->SetName("c");
    m->SetSlot(0, c);
    std::string body = znvtest::BodyBytes(m);
    // Slot 1 names a class that cannot be made; slot 2 after it is never reached.
    std::string slot0 = Text("SConstColor") + Text("c") + Le32(0) + znvtest::BodyBytes(c);
    size_t at0 = body.find(slot0);
    ASSERT_NE(at0, std::string::npos);
    size_t end0 = at0 + slot0.size();
    // Slot 0 stays intact, slot 1 gets the unknown class, and slot 2 names a known one. Slot 2
    // staying empty therefore shows that reading ended at slot 1.
    std::string edited = body.substr(0, end0) + Le32(1) + Text("SNoSuch") + Text("x") + Le32(0) + Le32(1) +
                         Text("SConstColor") + Text("late") + Le32(0);
    LogCapture log;
    SFinalMaterial* back = Make<SFinalMaterial>();
    // Unlike the blend operator, the material still counts as read: it keeps the slots filled
    // before the unknown class and logs a warning.
    EXPECT_TRUE(ReadImage(back, ResourceImage("surface", edited)));
    EXPECT_EQ(log.Text(), "Zenvor Graphic Warning: Material surface Alloc Object Failed\n");
    EXPECT_NE(back->GetSlot(0), nullptr);
    EXPECT_EQ(back->GetSlot(1), nullptr);
    EXPECT_EQ(back->GetSlot(2), nullptr);
    back->Release();
    c->Release();
    m->Release();
}
