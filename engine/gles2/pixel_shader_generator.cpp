// The pixel (fragment) shader text of a shader key.
#include <cstdarg>
#include <cstdio>

#include "engine/gles2/shader_generator.h"
#include "engine/gles2/shader_text.h"

namespace {

using gles2text::SShaderText;

// Uniform ids of the state applier.
enum {
    // Samplers take consecutive ids from here: Texture2 is 5 + 2 = 7 and its alpha companion is 13
    // + 2 = 15. The colour block ends where the alpha block begins, so sampler numbers must stay
    // within 0 to 7. Terrain type 3 with a light map goes up to Texture6, id 11.
    U_TEXTURE0 = 5,
    U_TEXTURE0_ALPHA = 13,
    U_TFACTOR = 30,
    U_ALPHA_AND_SCALE = 31,
    U_FOG_COLOR = 33,
    U_AMBIENT = 34,
    U_BUMP_MAT = 35,
    U_BUMP_SCALE = 36,
    U_BUMP_OFFSET = 37,
    U_EDGE_COLOR = 38,
    U_EYE_DIR = 39,
    U_TEXCOORD_SPEED = 41,
    U_BLOOM_LUMINANCE = 42,
    U_TEXCOORD_OFFSET = 43,
    U_TEXCOORD_WEIGHT = 44,
    U_BLOOM_INTENSITY = 45,
    U_BASE_INTENSITY = 46,
    U_BLOOM_SATURATION = 47,
    U_BASE_SATURATION = 48,
    U_DOF_COC_FILTER = 50,
    U_PRE_PIXEL_PERCENT = 51,
    U_BASE_PIXEL_PERCENT = 52,
    U_LIGHT_DIRECTION = 54,
    U_LIGHT_COLOR = 55,
    U_NOISE_TIME2 = 60,
    U_NOISE_DISTORTION_POWER = 61,
    U_NOISE_HEIGHT_POWER = 62,
};

// Builds one shader by appending to t in source order: declarations (D methods), varyings, then
// the body, where L methods write lighting and T methods the closing steps. Uniform names are
// recorded under their ids along the way. A body line that reads a uniform or varying must be
// written under the same flags that declared it, or the shader will not compile. Text accumulates
// in t, so one object serves one Generate call.
class SPixelWriter {
public:
    SPixelWriter(const SPreShaderConfig& key, SUniformMap* map)
        : k(key), t(map), pf(key.nPixelFlags), vf(key.nVertexFlags), kind(key.nVertexKind)
    {
        // The count bounds the loops over k.Stages, so a negative one becomes 0 and a large one is
        // cut to MAX_PIXEL_STAGES, which keeps the index inside the array.
        stages = key.nStageCount < 0 ? 0 : (key.nStageCount > MAX_PIXEL_STAGES ? MAX_PIXEL_STAGES : key.nStageCount);
        lit = SGLES2IsLitKind(kind);
        // Kind 4 may take directional light although it is not a lit kind, so DLight and LDir work
        // for it while pointLit stays false.
        dirLit = lit || kind == 4;
        color = SGLES2HasVertexColor(kind);
        pointLit = lit && (vf & VF_POINT_LIGHT);
    }

    std::string Generate()
    {
        // The type picks the whole layout of the shader, and each branch writes its own
        // declarations and main. A type outside 0 to 14 adds no text.
        const int32_t type = k.nPixelType;
        if (type == 0)
            Type0();
        else if (type >= 1 && type <= 3)
            Terrain(type);
        else if (type == 4)
            Combiner();
        else if (type == 5)
            DepthOnly();
        else if (type == 6)
            Projected();
        else if (type == 7)
            RadialBlur();
        else if (type == 8)
            BrightPass();
        else if (type == 9 || type == 10)
            Blur(type == 9);
        else if (type == 11)
            BloomCombine();
        else if (type == 12)
            DepthOfField();
        else if (type == 13 || type == 14)
            Noise(type);
        return t.s;
    }

private:
    // ---- Declarations
    void DTFactor()
    {
        // Bit 2 asks for the closing TFactor multiply and bit 4 holds it back in the combiner, yet
        // either one declares TFactor, because combiner stages can read it as an argument or blend
        // factor. Those stages do not check the flags, so a key whose stages use TFactor needs one
        // of the two bits.
        if (pf & 6) {
            t.Uniform(U_TFACTOR, "TFactor", "uniform mediump    vec4    TFactor;\n");
        }
        // AlphaAndScale packs three values: x is the alpha-test threshold, y scales the colour
        // after TFactor and z scales it after Diffuse. It is declared when any of the three uses
        // can occur.
        if ((pf & 0x82) || (color && (pf & PF_DIFFUSE))) {
            t.Uniform(U_ALPHA_AND_SCALE, "AlphaAndScale", "uniform mediump    vec4\tAlphaAndScale;\n");
        }
    }
    void DFog()
    {
        if (pf & PF_FOG) {
            t.Uniform(U_FOG_COLOR, "FogColor", "uniform lowp       vec4\tFogColor;\n");
        }
    }
    void DLight()
    {
        // This is the same test as in LDir, so the lines LDir writes find their three uniforms.
        // Change both together.
        if (dirLit && (pf & PF_DIRECTIONAL_LIGHT)) {
            t.Uniform(U_LIGHT_DIRECTION, "wLightDirection", "uniform mediump vec3    wLightDirection;\n");
            t.Uniform(U_LIGHT_COLOR, "wLightColor", "uniform lowp    vec4    wLightColor;\n");
            t.Uniform(U_AMBIENT, "wAmbientColor", "uniform lowp    vec4    wAmbientColor;\n");
        }
    }
    void DEdge()
    {
        if (pf & 0x60) {
            t.Uniform(U_EDGE_COLOR, "EdgeColor", "uniform mediump    vec4\tEdgeColor;\n");
            t.Uniform(U_EYE_DIR, "EyeDir", "uniform mediump    vec3\tEyeDir;\n");
        }
    }
    // The alpha texture of stage record `stage`, sampled as sampler s.
    void DAlpha(int stage, int s)
    {
        // The record index and the sampler number differ once an earlier stage has no texture:
        // with stage 0 untextured and stage 1 textured, Stages[1] is read here while the sampler
        // is Texture0Alpha, id 13.
        if (k.Stages[stage].nHasAlphaTexture) {
            t.f("uniform sampler2D\tTexture%dAlpha;\n", s);
            t.Reg(U_TEXTURE0_ALPHA + s, Fmt("Texture%dAlpha", s));
        }
    }
    void DSamplers()
    {
        // Samplers are numbered by textured stages, not by stage index. With stages 0 and 2
        // textured and stage 1 not, the text declares Texture0 and Texture1 (ids 5 and 6).
        // Combiner counts j in the same way, and the two must agree or a stage would read another
        // stage's texture.
        int s = 0;
        for (int i = 0; i < stages; ++i) {
            const SPixelStageProperty& st = k.Stages[i];
            if (!st.nHasTexture) continue;
            t.f("%s%s;\n", st.nCubeMap ? "uniform samplerCube   " : "uniform sampler2D     ", Fmt("Texture%d", s).c_str());
            t.Reg(U_TEXTURE0 + s, Fmt("Texture%d", s));
            DAlpha(i, s);
            // This sits after the texture check, so a bump stage must have a texture for its three
            // uniforms to be declared.
            if (st.nBumpStage) {
                t.Uniform(U_BUMP_MAT, "BumpMat", "uniform mediump    vec4\tBumpMat;");
                t.Uniform(U_BUMP_SCALE, "BumpScale", "uniform mediump    float\tBumpScale;");
                t.Uniform(U_BUMP_OFFSET, "BumpOffset", "uniform mediump    float\tBumpOffset;");
            }
            ++s;
        }
    }
    void DGroup()
    {
        DTFactor();
        DFog();
        DEdge();
        DSamplers();
    }
    void Varyings()
    {
        // GLSL ES links a varying that the pixel shader reads only if the vertex shader declares
        // it with the same type, so these conditions must match the vertex side.
        t("\n");
        gles2text::KindVaryings(t, kind, true);
        // Mask 0x61 joins the directional light with the two edge flags, the users of the normal
        // in this text. Kinds 8, 12 and 18 declare it whatever the flags say.
        if ((lit && (pf & 0x61)) || kind == 8 || kind == 12 || kind == 18) t("varying mediump    vec4\tNormal;\n");
        if (lit && (pf & PF_DIRECTIONAL_LIGHT)) t("varying mediump    vec4\tViewPos;\n");
        if (lit && (vf & VF_POINT_LIGHT)) t("varying lowp       vec4    VSLightColor;\n");
        // One varying serves two users: x is the fog factor read by TFog and y the alpha written
        // by TDof, so either flag declares it.
        if ((pf & PF_FOG) || (vf & VF_DOF)) t("varying mediump    vec4\tExtraInterpolation;\n");
        // Type 14 must not get this varying, because its main declares a local variable of the
        // same name.
        if (k.nPixelType == 13) t("varying mediump    vec2    NoiseTexCoord;\n");
        // The eight flags are consecutive bits starting at VF_TRANS_TEXCOORD0; the bit shifted by
        // 2 declares TransTexCoord2.
        for (int i = 0; i < 8; ++i)
            if (vf & (VF_TRANS_TEXCOORD0 << i)) t.f("varying mediump vec4 TransTexCoord%d;\n", i);
        t("\n");
    }

