// The sample's layout files as make-sample-data writes them: each loads to the windows its table
// declares, with the same names, types, property values, script handlers and order of children.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/gameui/ui_manager_test_util.h"
#include "tools/sample-data/sample_layouts.h"
#include "ui/gameui/iui_data.h"
#include "zgui/property.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

// Every property of a window by name, with its value: its own and those its look defines.
std::map<std::string, std::string> SampleLayoutProps(ZGUI::Window& w)
{
    std::map<std::string, std::string> out;
    w.resetPropertyIterator();
    while (ZGUI::Property* p = w.nextProperty()) out[p->getName().c_str()] = w.getProperty(p->getName()).c_str();
    if (const ZGUI::PropertyMap* look = w.getPropertyReference())
        for (const auto& entry : *look) out[entry.second->getName().c_str()] = w.getProperty(entry.second->getName()).c_str();
    return out;
}

// Two property texts alike: the same words, and numbers the same to the sixth digit, as the
// writer's "%g" keeps them (pixel sizes the windows work out from their areas).
bool SampleLayoutSame(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool na = std::isdigit(static_cast<unsigned char>(a[i])) || a[i] == '-';
        const bool nb = std::isdigit(static_cast<unsigned char>(b[j])) || b[j] == '-';
        if (na && nb) {
            char* ea = nullptr;
            char* eb = nullptr;
            const double x = std::strtod(a.c_str() + i, &ea), y = std::strtod(b.c_str() + j, &eb);
            if (ea == a.c_str() + i || eb == b.c_str() + j) {
                // A sign alone: compared as a character.
                if (a[i++] != b[j++]) return false;
                continue;
            }
            if (std::fabs(x - y) > 1e-5 * std::max(1.0, std::max(std::fabs(x), std::fabs(y)))) return false;
            i = size_t(ea - a.c_str());
            j = size_t(eb - b.c_str());
            continue;
        }
        if (a[i++] != b[j++]) return false;
    }
    return i == a.size() && j == b.size();
}

