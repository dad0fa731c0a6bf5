// Shader key, pixel and vertex shader texts, and programs compiled and linked on Mesa.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gles2/shader_generator.h"
#include "file/archive.h"
#include "tests/engine/gles2/gles2_fixture.h"

namespace {

using gles2test::AdapterFixture;

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

SPreShaderConfig Key(int32_t type, int32_t kind, uint32_t pf = 0, uint32_t vf = 0)
{
    SPreShaderConfig k;
    k.nPixelType = type;
    k.nVertexKind = kind;
    k.nPixelFlags = pf;
    k.nVertexFlags = vf;
    return k;
}

TEST(ShaderKey, LayoutDefaultsAndHashes)
{
    SPreShaderConfig k;
    const int32_t* words = reinterpret_cast<const int32_t*>(&k);
    EXPECT_EQ(words[2], 3);
    EXPECT_EQ(words[8 + 4], 1);   // first stage: colour operation
    EXPECT_EQ(words[8 + 6], 2);   // colour argument 0
    EXPECT_EQ(words[280], 0);     // stage count at byte 1120
    EXPECT_EQ(words[281], 1);     // specular
    EXPECT_EQ(words[282], -1);
    EXPECT_EQ(words[283], -1);
    SPreShaderConfig other = k;
    other.nPixelFlags = 0x200;
    EXPECT_NE(SPreShaderConfigKey(k), SPreShaderConfigKey(other));
    EXPECT_EQ(SPreShaderConfigVertexKey(k), SPreShaderConfigVertexKey(other));
    other.nVertexFlags = 2;
    EXPECT_NE(SPreShaderConfigVertexKey(k), SPreShaderConfigVertexKey(other));
}

// A key written field by field in a file version's order reads back into the right fields;
// fields the version lacks keep their defaults.
TEST(ShaderKey, ReaderFollowsTheFileVersion)
{
    struct Case {
        uint32_t version;
        int32_t vertexFlags, target, compilerWord, hasAlpha;
    } cases[] = {{1, 0, 0, -1, 0}, {3, 0x20, 0x100, -1, 0}, {5, 0x20, 0x100, 9, 1}};
    for (const Case& c : cases) {
        std::vector<int32_t> w;
        if (c.version <= 2) w.push_back(1);  // projective divide
        w.insert(w.end(), {0, 0x201, 4, 2, 5});  // specular, pixel flags, type, stages, auto mode
        if (c.version >= 2) w.push_back(0x20);
        w.push_back(6);  // vertex kind
        if (c.version >= 3) w.insert(w.end(), {0x100, 1, 1});
        if (c.version >= 4) w.insert(w.end(), {9, 8});
        for (int s = 0; s < 16; ++s) {
            // alpha args, alpha op, cube, light map, bump, colour args, colour op, result, source,
            // has texture, word, texture matrix, [alpha texture]
            w.insert(w.end(), {2, 2, 2, 1, 0, 0, 0, 2, 4, 1, 3, 2, 0x100, 1, 0, 0});
            if (c.version > 4) w.push_back(1);
        }
        std::string bytes;
        for (int32_t v : w)
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF));
        SGMemArchive in(bytes.data(), static_cast<unsigned>(bytes.size()));
        SPreShaderConfig k;
        SReadPreShaderConfig(in, k, c.version);
        EXPECT_EQ(in.Tell(), bytes.size()) << c.version;
        EXPECT_EQ(k.nSpecular, 0);
        EXPECT_EQ(k.nPixelFlags, 0x201u);
        EXPECT_EQ(k.nPixelType, 4);
        EXPECT_EQ(k.nStageCount, 2);
        EXPECT_EQ(k.nAutoCoordMode, 5);
        EXPECT_EQ(k.nVertexFlags, static_cast<uint32_t>(c.vertexFlags));
        EXPECT_EQ(k.nVertexKind, 6);
        EXPECT_EQ(k.nAutoCoordTarget, static_cast<uint32_t>(c.target));
        EXPECT_EQ(k.nProjectiveDivide, 1);
        EXPECT_EQ(k.nCompilerWord0, c.compilerWord);
        EXPECT_EQ(k.Stages[15].nColorArg1, 4);
        EXPECT_EQ(k.Stages[15].nColorOp, 3);
        EXPECT_EQ(k.Stages[15].nTexCoordSource, 0x100);
        EXPECT_EQ(k.Stages[15].nHasTexture, 1);
        EXPECT_EQ(k.Stages[15].nHasAlphaTexture, c.hasAlpha);
    }
}