    // ---- Tails
    // The alpha texture of stage record `stage` (sampler s) read at coordinate `coord`.
    void TAlpha(const char* c, int stage, int s, const std::string& coord)
    {
        // The alpha comes from the red channel of a second texture, replacing the alpha of the
        // first. It has to be written before the alpha test so that the test sees the replaced
        // value.
        if (k.Stages[stage].nHasAlphaTexture) t.f("    %s.a = texture2D( Texture%dAlpha, %s ).r;\n", c, s, coord.c_str());
    }
    void TTest(const char* c)
    {
        // The comparison includes equality: with a threshold of 0.0 a fully transparent pixel is
        // dropped, while the slightest alpha above it is kept.
        if (pf & PF_ALPHA_TEST) t.f("    if( %s.a <= AlphaAndScale.x ) discard;\n", c);
    }
    void TFog(const char* c)
    {
        // The fog factor counts visibility: 1.0 keeps the surface colour, 0.0 gives pure FogColor.
        // Alpha is left alone.
        if (pf & PF_FOG) t.f("    %s.rgb = mix( FogColor.rgb, %s.rgb, ExtraInterpolation.x );\n", c, c);
    }
    void TMask(const char* c)
    {
        // Derives alpha from brightness: black becomes transparent, a channel sum of 0.05 gives
        // 0.5, and a sum of 0.1 or more is opaque. In Tail this follows the fog, so the fogged
        // colour is what gets measured.
        if (pf & PF_ALPHA_FROM_COLOR) {
            t.f("    mediump float ColorMask = %s.r + %s.g + %s.b;\n", c, c, c);
            t.f("    %s.a = clamp( ColorMask * 10.0, 0.0, 1.0 );\n", c);
        }
    }
    void TOut(const char* c)
    {
        // The three weights add up to 1.0, so white stays white; pure red becomes a gray of
        // 0.212671. Alpha passes through unchanged.
        if (pf & PF_GRAY) {
            t.f("    lowp float Gray = 0.212671 * %s.r + 0.715160 * %s.g +  0.072169 * %s.b;\n", c, c, c);
            t.f("    %s.rgb = vec3( Gray );\n", "gl_FragColor");
            t.f("    %s.a = %s.a;\n", "gl_FragColor", c);
        } else {
            t.f("    %s = %s;\n", "gl_FragColor", c);
        }
    }
    void TDof()
    {
        // Replaces the alpha already written to gl_FragColor, so it must come after TOut or its
        // value would be overwritten.
        if (vf & VF_DOF) t.f("    %s.a = ExtraInterpolation.y;\n", "gl_FragColor");
    }
    void Tail(const char* c)
    {
        // The usual ending of a main. The order matters: fog and mask change the working variable,
        // TOut copies it to the output, TDof then overrides the output alpha. The closing brace is
        // written here, so nothing may follow in the body.
        TFog(c);
        TMask(c);
        TOut(c);
        TDof();
        t("}\n");
    }

    // ---- Lighting
    // True when it wrote the directional lines (which declare TNormal).
    bool LDir()
    {
        // Adds ambient, diffuse and optional specular light to WorldLightColor, which the caller
        // must have declared already, from LStart or from a light map. The return value tells the
        // caller whether TNormal now exists, since declaring it twice in one scope is an error.
        if (!(dirLit && (pf & PF_DIRECTIONAL_LIGHT))) return false;
        t("    WorldLightColor.rgb   += wAmbientColor.rgb;\n");
        t("    mediump vec3 TNormal     = normalize( Normal.xyz );\n");
        // wLightDirection runs from the light towards the surface, hence the minus: a normal of
        // (0,0,1) under a light direction of (0,0,-1) gives a dot of -1 and full power 1.0.
        // Surfaces turned away clamp to 0.
        t("    float LightingPower   = max( -dot( TNormal, wLightDirection ), 0.0 );\n");
        t("    WorldLightColor.rgb   += wLightColor.rgb * LightingPower;\n");
        if (k.nSpecular) {
            // Negating the normalized ViewPos gives the direction back to the eye, and subtracting
            // the light direction adds the direction to the light. Their normalized sum is the
            // half vector, compared with the normal at a fixed exponent of 16.
            t("    mediump vec3 HalfV        = normalize( -normalize( ViewPos.xyz ) - wLightDirection );\n");
            t("    mediump float Specular = pow( max( dot( TNormal, HalfV ), 0.0 ), 16.0 );\n");
            t("    WorldLightColor.rgb    += wLightColor.rgb * Specular;\n");
        }
        return true;
    }
    void LStart()
    {
        // Declares the light accumulator for shaders without a light map. It starts from the
        // vertex shader's point light or from zero, and LDir adds to it. Without the directional
        // flag nothing is declared, and callers use VSLightColor directly.
        if (!(pf & PF_DIRECTIONAL_LIGHT)) return;
        if (pointLit)
            t("    lowp vec4 WorldLightColor = VSLightColor;\n");
        else
            t("    lowp vec4 WorldLightColor = vec4( 0.0 );\n");
    }
    void LEdge(const char* c, const char* n)
    {
        // Replace wins when both edge flags are set. EyeDir points into the scene, so a normal
        // facing the viewer gives 1 + (-1) = 0 and a silhouette gives 1 + 0 = 1: the colour grows
        // towards the outline. In replace mode the facing parts therefore turn black. The normal
        // named by n must already be declared.
        if (pf & PF_EDGE_REPLACE) {
            t("   mediump  vec3 TeyeDir  = normalize( EyeDir );\n");
            t.f("    mediump float Power  = clamp( 1.0 + dot( %s, TeyeDir ), 0.0, 1.0 );\n", n);
            t.f("    %s.rgb = EdgeColor.rgb * Power;\n", c);
        } else if (pf & PF_EDGE_ADD) {
            t("    mediump vec3 TeyeDir  = normalize( EyeDir );\n");
            t.f("    mediump float Power  = clamp( 1.0 + dot( %s, TeyeDir ), 0.0, 1.0 );\n", n);
            t.f("    %s.rgb   += EdgeColor.rgb * Power;\n", c);
        }
    }
    void TFLines()
    {
        // Works on a variable that has to be called ResultColor. The scale in y applies to rgb
        // alone, so alpha is just multiplied by TFactor.a.
        t("    ResultColor.rgb = ResultColor.rgb * TFactor.rgb;\n");
        t("    ResultColor.rgb *= AlphaAndScale.y;\n");
        t("    ResultColor.a\t *= TFactor.a;\n");
    }
    void TFactorOrOne()
    {
        // Declares ResultColor, so it must be the first line to use that name in main. The alpha
        // test belongs to the TFactor branch; the constant 1.0 branch leaves any test to the
        // caller.
        if (pf & PF_TFACTOR) {
            t("lowp vec4 ResultColor = TFactor;\n\t\t\t\t\t\t ResultColor.rgb *= AlphaAndScale.y;\n");
            TTest("ResultColor");
        } else {
            t("lowp vec4 ResultColor = vec4( 1.0 );\n");
        }
    }
    void Texture0Head()
    {
        // Declares Texture0 whether or not stage 0 is marked as textured, because the kinds that
        // use this head always sample it. No light or edge uniforms are declared, so their bodies
        // must not call LDir or LEdge.
        t.Uniform(U_TEXTURE0, "Texture0", "uniform sampler2D Texture0;\n");
        DAlpha(0, 0);
        DTFactor();
        DFog();
        Varyings();
    }

