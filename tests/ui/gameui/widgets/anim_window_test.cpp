// The model view window over the recording engine UI renderer: binding, turning, zooming, the
// render record and the quad it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/ui/gameui/widgets/engine_widget_kit.h"

namespace {

// The view covers x 100 to 300 and y 100 to 200 of the display, so the pointer positions used in
// the tests fall on it or on its edge.
class AnimWindowTest : public enginekit::Fixture {
protected:
    void SetUp() override
    {
        enginekit::Fixture::SetUp();
        m_View = dynamic_cast<ZGUI::SAnimWindow*>(place("ZGUI/AnimWindow", "View", 100, 100, 200, 100));
        ASSERT_NE(m_View, nullptr);
        m_View->setWindowRenderer("Theme/AnimWindow");
        d_system->renderGUI();
    }
    // The handle is read from the view's texture at each call, to compare with the arguments the
    // engine recorded.
    uint32_t Handle() const { return HandleOf(m_View->GetTexture()); }
    ZGUI::SAnimWindow* m_View = nullptr;
};

TEST_F(AnimWindowTest, YawWrapsZoomStaysInRangeAndViewDistanceReadsZero)
{
    struct Case {
        float start, add, expect;
    };
    // A sum past either end wraps by one full turn: 355 + 10 = 365 gives 5, and 5 - 10 = -5 gives
    // 355. Exactly 360 is kept and not turned into 0.
    const Case cases[] = {{355, 10, 5}, {5, -10, 355}, {355, 5, 360}, {0, 0, 0}};
    for (const Case& c : cases) {
        m_View->SetYaw(c.start);
        m_View->AddYaw(c.add);
        EXPECT_FLOAT_EQ(m_View->GetRenderData().fYaw, c.expect) << c.start << " + " << c.add;
    }

    // The scale reads -1 until something sets it. Binding an animation then puts it at 1.0, which
    // is the base for the steps below.
    EXPECT_FLOAT_EQ(m_View->GetScale(), -1.0f);
    m_View->setProperty("ViewDistance", "550");
    EXPECT_FLOAT_EQ(m_View->GetScale(), 1.5f);
    EXPECT_EQ(m_View->getProperty("ViewDistance"), "0");
    m_View->SetAnimID(7);
    EXPECT_FLOAT_EQ(m_View->GetScale(), 1.0f);
    // One unit of distance is 0.1 of scale, held between 0.5 and 1.5: 1.0 with -100 units stops at
    // 0.5, 2 more units give 0.7, and a huge value stops at 1.5.
    m_View->AddViewDistance(-100);
    EXPECT_FLOAT_EQ(m_View->GetScale(), 0.5f);
    m_View->AddViewDistance(2);
    EXPECT_FLOAT_EQ(m_View->GetScale(), 0.7f);
    m_View->AddViewDistance(1e9f);
    EXPECT_FLOAT_EQ(m_View->GetScale(), 1.5f);
    // The wheel zooms only while scaling is supported.
    d_system->injectMousePosition(150, 150);
    // Three wheel steps down take 0.3 from the upper limit, 1.5 to 1.2. The same steps after
    // scaling is switched off must leave 1.2 alone.
    d_system->injectMouseWheelChange(-3);
    EXPECT_FLOAT_EQ(m_View->GetScale(), 1.2f);
    m_View->SetCanSupportScale(false);
    d_system->injectMouseWheelChange(-3);
    EXPECT_FLOAT_EQ(m_View->GetScale(), 1.2f);
}

// The view is 200 pixels wide, so one pixel turns it by 360 / 200 = 1.8 degrees. Splitting the
// drag into several moves must not lose or add any of that.
TEST_F(AnimWindowTest, ADragAcrossTheFullWidthTurnsOnceAroundHoweverItIsSplit)
{
    m_View->setProperty("ViewPosChange", "True");
    m_View->SetAnimID(3);
    for (int steps : {1, 2, 3, 7}) {
        m_View->SetYaw(0);
        Down(100, 150);
        EXPECT_EQ(ZGUI::Window::getCaptureWindow(), m_View);
        for (int i = 1; i <= steps; ++i) {
            // With three steps the first move ends at about 166.7, a third of the width, and the
            // yaw must read 120.
            Move(100 + 200.0f * i / steps, 150);
            if (i < steps) {
                EXPECT_NEAR(m_View->GetRenderData().fYaw, 360.0f * i / steps, 1e-3) << steps;
            }
        }
        const float yaw = m_View->GetRenderData().fYaw;
        // Rounding may leave the sum just below, at or just past 360. Adding 180 before the
        // remainder brings each of these close to 180, so the comparison does not break at the
        // wrap.
        EXPECT_NEAR(std::fmod(yaw + 180.0f, 360.0f), 180.0f, 1e-3) << steps;  // 360 or 0, once around
        // The check above would also pass for a yaw of 0, that is for a drag that turned nothing;
        // this one rules that out.
        EXPECT_GT(yaw, 359.0f) << steps;
        Up(300, 150);
        EXPECT_EQ(ZGUI::Window::getCaptureWindow(), nullptr);
        EXPECT_FALSE(m_View->IsDragging());
    }
    // An animation is bound here, so the turning must also have reached the engine.
    EXPECT_GT(m_Engine.Count("SetAnimRenderData"), 0u);
}

// ViewPosChange is left at its initial value here. The drag covers 130 pixels, which would be 234
// degrees if it turned the view.
TEST_F(AnimWindowTest, WithoutViewPosChangeDragsNeitherTurnNorCapture)
{
    m_View->SetAnimID(3);
    Down(120, 150);
    EXPECT_NE(ZGUI::Window::getCaptureWindow(), m_View);
    Move(250, 150);
    Up(250, 150);
    EXPECT_FLOAT_EQ(m_View->GetRenderData().fYaw, 0.0f);
    EXPECT_FALSE(m_View->IsDragging());
}

TEST_F(AnimWindowTest, BindingUnbindingAndAutoRotation)
{
    m_View->SetAnimID(9);
    ASSERT_EQ(m_Engine.Count("CreateAnimRenderTarget"), 1u);
    EXPECT_EQ(m_Engine.CallsOf("CreateAnimRenderTarget")[0].args, (std::vector<double>{double(Handle()), 9.0}));
    EXPECT_EQ(static_cast<ZGUI::SZGUITexture*>(m_View->GetTexture())->getEngineReady(), 1);
    float w = 0, h = 0;
    // The two fields carry the bits of floats, so their bytes are copied; converting the value
    // would give a different number.
    std::memcpy(&w, &m_View->GetRenderData().nWindowValue1, 4);
    std::memcpy(&h, &m_View->GetRenderData().nWindowValue2, 4);
    EXPECT_FLOAT_EQ(w, 200);
    EXPECT_FLOAT_EQ(h, 100);
    // Binding the id that is already bound must not create a second render target.
    m_View->SetAnimID(9);
    EXPECT_EQ(m_Engine.Count("CreateAnimRenderTarget"), 1u);

    m_View->SetPitch(20);
    m_View->SetYaw(30);
    m_View->AddViewDistance(3);
    // Id 0 unbinds. The destroy call takes the id before the handle, the reverse of the create
    // call. Pitch, yaw and zoom survive it: three units on 1.0 leave the scale at 1.3.
    m_View->SetAnimID(0);
    ASSERT_EQ(m_Engine.Count("DestroyAnimRenderTarget"), 1u);
    EXPECT_EQ(m_Engine.CallsOf("DestroyAnimRenderTarget")[0].args, (std::vector<double>{9.0, double(Handle())}));
    EXPECT_EQ(m_View->GetAnimID(), 0u);
    EXPECT_FLOAT_EQ(m_View->GetRenderData().fPitch, 20);
    EXPECT_FLOAT_EQ(m_View->GetRenderData().fYaw, 30);
    EXPECT_FLOAT_EQ(m_View->GetScale(), 1.3f);
    // Unbound: nothing more is sent.
    const size_t sent = m_Engine.Count("SetAnimRenderData");
    m_View->SetPitch(5);
    EXPECT_EQ(m_Engine.Count("SetAnimRenderData"), sent);

    // A time of 0 is not divided by, and 5 is sent. With -5 degrees and a time of 0.5 the value is
    // -5 / 0.5 = -10. HideAnim sends the same call with 0 as its second argument to end the
    // turning.
    m_View->setProperty("AutoRotationTime", "0");
    m_View->StartReFrash();
    m_View->setProperty("AutoRotationTime", "0.5");
    m_View->setProperty("AutoRotationDegree", "-5");
    m_View->StartReFrash();
    m_View->HideAnim();
    const auto turns = m_Engine.CallsOf("EnableAnimTextureAutoRotation");
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0].args, (std::vector<double>{double(Handle()), 1, 5, 0, 0}));
    EXPECT_EQ(turns[1].args, (std::vector<double>{double(Handle()), 1, -10, 0, 0}));
    EXPECT_EQ(turns[2].args, (std::vector<double>{double(Handle()), 0, 0, 0, 0}));
    EXPECT_FALSE(m_View->isVisible());
}

