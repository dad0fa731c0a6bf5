// Shared by the rendered string, markup and formatter tests: a System whose default font is
// "Mono", where every character is a 10 x 10 cell advancing 10 pixels at font size 0.
#pragma once

#include "zgui/font.h"
#include "zgui/rendered_string.h"

#include "tests/support/zgui_test_kit.h"

#include <string>

namespace zgui_text_test {

class MonoFontFixture : public zgui_test::RenderingSystemFixture {
protected:
    void SetUp() override {
        RenderingSystemFixture::SetUp();
        zgui_test::useFixtureGroups();
        d_font = &ZGUI::FontManager::getSingleton().create("Mono.font", "fonts");
        d_height = d_font->getFontHeight(0, 0);
    }

    // One text component in the Mono font at size 0.
    ZGUI::RenderedStringTextComponent text(const char* s) const {
        return ZGUI::RenderedStringTextComponent(ZGUI::String(s), d_font, 0, 0);
    }

    ZGUI::Font* d_font = nullptr;
    float d_height = 0;
};

// The text of a text component of the string, "" for other components.
inline std::string componentText(const ZGUI::RenderedString& rs, size_t idx) {
    auto* t = dynamic_cast<const ZGUI::RenderedStringTextComponent*>(rs.getComponent(idx));
    return t ? t->getText().c_str() : "";
}

}  // namespace zgui_text_test