    // ---- Type 0
    void Type0()
    {
        // The directional flag takes part in choosing the branch: kinds 5, 7 and 8 match the
        // simple branches only without it. A combination that no branch accepts ends in the last
        // one, which paints constant opaque red.
        const bool dir = (pf & PF_DIRECTIONAL_LIGHT) != 0;
        if (kind == 3 || (kind == 5 && !dir)) {
            DTFactor();
            DFog();
            Varyings();
            t("void main( )\n\t\t\t\t\t {\n");
            TFactorOrOne();
            Tail("ResultColor");
        } else if (kind == 2 || (kind == 7 && !dir)) {
            DTFactor();
            DFog();
            Varyings();
            t("void main( )\n\t\t\t\t\t{\n");
            if (pf & PF_DIFFUSE) {
                t("    lowp vec4 ResultColor = Diffuse;\n\t\t\t\t\t\t     ResultColor.rgb *= AlphaAndScale.z;\n");
                if (pf & PF_TFACTOR) TFLines();
                // In this untextured branch the test follows the multiplies, so the combined alpha
                // is compared. The textured branches below test before multiplying: a texel alpha
                // of 0.6 with TFactor.a 0.5 and threshold 0.5 passes there and is written as 0.3.
                TTest("ResultColor");
            } else {
                // The TFactor-or-one line carries its own alpha test.
                TFactorOrOne();
                if (!(pf & PF_TFACTOR)) TTest("ResultColor");
            }
            Tail("ResultColor");
        } else if (kind == 4) {
            Texture0Head();
            t("void main( )\n\t\t\t\t\t{\n");
            t("    lowp vec4 ResultColor = texture2D( Texture0, TexCoord0 );\n");
            TAlpha("ResultColor", 0, 0, "TexCoord0");
            TTest("ResultColor");
            if (pf & PF_TFACTOR) TFLines();
            Tail("ResultColor");
        } else if (kind == 1 || kind == 10 || kind == 15 || kind == 17 || (kind == 8 && !dir)) {
            Texture0Head();
            t("void main( )\n");
            t("{\n");
            t("    lowp vec4 ResultColor = texture2D( Texture0, TexCoord0 );\n");
            TAlpha("ResultColor", 0, 0, "TexCoord0");
            TTest("ResultColor");
            if (pf & PF_DIFFUSE) {
                t("    ResultColor.rgb = ResultColor.rgb * Diffuse.rgb;\n");
                t("    ResultColor.rgb *= AlphaAndScale.z;\n");
                // Kinds 15 and 17 take just the rgb of the vertex colour and keep the texture's
                // alpha.
                if (kind != 15 && kind != 17) t("    ResultColor.a   *= Diffuse.a;\n");
            }
            if (pf & PF_TFACTOR) {
                t("    ResultColor.rgb = ResultColor.rgb * TFactor.rgb;\n");
                t("    ResultColor.rgb *= AlphaAndScale.y;\n");
                t("    ResultColor.a   *= TFactor.a;\n");
            }
            Tail("ResultColor");
        } else if (kind == 6 || kind == 12 || kind == 18) {
            DLight();
            DGroup();
            Varyings();
            t("void main( )\n");
            t("{\n");
            t("    lowp vec4 ResultColor = texture2D( Texture0, TexCoord0 );\n");
            TAlpha("ResultColor", 0, 0, "TexCoord0");
            TTest("ResultColor");
            if (dir) {
                LStart();
                LDir();
                // The factor 2.0 makes a light of 0.5 neutral, so lighting can brighten the
                // texture up to twice as well as darken it. The point-light branch follows the
                // same convention.
                t("    ResultColor.rgb = WorldLightColor.rgb * ResultColor.rgb * 2.0;\n");
            } else if (pointLit) {
                t("    ResultColor.rgb = VSLightColor.rgb * ResultColor.rgb * 2.0;\n");
            }
            if (pf & 0x60) {
                // The kinds in this branch are all lit, so with the directional flag LDir has
                // certainly declared TNormal; without it the edge code needs its own declaration.
                if (!dir) t("    mediump vec3 TNormal = normalize( Normal.xyz );\n");
                LEdge("ResultColor", "TNormal");
            }
            if (pf & PF_TFACTOR) TFLines();
            Tail("ResultColor");
        } else if (kind == 13) {
            DLight();
            DGroup();
            Varyings();
            t("void main( )\n\t\t\t\t\t{\n");
            t("   lowp vec4 ResultColor = texture2D( Texture0, TexCoord0 );\n");
            TAlpha("ResultColor", 0, 0, "TexCoord0");
            // The edge comes before the light here, so the edge colour is itself lit. For kinds 6,
            // 12 and 18 it is applied after lighting and keeps its own brightness.
            if (pf & 0x60) {
                if (!dir) t("   lowp vec3 TNormal = normalize( Normal.xyz );\n");
                LEdge("ResultColor", "TNormal");
            }
            if (pf & PF_LIGHT_MAP) {
                // The light map takes the place of LStart: it declares WorldLightColor, and point
                // and directional light add to it. Calling LStart as well would declare the name
                // twice. It reads Texture1, so the light map's stage must be the second textured
                // one.
                t("   lowp vec4 WorldLightColor = texture2D( Texture1, TexCoord1 );\n");
                TTest("ResultColor");
                if (pointLit) t("    WorldLightColor.rgb += VSLightColor.rgb;\n");
                if (dir) LDir();
                t("   ResultColor.rgb = ResultColor.rgb * WorldLightColor.rgb * 2.0;\n");
            } else {
                TTest("ResultColor");
                if (dir) {
                    LStart();
                    LDir();
                    t("    ResultColor.rgb = ResultColor.rgb * WorldLightColor.rgb * 2.0;\n");
                } else if (pointLit) {
                    t("    ResultColor.rgb = ResultColor.rgb * VSLightColor.rgb * 2.0;\n");
                }
            }
            if (pf & PF_TFACTOR) {
                t("   ResultColor.rgb  = ResultColor.rgb * TFactor.rgb;\n");
                t("   ResultColor.rgb  *= AlphaAndScale.y;\n");
                t("   ResultColor.a    *= TFactor.a;\n");
            }
            Tail("ResultColor");
        } else {
            t("void main(){ gl_FragColor = vec4(1.0,0.0,0.0,1.0);}");
        }
    }

