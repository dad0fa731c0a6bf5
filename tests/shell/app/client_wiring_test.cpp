// The program's wiring tables: complete, and the facade refuses a table with a part missing.
#include <gtest/gtest.h>

#include <string>

#include "shell/app/client_wiring.h"
#include "base/output.h"
#include "engine/core/object.h"
#include "engine/core/graphic_log.h"
#include "engine/graphic/graphic.h"
#include "engine/gles2/opengles2_adapter.h"
#include "shell/gameios/client_report.h"
#include "shell/gameios/download_service.h"

namespace {

// Builds the program's wiring and checks that its graphic, logic and UI tables have no gap, the
// SFindMissing functions returning null for a complete table. The flag given to SProgramWiring
// picks the headless adapter and turns the picture off. The last test starts from the complete
// table, clears one part at a time and expects both ways to a facade, SCreateGraphic and Init, to
// refuse it and log the part's name.
TEST(ProgramWiring, FillsEveryPartOfTheFacade)
{
    const SClientWiring wiring = SProgramWiring(true);
    EXPECT_EQ(SFindMissingGraphicPart(wiring.graphic), nullptr);
    // Headless is the device the table names, not a setting of the process.
    EXPECT_EQ(wiring.graphic.pfnCreateAdapter, &SCreateHeadlessOpenGLES2Adapter);
    EXPECT_EQ(SProgramWiring(false).graphic.pfnCreateAdapter, &SCreateOpenGLES2Adapter);
    // Without a GPU no frame is stepped for what would only be drawn.
    EXPECT_TRUE(wiring.graphic.bNoPicture);
    EXPECT_FALSE(SProgramWiring(false).graphic.bNoPicture);
}

TEST(ProgramWiring, FillsEveryLinkOfTheLogicWorldAndTheUi)
{
    const SClientWiring wiring = SProgramWiring(true);
    EXPECT_EQ(SFindMissingLogicLink(wiring.logic), nullptr);
    EXPECT_EQ(SFindMissingUIScriptLink(wiring.ui), nullptr);
    // The scripts' report call (SClientReport) zips and sends through the shell's upload.
    EXPECT_EQ(wiring.logic.pfnClientReport, &SClientReportUpload);
    // The login screen's server list refreshes through the shell's downloader.
    EXPECT_EQ(wiring.logic.pfnCreateSvrListDownloader, &CreateDownloader);
}

TEST(ProgramWiring, BindsEveryEngineClass)
{
    // Called for its side effect: the returned tables are dropped, and the checks read the
    // engine's runtime class records.
    SProgramWiring(true);
// Expanded once for each class in the list. A bound class has a non-zero object size, and one
// listed with Abstract 0 must be creatable, any other not. Parent and Reserved are there only to
// fit the list's four arguments.
#define ZNV_EXPECT_BOUND(Class, Parent, Abstract, Reserved)                    \
    EXPECT_GT(ZNV_RUNTIME_CLASS(Class).m_nObjectSize, 0u) << #Class;          \
    EXPECT_EQ(ZNV_RUNTIME_CLASS(Class).IsCreatable(), Abstract == 0) << #Class;
    ZNV_ENGINE_CLASS_LIST(ZNV_EXPECT_BOUND)
#undef ZNV_EXPECT_BOUND
}

// The name is the text expected in the log after "missing part: ", so it has to match the facade's
// own wording, not the member's name: "skeletal" goes with pCharacters. Lambdas without captures
// convert to the plain function pointer.
struct SMissingPartCase {
    const char* name;
    void (*clear)(SGraphicParts& parts);
};

const SMissingPartCase kMissingParts[] = {
    {"adapter", [](SGraphicParts& p) { p.pfnCreateAdapter = nullptr; }},
    {"ui renderer", [](SGraphicParts& p) { p.pfnCreateUiRenderer = nullptr; }},
    {"ui renderer hooks", [](SGraphicParts& p) { p.pUiRendererHooks = nullptr; }},
    {"audio system", [](SGraphicParts& p) { p.pfnCreateAudioSystem = nullptr; }},
    {"audio hooks", [](SGraphicParts& p) { p.pAudioHooks = nullptr; }},
    {"effects", [](SGraphicParts& p) { p.pEffects = nullptr; }},
    {"ui effect player", [](SGraphicParts& p) { p.pfnCreateUiEffectPlayer = nullptr; }},
    {"image units", [](SGraphicParts& p) { p.pfnCreateImageUnits = nullptr; }},
    {"corona", [](SGraphicParts& p) { p.pfnCreateCorona = nullptr; }},
    {"skeletal effects", [](SGraphicParts& p) { p.pSkelEffects = nullptr; }},
    {"skeletal", [](SGraphicParts& p) { p.pCharacters = nullptr; }},
    {"post render", [](SGraphicParts& p) { p.pfnCreatePostRender = nullptr; }},
    {"shadow projector", [](SGraphicParts& p) { p.pShadowProjector = nullptr; }},
    {"scene shadow", [](SGraphicParts& p) { p.pSceneShadow = nullptr; }},
    {"sky", [](SGraphicParts& p) { p.pSky = nullptr; }},
    {"scene batches", [](SGraphicParts& p) { p.pfnDestroySceneBatches = nullptr; }},
    {"quality level", [](SGraphicParts& p) { p.pfnCurrentCapability = nullptr; }},
    {"quality table", [](SGraphicParts& p) { p.pQuality = nullptr; }},
};

// The program's road (SCreateGraphic) refuses the table; a facade object made on it fails Init.
TEST(ProgramWiring, FacadeNamesTheMissingPartAtCreationAndInit)
{
    const SClientWiring wiring = SProgramWiring(true);
    SStrOutput log;
    // The global log now points at a local object, so it has to be reset before this test returns.
    SSetGraphicLog(&log);
    for (const SMissingPartCase& c : kMissingParts) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row, so exactly one part is missing and the log can name no other.
        SGraphicParts parts = wiring.graphic;
        c.clear(parts);
        const std::string named = std::string("missing part: ") + c.name;
        log.Clear();
        EXPECT_EQ(SCreateGraphic(&log, parts), nullptr);
        EXPECT_EQ(SGraphic::Instance(), nullptr);
        EXPECT_NE(log.GetString().find(named), std::string::npos) << log.GetString();
        SGraphicInitParam param;
        param.nWidth = 1136;
        param.nHeight = 640;
        // Emptied again, so the line logged by SCreateGraphic cannot satisfy the check on Init.
        log.Clear();
        // Local to the loop body, so it is destroyed before the next row expects
        // SGraphic::Instance() to be null.
        SGraphic graphic(parts);
        EXPECT_FALSE(graphic.Init(param));
        EXPECT_NE(log.GetString().find(named), std::string::npos) << log.GetString();
    }
    SSetGraphicLog(nullptr);
}

}  // namespace