TEST_F(AnimWindowTest, APartNameLongerThanTheFieldArrivesTerminatedAndWhole)
{
    struct Case {
        std::string name;
        size_t expectLength;
    };
    std::string twoByte;
    for (int i = 0; i < 150; ++i) twoByte += "\xC3\xA9";  // 300 bytes of a two-byte character
    // The field holds 255 bytes and a terminator. For two-byte characters the cut falls at 254, as
    // 127 whole characters fit and byte 255 would be half of the next one.
    const Case cases[] = {{std::string(300, 'a'), 255}, {twoByte, 254}, {"Run", 3}};
    for (const Case& c : cases) {
        m_View->SetAnimType(reinterpret_cast<const ZGUI::utf8*>(c.name.c_str()));
        const SAnimRenderData& r = m_View->GetRenderData();
        EXPECT_EQ(r.szPartName[255], '\0');
        EXPECT_EQ(std::strlen(r.szPartName), c.expectLength);
        EXPECT_EQ(std::memcmp(r.szPartName, c.name.data(), c.expectLength), 0);
    }
    // The name is set while nothing is bound, so it must reach the engine with the record that the
    // binding sends.
    m_View->SetAnimType(std::string(300, 'b').c_str());
    m_View->SetAnimID(4);
    EXPECT_EQ(m_Engine.m_LastAnimData.szPartName[255], '\0');
    EXPECT_EQ(std::string(m_Engine.m_LastAnimData.szPartName), std::string(255, 'b'));
    EXPECT_FLOAT_EQ(m_Engine.m_LastAnimData.fZoom, 1.0f);
    // Only 255 bytes of the name are stored, yet setting the same 300-byte name again must count
    // as no change and send nothing.
    const size_t sent = m_Engine.Count("SetAnimRenderData");
    m_View->SetAnimType(std::string(300, 'b').c_str());
    EXPECT_EQ(m_Engine.Count("SetAnimRenderData"), sent);
    m_View->SetAnimType("Walk");
    EXPECT_EQ(m_Engine.Count("SetAnimRenderData"), sent + 1);
    EXPECT_STREQ(m_Engine.m_LastAnimData.szPartName, "Walk");
}