    // ---- Types 1 to 3: layered terrain
    void Terrain(int type)
    {
        DLight();
        DFog();
        // Layers are pairs of a tiled colour texture and a mask, so types 1, 2 and 3 use 1, 2 and
        // 3 pairs. The samplers come from this count and not from the stage records, and a light
        // map takes the next number: Texture4 for type 2.
        const int layers = type == 1 ? 2 : (type == 2 ? 4 : 6);
        const char* pad = type == 3 ? "uniform sampler2D       Texture%d;\n" : "uniform sampler2D     Texture%d;\n";
        for (int d = 0; d < layers; ++d) {
            t.f(pad, d);
            t.Reg(U_TEXTURE0 + d, Fmt("Texture%d", d));
        }
        const bool lightMap = (pf & PF_LIGHT_MAP) != 0;
        if (lightMap) {
            t.f("uniform sampler2D     Texture%d;\n", layers);
            t.Reg(U_TEXTURE0 + layers, Fmt("Texture%d", layers));
        }
        Varyings();
        t("void main( )\n");
        t("{\n");
        if (type == 1) {
            // A single layer is masked in rgb alone and keeps the base texture's alpha. The
            // layered types below weight all four channels by each mask and add the products, so
            // brightness holds when the masks add up to 1.
            t("    lowp vec4 ResultColor    = texture2D( Texture0,\tTransTexCoord0.xy );\n");
            if (!(pf & PF_NO_ALPHA_MASK)) {
                t("    lowp vec4 Alpha          = texture2D( Texture1,\tTexCoord0 );\n");
                t("    ResultColor.rgb          = ResultColor.rgb * Alpha.rgb;\n");
            }
        } else {
            t("    lowp vec4 color           = texture2D( Texture0,\tTransTexCoord0.xy );\n");
            t("    lowp vec4 alpha           = texture2D( Texture1,\tTexCoord0 );\n");
            t("    lowp vec4 ResultColor     = color* alpha;\n");
            t("    color                     = texture2D( Texture2, TransTexCoord1.xy );\n");
            t("    alpha                     = texture2D( Texture3, TexCoord0 );\n");
            t("    ResultColor               += color * alpha;\n");
            if (type == 3) {
                t("    color                     = texture2D( Texture4, TransTexCoord2.xy );\n");
                t("    alpha                     = texture2D( Texture5, TexCoord0 );\n");
                t("    ResultColor               += color * alpha;\n");
            }
        }
        const bool dir = (pf & PF_DIRECTIONAL_LIGHT) != 0;
        if (lightMap || dir) {
            if (lightMap)
                t.f("    lowp vec4 WorldLightColor= texture2D( Texture%d, TexCoord1 );\n", layers);
            else
                t("    lowp vec4 WorldLightColor = vec4( 0.0 );\n");
            if (pointLit) t("    WorldLightColor.rgb      += VSLightColor.rgb;\n");
            if (dir) LDir();
            t("    ResultColor.rgb          =  ResultColor.rgb * WorldLightColor.rgb * 2.0;\n");
        }
        // The steps of Tail are written out without TMask, so the alpha-from-colour flag has no
        // effect on terrain.
        TFog("ResultColor");
        TOut("ResultColor");
        TDof();
        t("}\n");
    }

    // ---- Type 4: texture-stage combiner
    static std::string Coord(int32_t source)
    {
        // Values 0 to 255 name a plain vertex coordinate, and a single bit from 0x100 up names a
        // transformed one: 2 gives TexCoord2, 0x400 gives TransTexCoord2. Anything else, such as a
        // negative value or two bits at once, falls back to TransTexCoord0.
        if (source >= 0 && source <= 255) return Fmt("TexCoord%d", source);
        for (int i = 0; i < 8; ++i)
            if (source == (0x100 << i)) return Fmt("TransTexCoord%d", i);
        return "TransTexCoord0";
    }
    static bool IsPlain(int32_t source) { return source >= 0 && source <= 255; }

    void Sample(const std::string& name, int stage, int s, bool afterBump)
    {
        const SPixelStageProperty& st = k.Stages[stage];
        const std::string c = Coord(st.nTexCoordSource), sampler = Fmt("Texture%d", s);
        // The terrain's vertices leave the projective divide of their generated coordinates to the
        // pixel (its shadow divides by w itself): a projected texture on a ground tile divides here.
        const bool undivided = k.nVertexKind == 16 && k.nProjectiveDivide && !k.nDivideByW && k.nAutoCoordMode >= 1 &&
                               k.nAutoCoordMode <= 6 && !IsPlain(st.nTexCoordSource) &&
                               st.nTexCoordSource == static_cast<int32_t>(k.nAutoCoordTarget);
        const std::string xy = undivided ? "( " + c + ".xy / " + c + ".z )" : c + ".xy";
        if (st.nCubeMap) {
            // A plain coordinate has two components, so it is padded with 0.0 to make the
            // direction vector a cube map needs. Transformed ones carry their own third component.
            if (IsPlain(st.nTexCoordSource))
                t.f("    %s = textureCube( %s, vec3( %s, 0.0 ) );\n", name.c_str(), sampler.c_str(), c.c_str());
            else
                t.f("    %s = textureCube( %s, %s.xyz );\n", name.c_str(), sampler.c_str(), c.c_str());
        } else if (afterBump) {
            // BumpTex is declared by the bump stage in Combiner, which must come before this one.
            // TCoord is scratch and is overwritten.
            t.f("    TCoord.xy = %s + BumpTex; %s = texture2D( %s, TCoord.xy );\n", xy.c_str(), name.c_str(), sampler.c_str());
        } else {
            t.f("%s = texture2D( %s, %s );", name.c_str(), sampler.c_str(), xy.c_str());
        }
        TAlpha(name.c_str(), stage, s, xy);
    }

    void ColorArg(int n, int32_t a, int stage, int s, bool afterBump)
    {
        // Fills all four channels of Color n from one source. The sources are tested in this order
        // and the first match wins; with none set, Color n keeps the value it had. A kind without
        // a vertex colour has no Diffuse varying, so 1.0 stands in for it.
        if (a & 0x1) {
            if (color)
                t.f("Color%d = Diffuse;", n);
            else
                t.f("Color%d = vec4( 1.0 );", n);
        } else if (a & 0x2) {
            t.f("Color%d = Color;", n);
        } else if (a & 0x8) {
            t.f("Color%d = TFactor;", n);
        } else if (a & 0x10) {
            t.f("Color%d = Temp;", n);
        } else if (a & 0x20) {
            t.f("Color%d = TempA;", n);
        } else if (a & 0x4) {
            Sample(Fmt("Color%d", n), stage, s, afterBump);
        }
        // Complement runs before the alpha spread, so the flags combine: 0xC4 samples the texture,
        // inverts it, then copies its alpha to every channel, giving 1.0 - texture.a.
        if (a & 0x40) t.f("Color%d = vec4( 1.0 ) - Color%d;", n, n);
        if (a & 0x80) t.f("Color%d = vec4(Color%d.a);", n, n);
    }

