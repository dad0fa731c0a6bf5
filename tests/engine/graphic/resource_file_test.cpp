// Resource files: the header, folders and paths, names, references, embedded objects, the
// version and magic checks and the bounded reads of damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "tests/engine/graphic/resource_test_util.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/file_size_limit.h"

using znvtest::Le32;
using znvtest::LeF32;
using znvtest::ResourceImage;
using znvtest::Text;

namespace {

// The body of an STestMesh: value, label, reference, embedded object.
std::string MeshBody(uint32_t value, const std::string& label, const std::string& ref, const std::string& embedded)
{
    // Puts the fields in the order STestMesh reads them. The reference and the embedded object
    // arrive already encoded; Le32(0) stands for none in either place. The label is encoded here,
    // so it is passed as plain text.
    return Le32(value) + Text(label) + ref + embedded;
}

}  // namespace

using ResourceFileTest = znvtest::ResourceClassesTest;

// Pins the file format itself, so a field that changes its order, width or byte order fails here
// even when writer and reader still agree with each other.
TEST_F(ResourceFileTest, SavedFileIsPinnedByteForByte)
{
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    STestMesh* mesh = new STestMesh;
    mesh->SetName("tree01");
    mesh->m_nValue = 0x01020304;
    mesh->m_strLabel = "ab";
    // The mesh takes over the reference that GetOrCreate returns, which is why the test does not
    // release the material itself.
    mesh->m_pRef = cache->GetOrCreate("STestMaterial", "bark", 1);
    // Marks the mesh as edited, so the zero from IsDirty after the save shows that the save
    // cleared the mark.
    mesh->PostEdit();
    ASSERT_TRUE(znvtest::SaveResource(mesh));
    EXPECT_EQ(mesh->IsDirty(), 0);

    // Numbers are little-endian and each text has its length in front: 333 is 0x14D and is stored
    // as 4D 01 00 00, and the name has length 6.
    const std::string expected =
        "5A4E564E" "4D010000" "06000000" "7472656530 31"  // "ZNVN", 333, "tree01"
        "04030201" "02000000" "6162"                      // value, "ab"
        "01000000" "0D000000" "53546573744D6174657269616C" "04000000" "6261726B"  // ref STestMaterial bark
        "00000000";                                       // no embedded object
    std::string hex;
    // Bytes are taken as unsigned char. As a signed char, 0x80 would print as FFFFFF80 and be cut
    // to FF by the three-byte buffer.
    for (unsigned char c : znvtest::ReadResourceFile(mesh)) {
        char b[3];
        snprintf(b, sizeof(b), "%02X", c);
        hex += b;
    }
    // The blanks only group the expected bytes for reading and are dropped before the comparison.
    std::string want;
    for (char c : expected)
        if (c != ' ')
            want += c;
    EXPECT_EQ(hex, want);
    EXPECT_TRUE(znvtest::FileExists(root / "Mesh/tree01.STestMesh"));
    mesh->Release();
}

// A reference is stored as class and name and looked up in the cache on reading, while an embedded
// object is stored with its whole body. That is why the first comes back as the same pointer and
// the second as a new object.
TEST_F(ResourceFileTest, SaveAndReadBackWithReferenceAndEmbeddedObject)
{
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    STestMesh* mesh = new STestMesh;
    mesh->SetName("rock");
    mesh->m_nValue = 7;
    mesh->m_strLabel = "granite";
    mesh->m_pRef = cache->GetOrCreate("STestMaterial", "moss", 1);
    STestMesh* inner = new STestMesh;
    inner->SetName("pebble");
    inner->m_nValue = 9;
    // The outer mesh owns the inner one from here on, and releasing the outer one is enough.
    mesh->m_pEmbedded = inner;
    ASSERT_TRUE(znvtest::SaveResource(mesh));

    std::string file = znvtest::ReadResourceFile(mesh);
    STestMesh* back = new STestMesh;
    ASSERT_TRUE(ReadImage(back, file));
    EXPECT_STREQ(back->GetName(), "rock");
    EXPECT_EQ(back->m_nValue, 7u);
    EXPECT_EQ(back->m_strLabel, "granite");
    EXPECT_EQ(back->m_pRef, mesh->m_pRef);  // shared through the cache
    ASSERT_NE(back->m_pEmbedded, nullptr);
    EXPECT_NE(back->m_pEmbedded, inner);    // embedded objects are not shared
    EXPECT_STREQ(back->m_pEmbedded->GetName(), "pebble");
    EXPECT_EQ(static_cast<STestMesh*>(back->m_pEmbedded)->m_nValue, 9u);
    // The only reference to the embedded object is the one its parent holds.
    EXPECT_EQ(back->m_pEmbedded->GetRef(), 1);
    back->Release();
    mesh->Release();
}