// A file cut short: what arrived is read, the fields after the cut keep their defaults.
TEST(ShaderKey, TruncatedRecordKeepsTheDefaultsPastTheEnd)
{
    const uint32_t words[3] = {0, 0x400, 9};  // specular, pixel flags, pixel type (version 4)
    std::string bytes;
    for (uint32_t v : words)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
    bytes.push_back('\x07');  // a stray byte of the stage count
    SGMemArchive in(bytes.data(), static_cast<unsigned>(bytes.size()));
    SPreShaderConfig k;
    SReadPreShaderConfig(in, k, 4);
    EXPECT_EQ(k.nSpecular, 0);
    EXPECT_EQ(k.nPixelFlags, 0x400u);
    EXPECT_EQ(k.nPixelType, 9);
    EXPECT_EQ(k.nVertexKind, 3);
    EXPECT_EQ(k.nCompilerWord1, -1);
    EXPECT_EQ(k.Stages[15].nColorOp, 1);
    EXPECT_TRUE(in.Eof());
}

TEST(PixelShaderText, GoldenTexts)
{
    EXPECT_EQ(SGLES2GeneratePixelShader(Key(0, 9), nullptr), "void main(){ gl_FragColor = vec4(1.0,0.0,0.0,1.0);}");
    EXPECT_EQ(SGLES2GeneratePixelShader(Key(4, 3), nullptr),
              "\n\nvoid main( )\n{\n"
              "    mediump vec4 Color  = vec4(1.0);\n    mediump vec4 Color1 = vec4(1.0);\n"
              "    mediump vec4 Color2 = vec4(1.0);\n    mediump vec4 TCoord;\n    mediump vec4 Temp;\n"
              "    mediump vec4 Color0 = vec4(1.0);\n    mediump vec4 TempA;\n"
              "gl_FragColor = vec4( 1.0 );}\n");
    EXPECT_EQ(SGLES2GeneratePixelShader(Key(15, 3), nullptr), "");
    SPreShaderConfig noise = Key(13, 1);
    noise.nStageCount = 2;
    EXPECT_EQ(SGLES2GeneratePixelShader(noise, nullptr), "");
    EXPECT_EQ(SGLES2PrecisionHeader(2), "precision mediump float;\nprecision mediump int;\n\n");
    EXPECT_EQ(SGLES2PrecisionHeader(0), "precision highp float;\nprecision highp int;\n\n");
    EXPECT_EQ(SGLES2PrecisionHeader(1), "precision mediump float;\n\n");
}

TEST(PixelShaderText, SamplersAreNumberedByTexturedStages)
{
    SPreShaderConfig k = Key(4, 1);
    k.nStageCount = 3;
    for (int i : {0, 2}) {
        k.Stages[i].nHasTexture = 1;
        k.Stages[i].nColorOp = 3;
        k.Stages[i].nColorArg1 = 4;
        k.Stages[i].nColorArg2 = 2;
    }
    k.Stages[1].nColorOp = 2;
    k.Stages[1].nColorArg2 = 1;
    SUniformMap map;
    const std::string text = SGLES2GeneratePixelShader(k, &map);
    EXPECT_TRUE(Has(text, "uniform sampler2D     Texture0;\nuniform sampler2D     Texture1;\n"));
    EXPECT_FALSE(Has(text, "Texture2"));
    EXPECT_TRUE(Has(text, "Color1 = texture2D( Texture0, TexCoord0.xy );"));
    EXPECT_TRUE(Has(text, "Color1 = texture2D( Texture1, TexCoord0.xy );"));
    EXPECT_TRUE(Has(text, "Color2 = Diffuse;Color = Color2;"));
    EXPECT_EQ(map[5].strName, "Texture0");
    EXPECT_EQ(map[6].strName, "Texture1");
    EXPECT_EQ(map[5].nLocation, -1);
}