class SampleLayoutsTest : public uimgr_test::UiManagerFixture {
protected:
    void SetUp() override
    {
        UiManagerFixture::SetUp();
        // Scale 1: the loaded values are the written ones, as on the sample's own screen size.
        ASSERT_TRUE(Init(1136, 640, 0));
        m_pMgr->CreateRootSheet(1);
        m_pData = m_pMgr->GetUiData();
        ASSERT_NE(m_pData, nullptr);
    }
    static ZGUI::Window* Find(const std::string& name)
    {
        ZGUI::WindowManager& wm = ZGUI::WindowManager::getSingleton();
        return wm.isWindowPresent(name.c_str()) ? wm.getWindow(name.c_str()) : nullptr;
    }
    // The window as the table declares it, made under `parent` with every name given `prefix`,
    // as an editor makes it: created, then its properties set in the table's order.
    bool Declare(const SSampleWnd& w, const std::string& parent, const std::string& prefix)
    {
        const bool made = w.type == "AutoWindow";
        const std::string name = made ? parent + w.name : prefix + w.name;
        if (w.type.compare(0, 1, "=") == 0) {
            // A copy: the source's description made again under the copy's name.
            SZWindow desc;
            m_pData->GetWndDesc(prefix + w.type.substr(1), desc);
            for (auto it = desc.m_Children.begin(); it != desc.m_Children.end();)
                it = it->first.find("__auto_") == std::string::npos ? std::next(it) : desc.m_Children.erase(it);
            desc.m_Name = name;
            desc.m_ParentName = parent;
            if (desc.m_Type.empty() || !desc.m_Children.empty() || !m_pData->CreateWndTree(desc)) return false;
        } else if (!made && !m_pData->CreateWnd(name, w.type, parent)) {
            return false;
        }
        ZGUI::Window* wnd = Find(name);
        if (!wnd) return false;
        for (const auto& p : w.props) m_pData->SetWndProperty(name, p.first, p.second);
        for (const SSampleWnd& k : w.kids)
            if (!Declare(k, name, prefix)) return false;
        // A list lays its entries out once a layout has read them all; entries sized after they
        // were added are laid out here as that does.
        if (wnd->testClassName("ItemListBase")) wnd->performChildWindowLayout();
        return true;
    }
    // A window's name without the test's prefix, wherever the toolkit put it (a tab's button is
    // named after its page).
    static std::string Unprefixed(const ZGUI::Window& w, const std::string& prefix)
    {
        std::string name = w.getName().c_str();
        if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
        const std::string button = "__auto_btn";
        const size_t at = name.find(button + prefix);
        if (at != std::string::npos) name.erase(at + button.size(), prefix.size());
        return name;
    }
    // The loaded window `got` against the declared one (names differ by their prefixes). A window
    // that puts the children it is given into a window its look made (a tab control's pages, a
    // list's entries) has them met below that window: `owner` is the table entry they belong to,
    // `ownerDeclared` how many of its children were met so far.
    void Compare(const SSampleWnd& table, ZGUI::Window& want, ZGUI::Window& got, const std::string& wantPrefix,
                 const std::string& gotPrefix, const SSampleWnd* owner = nullptr, size_t* ownerDeclared = nullptr)
    {
        SCOPED_TRACE(want.getName().c_str());
        EXPECT_EQ(Unprefixed(got, gotPrefix), Unprefixed(want, wantPrefix));
        EXPECT_EQ(got.getType(), want.getType());
        const auto wantProps = SampleLayoutProps(want), gotProps = SampleLayoutProps(got);
        for (const auto& [name, value] : wantProps) {
            auto it = gotProps.find(name);
            if (it == gotProps.end()) {
                ADD_FAILURE() << "no property " << name;
                continue;
            }
            EXPECT_TRUE(SampleLayoutSame(it->second, value)) << name << ": " << it->second << " against " << value;
        }
        EXPECT_EQ(gotProps.size(), wantProps.size());
        // Every property the table names is the window's own, and took its value.
        for (const auto& p : table.props) {
            auto it = wantProps.find(p.first);
            if (it == wantProps.end()) {
                ADD_FAILURE() << "the window has no property " << p.first;
                continue;
            }
            EXPECT_FALSE(it->second.empty() && !p.second.empty()) << p.first;
        }
        std::vector<std::pair<int, std::string>> events;
        for (const auto& [id, fn] : got.getScriptedSubscriptions()) events.emplace_back(id, fn.c_str());
        EXPECT_EQ(events, table.events);
        // Children in order: the table's, with the windows the looks made around them.
        ASSERT_EQ(got.getChildCount(), want.getChildCount());
        const bool lookMade = owner != nullptr;
        size_t declared = 0;
        const SSampleWnd& holder = lookMade ? *owner : table;
        size_t& met = lookMade ? *ownerDeclared : declared;
        for (size_t i = 0; i < want.getChildCount(); ++i) {
            ZGUI::Window& wk = *want.getChildAtIdx(i);
            ZGUI::Window& gk = *got.getChildAtIdx(i);
            const SSampleWnd* entry = nullptr;
            for (const SSampleWnd& k : table.kids)
                if (k.type == "AutoWindow" && std::string(want.getName().c_str()) + k.name == wk.getName().c_str())
                    entry = &k;
            for (const SSampleWnd& k : holder.kids)
                if (k.type != "AutoWindow" && Unprefixed(wk, wantPrefix) == k.name) entry = &k;
            if (entry && entry->type != "AutoWindow") {
                EXPECT_EQ(&holder.kids[met++], entry) << "child order";
            }
            static const SSampleWnd kLookMade;
            if (entry) {
                Compare(*entry, wk, gk, wantPrefix, gotPrefix);
            } else {
                Compare(kLookMade, wk, gk, wantPrefix, gotPrefix, &holder, &met);
            }
        }
        if (!lookMade) {
            EXPECT_EQ(declared, size_t(std::count_if(table.kids.begin(), table.kids.end(),
                                                       [](const SSampleWnd& k) { return k.type != "AutoWindow"; })));
        }
    }
    IUiData* m_pData = nullptr;
};

// Each sample layout, read from the file the sample wrote, holds what its table declares.
TEST_F(SampleLayoutsTest, EachWrittenLayoutLoadsToWhatItsTableDeclares)
{
    const std::vector<SSampleLayout> layouts = SSampleLayouts();
    ASSERT_FALSE(layouts.empty());
    for (const SSampleLayout& layout : layouts) {
        SCOPED_TRACE(layout.file);
        ASSERT_TRUE(Declare(layout.root, "", "T_"));
        ZGUI::Window* got = ZGUI::WindowManager::getSingleton().loadWindowLayout(layout.file.c_str(), "L_");
        ASSERT_NE(got, nullptr);
        ZGUI::Window* want = Find("T_" + layout.root.name);
        ASSERT_NE(want, nullptr);
        Compare(layout.root, *want, *got, "T_", "L_");
        m_pData->DestroyWnd("T_" + layout.root.name);
        ZGUI::WindowManager::getSingleton().destroyWindow(got);
    }
}

