// The sample world on Mesa as the benchmarks and their test open it: the program's classes and
// engine parts, the files the sample data maker writes (in a scratch folder), the meadow opened
// through the client's scene, the player's character on it followed by the camera.
#pragma once

#include <string>

#include "base/output.h"
#include "client/core/mesh_unit.h"
#include "platform/eagl.h"
#include "platform/view.h"

class SGraphic;
class SMap;

namespace znvtest {

class SampleWorldOnMesa {
public:
    SampleWorldOnMesa();
    ~SampleWorldOnMesa();
    SampleWorldOnMesa(const SampleWorldOnMesa&) = delete;
    SampleWorldOnMesa& operator=(const SampleWorldOnMesa&) = delete;

    // True once the meadow finished loading and the camera settled; else Error() says why.
    bool Ok() const { return m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    // One frame, `ms` of the test clock later (the engine draws when its 40 ms gap has passed).
    void Frame(uint32_t ms = 33);
    // The open map of that name, or null.
    SMap* Map(const char* name) const;
    SGraphic* Graphic() const { return m_pGraphic; }
    const SStrOutput& Log() const { return m_Log; }

private:
    std::string m_Folder;
    // The working folder before the scratch one: the next test finds it again.
    std::string m_OldCwd;
    std::string m_Error;
    SStrOutput m_Log;
    plat::Screen m_Screen;
    plat::GameView m_View{2.0f};
    uint32_t m_Now = 1000;
    SGraphic* m_pGraphic = nullptr;
    SMeshUnit m_Hero;
};

// The one world of a program (the facade and the client scene are process singletons), made on
// first use: what the benchmarks of one program share.
SampleWorldOnMesa& SharedSampleWorld();

}  // namespace znvtest