TEST_F(ResourceFileTest, VersionAndMagicChecks)
{
    ScopedCache cache;
    const std::string body = MeshBody(5, "x", Le32(0), Le32(0));
    // 300 is the lowest version accepted. A wrong magic is refused silently and an old version
    // with a log line. The last row has both faults and still logs, so the version is judged
    // before the magic.
    struct {
        uint32_t version;
        uint32_t magic;
        bool read;
        bool logged;
    } cases[] = {
        {299, 0x4E564E5Au, false, true},
        {300, 0x4E564E5Au, true, false},
        {333, 0x4E564E5Au, true, false},
        {333, 0x4E564E5Bu, false, false},
        {299, 0x11111111u, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        LogCapture log;
        STestMesh* mesh = new STestMesh;
        EXPECT_EQ(ReadImage(mesh, ResourceImage("m1", body, c.version, c.magic)), c.read);
        // A refused header leaves the value at 0, which shows that nothing of the body was read
        // into the object.
        EXPECT_EQ(mesh->m_nValue, c.read ? 5u : 0u);
        if (c.logged)
            EXPECT_EQ(log.Text(), "Zenvor Graphic Warning  Mesh/m1.STestMesh Load Failed! \n");
        else
            EXPECT_EQ(log.Text(), "");
        mesh->Release();
    }
}

// The name in the file wins over the one set before. 127 characters fit, and 128 are refused
// rather than cut, with the earlier name left in place. Names of embedded objects behave
// differently: those are cut to size.
TEST_F(ResourceFileTest, StoredNameReplacesTheObjectsNameWithinItsField)
{
    ScopedCache cache;
    const std::string body = MeshBody(1, "", Le32(0), Le32(0));
    STestMesh* mesh = new STestMesh;
    mesh->SetName("asked");
    ASSERT_TRUE(ReadImage(mesh, ResourceImage(std::string(127, 'n'), body)));
    EXPECT_EQ(std::string(mesh->GetName()), std::string(127, 'n'));

    LogCapture log;
    EXPECT_FALSE(ReadImage(mesh, ResourceImage(std::string(128, 'n'), body)));
    EXPECT_TRUE(log.Has("Load Failed! "));
    EXPECT_EQ(std::string(mesh->GetName()), std::string(127, 'n'));
    mesh->Release();
}

// Each line breaks one condition alone: null data, zero length, null object.
TEST_F(ResourceFileTest, EmptyOrNullImagesAreRefused)
{
    STestMesh* mesh = new STestMesh;
    EXPECT_FALSE(SReadResource(mesh, nullptr, 10));
    EXPECT_FALSE(SReadResource(mesh, "x", 0));
    EXPECT_FALSE(SReadResource(nullptr, "x", 1));
    mesh->Release();
}

// The folder follows from the class, and several classes can share one, as STexture and
// SFinalMaterial do. SLightMapResource is the exception: it has a folder, yet its path is built
// without it. A class with no folder gets a bare file name.
TEST_F(ResourceFileTest, FoldersAndPaths)
{
    struct {
        const SCRuntime* desc;
        const char* classFolder;
        const char* path;
    } cases[] = {
        {&ZNV_RUNTIME_CLASS(SStaticMesh), "Mesh/", "Mesh/tree01.SStaticMesh"},
        {&ZNV_RUNTIME_CLASS(STexture), "Texture/", "Texture/tree01.STexture"},
        {&ZNV_RUNTIME_CLASS(SFinalMaterial), "Texture/", "Texture/tree01.SFinalMaterial"},
        {&ZNV_RUNTIME_CLASS(SMap), "Map/", "Map/tree01.SMap"},
        {&ZNV_RUNTIME_CLASS(SLightMapResource), "Map/", "tree01.SLightMapResource"},
        {&ZNV_RUNTIME_CLASS(SEffect), "Effect/", "Effect/tree01.SEffect"},
        {&ZNV_RUNTIME_CLASS(SSkeletalMesh), "Animation/", "Animation/tree01.SSkeletalMesh"},
        {&ZNV_RUNTIME_CLASS(SSkelAnimation), "Animation/", "Animation/tree01.SSkelAnimation"},
        {&ZNV_RUNTIME_CLASS(SSkeletalMeshCFG), "Animation/", "Animation/tree01.SSkeletalMeshCFG"},
        {&ZNV_RUNTIME_CLASS(SParticleEmitter), nullptr, "tree01.SParticleEmitter"},
        {&ZNV_RUNTIME_CLASS(SSceneNode), nullptr, "tree01.SSceneNode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.classFolder)
            EXPECT_STREQ(SGetClassFolder(c.desc), c.classFolder);
        else
            EXPECT_EQ(SGetClassFolder(c.desc), nullptr);
        // STestAnyObject reports whichever class it is given, so paths can be checked without
        // building a real map or skeleton.
        STestAnyObject* object = new STestAnyObject(c.desc);
        object->SetName("tree01");
        char path[256];
        SBuildResourcePath(object, path);
        EXPECT_STREQ(path, c.path);
        object->Release();
    }
    EXPECT_EQ(SGetClassFolder(nullptr), nullptr);
    // The longest name an object holds, and none.
    for (const std::string& name : {std::string(SObject::NAME_SIZE - 1, 'n'), std::string()}) {
        STestAnyObject* object = new STestAnyObject(&ZNV_RUNTIME_CLASS(SStaticMesh));
        object->SetName(name.c_str());
        char path[256];
        SBuildResourcePath(object, path);
        // An empty name is not refused: the path becomes Mesh/.SStaticMesh.
        EXPECT_EQ(std::string(path), "Mesh/" + name + ".SStaticMesh");
        object->Release();
    }
    // The buffer starts with old text, so the check shows that a null object empties it instead of
    // leaving the previous path behind.
    char path[256] = "left over";
    SBuildResourcePath(nullptr, path);
    EXPECT_STREQ(path, "");
}

// A class without a folder is saved directly at the data root, and one with a folder below it.
TEST_F(ResourceFileTest, SaveWritesBelowTheObjectFolderOrAtTheRoot)
{
    znvtest::EngineDataRoot root;
    STestAnyObject* emitter = new STestAnyObject(&ZNV_RUNTIME_CLASS(SParticleEmitter));
    emitter->SetName("p");
    EXPECT_TRUE(emitter->Save());
    // The object writes no body of its own, so the file is just the header with its name.
    EXPECT_EQ(znvtest::ReadFile(root / "p.SParticleEmitter"), ResourceImage("p", ""));
    emitter->Release();

    STestAnyObject* mesh = new STestAnyObject(&ZNV_RUNTIME_CLASS(SStaticMesh));
    mesh->SetName("tree01");
    EXPECT_TRUE(mesh->Save());
    EXPECT_TRUE(znvtest::FileExists(root / "Mesh/tree01.SStaticMesh"));
    // A folder that cannot be made: Save fails and the object stays dirty.
    znvtest::WriteFile(root / "Texture", "a file where the folder should be");
    STestMaterial* material = new STestMaterial;
    material->SetName("m");
    material->PostEdit();
    // The failed save must return 0 and leave the dirty mark set, so the edits can still be saved
    // later.
    EXPECT_EQ(material->Save(), 0);
    EXPECT_EQ(material->IsDirty(), 1);
    material->Release();
    mesh->Release();
}

// A file that cannot be written whole (a full disk) is not saved: Save fails, the object keeps its
// edits and the file saved before stays as it was.
TEST_F(ResourceFileTest, SaveOnAFullDiskFailsAndKeepsTheEdits)
{
    znvtest::EngineDataRoot root;
    STestMesh* mesh = new STestMesh;
    mesh->SetName("tree01");
    mesh->m_strLabel = "ab";
    ASSERT_TRUE(znvtest::SaveResource(mesh));
    // Kept as the reference for the check that the failed save did not touch the earlier file.
    const std::string before = znvtest::ReadResourceFile(mesh);
    // 4000 characters are well above the 1024 bytes allowed below, so this save cannot be written
    // whole.
    mesh->m_strLabel = std::string(4000, 'x');
    mesh->PostEdit();
    {
        // The limit holds only for this block. It has to be gone before the file is read back and
        // saved again.
        znvtest::FileSizeLimit full(1024);
        EXPECT_EQ(mesh->Save(), 0);
    }
    EXPECT_EQ(mesh->IsDirty(), 1);
    EXPECT_EQ(znvtest::ReadResourceFile(mesh), before);
    // With room again the same edits are saved.
    EXPECT_TRUE(mesh->Save());
    EXPECT_EQ(mesh->IsDirty(), 0);
    mesh->Release();
}

// The split is at the last dot that still has two characters after it, and the name before it must
// not be empty. So x.y.SMap gives x.y and SMap, and a.b fails because its class part is one
// character long. In a.bc. the final dot does not count, so the class is bc. with the dot kept.
TEST_F(ResourceFileTest, SplitResourceName)
{
    struct {
        const char* text;
        bool ok;
        const char* name;
        const char* className;
    } cases[] = {
        {"fire.SEffect", true, "fire", "SEffect"},
        {"x.y.SMap", true, "x.y", "SMap"},
        {"a.b", false, "", ""},
        {"ab", false, "", ""},
        {"abc", false, "", ""},
        {".SMap", false, "", ""},
        {"ab.", false, "", ""},
        {"a.bc.", true, "a", "bc."},
        {"a.bc", true, "a", "bc"},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string className = "", name = "";
        // The class name is the first output and the name the second, the reverse of their order
        // in the text. Swapping them would still compile, since both are strings.
        EXPECT_EQ(SSplitResourceName(c.text, &className, &name), c.ok);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(className, c.className);
    }
    std::string a, b;
    EXPECT_FALSE(SSplitResourceName(nullptr, &a, &b));
    EXPECT_FALSE(SSplitResourceName("fire.SEffect", nullptr, &b));
}

// Two calls in a row must differ. The length is checked, but not which characters are used.
TEST_F(ResourceFileTest, UniqueNamesAre32HexDigits)
{
    char a[256];
    char b[256];
    SMakeUniqueName(a);
    SMakeUniqueName(b);
    EXPECT_EQ(strlen(a), 32u);
    EXPECT_STRNE(a, b);
}

// What matters here is where the archive stands afterwards. A null reference takes its 4-byte
// flag, and a full one 4 + (4 + 13) + (4 + 1) = 26 bytes. The tail behind it must stay unread, or
// the next field would be read from the wrong place.
TEST_F(ResourceFileTest, NullEmbeddedObjectAndReferenceConsumeTheirBytes)
{
    ScopedCache cache;
    struct {
        std::string bytes;
        uint32_t consumed;
        bool found;
    } cases[] = {
        {Le32(0) + "tail", 4, false},
        {Le32(1) + Text("STestMaterial") + Text("m") + "tail", 4 + 4 + 13 + 4 + 1, true},
    };
    for (const auto& c : cases) {
        SGMemArchive archive(c.bytes.data(), static_cast<unsigned>(c.bytes.size()), 333);
        SGraphicObject* object = nullptr;
        SReadObjectRef(archive, &object);
        EXPECT_EQ(archive.Tell(), c.consumed);
        EXPECT_EQ(object != nullptr, c.found);
        // The reference read here belongs to the caller, who has to release it.
        if (object)
            object->Release();
    }
    std::string none = Le32(0) + "tail";
    SGMemArchive archive(none.data(), static_cast<unsigned>(none.size()), 333);
    // Starts as a pointer that is neither null nor usable, so the null found afterwards must have
    // been written by the call. It must not be followed or released.
    SGraphicObject* object = reinterpret_cast<SGraphicObject*>(1);
    SReadEmbeddedObject(archive, &object);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(archive.Tell(), 4u);
}

// Embedded objects read one after another, of one class and then of others: each is made of its
// own class (an unknown one fails even right after a known one), and its name is kept up to the
// name's size whatever the length of the text.
TEST_F(ResourceFileTest, EmbeddedObjectsInARunAreEachMadeOfTheirOwnClass)
{
    ScopedCache cache;
    const std::string body = MeshBody(7, "", Le32(0), Le32(0));
    const std::string longName(300, 'n');
    // Ends in the full name of a known class with 69 more characters in front, so matching only
    // the tail of a class name would wrongly create an object.
    const std::string longClass = std::string(70, 'S') + "TestMesh";
    struct {
        std::string className, name;
        bool made;
    } cases[] = {
        {"STestMesh", "a", true},  {"STestMesh", "b", true},     {"SNoSuchClass", "c", false},
        {"STestMesh", longName, true}, {longClass, "d", false}, {"STestMesh", "e", true},
    };
    for (const auto& c : cases) {
        // The failure flag outlives a single archive. Without this reset the unknown class in the
        // third row would make the good rows after it look failed.
        SArClearFailure();
        const std::string bytes = Le32(1) + Text(c.className) + Text(c.name) + body;
        SGMemArchive archive(bytes.data(), static_cast<unsigned>(bytes.size()), 333);
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(archive, &object);
        ASSERT_EQ(object != nullptr, c.made) << c.className;
        EXPECT_EQ(SArFailed(), !c.made) << c.className;
        // Rows that make no object have nothing more to check or release.
        if (!object) continue;
        EXPECT_TRUE(object->IsKindOf(&ZNV_RUNTIME_CLASS(STestMesh)));
        EXPECT_EQ(static_cast<STestMesh*>(object)->m_nValue, 7u);
        EXPECT_EQ(std::string(object->GetName()), c.name.substr(0, SObject::NAME_SIZE - 1));
        // The whole archive is used up even when the name is 300 characters long: the part that
        // does not fit is skipped, not left to be taken for the body.
        EXPECT_EQ(archive.Tell(), bytes.size());
        object->Release();
    }
    // The flag is cleared again so that no failure carries over into the next test.
    SArClearFailure();
}

// Neither class can be created by the cache, and the refused lookups must not leave entries
// behind, hence the count of 0.
TEST_F(ResourceFileTest, ReferencesToClassesWithoutFolderOrUnknownClassesAreNull)
{
    ScopedCache cache;
    for (const char* className : {"SParticleEmitter", "SNoSuchClass"}) {
        std::string bytes = Le32(1) + Text(className) + Text("x");
        SGMemArchive archive(bytes.data(), static_cast<unsigned>(bytes.size()), 333);
        SGraphicObject* object = nullptr;
        SReadObjectRef(archive, &object);
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(cache->GetCount(), 0u);
}

// Names of every length a body may give, on both sides of what a read keeps without a string of
// its own: an embedded object is named by its whole text (as far as a name holds), a reference
// finds the object its whole text names, and a text with a NUL in it names up to the NUL.
TEST_F(ResourceFileTest, NamesOfEveryLengthNameTheObjectsRead)
{
    // The second string is what the file holds and the third is the name expected from it. The
    // ones with a NUL are built with an explicit length, because a plain literal would end at the
    // NUL.
    const struct {
        const char* what;
        std::string name;
        std::string named;
    } cases[] = {
        {"empty", "", ""},
        {"short", "e", "e"},
        {"255", std::string(255, 'n'), std::string(255, 'n')},
        {"256", std::string(256, 'n'), std::string(256, 'n')},
        {"1000", std::string(1000, 'n'), std::string(1000, 'n')},
        {"a NUL inside", std::string("ab\0cd", 5), "ab"},
        {"a long one with a NUL inside", std::string(300, 'n') + std::string("\0x", 2), std::string(300, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedCache cache;
        // Named as SetName names it (a name holds so many bytes).
        STestMesh* expected = new STestMesh;
        // Going through SetName cuts the expected name at the same size as an object's name, so
        // the long rows need no separate limit here.
        expected->SetName(c.named.c_str());
        // A reference name may have at most 255 characters, and 256 count as damage, so longer
        // names are shortened for the reference only. The embedded object still gets the full
        // text.
        const std::string refName = c.name.size() <= 255 ? c.name : c.name.substr(0, 255);
        // An embedded object, a reference and a marker follow one another. If either read takes a
        // byte too many or too few, the marker no longer reads as 0x5A5A5A5A.
        const std::string body = Le32(1) + Text("STestMesh") + Text(c.name) + MeshBody(2, "", Le32(0), Le32(0)) +
                                 Le32(1) + Text("STestMaterial") + Text(refName) + Le32(0x5A5A5A5Au);
        SGMemArchive archive(body.data(), static_cast<unsigned>(body.size()), 333);
        SArClearFailure();
        SGraphicObject* embedded = nullptr;
        SReadEmbeddedObject(archive, &embedded);
        SGraphicObject* ref = nullptr;
        SReadObjectRef(archive, &ref);
        uint32_t after = 0;
        EXPECT_TRUE(SArRead(archive, after));
        EXPECT_FALSE(SArFailed());
        EXPECT_EQ(after, 0x5A5A5A5Au);
        ASSERT_NE(embedded, nullptr);
        EXPECT_STREQ(embedded->GetName(), expected->GetName());
        expected->Release();
        EXPECT_EQ(static_cast<STestMesh*>(embedded)->m_nValue, 2u);
        ASSERT_NE(ref, nullptr);
        // With create 0 the cache only looks the object up, so this fails if the reference was
        // filed under another name. The lookup hands out a second reference, which is why there
        // are two releases below.
        EXPECT_EQ(ref, cache->GetOrCreate("STestMaterial", refName.c_str(), 0));
        ref->Release();
        ref->Release();
        embedded->Release();
        SArClearFailure();
    }
}

// Each body is damaged in one place, and the header around it is valid, so the failure has to come
// from reading the body.
TEST_F(ResourceFileTest, DamagedBodiesFailWithOneLogLine)
{
    ScopedCache cache;
    const std::string ref = Le32(1) + Text("STestMaterial") + Text("m");
    const std::string embedded = Le32(1) + Text("STestMesh") + Text("e") + MeshBody(2, "", Le32(0), Le32(0));
    // The rows go deeper into the body one by one. 0xFFFFFFF0 is a length that would wrap around
    // in 32 bits when added to a position of 16 or more, so it must not pass a check made by
    // adding. The last row drops 3 bytes from the final number of the embedded body.
    struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"cut in the value", std::string("\x01\x02", 2)},
        {"label longer than the file", Le32(1) + Le32(100) + "ab"},
        {"label length beyond any text", Le32(1) + Le32(0xFFFFFFF0u)},
        {"reference name too long", Le32(1) + Text("") + Le32(1) + Text("STestMaterial") + Text(std::string(256, 'r'))},
        {"embedded object of an unknown class", Le32(1) + Text("") + ref + Le32(1) + Text("SNoSuch") + Text("e")},
        {"embedded object of an abstract class", Le32(1) + Text("") + ref + Le32(1) + Text("SMaterial") + Text("e")},
        {"embedded body cut", Le32(1) + Text("") + ref + embedded.substr(0, embedded.size() - 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        STestMesh* mesh = new STestMesh;
        EXPECT_FALSE(ReadImage(mesh, ResourceImage("d", c.body)));
        EXPECT_TRUE(log.Has("Zenvor Graphic Warning  Mesh/d.STestMesh Load Failed! "));
        std::string text = log.Text();
        // Exactly one line, also when the failure lies inside an embedded object: the outer object
        // must not report it a second time.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
        // An object whose read stopped halfway can still be released, along with whatever it had
        // already taken in.
        mesh->Release();
    }
}

// Seeded damage of valid files: cut, flipped bytes and oversized lengths never crash the reader;
// every cut file fails with a log line.
TEST_F(ResourceFileTest, SeededDamageNeverCrashes)
{
    ScopedCache cache;
    // The source nests three levels, a mesh in which a mesh holds a filter, with references at
    // different depths, so that random damage can hit each kind of field.
    STestMesh* source = new STestMesh;
    source->SetName("fuzz");
    source->m_nValue = 3;
    source->m_strLabel = "label";
    source->m_pRef = cache->GetOrCreate("STestMaterial", "m", 1);
    STestMesh* inner = new STestMesh;
    inner->SetName("inner");
    inner->m_pRef = cache->GetOrCreate("STestMesh", "other", 1);
    source->m_pEmbedded = inner;
    STestFilter* filter = new STestFilter;
    filter->SetName("f");
    filter->m_strText = "filter text";
    filter->SetInput(static_cast<SMaterial*>(source->m_pRef));
    inner->m_pEmbedded = filter;

    const std::string valid = znvtest::ResourceBytes(source);
    {
        // The undamaged bytes must read back first. Otherwise the failures expected below would
        // prove nothing.
        STestMesh* check = new STestMesh;
        ASSERT_TRUE(ReadImage(check, valid));
        check->Release();
    }

    // The fixed seed gives the same damage on each run, so the round number in a failure message
    // is enough to repeat it.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = valid;
        int mode = round % 3;
        bool mustFail = false;
        if (mode == 0) {
            // The new size is at most one byte less than the valid one, so something is cut in
            // each of these rounds.
            damaged.resize(rng() % valid.size());
            mustFail = damaged.size() >= 8;  // a cut magic or version fails without a line
        } else if (mode == 1) {
            // One to four bytes are changed. The value combined by XOR is 1 to 255 and never 0, so
            // each flip really alters its byte.
            for (int flips = 1 + rng() % 4; flips > 0; --flips)
                damaged[rng() % damaged.size()] ^= static_cast<char>(1 + rng() % 255);
        } else {
            // The position runs from 12 to the size minus 4, so the four bytes replaced lie inside
            // the file and its length stays the same. The first 12 bytes (magic, version and name
            // length) stay intact, which lets the reader get past them.
            size_t at = 12 + rng() % (damaged.size() - 15);
            // The values run from 0x7FFFFFF0 to 0x7FFFFFFE, just below the largest signed 32-bit
            // number, where adding a small offset would overflow.
            uint32_t huge = 0x7FFFFFF0u + rng() % 15;
            damaged.replace(at, 4, Le32(huge));
        }
        LogCapture log;
        STestMesh* mesh = new STestMesh;
        bool ok = ReadImage(mesh, damaged);
        // Only the cut files have a fixed result. Flipped or overwritten bytes may still form a
        // readable file, so for those the round just has to get through the read and the release.
        if (mustFail) {
            EXPECT_FALSE(ok) << "round " << round;
            EXPECT_TRUE(log.Has("Load Failed! ")) << "round " << round;
        }
        mesh->Release();
    }
    source->Release();
}