// The files are the same bytes however often they are made.
TEST_F(SampleLayoutsTest, WritingTwiceGivesTheSameFiles)
{
    m_pMgr.reset();
    std::vector<std::string> first, second;
    ASSERT_TRUE(SBuildSampleLayoutTexts(m_Root.Path(), SSampleLayouts(), &first));
    ASSERT_TRUE(SBuildSampleLayoutTexts(m_Root.Path(), SSampleLayouts(), &second));
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), SSampleLayouts().size());
    for (const std::string& text : first) EXPECT_NE(text.find("<GUILayout"), std::string::npos);
}

// The help frame's two sparkles as the toolkit writes them: their settings inside the element of
// their count, so that a reader makes the records first, each in record order and without a
// setting at its default (the foot's scale); the foot's play-once among the window's own
// properties after it.
TEST_F(SampleLayoutsTest, TheHelpFramesEffectsAreWrittenInsideTheirCount)
{
    m_pMgr.reset();
    std::vector<std::string> texts;
    ASSERT_TRUE(SBuildSampleLayoutTexts(m_Root.Path(), SSampleHelpLayouts(), &texts));
    ASSERT_EQ(texts.size(), 1u);
    const std::string& text = texts[0];
    const size_t count = text.find("Name=\"UIEffectNumber\"");
    ASSERT_NE(count, std::string::npos) << text;
    const size_t open = text.rfind('<', count), close = text.find("</Property>", count);
    ASSERT_NE(close, std::string::npos) << text;
    EXPECT_NE(text.substr(open, text.find('>', count) - open).find("Value=\"2\""), std::string::npos) << text;
    const std::string inside = text.substr(count, close - count);
    size_t at = 0;
    for (const char* name : {"UIEffect1", "UIEffectPositioin1", "UIEffectScale1", "UIEffect2", "UIEffectPositioin2"}) {
        const size_t next = inside.find(std::string("Name=\"") + name + "\"", at);
        EXPECT_NE(next, std::string::npos) << name << " in order inside the count: " << inside;
        if (next != std::string::npos) at = next;
    }
    EXPECT_EQ(inside.find("UIEffectScale2"), std::string::npos) << inside;
    EXPECT_EQ(inside.find("PlayUIEffectOnce"), std::string::npos) << inside;
    EXPECT_EQ(text.find("PlayUIEffectOnce1"), std::string::npos) << "at its default";
    const size_t once = text.find("Name=\"PlayUIEffectOnce2\"");
    ASSERT_NE(once, std::string::npos) << text;
    EXPECT_GT(once, close);
    EXPECT_NE(text.substr(once, 60).find("Value=\"True\""), std::string::npos) << text.substr(once, 60);
}

// The sound table the sample wrote through the editor is the one the running UI reads; built over
// an older file, the names the sample no longer has are gone and a changed file is the sample's.
TEST_F(SampleLayoutsTest, TheSoundTableHoldsTheSessionsSoundsAlone)
{
    const SSampleSounds sounds = SSampleSessionSounds();
    ASSERT_FALSE(sounds.empty());
    SStringMap loaded;
    m_pData->GetSoundEffects(loaded);
    EXPECT_EQ(loaded.size(), sounds.size());
    for (const auto& s : sounds) EXPECT_EQ(loaded[s.first], s.second) << s.first;

    m_pMgr.reset();
    m_Root.Write("ui/sounds/znv_session.sounds",
                 "<SoundEffect><Effect Name=\"Old\" FileName=\"audio/old.ogg\"/>"
                 "<Effect Name=\"Tap\" FileName=\"audio/other.ogg\"/></SoundEffect>");
    std::vector<std::string> texts;
    std::string text;
    ASSERT_TRUE(SBuildSampleLayoutTexts(m_Root.Path(), {}, &texts, &sounds, &text));
    EXPECT_EQ(text.find("Old"), std::string::npos) << text;
    EXPECT_EQ(text.find("other.ogg"), std::string::npos) << text;
    size_t effects = 0;
    for (size_t at = text.find("<Effect "); at != std::string::npos; at = text.find("<Effect ", at + 1)) ++effects;
    EXPECT_EQ(effects, sounds.size()) << text;
    for (const auto& s : sounds)
        EXPECT_NE(text.find("Name=\"" + s.first + "\" FileName=\"" + s.second + "\""), std::string::npos) << text;
}

}  // namespace