    void AlphaArg(int n, int32_t value, int stage, int s)
    {
        const SPixelStageProperty& st = k.Stages[stage];
        const std::string c = Coord(st.nTexCoordSource), sampler = Fmt("Texture%d", s);
        // Alpha arguments are matched as whole values, not as bits, so an unlisted value,
        // including 2, reads the alpha of the running Color.
        switch (value) {
        case 1:
            if (color)
                t.f("Color%d.a = Diffuse.a;", n);
            else
                t.f("Color%d.a = 1.0;", n);
            break;
        case 4:
            if (st.nCubeMap)
                t.f("TCoord  = textureCube( %s, %s.xyz ); Color%d.a = TCoord.a;", sampler.c_str(), c.c_str(), n);
            else
                t.f("TCoord\t = texture2D( %s, %s.xy);Color%d.a = TCoord.a;", sampler.c_str(), c.c_str(), n);
            break;
        case 8:
            if (n == 2)
                t("Color2.a = TFactor.a ;");
            else
                t.f("Color%d.a = TFactor.a;", n);
            break;
        case 16: t.f("Color%d.a = Temp.a;", n); break;
        case 32: t.f("Color%d.a = TempA.a;", n); break;
        default: t.f("Color%d.a = Color.a;", n); break;
        }
    }

    void CombinerStage(int stage, int s, bool afterBump)
    {
        const SPixelStageProperty& st = k.Stages[stage];
        const int32_t op = st.nColorOp, aop = st.nAlphaOp;
        const std::string c = Coord(st.nTexCoordSource), sampler = Fmt("Texture%d", s);
        // Loads just the arguments the operation reads: op 17 takes three, op 2 passes on the
        // second and op 1 the first. Skipping the others saves texture reads.
        if (op == 17) ColorArg(0, st.nColorArg0, stage, s, afterBump);
        if (op != 2) ColorArg(1, st.nColorArg1, stage, s, afterBump);
        if (op != 1) ColorArg(2, st.nColorArg2, stage, s, afterBump);
        if (aop == 17) AlphaArg(0, st.nAlphaArg0, stage, s);
        // ColorArg has already filled the alpha of Color1, so a separate load is written only when
        // the alpha argument differs. A texture alpha counts as loaded when the colour argument
        // sampled the texture.
        if (st.nAlphaArg1 != st.nColorArg1 && aop != 2) {
            if (!(st.nAlphaArg1 == 4 && (st.nColorArg1 & 0x4))) AlphaArg(1, st.nAlphaArg1, stage, s);
        }
        if (st.nAlphaArg2 != st.nColorArg2 && aop != 1) {
            if (st.nAlphaArg2 == 4 && (st.nColorArg2 & 0x4)) {
            } else if (st.nAlphaArg2 == 4 && st.nColorArg1 == 4) {
                // The texel is already in Color1, so its alpha is copied to avoid a second sample
                // of the same texture.
                t("Color2.a = Color1.a;");
            } else {
                AlphaArg(2, st.nAlphaArg2, stage, s);
            }
        }
        // Combines the arguments into the running Color, which the next stage can read. Op 8 with
        // 0.75 and 0.5 gives (0.75 + 0.5 - 0.5) * 2 = 1.5. Numbers without a case, such as 1, 10,
        // 14 and 20, pass Color1 on. Op 11 reads Diffuse and therefore needs a kind with a vertex
        // colour.
        switch (op) {
        case 2: t("Color = Color2;"); break;
        case 3: t("Color = Color1 * Color2;"); break;
        case 4: t("Color = Color1 * Color2 * 2.0;"); break;
        case 5: t("Color = Color1 * Color2 * 4.0;"); break;
        case 6: t("Color = Color1 + Color2;"); break;
        case 7: t("Color = Color1 + Color2 - 0.5;"); break;
        case 8: t("Color = ( Color1 + Color2 - 0.5 ) * 2.0;"); break;
        case 9: t("Color = Color1 - Color2;"); break;
        case 11: t("Color = Color1 * Diffuse.a + Color2 * ( 1.0 - Diffuse.a );"); break;
        case 12:
            if (st.nAlphaArg1 == 4) {
                t("Color = Color1 * Color1.a + Color2 * ( 1.0 - Color1.a );");
            } else if (st.nAlphaArg2 == 4) {
                t("Color = Color1 * Color2.a + Color2 * ( 1.0 - Color2.a );");
            } else {
                t.f("TCoord = texture2D( %s, %s.xy );", sampler.c_str(), c.c_str());
                t("Color = Color1 * TCoord.a + Color2 * ( 1.0 - TCoord.a );");
            }
            break;
        case 13: t("Color = Color1 * TFactor.a + Color2 * ( 1.0 - TFactor.a );"); break;
        case 15: t("Color = Color1 * Color.a + Color2 * ( 1.0 - Color.a );"); break;
        case 16: t("Color.r = dot( Color1.rgb, Color2.rgb ); Color.g = Color.r; Color.b = Color.r;"); break;
        case 17: t("Color = Color0 + Color1 * Color2;"); break;
        case 18: t("Color.rgb = Color1.rgb + Color2.rgb * Color1.a;"); break;
        case 19: t("Color = Color1 + Color2 * Color2.a;"); break;
        default: t("Color = Color1;"); break;
        }
        // Most colour statements above write all four channels, so an alpha op equal to the colour
        // op needs no line of its own. An alpha op of 0 leaves alpha as the colour statement left
        // it.
        if (aop != 0 && aop != op) {
            switch (aop) {
            case 2: t("Color.a = Color2.a;"); break;
            case 3: t("Color.a = Color1.a * Color2.a;"); break;
            case 4: t("Color.a = Color1.a * Color2.a * 2.0;"); break;
            case 5: t("Color.a = Color1.a * Color2.a * 4.0;"); break;
            case 6: t("Color.a = Color1.a + Color2.a;"); break;
            case 7: t("Color.a = Color1.a + Color2.a - 0.5;"); break;
            case 8: t("Color.a = ( Color1.a + Color2.a - 0.5 ) * 2.0;"); break;
            case 9: t("Color.a = ( Color1.a - Color2.a );"); break;
            case 11: t("Color.a = mix( Color1.a, Color2.a, Diffuse.a );"); break;
            case 12:
                t.f("TCoord = texture2D( %s, %s.xy );", sampler.c_str(), c.c_str());
                t("Color.a = mix( Color1.a , Color2.a ,TCoord.a );");
                break;
            case 13: t("Color.a = mix( Color1.a, Color2.a, TFactor.a );"); break;
            case 15: t("Color.a = mix( Color1.a, Color2.a, Color.a );"); break;
            case 17: t("Color.a = Color0.a + Color1.a * Color2.a;"); break;
            default: t("Color.a = Color1.a;"); break;
            }
        }
        // Saves the result for later stages, which read it through argument bits 0x10 and 0x20.
        // Temp and TempA have no initial value, so a stage may read one only after an earlier
        // stage stored to it.
        if (st.nResultTarget & 0x10) t("Temp = Color;");
        if (st.nResultTarget & 0x20) t("TempA = Color;");
    }

