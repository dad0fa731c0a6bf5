// A rendering System with the game's renderer module and the slot and progress bar types
// registered by their rows, a sheet of 800 x 600 and looks loaded from a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "system/time.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zgui_look_kit.h"
#include "tests/support/zgui_test_kit.h"
#include "ui/gameui/widgets/fal_module.h"
#include "ui/gameui/widgets/game_object.h"
#include "ui/gameui/widgets/game_window.h"
#include "ui/gameui/widgets/multi_progress_bar.h"
#include "ui/gameui/widgets/progress_bar.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

namespace slot_bar_test {

// Gives the tests a rendering system in which the game's slot and progress bar types can be
// created by name. Rows supplies the factories, SetUp registers them after the base system is up
// and then makes the sheet, and Make places a window on that sheet with its renderer and look.
// RenderBatches draws one such window on demand and returns what it recorded. The order in SetUp
// matters: types have to be registered before windows of them are made.
inline const ZGUI::SWindowFactoryRow* Rows()
{
    // Static, because the rows hand out pointers to these factories that must stay valid after the
    // return.
    static ZGUI::SGameObjectFactory slot;
    static ZGUI::SProgressBarFactory bar;
    static ZGUI::SMultiProgressBarFactory multi;
    static const ZGUI::SWindowFactoryRow rows[] = {{ZGUI::SGameObject::WidgetTypeName, &slot},
                                                   {ZGUI::SProgressBar::WidgetTypeName, &bar},
                                                   {ZGUI::SMultiProgressBar::WidgetTypeName, &multi},
                                                   {nullptr, nullptr}};
    return rows;
}

// Look text of an area over the whole window.
inline std::string FullAreaXml()
{
    // The edges are fixed at 0 while width and height are the full scale of the window, so the
    // area follows its size.
    return "<Area><Dim type='LeftEdge'><AbsoluteDim value='0'/></Dim><Dim type='TopEdge'><AbsoluteDim value='0'/>"
           "</Dim><Dim type='Width'><UnifiedDim scale='1' type='Width'/></Dim><Dim type='Height'>"
           "<UnifiedDim scale='1' type='Height'/></Dim></Area>";
}

class Fixture : public zgui_test::WidgetFixture {
protected:
    void SetUp() override
    {
        // The test clock and the renderer module are set before the base SetUp runs, so both are
        // in place while it does its work.
        SSetTestMilliSecondes(100000);
        d_rendererModule = &ZGUI::SFalModule::Instance();
        WidgetFixture::SetUp();
        ZGUI::SFalModule::Instance().registerAllFactories();
        ZGUI::SRegisterWindowFactoryRows(Rows());
        d_sheet = wm().createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 800), ZGUI::UDim(0, 600));
        d_system->setGUISheet(d_sheet);
    }
    void TearDown() override
    {
        WidgetFixture::TearDown();
        // The clock is released last, after the base teardown has finished with it.
        SClearTestMilliSecondes();
    }
    ZGUI::Window* Make(const char* type, const char* name, const char* renderer, float x, float y, float w, float h,
                       const char* look = nullptr)
    {
        ZGUI::Window* win = place(type, name, d_sheet, x, y, w, h);
        // The renderer goes before the look, since a look can be assigned only to a window that
        // already has a renderer.
        if (renderer) win->setWindowRenderer(renderer);
        if (look) win->setLookNFeel(look);
        if (auto* b = dynamic_cast<zgui_test::RecordingGeometryBuffer*>(win->getGeometryBuffer()))
            b->setClippingRegion(ZGUI::Rect(-4096, -4096, 4096, 4096));
        return win;
    }
    // Batches the window's renderer appends when asked to draw now.
    const std::vector<zgui_test::RecordingGeometryBuffer::Batch>& RenderBatches(ZGUI::Window& w)
    {
        // The window must have a renderer and a recording geometry buffer, as neither is checked
        // here. The result refers to the buffer's own list, so the next call for the same window
        // replaces its contents.
        auto* b = dynamic_cast<zgui_test::RecordingGeometryBuffer*>(w.getGeometryBuffer());
        b->d_batches.clear();
        w.getWindowRenderer()->render();
        return b->d_batches;
    }

    znvtest::TempDir d_dir;
    ZGUI::Window* d_sheet = nullptr;
};

}  // namespace slot_bar_test
