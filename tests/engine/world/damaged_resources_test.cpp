// Damaged world resource files (maps with lights and terrain, light maps, static meshes, plain,
// animated and cube textures, navigation files): cut, forged counts and lengths, flipped bytes.
// Each is refused with a log line or read whole, never a crash; what is read writes back into a
// file that reads again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/navigation.h"
#include "engine/graphic/material.h"
#include "engine/graphic/texture.h"
#include "engine/core/light.h"
#include "engine/world/light_map.h"
#include "engine/world/map.h"
#include "engine/world/static_mesh.h"
#include "engine/world/terrain.h"
#include "file/archive.h"
#include "tests/support/byte_mutations.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/terrain_fixture.h"
#include "tests/support/world_fixture.h"

namespace {

std::string DamagedImage(SGraphicObject* object)
{
    const std::string image = znvtest::ResourceBytes(object);
    object->Release();
    return image;
}

std::string DamagedMapImage()
{
    SMap* map = new SMap;
    map->SetName("meadow");
    SLight* lamp = new SLight;
    lamp->SetName("lamp");
    map->m_Nodes.push_back(lamp);
    STerrain* terrain = znvtest::MakeTerrain(17, 9);
    znvtest::AddDetailLayer(terrain, nullptr);
    znvtest::PaintTiles(terrain, {0, 1});
    znvtest::AddVegetation(terrain, nullptr, 2);
    map->m_Nodes.push_back(terrain);
    return DamagedImage(map);
}

std::string DamagedLightMapImage()
{
    SLightMapResource* res = new SLightMapResource;
    res->SetName("lm");
    SLightMap* lm = new SLightMap;
    lm->m_Texture = znvtest::MakeCheckerTexture("lmtex");
    res->m_LightMaps.push_back(lm);
    return DamagedImage(res);
}

// Reads the image as a fresh T; true when accepted. An accepted image writes back into one that
// reads again.
template <class T>
bool DamagedRead(const std::string& image)
{
    T* object = new T;
    object->SetName("damaged");
    const bool ok = SReadResource(object, image.data(), static_cast<uint32_t>(image.size()));
    if (ok) {
        const std::string again = znvtest::ResourceBytes(object);
        T* copy = new T;
        EXPECT_TRUE(SReadResource(copy, again.data(), static_cast<uint32_t>(again.size())));
        copy->Release();
    }
    object->Release();
    return ok;
}

}  // namespace

TEST(DamagedWorldResources, AreRefusedWithALogLineOrReadWhole)
{
    znvtest::ScopedCache cache;
    SMaterial* material = new SMaterial;
    material->SetName("mat");
    struct Case {
        const char* what;
        std::string image;
        std::function<bool(const std::string&)> read;
    };
    const std::vector<Case> cases = {
        {"map", DamagedMapImage(), DamagedRead<SMap>},
        {"light map", DamagedLightMapImage(), DamagedRead<SLightMapResource>},
        {"static mesh", DamagedImage(znvtest::MakeBoxMesh(material, 5, 3.0f)), DamagedRead<SStaticMesh>},
        {"texture", DamagedImage(znvtest::MakeTexture("t1", znvtest::FIXTURE_RGBA, 8, 4, 3)), DamagedRead<STexture>},
        {"compressed texture", DamagedImage(znvtest::MakeTexture("t13", znvtest::FIXTURE_ETC1, 8, 8, 2)),
         DamagedRead<STexture>},
        {"animated texture", DamagedImage(znvtest::MakeAnimatedTexture("ani", 3, 10.0f)), DamagedRead<SAniTexture>},
        {"cube map", DamagedImage(znvtest::MakeCubeMapTexture("cube")), DamagedRead<SCubeMapTexture>},
    };
    material->Release();
    for (const Case& c : cases) {
        ASSERT_TRUE(c.read(c.image)) << c.what;
        // The magic and version stay: each copy reaches the body's reader.
        for (const znvtest::SMutation& m : znvtest::ByteMutations(c.image, 4100, 120, 8)) {
            znvtest::LogCapture log;
            if (!c.read(m.bytes)) {
                EXPECT_TRUE(log.Has(" Load Failed! ")) << c.what << ", " << m.name << ": " << log.Text();
            }
        }
    }
}

TEST(DamagedWorldResources, NavigationFilesAreRefusedOrAnswerQueries)
{
    for (uint32_t version : {304u, 315u}) {
        for (const znvtest::SMutation& m : znvtest::ByteMutations(znvtest::GateNavBytes(version), version, 120)) {
            SCOPED_TRACE(std::to_string(version) + ", " + m.name);
            SGMemArchive archive(m.bytes.data(), static_cast<unsigned>(m.bytes.size()));
            SNavigation* nav = SNavigation::GetOrCreate("damaged");
            if (nav->Read(archive)) znvtest::AskEveryNavQuestion(nav);
            nav->Release();
        }
    }
}