TEST_F(AnimWindowTest, DrawsOneTexturedQuadAndSendsTheClipOnlyWhenDirty)
{
    m_View->setProperty("UseClipRect", "True");
    m_View->SetAnimID(5);
    // Drops what SetUp and the binding recorded, so the counts below belong to the next render
    // alone.
    m_Engine.Clear();
    d_system->renderGUI();
    const auto records = m_Engine.BufferOf(IdOf(m_View)).records;
    ASSERT_EQ(records.size(), 1u);
    // Six vertices make the two triangles of one quad; the corner at u = 1, v = 1 shows that the
    // texture is used to its far edge.
    EXPECT_EQ(records[0].nCount, 6u);
    EXPECT_EQ(records[0].nTexture, Handle());
    EXPECT_FLOAT_EQ(records[0].Vertices[2].u, 1.0f);
    EXPECT_FLOAT_EQ(records[0].Vertices[2].v, 1.0f);
    const int32_t modelState[10] = {9, 9, 0, 3, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(std::memcmp(static_cast<ZGUI::SZGUITexture*>(m_View->GetTexture())->getRenderState(), modelState,
                          sizeof(modelState)),
              0);
    ASSERT_EQ(m_Engine.Count("SetAnimClipRect"), 1u);
    // A redraw alone leaves the clip as it was, so it is not sent again; moving the view by 20
    // pixels changes it and is.
    m_View->invalidate();
    d_system->renderGUI();
    EXPECT_EQ(m_Engine.Count("SetAnimClipRect"), 1u);
    m_View->setPosition(ZGUI::UVector2(ZGUI::UDim(0, 120), ZGUI::UDim(0, 100)));
    m_View->invalidate();
    d_system->renderGUI();
    EXPECT_EQ(m_Engine.Count("SetAnimClipRect"), 2u);
}

}  // namespace