TEST(PixelShaderText, CombinerPieces)
{
    SPreShaderConfig k = Key(4, 6, PF_GRAY);
    k.nStageCount = 3;
    // Stage 0: cube map through a plain coordinate; stage 1: bump map; stage 2: offset by it.
    k.Stages[0].nHasTexture = 1;
    k.Stages[0].nCubeMap = 1;
    k.Stages[0].nColorArg1 = 4;
    k.Stages[1].nHasTexture = 1;
    k.Stages[1].nBumpStage = 1;
    k.Stages[1].nColorArg1 = 2;
    k.Stages[2].nHasTexture = 1;
    k.Stages[2].nHasAlphaTexture = 1;
    k.Stages[2].nColorArg1 = 4;
    k.Stages[2].nTexCoordSource = 0x200;
    k.nVertexFlags = 0x200;
    const std::string text = SGLES2GeneratePixelShader(k, nullptr);
    EXPECT_TRUE(Has(text, "    Color1 = textureCube( Texture0, vec3( TexCoord0, 0.0 ) );\n"));
    // The bump map is the second textured stage: sampler 1.
    EXPECT_TRUE(Has(text, "    vec4 BumpColor = texture2D( Texture1, TexCoord0.xy );\n"));
    EXPECT_TRUE(Has(text, "    TCoord.xy = TransTexCoord1.xy + BumpTex; Color1 = texture2D( Texture2, TCoord.xy );\n"));
    // The alpha texture is read at the stage's own coordinate.
    EXPECT_TRUE(Has(text, "uniform sampler2D\tTexture2Alpha;\n"));
    EXPECT_TRUE(Has(text, "    Color1.a = texture2D( Texture2Alpha, TransTexCoord1.xy ).r;\n"));
    EXPECT_TRUE(Has(text, "    lowp float Gray = 0.212671 * Color.r + 0.715160 * Color.g +  0.072169 * Color.b;\n"));
}

TEST(PixelShaderText, AProjectedStageOnTheTerrainDividesItsCoordinatesInThePixel)
{
    // The terrain's vertex body leaves the divide of its generated coordinates out (its shadow
    // divides by w itself); the projected texture's stage divides by z.
    SPreShaderConfig k = Key(4, 16, 0, 0x100);
    k.nStageCount = 1;
    k.Stages[0].nHasTexture = 1;
    k.Stages[0].nColorArg1 = 4;
    k.Stages[0].nTexCoordSource = 0x100;
    k.nAutoCoordMode = 5;
    k.nAutoCoordTarget = 0x100;
    k.nProjectiveDivide = 1;
    EXPECT_FALSE(Has(SGLES2GenerateVertexShader(k, nullptr), "AutoTexCoord.xy  / AutoTexCoord.z"));
    EXPECT_TRUE(Has(SGLES2GeneratePixelShader(k, nullptr), "texture2D( Texture0, ( TransTexCoord0.xy / TransTexCoord0.z ) )"));
    // Other kinds divide in the vertex body; the pixel samples as it gets them.
    k.nVertexKind = 6;
    EXPECT_TRUE(Has(SGLES2GenerateVertexShader(k, nullptr), "AutoTexCoord.xy  = AutoTexCoord.xy  / AutoTexCoord.z;"));
    EXPECT_TRUE(Has(SGLES2GeneratePixelShader(k, nullptr), "texture2D( Texture0, TransTexCoord0.xy )"));
    // Without the divide the terrain's coordinates are sampled as they come.
    k.nVertexKind = 16;
    k.nProjectiveDivide = 0;
    EXPECT_TRUE(Has(SGLES2GeneratePixelShader(k, nullptr), "texture2D( Texture0, TransTexCoord0.xy )"));
}

TEST(PixelShaderText, LitBodyRegistersTheLightUniforms)
{
    SPreShaderConfig k = Key(0, 6, PF_DIRECTIONAL_LIGHT | PF_FOG);
    k.nStageCount = 1;
    k.Stages[0].nHasTexture = 1;
    SUniformMap map;
    const std::string text = SGLES2GeneratePixelShader(k, &map);
    EXPECT_EQ(map[34].strName, "wAmbientColor");
    EXPECT_EQ(map[54].strName, "wLightDirection");
    EXPECT_EQ(map[55].strName, "wLightColor");
    EXPECT_EQ(map[33].strName, "FogColor");
    EXPECT_TRUE(Has(text, "    mediump float Specular = pow( max( dot( TNormal, HalfV ), 0.0 ), 16.0 );\n"));
    k.nSpecular = 0;
    EXPECT_FALSE(Has(SGLES2GeneratePixelShader(k, nullptr), "Specular"));
}

