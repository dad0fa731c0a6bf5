// Helpers of the skeletal tests: reading images, a cache and a log capture.
#pragma once

#include <string>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/core/graphic_object.h"
#include "engine/core/resource_cache.h"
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

}  // namespace skeltest
