// Look files: the reader over any document, then every look it added attached to a window,
// laid out, drawn by its renderer's look and detached again.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "zgui/exceptions.h"
#include "zgui/resource_provider.h"
#include "zgui/system.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/theme/theme_wr_module.h"

namespace {

// Look names the seeds use; a mutated file keeps most of them.
const char* const kLooks[] = {"A", "B", "L", "Loop", "Ping", "Pair"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Two seeds hold cycles: Loop's child wears the look Loop again, and in Pair the links P and Q
    // target each other. Others cover a link with no target (S), an area taken from a property (U)
    // and a child whose look has a child of its own (Ping over A).
    znvfuzz::WriteSeeds({
        "<Theme><WidgetLook name='A'><PropertyDefinition name='Tint' initialValue='FFFFFFFF' propertyType='color' "
        "redrawOnWrite='true'/><PropertyLinkDefinition name='BarText' widget='_c' targetProperty='Text'/>"
        "<Property name='Alpha' value='0.5'/><NamedArea name='n'><Area><Dim type='LeftEdge'><AbsoluteDim value='1'/>"
        "</Dim><Dim type='Width'><UnifiedDim scale='1' type='Width'><DimOperator op='Subtract'/><AbsoluteDim "
        "value='10'/></UnifiedDim></Dim></Area></NamedArea><Child type='DefaultWindow' nameSuffix='_c' look='B' "
        "renderer='Theme/Default'><Area><Dim type='TopEdge'><AbsoluteDim value='0'/></Dim></Area><VertAlignment "
        "type='BottomAligned'/></Child><ImagerySection name='s'><ImageryComponent><ColourProperty name='Tint'/>"
        "</ImageryComponent><TextComponent><Text string='x'/></TextComponent></ImagerySection><StateImagery "
        "name='Enabled'><Layer><Section section='s'/></Layer></StateImagery></WidgetLook><WidgetLook name='B'/>"
        "</Theme>",
        "<Theme><WidgetLook name='Loop'><Child type='DefaultWindow' nameSuffix='_c' look='Loop' "
        "renderer='Theme/Default'/></WidgetLook><WidgetLook name='Ping'><Child type='DefaultWindow' nameSuffix='_p' "
        "look='A' renderer='Theme/Default'/></WidgetLook></Theme>",
        "<Theme><WidgetLook name='Pair'><PropertyLinkDefinition name='P' targetProperty='Q'/>"
        "<PropertyLinkDefinition name='Q' targetProperty='P'/><PropertyLinkDefinition name='S'/></WidgetLook>"
        "<WidgetLook name='L'><PropertyDefinition name='U' propertyType='urect' initialValue='{{0,1},{0,2},{1,0},{1,0}}'/>"
        "<NamedArea name='a'><Area><AreaProperty name='U'/></Area></NamedArea></WidgetLook></Theme>",
    });
    ZGUI::System::create(nullptr, nullptr);
    // Static, so the module outlives this function and is still there while later inputs create
    // windows and renderers.
    static ZGUI::ThemeWRModule module;
    module.registerAllFactories();
    auto* provider = dynamic_cast<ZGUI::DefaultResourceProvider*>(ZGUI::System::getSingleton().getResourceProvider());
    // Ties the group "fuzz" to the scratch folder, which is how the parse call finds the file
    // written for each input by its bare name.
    provider->setResourceGroupDirectory("fuzz", znvfuzz::ScratchDir().c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    znvfuzz::WriteScratchFile("input.looknfeel", data, size);
    ZGUI::WidgetLookManager& looks = ZGUI::WidgetLookManager::getSingleton();
    // Stands outside the try below, so an exception escaping the parser ends the run, while one
    // thrown as a look is used does not. Nothing here erases looks afterwards, so the manager's
    // state carries over from one input to the next.
    looks.parseLookNFeelSpecification("input.looknfeel", "fuzz");
    ZGUI::WindowManager& windows = ZGUI::WindowManager::getSingleton();
    // Only these names are tried. A look the input defines under another name is parsed, but gets
    // used only if one of these refers to it, as A's child does with B.
    for (const char* name : kLooks) {
        if (!looks.isWidgetLookAvailable(name)) continue;
        // One try for each look, so an exception from one does not keep the next from being tried.
        try {
            ZGUI::Window* w = windows.createWindow("DefaultWindow", std::string("W") + name);
            // A fixed 100 by 40 pixels gives relative dimensions something to resolve against: the
            // Width in A's named area, full width less 10, would come to 90.
            w->setArea(ZGUI::UDim(0, 0), ZGUI::UDim(0, 0), ZGUI::UDim(0, 100), ZGUI::UDim(0, 40));
            w->setWindowRenderer("Theme/Default");
            w->setLookNFeel(name);
            w->performChildWindowLayout();
            // Writing back the value just read runs both directions of a property or link without
            // choosing a value for its type. With Pair, P leads straight into the P and Q cycle.
            for (const char* property : {"Tint", "BarText", "P", "S", "U"}) w->setProperty(property, w->getProperty(property));
            // Renamed while the look's children are still attached, so WA becomes VA with its "_c"
            // child in place.
            w->rename(std::string("V") + name);
            windows.destroyWindow(w);
        } catch (const ZGUI::Exception&) {
        }
    }
    // Destroyed windows wait in the dead pool until this call; emptying it after each input keeps
    // them from piling up over a long run.
    windows.cleanDeadPool();
    return 0;
}