TEST(VertexShaderText, PlainPositionKind)
{
    SUniformMap map;
    EXPECT_EQ(SGLES2GenerateVertexShader(Key(0, 3), &map),
              "attribute highp    vec3\tInPosition;\n\nuniform highp      mat4 LocalToScreen;\n\n\n"
              "void main( )\n{\n   gl_Position\t= LocalToScreen * vec4( InPosition, 1.0 );\n}\n");
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].strName, "LocalToScreen");
    EXPECT_EQ(SGLES2GenerateVertexShader(Key(0, 19), nullptr), "");
}

TEST(VertexShaderText, TextureMatricesAndTheAutomaticTarget)
{
    // TransTexCoord0 and 1 are used; the automatic coordinates go to TransTexCoord1.
    SPreShaderConfig k = Key(0, 12, 0, 0x100 | 0x200);
    k.nAutoCoordMode = 2;
    k.nAutoCoordTarget = 0x200;
    SUniformMap map;
    const std::string text = SGLES2GenerateVertexShader(k, &map);
    EXPECT_TRUE(Has(text, "uniform highp mat4  TexMat0;\n"));
    EXPECT_FALSE(Has(text, "TexMat1"));
    EXPECT_TRUE(Has(text, "    TransTexCoord1 = AutoTexCoord;\n"));
    // The skinned body keeps the translation of the texture matrix.
    EXPECT_TRUE(Has(text, "    TransTexCoord0 = ( TexMat0 * vec4( InTexCoord0, 1.0, 0.0 ) );\n"));
    EXPECT_TRUE(Has(text, "AutoCoordMat * vec4( TPosition.xyz, 1.0 )"));
    EXPECT_EQ(map[21].strName, "TexMat0");
    EXPECT_EQ(map[4].strName, "BoneMatries[0]");
    EXPECT_EQ(map.count(22), 0u);
}

TEST(VertexShaderText, AttributesFollowTheKindTable)
{
    EXPECT_STREQ(SGLES2VertexAttributes(12)[3], "InBoneIndex");
    EXPECT_STREQ(SGLES2VertexAttributes(15)[6], "InTexCoord2");
    EXPECT_EQ(SGLES2VertexAttributes(15)[7], nullptr);
    EXPECT_STREQ(SGLES2VertexAttributes(9)[2], "InPointSize");
    EXPECT_EQ(SGLES2VertexAttributes(9)[3], nullptr);
    EXPECT_EQ(SGLES2VertexAttributes(16)[0], nullptr);
}

using ProgramTest = AdapterFixture;

TEST_F(ProgramTest, KeysDifferingInAPixelFlagShareTheVertexShader)
{
    SPreShaderConfig a = Key(0, 4);
    SPreShaderConfig b = Key(0, 4, PF_GRAY);
    SOpenGLES2Program* pa = m_pAdapter->FindOrBuildProgram(a);
    SOpenGLES2Program* pb = m_pAdapter->FindOrBuildProgram(b);
    ASSERT_NE(pa, nullptr) << m_Log.GetString();
    ASSERT_NE(pb, nullptr);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(pa->m_nVertexCrc, pb->m_nVertexCrc);
    EXPECT_EQ(m_pAdapter->GetVertexShaderCount(), 1u);
    EXPECT_EQ(m_pAdapter->GetPixelShaderCount(), 2u);
    EXPECT_EQ(m_pAdapter->FindOrBuildProgram(a), pa);
    // Uniforms of both shaders, looked up after linking.
    ASSERT_EQ(pa->m_Uniforms.count(0), 1u);
    EXPECT_GE(pa->m_Uniforms[0].nLocation, 0);
    EXPECT_GE(pa->m_Uniforms[5].nLocation, 0);
    EXPECT_EQ(glGetAttribLocation(pa->m_nProgram, "InTexCoord0"), 1);
}