    void Combiner()
    {
        DLight();
        DGroup();
        Varyings();
        t("void main( )\n");
        t("{\n");
        // Starting from 1.0 lets the first stage modulate with the running Color and get its other
        // argument back unchanged.
        t("    mediump vec4 Color  = vec4(1.0);\n");
        t("    mediump vec4 Color1 = vec4(1.0);\n");
        t("    mediump vec4 Color2 = vec4(1.0);\n");
        t("    mediump vec4 TCoord;\n");
        t("    mediump vec4 Temp;\n");
        t("    mediump vec4 Color0 = vec4(1.0);\n");
        t("    mediump vec4 TempA;\n");
        int combined = 0, bumpStage = -1;
        bool lightMapped = false, dirWritten = false;
        // i walks the stage records and j the samplers, which moves on only past textured stages,
        // as in DSamplers. At most one bump stage and one light-map stage fit in a key, because
        // each declares its variables in main under fixed names.
        for (int i = 0, j = 0; i < stages; ++i) {
            const SPixelStageProperty& st = k.Stages[i];
            if (st.nBumpStage) {
                // Samplers are numbered by textured stages: the bump map is sampler j.
                const std::string c = Coord(st.nTexCoordSource);
                t.f("    vec4 BumpColor = texture2D( Texture%d, %s.xy );\n", j, c.c_str());
                // Expands the stored 0 to 1 range to -1 to 1, so 0.5 means no shift. The next line
                // runs x and w through the 2x2 matrix in BumpMat: raw values of 0.75 and 0.5 with
                // BumpMat (0.1, 0, 0, 0.1) shift the coordinate by (0.05, 0).
                t("    BumpColor = BumpColor * 2.0 - 1.0;\n");
                t("    vec2 BumpTex = vec2( BumpColor.x ) * vec2( BumpMat.x, BumpMat.z ) + vec2( BumpColor.w ) * vec2( BumpMat.y, BumpMat.w );\n");
                if (st.nColorOp == 20)
                    t("    float Luminance = BumpColor.r * BumpScale + BumpOffset;\n");
                else
                    t("    float Luminance = 1.0;\n");
                bumpStage = i;
            }
            if (!st.nLightMapStage) {
                // The bump offset applies to the stage record directly after the bump stage and to
                // no other.
                CombinerStage(i, j, bumpStage >= 0 && i == bumpStage + 1);
                ++combined;
            } else if (combined > 0) {
                const std::string c = Coord(st.nTexCoordSource);
                t.f("lowp vec4 WorldLightColor = texture2D( Texture%d, %s.xy );", j, c.c_str());
                if (pointLit) t("    WorldLightColor.rgb += VSLightColor.rgb;\n");
                // The result is kept across stages because the edge code after the loop has to
                // know whether TNormal exists.
                dirWritten = LDir() || dirWritten;
                t("Color.rgb = Color.rgb * WorldLightColor.rgb * 2.0;");
                if (st.nResultTarget & 0x10) t("Temp = Color;");
                if (st.nResultTarget & 0x20) t("TempA = Color;");
                lightMapped = true;
            }
            if (st.nHasTexture) ++j;
        }
        // Without a light map the light is applied once, after the last stage. The directional
        // flag presumes a kind that dirLit covers: LDir adds nothing for others, and the zero
        // start would turn the colour black.
        if (combined > 0 && !lightMapped) {
            if (pf & PF_DIRECTIONAL_LIGHT) {
                if (pointLit)
                    t("    lowp vec4 WorldLightColor = VSLightColor;\n");
                else
                    t("    lowp vec4 WorldLightColor = vec4(0.0 );");
                dirWritten = LDir() || dirWritten;
                t("    Color.rgb = Color.rgb * WorldLightColor.rgb * 2.0;");
            } else if (pointLit) {
                t("    Color.rgb = Color.rgb * VSLightColor.rgb * 2.0;");
            }
        }
        if (combined > 0) {
            // Bits 2 and 8 ask for a closing multiply by TFactor and Diffuse; bits 4 and 0x10
            // cancel it. A value of 6 in the first pair therefore declares TFactor but does not
            // multiply here.
            if ((pf & 6) == 2) {
                t("    Color.rgb = Color.rgb * TFactor.rgb;\n");
                t("    Color.rgb *= AlphaAndScale.y;\n");
                t("    Color.a   = Color.a * TFactor.a;\n");
            }
            if (color && (pf & 0x18) == 8) {
                t("    Color.rgb = Color.rgb * Diffuse.rgb;\n");
                t("    Color.rgb *= AlphaAndScale.z;\n");
                t("    Color.a = Color.a * Diffuse.a;\n");
            }
            // Unlike the textured branches of type 0, the combiner tests alpha after the TFactor
            // and Diffuse multiplies.
            if (pf & PF_ALPHA_TEST) t("if( Color.a <= AlphaAndScale.x ) discard;");
            // The mask is measured before edge and fog here, whereas Tail measures it after the
            // fog. Moving it would change which pixels turn transparent.
            TMask("Color");
            if (pf & 0x60) {
                if (!dirWritten) t("vec3 TNormal = normalize( Normal.xyz );");
                LEdge("Color", "TNormal");
            }
            if (pf & PF_FOG) t("Color.rgb = mix( FogColor.rgb, Color.rgb, ExtraInterpolation.x );");
            if (pf & PF_GRAY)
                TOut("Color");
            else
                t("gl_FragColor = Color;");
        } else {
            t("gl_FragColor = vec4( 1.0 );");
        }
        if (vf & VF_DOF) t("gl_FragColor.a = ExtraInterpolation.y;");
        t("}\n");
    }

