// Helpers of the skeletal tests: reading images, a cache, a log capture and a started facade.
#pragma once

#include <string>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/core/graphic_object.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_parts.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/skeletal_fixture.h"

namespace skeltest {

using znvtest::LogCapture;
using znvtest::ReadImage;
using znvtest::ScopedCache;

// A fresh object of the class read from image; null when the read is refused.
template <class T>
T* Load(const std::string& name, const std::string& image)
{
    T* object = new T;
    object->SetName(name.c_str());
    if (!ReadImage(object, image)) {
        object->Release();
        return nullptr;
    }
    return object;
}

// A facade started on the program's parts with the fake device: characters reach the effect
// library's answers through its table, or effects' in their place when given.
class StartedFacade {
public:
    explicit StartedFacade(ISkelEffects* effects = nullptr) : m_Graphic(Parts(effects))
    {
        TheFakeAdapter().Reset();
        SGraphicInitParam p;
        p.nWidth = 320;
        p.nHeight = 240;
        EXPECT_TRUE(m_Graphic.Init(p));
    }
    SGraphic& graphic() { return m_Graphic; }

private:
    static SGraphicParts Parts(ISkelEffects* effects)
    {
        SGraphicParts parts = znvtest::EngineGraphicParts(&CreateFakeAdapter);
        if (effects) parts.pSkelEffects = effects;
        return parts;
    }
    SGraphic m_Graphic;
};

}  // namespace skeltest