TEST(VertexShaderText, NormalMappedSkinnedKindSkinsLikeThePlainOneWithItsTangentFrame)
{
    const std::string plain = SGLES2GenerateVertexShader(Key(0, 12), nullptr);
    const std::string mapped = SGLES2GenerateVertexShader(Key(0, 18), nullptr);
    EXPECT_TRUE(Has(mapped, "uniform highp      mat4\tBoneMatries[24];\n"));
    EXPECT_TRUE(Has(mapped, "attribute highp    vec3\tInTangent;\n"));
    EXPECT_EQ(mapped.substr(mapped.find("void main")), plain.substr(plain.find("void main")));
    // The attributes follow the 76-byte vertex's component order.
    const char* const* names = SGLES2VertexAttributes(18);
    EXPECT_STREQ(names[2], "InTangent");
    EXPECT_STREQ(names[4], "InTexCoord0");
    EXPECT_STREQ(names[6], "InBoneWeight");
    EXPECT_EQ(names[7], nullptr);
}

TEST_F(ProgramTest, KindsWithoutAShaderAreRefusedWithOneLine)
{
    for (int32_t kind : {0, 19}) {
        SPreShaderConfig k = Key(0, kind);
        EXPECT_EQ(m_pAdapter->FindOrBuildProgram(k), nullptr);
        EXPECT_EQ(m_pAdapter->FindOrBuildProgram(k), nullptr);
        EXPECT_EQ(CountLogged("Warning: Vertex Kind " + std::to_string(kind) + " Has No Shader"), 1u);
    }
}

TEST_F(ProgramTest, FailedBuildsLogOnceAndStayFailed)
{
    SPreShaderConfig broken = Key(15, 3);  // no pixel type 15: only the precision header
    EXPECT_EQ(m_pAdapter->FindOrBuildProgram(broken), nullptr);
    EXPECT_EQ(m_pAdapter->FindOrBuildProgram(broken), nullptr);
    const size_t failures = CountLogged("CompileShader Failed: ") + CountLogged("Link Program Failed ");
    EXPECT_EQ(failures, 1u) << m_Log.GetString();
    // Releasing everything forgets the failure: the key is tried again.
    m_pAdapter->ReleaseAllResources();
    EXPECT_EQ(m_pAdapter->FindOrBuildProgram(broken), nullptr);
    EXPECT_EQ(CountLogged("CompileShader Failed: ") + CountLogged("Link Program Failed "), 2u);
}

TEST_F(ProgramTest, PreShaderConfigurationsAreCompiledAtInit)
{
    SPreShaderConfig configs[2] = {Key(0, 4, PF_FOG), Key(0, 1)};
    SPreShaderConfigList list{configs, 2};
    m_pAdapter->SetPreShaderConfigs(&list);
    SDisplayParam display{&m_View, 960, 640, 0, 1, 0};
    ASSERT_EQ(1, m_pAdapter->Init(display, nullptr));
    EXPECT_EQ(m_pAdapter->GetProgramCount(), 2u);
    EXPECT_EQ(m_pAdapter->GetPreShaderConfigCount(), 0u);
    // The fog bit of the pixel flags brought the vertex fog bit with it.
    SPreShaderConfig fog = Key(0, 4, PF_FOG, VF_FOG);
    EXPECT_EQ(m_pAdapter->GetProgramCount(), 2u);
    ASSERT_NE(m_pAdapter->FindOrBuildProgram(fog), nullptr);
    EXPECT_EQ(m_pAdapter->GetProgramCount(), 2u);
    EXPECT_FALSE(Logged("CompileShader Failed"));
}

// ---- The compile matrix: every kind routine on the vertex kinds of the scene's meshes, with
// the fog, grey and lighting bits, as the state transfer completes the key.

struct Routine {
    const char* name;
    SPreShaderConfig key;
};