    // ---- Fixed post-effect and special types
    void DepthOnly()
    {
        // Without an alpha test the colour is a constant and Texture0 is never read, so no uniform
        // is registered. With the test, the texture is sampled just to discard transparent pixels;
        // the colour written is zero either way.
        if (!(pf & PF_ALPHA_TEST)) {
            t("uniform sampler2D \t\tTexture0;\n\t\t\t\t\t\t varying mediump vec2 \tTexCoord0;\n\t\t\t\t\t\t void main( )\n"
              "\t\t\t\t\t\t{\n\t\t\t\t\t\t\tgl_FragColor\t= vec4( 0.0 );\n\t\t\t\t\t\t}\n");
            return;
        }
        t.Uniform(U_TEXTURE0, "Texture0", "uniform sampler2D\t\tTexture0;\n");
        t.Uniform(U_ALPHA_AND_SCALE, "AlphaAndScale", "uniform mediump vec4\tAlphaAndScale;\n");
        t("varying mediump vec2\tTexCoord0;\n");
        t("void main( )\n\t\t\t\t\t\t{\n\t\t\t\t\t\t\tlowp vec4 ResultColor = texture2D( Texture0, TexCoord0 );\n"
          "\t\t\t\t\t\t\tif( ResultColor.a <= AlphaAndScale.x )\n\t\t\t\t\t\t\t\tdiscard;\n"
          "\t\t\t\t\t\t\tgl_FragColor = vec4(0.0);\n\t\t\t\t\t\t}\n");
    }
    void Projected()
    {
        // The declarations sit inside the fixed text, so names are registered by hand. FogColor is
        // declared in both variants but registered only where it is read. The coordinate is
        // divided by w in the pixel, and the texture's alpha is scaled by 0.784.
        t.Reg(U_TEXTURE0, "Texture0");
        if (pf & PF_FOG) {
            t.Reg(U_FOG_COLOR, "FogColor");
            t("\tuniform\t\tsampler2D\t\tTexture0;\t\tuniform\t\tlowp vec4\t\tFogColor;\t\tvarying\t\tmediump "
              "vec4\tTransTexCoord0;\t\tvarying \tmediump vec4   \tExtraInterpolation;\t\tvoid main( )\t\t{\t\t\tlowp "
              "vec4 color\t\t= texture2D( Texture0, TransTexCoord0.xy / TransTexCoord0.w );\t\t\tcolor.a\t\t\t\t*= "
              "0.784;\t\t\tcolor.rgb\t\t\t= mix( FogColor.rgb, color.rgb, ExtraInterpolation.x );\t\t\tgl_FragColor\t\t= "
              "color;\t\t}");
        } else {
            t("\tuniform\t\tsampler2D\t\tTexture0;\t\tuniform\t\tlowp vec4\t\tFogColor;\t\tvarying\t\tmediump "
              "vec4\tTransTexCoord0;\t\tvoid main( )\t\t{\t\t\tlowp vec4 color\t\t= texture2D( Texture0, "
              "TransTexCoord0.xy / TransTexCoord0.w );\t\t\tcolor.a\t\t\t\t*= 0.784;\t\t\tgl_FragColor\t\t= "
              "color;\t\t}");
        }
    }
    void RadialBlur()
    {
        t.Reg(U_TEXTURE0, "Texture0");
        t.Reg(U_TEXCOORD_SPEED, "TexCoordSpeed");
        t("uniform sampler2D      Texture0;\t\t\t\t\t uniform mediump vec2   TexCoordSpeed;\t\t\t\t\t varying mediump "
          "vec2   TexCoord0;");
        t("void main( )\n");
        t("{\n");
        t("    vec2 UV      = vec2( 0.0 );\n");
        t("    vec4 Color   = vec4( 0.0 );\n");
        t("    for( int nSample = 0; nSample < 5; ++nSample )\n");
        t("    {\n");
        // Each of the five samples shrinks the picture towards its centre: UV 0.1 maps the range 0
        // to 1 onto 0.1 to 0.9, and 0.5 stays at 0.5. UV starts at zero and grows by
        // TexCoordSpeed, and the factor 0.2 averages the sum. Alpha comes from one unshifted
        // sample.
        t("        vec2 TexCoord = UV + ( vec2(1.0 ) - UV - UV ) * TexCoord0;\n");
        t("        Color += texture2D( Texture0, TexCoord );\n");
        t("        UV\t  += TexCoordSpeed;\n");
        t("    }\n");
        t("    Color.rgb\t\t\t= Color.rgb * 0.2;\n");
        t("    vec4 ColorAlpha\t= texture2D( Texture0, TexCoord0 );\n");
        t("    Color.a\t\t\t= ColorAlpha.a;\n");
        TOut("Color");
        t("    gl_FragColor = Color;");
        t("}\n");
    }
    void BrightPass()
    {
        // Keeps what exceeds the threshold and stretches it back to full range: with a luminance
        // of 0.6, a channel of 0.8 becomes 0.2 / 0.4 = 0.5 and 0.6 or less becomes 0. The
        // threshold must stay below 1.0 because of the divide.
        t.Reg(U_BLOOM_LUMINANCE, "BloomLuminance");
        t.Reg(U_TEXTURE0, "Texture0");
        t("\tuniform sampler2D\t\tTexture0;\t\tuniform lowp float\t\tBloomLuminance;\t\tvarying mediump "
          "vec2\tTexCoord0;\t\tvoid main( )\t\t{\t\t\tlowp vec4 color\t\t= texture2D( Texture0, TexCoord0 "
          ");\t\t\tcolor\t\t\t\t= ( color - BloomLuminance ) / ( 1.0 - BloomLuminance );\t\t\tcolor\t\t\t\t= clamp( "
          "color, vec4( 0.0 ), vec4( 1.0 ) );\t\t\tgl_FragColor\t\t= color;\t\t}");
    }
    void Blur(bool horizontal)
    {
        // The name of element zero gives the location from which the whole array can be set. The
        // weighted sum is not normalized in the shader, so the five weights must add up to 1 for
        // brightness to hold.
        t.Reg(U_TEXCOORD_OFFSET, "TexCoordOffset[0]");
        t.Reg(U_TEXCOORD_WEIGHT, "TexCoordWeight[0]");
        t.Reg(U_TEXTURE0, "Texture0");
        t("uniform sampler2D Texture0;\n");
        t("uniform lowp float TexCoordOffset[5];\n");
        t("uniform lowp float TexCoordWeight[5];\n");
        t("varying mediump vec2 TexCoord0;\n");
        t("void main( )\n");
        t("{\n");
        t("    lowp vec4 color = vec4( 0.0 );\n");
        for (int i = 0; i < 5; ++i) {
            if (horizontal)
                t.f("    color += texture2D(Texture0, TexCoord0 + vec2( TexCoordOffset[%d], 0.0 ) ) * TexCoordWeight[%d];\n", i, i);
            else
                t.f("    color += texture2D( Texture0, TexCoord0 + vec2( 0.0, TexCoordOffset[%d] ) ) * TexCoordWeight[%d];\n", i, i);
        }
        t("    gl_FragColor = color;\n");
        t("}\n");
    }
    void BloomCombine()
    {
        // Texture0 is the bloom and Texture1 the base picture. Saturation 0 gives gray and 1
        // leaves the colour alone. The base is dimmed by the bloom before the two are added, which
        // limits overexposure: base 0.5 and bloom 0.4 give 0.5 * 0.6 + 0.4 = 0.7. Alpha is the
        // base's.
        t.Reg(U_BLOOM_INTENSITY, "BloomIntensity");
        t.Reg(U_BASE_INTENSITY, "BaseIntensity");
        t.Reg(U_BLOOM_SATURATION, "BloomSaturation");
        t.Reg(U_BASE_SATURATION, "BaseSaturation");
        t.Reg(U_TEXTURE0, "Texture0");
        t.Reg(U_TEXTURE0 + 1, "Texture1");
        t(" \tuniform sampler2D\tTexture0;\t  \tuniform sampler2D\tTexture1;\t  \tuniform mediump float\t\tBloomIntensity;\t "
          " \tuniform mediump float\t\tBaseIntensity;\t  \tuniform mediump float\t\tBloomSaturation;\t  \tuniform mediump "
          "float\t\tBaseSaturation;\t  \tvarying mediump vec2\t\tTexCoord0;\t  \tvoid main( )\t\t{\t\t\tlowp vec4 "
          "BaseColor\t\t= texture2D( Texture1, TexCoord0 );\t\t\tlowp vec4 BloomColor\t= texture2D( Texture0, TexCoord0 "
          ");\t\t\tmediump float BaseGray\t= dot( BaseColor.rgb, vec3( 0.3, 0.59, 0.11 ) );\t\t\tmediump float "
          "BloomGay\t= dot( BloomColor.rgb, vec3( 0.3, 0.59, 0.11 ) );\t\t\tBaseColor.rgb\t= mix( vec3( BaseGray  ), "
          "BaseColor.rgb,  BaseSaturation ) * BaseIntensity;\t\t\tBloomColor.rgb\t= mix( vec3( BloomGay  ), "
          "BloomColor.rgb, BloomSaturation) * BloomIntensity;\t\t\tBaseColor.rgb   *= ( 1.0 - clamp( BloomColor.rgb, "
          "vec3( 0.0 ), vec3( 1.0 ) ) );\t\t\tBaseColor.rgb   += BloomColor.rgb;\t\t\tgl_FragColor\t= BaseColor;\t\t}");
    }
    void DepthOfField()
    {
        t.Reg(U_TEXTURE0, "Texture0");
        t.Reg(U_TEXTURE0 + 1, "Texture1");
        t.Reg(U_DOF_COC_FILTER, "DofCoCFilter[0]");
        t.Reg(U_PRE_PIXEL_PERCENT, "PrePixelPercent");
        t.Reg(U_BASE_PIXEL_PERCENT, "BasePixelPercent");
        t("uniform sampler2D Texture0;\n");
        t("uniform sampler2D Texture1;\n");
        t("uniform mediump vec4 DofCoCFilter[12];\n");
        t("uniform mediump vec4 PrePixelPercent;\n");
        t("uniform mediump vec4 BasePixelPercent;\n");
        t("varying mediump vec2 TexCoord0;\n");
        t("void main( )\n");
        t("{\n");
        t("    lowp vec4 Sharp = texture2D( Texture1, TexCoord0 );\n");
        t("    lowp vec4 Low = texture2D( Texture0, TexCoord0 );\n");
        t("    mediump float CenterDepth = Sharp.a;\n");
        // Texture1 carries a depth in its alpha, and 0.5 is in focus: the radius is 0 there and
        // abs(9 - 5) = 4 at 0.9, where the low-resolution radius is 1.6 and the blur share 0.8.
        t("    mediump float BaseDiscRadius = abs( CenterDepth * 10.0 - 5.0 );\n");
        t("    mediump float PreDiscRadius = BaseDiscRadius * 0.4;\n");
        t("    mediump float BaseBlurValue = abs( Sharp.a * 2.0 - 1.0 );\n");
        t("    lowp vec4 Result = mix( Sharp, Low, BaseBlurValue );\n");
        t("    Result.a = Result.a >= CenterDepth ? 1.0 : abs( Result.a * 2.0 - 1.0 );\n");
        t("    Result.rgb = Result.rgb * Result.a;\n");
        // Twelve samples match the size of DofCoCFilter; change both together.
        t("    for( lowp int t = 0; t < 12; ++t )\n");
        t("    {\n");
        t("        mediump vec2 LowCoord = TexCoord0 + PrePixelPercent.xy * DofCoCFilter[t].xy * PreDiscRadius;\n");
        t("        mediump vec2 HighCoord = TexCoord0 + BasePixelPercent.xy * DofCoCFilter[t].xy * BaseDiscRadius;\n");
        t("        lowp vec4 A = texture2D( Texture0, LowCoord );\n");
        t("        lowp vec4 B = texture2D( Texture1, HighCoord );\n");
        t("        lowp vec4 M = mix( B, A, abs( B.a * 2.0 - 1.0 ) );\n");
        // From here alpha is a weight. A sample whose depth value is at least the centre's counts
        // fully; a lower one counts by its own blur, so sharp parts with a lower value do not
        // bleed into a blurred area. The final divide by the summed weights restores brightness.
        t("        M.a = M.a >= CenterDepth ? 1.0 : abs( M.a * 2.0 - 1.0 );\n");
        t("        Result.rgb += M.rgb * M.a;\n");
        t("        Result.a += M.a;\n");
        t("    }\n");
        t("    gl_FragColor = Result / Result.a;\n");
        t("}\n");
    }
    void Noise(int type)
    {
        // The body reads three samplers and Stages[2], so with fewer stages nothing is written or
        // registered. The first three textured stages must supply Texture0 to Texture2.
        if (stages < 3) return;
        DLight();
        DGroup();
        if (type == 14) {
            t("uniform mediump float  NoiseDistortionPower;\n");
            t("uniform mediump vec4   NoiseHeightPower;\n");
            t("uniform mediump vec2   NoiseTime2;\n");
            t.Reg(U_NOISE_TIME2, "NoiseTime2");
        } else {
            t("uniform mediump float  NoiseDistortionPower;\n");
            t("uniform mediump vec4 NoiseHeightPower;\n");
        }
        t.Reg(U_NOISE_DISTORTION_POWER, "NoiseDistortionPower");
        t.Reg(U_NOISE_HEIGHT_POWER, "NoiseHeightPower");
        Varyings();
        t("void main( )\n");
        t("{\n");
        if (type == 14) {
            // Type 14 builds the noise coordinate itself: it measures from the centre of the
            // picture and moves along the outward direction by NoiseTime2. Type 13 receives the
            // coordinate as a varying.
            t("    mediump vec2 NoiseTexCoord = TexCoord0 - vec2( 0.5 );\n");
            t("    mediump vec2 NoiseTexCoordDir = normalize( NoiseTexCoord );\n");
            t("    NoiseTexCoord += NoiseTexCoordDir * NoiseTime2;\n");
        }
        t("    mediump vec4 Noise = texture2D( Texture1, NoiseTexCoord );\n");
        t("    Noise = ( 2.0 * Noise - 1.0 ) * NoiseDistortionPower;\n");
        // The shift grows with the coordinate: with noise 0.25, coordinate 0.5, scale 0.2 and bias
        // 0.1 it is 0.25 * (0.5 * 0.2 + 0.1) = 0.05. Colour and opacity use the same shifted
        // coordinate, so they stay aligned.
        t("    mediump vec2 BaseTexCoord = TexCoord0 + Noise.xy * ( TexCoord0 * NoiseHeightPower.xy + NoiseHeightPower.zw );\n");
        t("    mediump vec4 BaseColor = texture2D( Texture0, BaseTexCoord );\n");
        t("    mediump vec4 OpacityColor = texture2D( Texture2, BaseTexCoord );\n");
        // The opacity texture's red becomes its alpha, so the product below scales the base alpha
        // by it.
        t("    OpacityColor.a\t\t= OpacityColor.r;\n");
        t("    mediump vec4 ResultColor =  BaseColor * OpacityColor;\n");
        if (vf & VF_NOISE_DIFFUSE) {
            // The third stage's colour op decides how the vertex colour joins in, with the same
            // numbers as in CombinerStage: 4 and 5 multiply by 2 and 4, 6 adds, 9 subtracts.
            switch (k.Stages[2].nColorOp) {
            case 4: t("    ResultColor.rgb *= Diffuse.rgb * 2.0;\n"); break;
            case 5: t("    ResultColor.rgb *= Diffuse.rgb * 4.0;\n"); break;
            case 6: t("    ResultColor.rgb += Diffuse.rgb;\n"); break;
            case 9: t("    ResultColor.rgb -= Diffuse.rgb;\n"); break;
            default: t("    ResultColor.rgb *= Diffuse.rgb;\n"); break;
            }
        }
        TFog("ResultColor");
        t("    gl_FragColor = ResultColor;\n");
        t("}\n");
    }

