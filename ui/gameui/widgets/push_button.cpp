// The flashing push button and the help button, with their properties.
#include "ui/gameui/widgets/push_button.h"

#include <string>

#include "ui/gameui/widgets/value_text.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

void SetFlashRateText(SPushButton* w, const String& v)
{
    // The rate is passed on only when the text was read as a finite number; otherwise the button
    // keeps the rate it had.
    float rate = 0.0f;
    if (SReadFiniteFloat(v, "SPushButton FlashRate", rate)) w->SetFlashRate(rate);
}

}  // namespace

ZGUI_ELEMENT_PROPERTY(SPushButtonProperties, SFlashRate, SPushButton, "FlashRate", "", "float", "0", true, false,
                      PropertyHelper::floatToString(w->GetFlashRate()), SetFlashRateText(w, v))

ZGUI_ELEMENT_PROPERTY(SHelpButtonProperties, SDescriptionLine, SHelpButton, "DescriptionLine", "", "int", "0", true,
                      false, PropertyHelper::intToString(w->GetDescriptionLine()),
                      w->SetDescriptionLine(PropertyHelper::stringToInt(v)))
ZGUI_ELEMENT_PROPERTY(SHelpButtonProperties, SDescriptionColumn, SHelpButton, "DescriptionColumn", "", "int", "0",
                      true, false, PropertyHelper::intToString(w->GetDescriptionColumn()),
                      w->SetDescriptionColumn(PropertyHelper::stringToInt(v)))
ZGUI_ELEMENT_PROPERTY(SHelpButtonProperties, SScriptFunction, SHelpButton, "ScriptFunction", "", "string", "", true,
                      false, w->GetScriptFunction(), w->SetScriptFunction(v))

ClassPropertyTable& SPushButton::Initializer()
{
    // The table holds a pointer to the property, so both are static and the property is
    // constructed first.
    static SPushButtonProperties::SFlashRate flashRate;
    static ClassPropertyTable table{&flashRate};
    return table;
}

void SPushButton::updateSelf(float elapsed)
{
    PushButton::updateSelf(elapsed);
    if (!m_Flashing) return;
    m_FlashTimer += elapsed;
    // With a rate of 0.5 and updates of 0.2 seconds the timer reads 0.2, 0.4, 0.6 and flips at the
    // third. The extra 0.1 is dropped by the reset, and a rate of 0 flips at each update that adds
    // time.
    if (m_FlashTimer > m_FlashRate) {
        m_FlashTimer = 0.0f;
        // The member is written directly, past the setter and its event, so the redraw has to be
        // requested here.
        d_selected = !d_selected;
        invalidate();
    }
}

uint SPushButton::getMemoryUsage() const
{
    return PushButton::getMemoryUsage() + uint(sizeof(m_FlashRate) + sizeof(m_FlashTimer) + sizeof(m_Flashing));
}

ClassPropertyTable& SHelpButton::Initializer()
{
    static SHelpButtonProperties::SDescriptionLine line;
    static SHelpButtonProperties::SDescriptionColumn column;
    static SHelpButtonProperties::SScriptFunction script;
    static ClassPropertyTable table{&line, &column, &script};
    return table;
}

String SHelpButton::FormatScript() const
{
    const std::string format = m_ScriptFunction.c_str();
    const int32_t values[2] = {m_DescriptionLine, m_DescriptionColumn};
    int used = 0;
    std::string out;
    for (size_t i = 0; i < format.size() && out.size() < kMaxScript; ++i) {
        const char c = format[i];
        // A '%' that is the last character has nothing after it to look at and is copied as it is.
        if (c == '%' && i + 1 < format.size()) {
            const char next = format[i + 1];
            // Once both values are used, a further "%d" falls through and is copied unchanged, so
            // values is not read past its end.
            if (next == 'd' && used < 2) {
                out += std::to_string(values[used++]);
                ++i;
                continue;
            }
            // Both signs are consumed together, so "%%d" yields the text "%d" and takes no value.
            if (next == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += c;
    }
    // The loop checks the length before each step, but one number adds several characters at once:
    // 254 characters plus "-12" make 257, cut back to 255 here.
    if (out.size() > kMaxScript) out.resize(kMaxScript);
    return String(out.c_str());
}

void SHelpButton::RunScript() const
{
    // Without a System object the release runs no script. The formatted text is a temporary that
    // lives until the call returns.
    if (System* sys = System::getSingletonPtr()) sys->executeScriptString(FormatScript().c_str());
}

void SHelpButton::onMouseButtonUp(MouseEventArgs& e)
{
    PushButton::onMouseButtonUp(e);
    // The script runs last, after the base class has handled the release, and nothing here touches
    // the button afterwards.
    RunScript();
}

void SHelpButton::onTouchUp(TouchEventArgs& e)
{
    ButtonBase::onTouchUp(e);
    RunScript();
}

uint SHelpButton::getMemoryUsage() const
{
    return PushButton::getMemoryUsage() + uint(sizeof(m_DescriptionLine) + sizeof(m_DescriptionColumn)) +
           m_ScriptFunction.getMemoryUsage();
}

}  // namespace ZGUI