std::vector<Routine> Routines()
{
    std::vector<Routine> out;
    auto textured = [](SPreShaderConfig& k, int count) {
        k.nStageCount = count;
        for (int i = 0; i < count; ++i) k.Stages[i].nHasTexture = 1;
    };
    SPreShaderConfig k;
    k = SPreShaderConfig();
    textured(k, 1);
    out.push_back({"standard", k});
    for (int layers = 1; layers <= 3; ++layers) {
        k = SPreShaderConfig();
        k.nPixelType = layers;
        for (int i = 0; i < layers; ++i) k.nVertexFlags |= VF_TRANS_TEXCOORD0 << i;
        out.push_back({"terrain", k});
    }
    k = SPreShaderConfig();
    k.nPixelType = 4;
    textured(k, 2);
    k.Stages[0].nColorOp = 3;
    k.Stages[0].nColorArg1 = 4;
    k.Stages[0].nColorArg2 = 1;
    k.Stages[1].nColorOp = 4;
    k.Stages[1].nColorArg1 = 4;
    k.Stages[1].nColorArg2 = 2;
    k.Stages[1].nAlphaOp = 3;
    k.Stages[1].nAlphaArg1 = 4;
    out.push_back({"combiner", k});
    k = SPreShaderConfig();
    k.nPixelType = 5;
    out.push_back({"depth", k});
    k.nPixelFlags = PF_ALPHA_TEST;
    out.push_back({"depth alpha test", k});
    k = SPreShaderConfig();
    k.nPixelType = 6;
    k.nVertexFlags = VF_TRANS_TEXCOORD0;
    k.nAutoCoordMode = 2;
    k.nAutoCoordTarget = 0x100;
    k.nProjectiveDivide = 1;
    k.nDivideByW = 1;
    out.push_back({"projector", k});
    for (int type = 7; type <= 12; ++type) {
        k = SPreShaderConfig();
        k.nPixelType = type;
        out.push_back({"post effect", k});
    }
    for (int type = 13; type <= 14; ++type) {
        k = SPreShaderConfig();
        k.nPixelType = type;
        textured(k, 3);
        if (type == 13) k.nVertexFlags |= VF_NOISE_COORDS;
        out.push_back({"noise particles", k});
    }
    return out;
}

// The bits the state transfer copies from the pixel flags into the vertex flags.
void CompleteKey(SPreShaderConfig& k)
{
    if (k.nPixelFlags & PF_FOG) k.nVertexFlags |= VF_FOG;
    if (k.nPixelFlags & PF_DIRECTIONAL_LIGHT) k.nVertexFlags |= VF_VIEW_POS;
    if (k.nPixelFlags & PF_EDGE_ADD) k.nVertexFlags |= VF_EDGE0;
    if (k.nPixelFlags & PF_EDGE_REPLACE) k.nVertexFlags |= VF_EDGE1;
}

// Keys that are expected not to build, with the reason the texts give.
bool ExpectedToFail(const std::string& routine, int32_t type, int32_t kind, uint32_t pf)
{
    // Kind 4 takes directional lighting but carries no normal varying: the terrain and combiner
    // lighting lines read Normal.
    if (kind == 4 && (pf & PF_DIRECTIONAL_LIGHT) && (routine == "terrain" || routine == "combiner")) return true;
    return false;
}

TEST_F(ProgramTest, EveryRoutineCompilesOnTheMeshKinds)
{
    int built = 0, failed = 0;
    for (const Routine& r : Routines()) {
        for (int32_t kind : {1, 4, 6, 12, 13, 17, 18}) {
            for (uint32_t bits = 0; bits < 8; ++bits) {
                SPreShaderConfig k = r.key;
                k.nVertexKind = kind;
                if (bits & 1) k.nPixelFlags |= PF_FOG;
                if (bits & 2) k.nPixelFlags |= PF_GRAY;
                if (bits & 4) k.nPixelFlags |= PF_DIRECTIONAL_LIGHT;
                CompleteKey(k);
                const size_t before = m_Log.GetString().size();
                SOpenGLES2Program* p = m_pAdapter->FindOrBuildProgram(k);
                const bool fails = ExpectedToFail(r.name, k.nPixelType, kind, k.nPixelFlags);
                if (fails) {
                    ++failed;
                    EXPECT_EQ(p, nullptr) << r.name << " type " << k.nPixelType << " kind " << kind << " bits " << bits;
                    const std::string log = m_Log.GetString().substr(before);
                    EXPECT_TRUE(Has(log, "CompileShader Failed: ") || Has(log, "Link Program Failed "));
                } else {
                    ++built;
                    EXPECT_NE(p, nullptr) << r.name << " type " << k.nPixelType << " kind " << kind << " bits " << bits
                                          << "\n"
                                          << m_Log.GetString().substr(before);
                }
            }
        }
    }
    EXPECT_GT(built, 0);
    EXPECT_GT(failed, 0);
}