    static std::string Fmt(const char* fmt, int v)
    {
        // The format must hold exactly one integer conversion; a result longer than 63 characters
        // would be cut off.
        char buf[64];
        std::snprintf(buf, sizeof(buf), fmt, v);
        return buf;
    }

    // Held by reference, so the key must outlive the writer.
    const SPreShaderConfig& k;
    SShaderText t;
    uint32_t pf, vf;
    int32_t kind;
    int stages;
    bool lit, dirLit, color, pointLit;
};

}  // namespace

bool SGLES2IsLitKind(int32_t kind)
{
    // This list decides which kinds get light varyings and light code, so adding a kind here also
    // requires its vertex side to supply them.
    return kind == 5 || kind == 6 || kind == 7 || kind == 8 || kind == 12 || kind == 13 || kind == 14 || kind == 18;
}

bool SGLES2HasVertexColor(int32_t kind)
{
    // The kinds whose Diffuse varying may be read; for others the combiner puts 1.0 in its place
    // as an argument. Kinds 7 and 8 are also lit.
    return kind == 1 || kind == 2 || kind == 7 || kind == 8 || kind == 9 || kind == 10 || kind == 15 || kind == 17;
}

bool SGLES2HasVertexBody(int32_t kind) { return kind >= 1 && kind <= 18; }

std::string SGLES2PrecisionHeader(int32_t mode)
{
    // GLSL ES gives fragment shaders no default float precision, and the generated text has
    // unqualified floats such as LightingPower, so one of these headers must stand before it.
    // Modes 1 and 2 mean the same for integers, whose default there is already mediump.
    if (mode == 0) return "precision highp float;\nprecision highp int;\n\n";
    if (mode == 1) return "precision mediump float;\n\n";
    return "precision mediump float;\nprecision mediump int;\n\n";
}

std::string SGLES2GeneratePixelShader(const SPreShaderConfig& key, SUniformMap* map)
{
    // The writer lives for this one expression, which keeps its reference to key valid. The map
    // receives the uniform names that belong to the returned text.
    return SPixelWriter(key, map).Generate();
}