// Points: the vertex shader sizes each point from its settings, the pixel shader reads the
// particle's texture across the point; with fog and depth of field too.
TEST_F(ProgramTest, PointSpritesSizeThePointAndSpreadTheTextureAcrossIt)
{
    SPreShaderConfig k = Key(4, 9, PF_COMBINER_NO_DIFFUSE);
    k.nStageCount = 1;
    k.Stages[0].nHasTexture = 1;
    // Texture times the vertex colour, as a particle material's stage.
    k.Stages[0].nColorArg1 = k.Stages[0].nAlphaArg1 = 4;
    k.Stages[0].nColorArg2 = k.Stages[0].nAlphaArg2 = 1;
    k.Stages[0].nColorOp = k.Stages[0].nAlphaOp = 3;
    SUniformMap map;
    const std::string vertex = SGLES2GenerateVertexShader(k, &map);
    EXPECT_TRUE(Has(vertex, "    gl_PointSize = max( clamp( Size, PointSize.y, PointSize.z ), 1.0 );\n")) << vertex;
    EXPECT_EQ(map[63].strName, "PointSize");
    EXPECT_EQ(map[64].strName, "PointScale");
    const std::string pixel = SGLES2GeneratePixelShader(k, nullptr);
    EXPECT_TRUE(Has(pixel, "#define TexCoord0 gl_PointCoord\n")) << pixel;
    EXPECT_TRUE(Has(pixel, "texture2D( Texture0, TexCoord0.xy )")) << pixel;
    EXPECT_TRUE(Has(pixel, "Diffuse")) << pixel;
    for (uint32_t vf : {0u, VF_FOG | VF_DOF}) {
        k.nVertexFlags = vf;
        k.nPixelFlags = PF_COMBINER_NO_DIFFUSE | (vf ? PF_FOG : 0u);
        EXPECT_NE(m_pAdapter->FindOrBuildProgram(k), nullptr) << vf << "\n" << m_Log.GetString();
    }
}

// Kinds beyond the mesh kinds: every vertex body compiles with fog and depth of field, a point
// light and a texture matrix.
TEST_F(ProgramTest, EveryVertexBodyCompiles)
{
    for (int32_t kind = 1; kind <= 17; ++kind) {
        if (kind == 9) continue;
        SPreShaderConfig k = Key(0, kind);
        k.nStageCount = 1;
        k.Stages[0].nHasTexture = 1;
        for (uint32_t vf : {0u, VF_FOG | VF_DOF, VF_POINT_LIGHT | VF_VIEW_POS, uint32_t(VF_TRANS_TEXCOORD0)}) {
            // Texture matrices transform the first texture coordinates: kinds without them have none.
            const bool texCoords = kind != 2 && kind != 3 && kind != 5 && kind != 7;
            if ((vf & VF_TRANS_TEXCOORD0) && !texCoords) continue;
            k.nVertexFlags = vf;
            if (vf & VF_FOG) k.nPixelFlags = PF_FOG;
            else k.nPixelFlags = 0;
            EXPECT_NE(m_pAdapter->FindOrBuildProgram(k), nullptr) << "kind " << kind << " vf " << vf << "\n" << m_Log.GetString();
        }
        // Automatic coordinates of every mode into TransTexCoord0, with and without the divides.
        k.nPixelFlags = 0;
        k.nVertexFlags = VF_TRANS_TEXCOORD0;
        k.nAutoCoordTarget = 0x100;
        for (int32_t mode = 1; mode <= 6; ++mode)
            for (int32_t divide : {0, 1, 2}) {
                k.nAutoCoordMode = mode;
                k.nProjectiveDivide = divide != 0;
                k.nDivideByW = divide == 2;
                EXPECT_NE(m_pAdapter->FindOrBuildProgram(k), nullptr)
                    << "kind " << kind << " mode " << mode << " divide " << divide << "\n" << m_Log.GetString();
            }
    }
}

}  // namespace
