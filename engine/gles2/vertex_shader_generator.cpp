// The vertex shader text of a shader key's vertex part, and the attributes of each vertex kind.
#include <cstdio>
#include <initializer_list>

#include "engine/gles2/shader_generator.h"
#include "engine/gles2/shader_text.h"

namespace {

using gles2text::SShaderText;

// Slots under which uniforms are registered: each goes to t.Uniform() or t.Reg() together with the
// uniform's name. U_TEXMAT0 is a base, to which Tex() adds the matrix number 0 to 7, so slots 21
// to 28 are taken and U_AUTO_COORD_MAT follows directly at 29. A new slot must stay out of that
// range.
enum {
    U_LOCAL_TO_SCREEN = 0,
    U_LOCAL_TO_VIEW = 3,
    U_BONES = 4,
    U_TEXMAT0 = 21,
    U_AUTO_COORD_MAT = 29,
    U_FOG_DISTANCE = 32,
    U_TOTAL_TIME = 40,
    U_DOF_PARAMS = 49,
    U_VIEW_TO_LOCAL = 53,
    U_POINT_LIGHT_COLOR = 56,
    U_POINT_LIGHT_PR = 57,
    U_NOISE_SPEED = 58,
    U_NOISE_TIME = 59,
    U_POINT_SIZE = 63,
    U_POINT_SCALE = 64,
};

// Kind 18 is the skinned kind with a tangent frame: the same body, two more attributes.
bool IsSkinned(int32_t kind) { return kind == 12 || kind == 18; }

// Must list the kinds for which Attributes() declares InNormal. Coords() asks it before declaring
// a local constant InNormal; a kind missing here would get that constant in place of its own
// vertex normal.
bool HasNormal(int32_t kind)
{
    return kind == 5 || kind == 6 || kind == 7 || kind == 8 || IsSkinned(kind) || kind == 13 || kind == 14 ||
           kind == 16;
}

// Builds one vertex shader as text in a single pass. The constructor turns the key into flags,
// Generate() appends declarations and then main(), and the uniforms are registered in the map
// along the way. Declarations and body are written by separate methods that test the same flags,
// so a condition changed in one place has to be changed in its partner too, or the shader uses an
// undeclared name.
class SVertexWriter {
public:
    // The key is kept by reference, so it must outlive the writer. The flags, kind and mode are
    // copied because nearly every method tests them.
    SVertexWriter(const SPreShaderConfig& key, SUniformMap* map)
        : k(key), t(map), vf(key.nVertexFlags), kind(key.nVertexKind), mode(key.nAutoCoordMode)
    {
        lit = SGLES2IsLitKind(kind);
        // Automatic coordinates need both a mode and a target; with either at zero the vertex's
        // own coordinates stay in charge.
        autoCoords = key.nAutoCoordMode != 0 && key.nAutoCoordTarget != 0;
        autoTarget = -1;
        // The target is a single bit from 0x100 upwards: 0x400 equals 0x100 << 2, so autoTarget
        // becomes 2 and Coords() writes TransTexCoord2. That varying is declared from the vertex
        // flags alone, so the key must also carry the matching VF_TRANS_TEXCOORD0 bit.
        for (int i = 0; i < 8 && autoCoords; ++i)
            if (key.nAutoCoordTarget == (0x100u << i)) autoTarget = i;
        // A target that is not exactly one of the eight bits, such as 0x300, falls back to set 0,
        // which keeps the index usable in the generated names.
        if (autoCoords && autoTarget < 0) autoTarget = 0;
    }

    // GLSL wants names declared before use, which fixes the order: attributes, uniforms, varyings,
    // the blur function, then main(). Blur() must follow Dof() because its text reads DofParams,
    // and precede Body(), which calls it.
    std::string Generate()
    {
        // A kind without a body gives an empty string and registers no uniforms, so callers can
        // tell it from a real shader.
        if (!SGLES2HasVertexBody(kind)) return std::string();
        Attributes();
        const bool withPoint = lit;
        if (withPoint) Point();
        Fog();
        Matrices();
        Dof();
        Tex();
        if (IsSkinned(kind)) {
            // The array is registered by its first element, the form GL uses to name an array
            // uniform. The 24 entries limit the bone indices of a vertex to 0 to 23, and the
            // spelling must match the text in Skinned().
            t.Uniform(U_BONES, "BoneMatries[0]", "uniform highp      mat4\tBoneMatries[24];\n");
        }
        // Vegetation() reads TotalTime to drive its swaying pitch.
        if (kind == 15) {
            t.Uniform(U_TOTAL_TIME, "TotalTime", "uniform highp\tfloat\tTotalTime;\n");
        }
        // These are the kinds whose bodies call Noise(). A kind given that call must be added here
        // as well, or its shader would read undeclared uniforms.
        if ((kind == 1 || kind == 17 || kind == 8 || kind == 10) && (vf & VF_NOISE_COORDS)) {
            t.Uniform(U_NOISE_SPEED, "NoiseSpeed", "uniform highp vec2   NoiseSpeed;\n");
            t.Uniform(U_NOISE_TIME, "NoiseTime", "uniform highp float  NoiseTime;\n");
        }
        Varyings();
        Blur();
        Body();
        return t.s;
    }

private:
    // The names and their order agree with the s_Kind lists at the end, which
    // SGLES2VertexAttributes() hands out; change both together. Position is common to all kinds,
    // and one without a case here, such as 3, has nothing else.
    void Attributes()
    {
        t("attribute highp    vec3\tInPosition;\n");
        switch (kind) {
        case 1:
        case 17:
            t("attribute lowp     vec4\tInDiffuse;\n");
            t("attribute mediump  vec2\tInTexCoord0;\n");
            break;
        case 2: t("attribute lowp     vec4\tInDiffuse;\n"); break;
        case 9:
            t("attribute lowp     vec4\tInDiffuse;\n");
            t("attribute mediump  float\tInPointSize;\n");
            // These uniforms belong to the point sprite alone, so they are registered with its
            // attributes. In PointSize, x scales the vertex size, y and z bound it, and w switches
            // the distance scaling on; PointScale holds the terms of that scaling.
            t.Uniform(U_POINT_SIZE, "PointSize", "uniform highp      vec4\tPointSize;\n");
            t.Uniform(U_POINT_SCALE, "PointScale", "uniform highp      vec4\tPointScale;\n");
            break;
        case 4: t("attribute mediump  vec2\tInTexCoord0;\n"); break;
        case 5: t("attribute highp    vec3\tInNormal;\n"); break;
        case 6:
            t("attribute highp    vec3\tInNormal;\n");
            t("attribute mediump  vec2\tInTexCoord0;\n");
            break;
        case 7:
            t("attribute highp    vec3\tInNormal;\n");
            t("attribute lowp     vec4\tInDiffuse;\n");
            break;
        case 8:
            t("attribute highp\tvec3\tInNormal;\n");
            t("attribute lowp     vec4\tInDiffuse;\n");
            t("attribute mediump  vec2\tInTexCoord0;\n");
            break;
        case 10:
            // InPosition0 to InPosition3 are the four columns of a matrix that the body assembles
            // and applies to InPosition.
            for (int i = 0; i < 4; ++i) t.f("attribute highp    vec4\tInPosition%d;\n", i);
            t("attribute lowp     vec4\tInDiffuse;\n");
            t("attribute mediump  vec2\tInTexCoord0;\n");
            t("attribute mediump  vec2\tInTexCoord1;\n");
            break;
        case 11:
            t("attribute mediump  vec2\tInTexCoord0;\n");
            t("attribute mediump  vec2\tInTexCoord1;\n");
            break;
        case 12:
        case 18:
            t("attribute highp    vec3\tInNormal;\n");
            if (kind == 18) {
                t("attribute highp    vec3\tInTangent;\n");
                t("attribute highp    vec3\tInBinormal;\n");
            }
            t("attribute mediump  vec2\tInTexCoord0;\n");
            // Attributes in GLSL ES 1.00 are floating point only, so the indices arrive as a vec4
            // and Skinned() converts them to integers.
            t("attribute mediump  vec4\tInBoneIndex;\n");
            t("attribute mediump  vec4\tInBoneWeight;\n");
            break;
        case 13:
        case 14:
        case 16:
            t("attribute highp    vec3\tInNormal;\n");
            t("attribute mediump  vec2\tInTexCoord0;\n");
            t("attribute mediump  vec2\tInTexCoord1;\n");
            break;
        case 15:
            // As the body uses them: InPosition1 is an offset added last; InPosition2 holds the
            // sway's frequency, amplitude and phase; InTexCoord1 holds width, height and yaw;
            // InTexCoord2 feeds the second matrix, with an angle in w.
            t("attribute highp    vec3 \tInPosition1;\n");
            t("attribute highp    vec3 \tInPosition2;\n");
            t("attribute lowp     vec4 \tInDiffuse;\n");
            t("attribute mediump  vec2\tInTexCoord0;\n");
            t("attribute highp    vec3\tInTexCoord1;\n");
            t("attribute highp    vec4\tInTexCoord2;\n");
            break;
        default: break;
        }
        t("\n");
    }
    // wPointLightPR holds the light's position in xyz and its radius in w. The position must be in
    // view space, since PointLight() subtracts the view-space vertex position from it.
    void Point()
    {
        if (lit && (vf & VF_POINT_LIGHT)) {
            t.Uniform(U_POINT_LIGHT_PR, "wPointLightPR", "uniform highp   vec4    wPointLightPR;\n");
            t.Uniform(U_POINT_LIGHT_COLOR, "wPointLightColor", "uniform lowp    vec4    wPointLightColor;\n");
        }
    }
    // FogDistance.x is where the fog begins and y where it is complete; see FogLines() for the
    // factor.
    void Fog()
    {
        if (vf & VF_FOG) {
            t.Uniform(U_FOG_DISTANCE, "FogDistance", "uniform highp      vec4 FogDistance;\n");
        }
    }
    void Matrices()
    {
        t.Uniform(U_LOCAL_TO_SCREEN, "LocalToScreen", "uniform highp      mat4 LocalToScreen;\n");
        // View space is needed for the normals that kind 8 and the skinned kinds always write, for
        // fog and depth blur (vf & 3), for the lit outputs behind 0x38, and for the reflections of
        // modes 3 and 6. A new use of LocalToView must be covered by this test.
        if (kind == 8 || IsSkinned(kind) || (vf & 3) || (lit && (vf & 0x38)) || mode == 3 || mode == 6) {
            t.Uniform(U_LOCAL_TO_VIEW, "LocalToView", "uniform highp      mat4 LocalToView;\n");
        }
    }
    void Dof()
    {
        if (vf & VF_DOF) {
            t.Uniform(U_DOF_PARAMS, "DofParams", "uniform highp      vec4   DofParams;\n");
        }
    }
    // True when set i is to be filled through its texture matrix. An automatic target wins over
    // the matrix, because both would write the same TransTexCoord. Tex() and Coords() share this
    // test, so a matrix is declared exactly when it is used.
    bool TexMatrix(int i) const { return (vf & (VF_TRANS_TEXCOORD0 << i)) && !(autoCoords && autoTarget == i); }
    void Tex()
    {
        if (autoCoords) {
            t.Uniform(U_AUTO_COORD_MAT, "AutoCoordMat", "uniform highp      mat4\tAutoCoordMat;\n");
            // Reflections are computed in view space and turned back to local space before
            // AutoCoordMat is applied, hence the extra matrix.
            if (mode == 3 || mode == 6) {
                t.Uniform(U_VIEW_TO_LOCAL, "ViewToLocal", "uniform highp      mat4\tViewToLocal;\n");
            }
        }
        for (int i = 0; i < 8; ++i)
            if (TexMatrix(i)) {
                // The name depends on the index, so the declaration is formatted here and the slot
                // registered separately, TexMat3 for example under 24. Coords() multiplies by (u,
                // v, 1, 0), so the translation must sit in the third column of the matrix, not the
                // fourth.
                t.f("uniform highp mat4  TexMat%d;\n", i);
                char name[16];
                std::snprintf(name, sizeof(name), "TexMat%d", i);
                t.Reg(U_TEXMAT0 + i, name);
            }
    }
    void Varyings()
    {
        t("\n");
        // Varyings that a body writes but this class does not declare itself, such as Diffuse and
        // TexCoord0, have to come from this call. A varying the fragment shader reads must have
        // the same type there, or the program does not link.
        gles2text::KindVaryings(t, kind, false);
        // Kind 8 and the skinned kinds write Normal whatever the flags say, so they declare it
        // unconditionally; the other lit kinds write it only under 0x38.
        if ((lit && (vf & 0x38)) || kind == 8 || IsSkinned(kind)) t("varying mediump    vec4\tNormal;\n");
        if (lit && (vf & VF_VIEW_POS)) t("varying mediump    vec4\tViewPos;\n");
        if (lit && (vf & VF_POINT_LIGHT)) t("varying lowp       vec4    VSLightColor;\n");
        // One vector serves two effects: the fog factor goes in x and the depth blur in y.
        if (vf & 3) t("varying mediump    vec4\tExtraInterpolation;\n");
        if (vf & VF_NOISE_COORDS) t("varying mediump    vec2    NoiseTexCoord;\n");
        // This tests the flag rather than TexMatrix(), because the automatic target needs its
        // varying too.
        for (int i = 0; i < 8; ++i)
            if (vf & (VF_TRANS_TEXCOORD0 << i)) t.f("varying mediump vec4 TransTexCoord%d;\n", i);
        t("\n");
    }
    // The blur is 0.5 at the focus distance DofParams.y, falls to 0 at x on the near side, and
    // rises beyond y up to a limit set by w. With x = 100, y = 300, z = 700 and w = 1, a depth of
    // 200 gives -0.5 and returns 0.25, while 500 gives 0.5 and returns 0.75. Both x and z must
    // differ from y, since the differences are divisors.
    void Blur()
    {
        if (!(vf & VF_DOF)) return;
        t("mediump float ComputeDepthBlur( highp float Depth )\n");
        t("{\n");
        t("    highp float f;\n");
        t("    if( Depth < DofParams.y )\n");
        t("    {\n");
        t("\t     f = ( Depth - DofParams.y ) / ( DofParams.y - DofParams.x );\n");
        t("    }\n");
        t("    else\n");
        t("    {\n");
        t("        f = ( Depth - DofParams.y ) / ( DofParams.z - DofParams.y );\n");
        t("        f = clamp( f, 0.0, DofParams.w );\n");
        t("    }\n");
        t("    return f * 0.5 + 0.5;\n");
        t("}\n");
    }

    // The view-space depth is the distance in front of the camera (+Z forward).
    void DofLine(const char* indent) { t.f("%sExtraInterpolation.y = ComputeDepthBlur( ViewSpacePos.z );\n", indent); }

    // The lines of the fog factor and the depth blur up to their expressions; each body spaces
    // them its own way.
    struct SFogLines {
        // Must declare ViewSpacePos and end just before the vec4 operand; the lines that follow,
        // and the copies into ViewPos, use that name.
        const char* view;
        // Must declare PosToCameraDistance up to its equals sign, as the fog expression reads it.
        const char* distance;
        // Starts the assignment to ExtraInterpolation.x; FogLines() supplies the clamp.
        const char* factor;
        // Goes in front of the depth blur line, which has no text of its own here.
        const char* indent;
    };
    // The view-space position of p (a vec3), then the fog and depth-of-field factors from it.
    void FogLines(const SFogLines& l, const char* p)
    {
        t(l.view);
        t.f("vec4( %s, 1.0 );\n", p);
        // The factor is 1 up to FogDistance.x and 0 from y on. With x = 1000 and y = 5000, a
        // distance of 2000 gives 3000 / 4000 = 0.75. Fog uses the straight-line distance to the
        // camera, whereas the depth blur uses only z.
        if (vf & VF_FOG) {
            t(l.distance);
            t("length( ViewSpacePos.xyz );\n");
            t(l.factor);
            t("clamp( ( FogDistance.y - PosToCameraDistance ) / ( FogDistance.y - FogDistance.x ), 0.0, 1.0 );\n");
        }
        if (vf & VF_DOF) DofLine(l.indent);
    }
    // Fog and depth-of-field factors for the position expression p (a vec3).
    bool FogDof(const char* p)
    {
        static const SFogLines instanced = {"    highp vec4 ViewSpacePos = LocalToView * ",
                                            "    highp float PosToCameraDistance = ",
                                            "    ExtraInterpolation.x = ", "    "};
        static const SFogLines plain = {"   highp vec4 ViewSpacePos = LocalToView * ",
                                        "   highp float PosToCameraDistance  = ", "   ExtraInterpolation.x = ", "   "};
        // The result tells the caller whether ViewSpacePos now exists in main(), so that Lit() can
        // copy it instead of transforming the position again.
        if (!(vf & 3)) return false;
        FogLines(kind == 10 ? instanced : plain, p);
        return true;
    }
    void ViewPos(bool declared, const char* copy, const char* compute)
    {
        // The copy variant reads ViewSpacePos, so it may only be chosen when FogDof() has declared
        // that name; otherwise the position is transformed afresh.
        if (!(lit && (vf & VF_VIEW_POS))) return;
        t(declared ? copy : compute);
    }
    // The point light's colour from the view-space position (of p, when the view position is
    // not passed on) and normal (from InNormal, when no edge or view position has it already and
    // the body has not written it).
    void PointLight(const char* p, bool normalWritten)
    {
        if (!(lit && (vf & VF_POINT_LIGHT))) return;
        // Without the varying, a local of the same name is declared, so the lines below can read
        // ViewPos either way. Normal is handled likewise in the next step.
        if (!(vf & VF_VIEW_POS)) t.f("    highp vec4 ViewPos\t      = LocalToView * vec4( %s, 1.0 );\n", p);
        if (!normalWritten && !(vf & 0x38)) t("    highp vec4 Normal    = LocalToView * vec4( InNormal, 0.0 );\n");
        t("    mediump  vec3  VNormal  = normalize( Normal.xyz );\n");
        t("    highp vec3  LightDir = ( wPointLightPR.xyz - ViewPos.xyz );\n");
        t("    highp vec3  LightParam;\n");
        // The distance has to be taken before LightDir is normalized; afterwards its length would
        // be 1.
        t("    LightParam.x         = length( LightDir );\n");
        t("    LightDir             = normalize( LightDir );\n");
        // The falloff is 1 - d² / r², cut off at 0. With a radius of 100, a distance of 50 gives
        // 0.75, and 100 or more gives no light. The radius in w is a divisor and must not be zero.
        t("    LightParam.y         = max( 1.0 -  LightParam.x *  LightParam.x / ( wPointLightPR.w * wPointLightPR.w ), 0.0 );\n");
        t("    LightParam.z         = max( dot( VNormal, LightDir ), 0.0 );\n");
        // Falloff times the cosine at the surface: 0.75 with a cosine of 0.5 leaves 0.375 of the
        // light's colour.
        t("    VSLightColor         = wPointLightColor * (  LightParam.y *  LightParam.z );\n");
    }
    // The reflection lines of modes 3 and 6; the instanced and skinned bodies space them closer.
    void Reflection(const char* p, const char* n, bool compact, const char* last)
    {
        // Only the column width of the names changes with compact; the mathematics is the same for
        // both.
        const int w = compact ? 8 : 14;
        t.f("    highp vec4 %-*s= LocalToView * vec4( %s, 1.0 );\n", w, "ViewP", p);
        t.f("    highp vec4 %-*s= LocalToView * vec4( %s, 0.0 );\n", w, "ViewN", n);
        t.f("    highp vec3 %-*s= -normalize( ViewP.xyz );\n", w, "E");
        t.f("    highp vec3 %-*s= normalize( ViewN.xyz );\n", w, "N");
        // E points from the surface to the eye, which is the origin of view space, and R is E
        // mirrored about the normal. For E = (0.6, 0, -0.8) and N = (0, 0, -1) the dot product is
        // 0.8, so R = (0, 0, -1.6) - E = (-0.6, 0, -0.8).
        t.f("    highp vec3 %-*s= N * dot( E, N ) * 2.0 - E;\n", w, "R");
        t.f("    highp vec4 %-*s= ViewToLocal * vec4( R, 0.0 );\n", w, "LR");
        // The caller's line reads LR and declares AutoTexCoord, so it must come after the lines
        // above.
        t(last);
    }
    // Texture coordinates: automatic ones from position p and normal n, then texture matrices
    // applied to the first set of the vertex.
    void Coords(const char* p, const char* n, bool skinned)
    {
        if (autoCoords) {
            const bool normalMode = mode == 1 || mode == 3 || mode == 4 || mode == 6;
            if (normalMode && !HasNormal(kind) && !skinned)
                t(kind == 10 ? "    highp vec3 InNormal = vec3(0.0,0.0,1.0 );\n" : "    highp vec3 InNormal  = vec3(0.0,0.0,1.0 );\n");
            switch (mode) {
            // Modes 1 and 4 take the normal with w = 0, so a translation in AutoCoordMat has no
            // effect on it.
            case 1:
                if (skinned)
                    t.f("    mediump vec4  AutoTexCoord       = AutoCoordMat * vec4( %s, 0.0 );\n", n);
                else
                    t.f("   mediump vec4 AutoTexCoord         = AutoCoordMat * vec4( %s, 0.0 );\n", n);
                break;
            case 3:
            case 6:
                if (skinned)
                    Reflection(p, n, true, "    mediump vec4  AutoTexCoord       = AutoCoordMat * vec4( LR.xyz, 0.0 );\n");
                else
                    Reflection(p, n, kind == 10, "    mediump vec4 AutoTexCoord= AutoCoordMat * vec4( LR.xyz, 0.0 );\n");
                break;
            case 4:
                if (skinned)
                    t.f("    mediump vec4  AutoTexCoord = AutoCoordMat * vec4( %s, 0.0 );\n", n);
                else
                    t.f("    mediump vec4  AutoTexCoord     = AutoCoordMat * vec4( %s, 0.0 );\n", n);
                break;
            // Modes 2 and 5 take the position with w = 1, so the translation in AutoCoordMat
            // applies.
            case 2:
            case 5:
                if (skinned)
                    t.f("    mediump vec4  AutoTexCoord = AutoCoordMat * vec4( %s, 1.0 );\n", p);
                else
                    t.f("    mediump vec4  AutoTexCoord     = AutoCoordMat * vec4( %s, 1.0 );\n", p);
                break;
            default: break;
            }
            // Only modes 1 to 6 have declared AutoTexCoord; for another mode these lines would
            // name an unknown variable.
            if (mode >= 1 && mode <= 6) {
                if (k.nProjectiveDivide) {
                    // For AutoTexCoord = (8, 6, 2, 4), dividing by w gives xyz = (2, 1.5, 0.5),
                    // while dividing by z gives xy = (4, 3). Skinned kinds divide by z even when
                    // the key asks for w.
                    if (k.nDivideByW && !skinned)
                        t("    AutoTexCoord.xyz = AutoTexCoord.xyz / AutoTexCoord.w;\n");
                    else if (kind != 16 || skinned)
                        t("    AutoTexCoord.xy  = AutoTexCoord.xy  / AutoTexCoord.z;\n");
                }
                t.f("    TransTexCoord%d = AutoTexCoord;\n", autoTarget);
            }
        }
        // Kind 12 included: the matrix acts on (u, v, 1, 0) so that its translation applies.
        for (int i = 0; i < 8; ++i)
            if (TexMatrix(i)) t.f("    TransTexCoord%d = ( TexMat%d * vec4( InTexCoord0, 1.0, 0.0 ) );\n", i, i);
    }
    // Scrolls the first coordinate set linearly: u = 0.2 with a speed of 0.1 and a time of 3 gives
    // 0.5. It needs InTexCoord0 and the two noise uniforms that Generate() declares for certain
    // kinds.
    void Noise()
    {
        if (vf & VF_NOISE_COORDS) t("    NoiseTexCoord = InTexCoord0.xy + NoiseSpeed * NoiseTime;\n");
    }

    void Body()
    {
        // Opens main(); the closing brace is appended after the switch, so a case must not close
        // it itself.
        t(kind == 7 ? "void main( )\n\t\t\t\t\t{\n" : "void main( )\n{\n");
        switch (kind) {
        case 1:
        case 17:
            Lines({"    gl_Position = LocalToScreen * vec4( InPosition, 1.0 );\n", "    TexCoord0   = InTexCoord0;\n",
                   "    Diffuse     = InDiffuse;\n"});
            Unlit("InPosition");
            Noise();
            break;
        case 2:
            Lines({"   gl_Position\t= LocalToScreen * vec4( InPosition, 1.0 );\n", "   Diffuse\t\t= InDiffuse;\n"});
            Unlit("InPosition");
            break;
        case 9: PointSprite(); break;
        case 3:
        case 16:
            Lines({"   gl_Position\t= LocalToScreen * vec4( InPosition, 1.0 );\n"});
            Unlit("InPosition");
            break;
        case 4:
            Lines({"   gl_Position\t= LocalToScreen * vec4( InPosition, 1.0 );\n", "   TexCoord0   = InTexCoord0;\n"});
            Unlit("InPosition");
            break;
        case 5:
            // The lit kinds follow one pattern: position and plain copies, then Lit(), then
            // Coords(). The three strings given to Lit() differ between kinds only in spacing.
            Lines({"    gl_Position = LocalToScreen * vec4( InPosition, 1.0 );\n"});
            Lit("    Normal      = LocalToView * vec4( InNormal, 0.0 );\n", "    ViewPos     = ViewSpacePos;\n",
                "    ViewPos\t= LocalToView * vec4( InPosition, 1.0 );\n");
            Coords("InPosition", "InNormal", false);
            break;
        case 6:
            Lines({"   gl_Position\t= LocalToScreen * vec4( InPosition, 1.0 );\n", "   TexCoord0    = InTexCoord0;\n"});
            Lit("   Normal       = LocalToView * vec4( InNormal, 0.0 );\n", "   ViewPos     = ViewSpacePos;\n",
                "   ViewPos     = LocalToView * vec4( InPosition, 1.0 );\n");
            Coords("InPosition", "InNormal", false);
            break;
        case 7:
            Lines({"gl_Position\t= LocalToScreen * vec4( InPosition, 1.0 );\n\t\t\t\t\t Diffuse\t\t= InDiffuse;\n"});
            Lit("Normal\t\t= LocalToView * vec4( InNormal, 0.0 );\n", "ViewPos\t= ViewSpacePos;\n",
                "ViewPos\t= LocalToView * vec4( InPosition, 1.0 );\n");
            Coords("InPosition", "InNormal", false);
            break;
        case 8:
            // This kind always carries its view-space normal.
            Lines({"    gl_Position\t= LocalToScreen * vec4( InPosition, 1.0 );\n", "    Diffuse     = InDiffuse;\n",
                   "    TexCoord0   = InTexCoord0;\n", "    Normal      = LocalToView * vec4( InNormal, 0.0 );\n"});
            // Null, because Normal was written just above and needs no second assignment.
            Lit(nullptr, "    ViewPos\t    = ViewSpacePos;\n",
                "    ViewPos\t    = LocalToView * vec4( InPosition, 1.0 );\n");
            Coords("InPosition", "InNormal", false);
            Noise();
            break;
        case 10:
            // The four instance columns form M4, which moves the vertex before LocalToScreen; an
            // InPosition3 of (10, 0, 5, 1) shifts it by 10 and 5 in x and z. Fog and automatic
            // coordinates receive TransPos.xyz, so they follow the placed instance and not the
            // shared mesh.
            Lines({"    TexCoord0   = InTexCoord0;\n", "    TexCoord1   = InTexCoord1;\n",
                   "    Diffuse     = InDiffuse;\n", "    highp mat4 M4;\n", "    M4[0]       = InPosition0;\n",
                   "    M4[1]       = InPosition1;\n", "    M4[2]       = InPosition2;\n", "    M4[3]       = InPosition3;\n",
                   "    highp vec4 TransPos\t= M4 * vec4( InPosition, 1.0 );\n",
                   "    gl_Position = LocalToScreen * vec4( TransPos.xyz, 1.0 );\n"});
            Unlit("TransPos.xyz");
            Noise();
            break;
        case 11:
            Lines({"   gl_Position\t= LocalToScreen * vec4( InPosition, 1.0 );\n", "   TexCoord0    = InTexCoord0;\n",
                   "   TexCoord1    = InTexCoord1;\n"});
            Unlit("InPosition");
            break;
        case 12:
        case 18: Skinned(); break;
        case 13:
            Lines({"    gl_Position\t = LocalToScreen * vec4( InPosition, 1.0 );\n",
                   "    TexCoord0    = InTexCoord0;\n", "    TexCoord1    = InTexCoord1;\n"});
            Lit("    Normal       = LocalToView * vec4( InNormal, 0.0 );\n", "    ViewPos      = ViewSpacePos;\n",
                "    ViewPos      = LocalToView * vec4( InPosition, 1.0 );\n");
            Coords("InPosition", "InNormal", false);
            break;
        case 14:
            // This kind writes its coordinates before the lighting.
            Lines({"   gl_Position = LocalToScreen * vec4( InPosition, 1.0 );\n", "   TexCoord0   = InTexCoord0;\n",
                   "   TexCoord1   = InTexCoord1;\n"});
            Coords("InPosition", "InNormal", false);
            Lit("   Normal      = LocalToView * vec4( InNormal, 0.0 );\n", "   ViewPos    = ViewSpacePos;\n",
                "   ViewPos    = LocalToView * vec4( InPosition, 1.0 );\n");
            break;
        case 15: Vegetation(); break;
        default: break;
        }
        t("}\n");
    }

    void Lines(std::initializer_list<const char*> lines)
    {
        for (const char* line : lines) t(line);
    }
    // The unlit kinds: fog and depth of field, then the coordinates, from position p.
    void Unlit(const char* p)
    {
        // The result is dropped, since these bodies write no ViewPos that could reuse the
        // view-space position.
        FogDof(p);
        Coords(p, "InNormal", false);
    }
    // The lit kinds: the view-space normal when an edge or the view position asks for it (null:
    // the kind writes it itself), fog and depth of field, the view position and the point light.
    void Lit(const char* normal, const char* viewCopy, const char* viewCompute)
    {
        // The order matters: Normal first, then FogDof(), which may declare ViewSpacePos, then
        // ViewPos, which may copy it, and the point light last because it reads both Normal and
        // ViewPos.
        if (normal && (vf & 0x38)) t(normal);
        const bool declared = FogDof("InPosition");
        ViewPos(declared, viewCopy, viewCompute);
        PointLight("InPosition", false);
    }

    // One point per vertex: its size in pixels, shrunk with the distance when the material's
    // switch asks for it (the clip w is the distance in front of the camera), kept within the
    // material's least and greatest size and never below one pixel.
    void PointSprite()
    {
        t("    gl_Position = LocalToScreen * vec4( InPosition, 1.0 );\n");
        t("    Diffuse     = InDiffuse;\n");
        t("    highp float Size = InPointSize * PointSize.x;\n");
        t("    if( PointSize.w > 0.0 )\n");
        t("    {\n");
        t("        highp float D = max( gl_Position.w, 0.0 );\n");
        // The size is scaled by w / sqrt(x + y*D + z*D²). With PointScale = (0, 0, 1, 600) and D =
        // 100 the factor is 600 / 100 = 6, so a size of 2 becomes 12. The small lower bound keeps
        // inversesqrt away from zero, where it is undefined.
        t("        Size *= PointScale.w * inversesqrt( max( PointScale.x + PointScale.y * D + PointScale.z * D * D, 0.000001 ) );\n");
        t("    }\n");
        // The outer max comes last so that the one-pixel minimum holds even if the upper limit
        // PointSize.z is smaller.
        t("    gl_PointSize = max( clamp( Size, PointSize.y, PointSize.z ), 1.0 );\n");
        FogDof("InPosition");
    }

    void Skinned()
    {
        t("    TexCoord0              = InTexCoord0;\n");
        t("    mediump  ivec4 BoneIndex  = ivec4( InBoneIndex );\n");
        t("    mediump  vec4  BoneWeight = InBoneWeight;\n");
        // The first influence is applied here and the other three in the loop. Four are always
        // summed, so an unused one needs weight 0 and still an index within the bone array.
        t("    highp mat4  BoneMatrix = BoneMatries[BoneIndex.x];\n");
        t("    highp vec4  TPosition  = BoneMatrix * vec4( InPosition, 1.0 ) * BoneWeight.x;\n");
        t("    highp vec4  TNormal    = BoneMatrix * vec4( InNormal, 0.0 ) * BoneWeight.x;\n");
        t("    for( mediump int nIndex   = 0; nIndex < 3; ++nIndex )\n");
        t("    {\n");
        // Rotating indices and weights together keeps the current influence in x: weights (0.5,
        // 0.3, 0.2, 0) become (0.3, 0.2, 0, 0.5) in the first round. Rotating only one of them
        // would pair bones with the wrong weights.
        t("       BoneIndex          = BoneIndex.yzwx;\n");
        t("       BoneWeight\t      = BoneWeight.yzwx;\n");
        t("       BoneMatrix         = BoneMatries[BoneIndex.x];\n");
        t("       TPosition          +=BoneMatrix * vec4( InPosition, 1.0 ) * BoneWeight.x;\n");
        t("       TNormal            +=BoneMatrix * vec4( InNormal, 0.0 ) * BoneWeight.x;\n");
        t("    }\n");
        // The blended w is replaced by 1 and the sum is not rescaled, so the weights have to add
        // up to 1; a total of 0.9 would pull the vertex towards the local origin.
        t("    gl_Position            = LocalToScreen * vec4( TPosition.xyz, 1.0 );\n");
        t("    Normal                 = LocalToView * vec4( TNormal.xyz, 0.0 );\n");
        // View position is written here without the lit test of ViewPos(), while Varyings()
        // declares it only for lit kinds, so the skinned kinds must count as lit when that flag is
        // set.
        if (vf & 3) {
            static const SFogLines skinned = {"    highp vec4 ViewSpacePos= LocalToView * ",
                                              "    highp float PosToCameraDistance  = ",
                                              "    ExtraInterpolation.x   = ", "    "};
            FogLines(skinned, "TPosition.xyz");
            if (vf & VF_VIEW_POS) t("    ViewPos                = ViewSpacePos;\n");
        } else if (vf & VF_VIEW_POS) {
            t("    ViewPos                = LocalToView * vec4( TPosition.xyz, 1.0 );\n");
        }
        // True, because Normal has been written above from the blended normal; a version made from
        // InNormal would ignore the bones.
        PointLight("TPosition.xyz", true);
        Coords("TPosition.xyz", "TNormal.xyz", true);
    }

    void Vegetation()
    {
        // Pitch is amplitude * sin(frequency * time + phase): with InPosition2 = (2, 0.1, 0), a
        // time of pi/4 gives 0.1. M4 scales and turns the vertex; at yaw 0 a width of 4 takes x =
        // 1 to 2, so -1 to 1 spans the full width. M4 must be complete before MT4 is begun,
        // because x and y of the sine and cosine vector are then overwritten. InPosition1 is added
        // last, so neither matrix affects it.
        static const char* const lines[] = {
            "   Diffuse    = InDiffuse;\n",
            "   TexCoord0  = InTexCoord0;\n",
            "   highp\tfloat CurrentPitch  = InPosition2.y * sin( InPosition2.x * TotalTime + InPosition2.z );\n",
            "   mediump\tvec4 sp_cp_yawsp_yawcp;\n",
            "   sp_cp_yawsp_yawcp.x\t\t= sin( CurrentPitch );\n",
            "   sp_cp_yawsp_yawcp.y\t\t= cos( CurrentPitch );\n",
            "   sp_cp_yawsp_yawcp.z\t\t= sin( InTexCoord1.z );\n",
            "   sp_cp_yawsp_yawcp.w\t\t= cos( InTexCoord1.z );\n",
            "   highp\tmat4  M4;\n",
            "   M4[0][0] = sp_cp_yawsp_yawcp.w * InTexCoord1.x * 0.5;\n",
            "   M4[0][1] = 0.0;\n",
            "   M4[0][2] = sp_cp_yawsp_yawcp.z * InTexCoord1.x * 0.5;\n",
            "   M4[0][3] = 0.0;\n",
            "   M4[1][0] = sp_cp_yawsp_yawcp.z * sp_cp_yawsp_yawcp.x * InTexCoord1.y;\n",
            "   M4[1][1] = sp_cp_yawsp_yawcp.y * InTexCoord1.y;\n",
            "   M4[1][2] = sp_cp_yawsp_yawcp.w * sp_cp_yawsp_yawcp.x * InTexCoord1.y;\n",
            "   M4[2][0] = -sp_cp_yawsp_yawcp.z * sp_cp_yawsp_yawcp.y * InTexCoord1.x * 0.5;\n",
            "   M4[2][1] = -sp_cp_yawsp_yawcp.x * InTexCoord1.x * 0.5;\n",
            "   M4[2][2] = sp_cp_yawsp_yawcp.w * sp_cp_yawsp_yawcp.y * InTexCoord1.x * 0.5;\n",
            "   M4[2][3] = 0.0;\n",
            "   M4[3][0] = 0.0;\n",
            "   M4[3][1] = 0.0;\n",
            "   M4[3][2] = 0.0;\n",
            "   M4[3][3] = 1.0;\n",
            "   highp mat4 MT4;\n",
            "   sp_cp_yawsp_yawcp.x\t= sin( InTexCoord2.w );\n",
            "   sp_cp_yawsp_yawcp.y\t= cos( InTexCoord2.w );\n",
            "   mediump float fOneMinusCos\t\t= 1.0 - sp_cp_yawsp_yawcp.y;\n",
            "   highp vec3 fX2_fY2_fZ2;\n\n",
            "   fX2_fY2_fZ2.x\t\t\t= InTexCoord2.x * InTexCoord2.x;\n",
            "   fX2_fY2_fZ2.y\t\t\t= InTexCoord2.y * InTexCoord2.y;\n",
            "   fX2_fY2_fZ2.z\t\t\t= InTexCoord2.z * InTexCoord2.z;\n",
            "   highp vec3 fXYM_fXZM_fYZM;\n\n",
            "   fXYM_fXZM_fYZM.x  \t\t= InTexCoord2.x * InTexCoord2.y * fOneMinusCos;\n",
            "   fXYM_fXZM_fYZM.y  \t\t= InTexCoord2.x * InTexCoord2.z * fOneMinusCos;\n",
            "   fXYM_fXZM_fYZM.z  \t\t= InTexCoord2.y * InTexCoord2.z * fOneMinusCos;\n",
            "   highp vec4 fXSin_fYSin_fZSin;\n\n",
            "   fXSin_fYSin_fZSin.x\t= InTexCoord2.x * sp_cp_yawsp_yawcp.x;\n",
            "   fXSin_fYSin_fZSin.y\t= InTexCoord2.y * sp_cp_yawsp_yawcp.x;\n",
            "   fXSin_fYSin_fZSin.z\t= InTexCoord2.z * sp_cp_yawsp_yawcp.x;\n",
            "   MT4[0][0] = fX2_fY2_fZ2.x * fOneMinusCos + sp_cp_yawsp_yawcp.y;\n",
            "   MT4[0][1] = fXYM_fXZM_fYZM.x + fXSin_fYSin_fZSin.z;\n",
            "   MT4[0][2] = fXYM_fXZM_fYZM.z - fXSin_fYSin_fZSin.y;\n",
            "   MT4[0][3] = 0.0;\n",
            "   MT4[1][0] = fXYM_fXZM_fYZM.x - fXSin_fYSin_fZSin.z;\n",
            "   MT4[1][1] = fX2_fY2_fZ2.y * fOneMinusCos + sp_cp_yawsp_yawcp.y;\n",
            "   MT4[1][2] = fXYM_fXZM_fYZM.z + fXSin_fYSin_fZSin.x;\n",
            "   MT4[1][3] = 0.0;\n",
            "   MT4[2][0] = fXYM_fXZM_fYZM.y + fXSin_fYSin_fZSin.y;\n",
            "   MT4[2][1] = fXYM_fXZM_fYZM.z - fXSin_fYSin_fZSin.x;\n",
            "   MT4[2][2] = fX2_fY2_fZ2.z * fOneMinusCos + sp_cp_yawsp_yawcp.y;\n",
            "   MT4[2][3] = 0.0;\n",
            "   MT4[3][0] = 0.0;\n",
            "   MT4[3][1] = 0.0;\n",
            "   MT4[3][2] = 0.0;\n",
            "   MT4[3][3] = 1.0;\n",
            "   highp vec4 WPos = M4 * vec4( InPosition, 1.0 );\n",
            "   WPos\t\t\t = MT4* vec4( WPos.xyz, 1.0 );\n",
            "   WPos.xyz\t\t+= InPosition1;\n",
            "   gl_Position\t= LocalToScreen * vec4( WPos.xyz, 1.0 );\n",
        };
        for (const char* line : lines) t(line);
        // Fog and depth blur use WPos, so they are taken at the swayed and placed vertex.
        if (vf & 3) {
            static const SFogLines vegetation = {"   highp vec4 ViewSpacePos = LocalToView * ",
                                                 "   highp float PosToCameraDistance  = ",
                                                 "   ExtraInterpolation.x  = ", "   "};
            FogLines(vegetation, "WPos.xyz");
        }
        // This kind has no normal attribute, so for the modes that need one Coords() declares the
        // constant InNormal named here.
        Coords("WPos.xyz", "InNormal", false);
    }

    const SPreShaderConfig& k;
    // Collects the shader text in s and takes the uniform registrations; it is built on the
    // caller's map.
    SShaderText t;
    uint32_t vf;
    int32_t kind;
    int32_t mode;
    bool lit;
    bool autoCoords;
    // Stays -1 while autoCoords is false, so test that flag before using the index.
    int autoTarget;
};

// Attribute names per vertex kind, ended by a null pointer so that a caller can walk a list
// without a count. The spelling must match the declarations in Attributes() exactly, since GL
// looks attributes up by name.
const char* const s_Kind1[] = {"InPosition", "InDiffuse", "InTexCoord0", nullptr};
const char* const s_Kind2[] = {"InPosition", "InDiffuse", nullptr};
const char* const s_Kind3[] = {"InPosition", nullptr};
const char* const s_Kind4[] = {"InPosition", "InTexCoord0", nullptr};
const char* const s_Kind5[] = {"InPosition", "InNormal", nullptr};
const char* const s_Kind6[] = {"InPosition", "InNormal", "InTexCoord0", nullptr};
const char* const s_Kind7[] = {"InPosition", "InNormal", "InDiffuse", nullptr};
const char* const s_Kind9[] = {"InPosition", "InDiffuse", "InPointSize", nullptr};
const char* const s_Kind8[] = {"InPosition", "InNormal", "InDiffuse", "InTexCoord0", nullptr};
const char* const s_Kind10[] = {"InPosition", "InPosition0", "InPosition1", "InPosition2", "InPosition3",
                                "InDiffuse", "InTexCoord0", "InTexCoord1", nullptr};
const char* const s_Kind11[] = {"InPosition", "InTexCoord0", "InTexCoord1", nullptr};
const char* const s_Kind12[] = {"InPosition", "InNormal", "InTexCoord0", "InBoneIndex", "InBoneWeight", nullptr};
const char* const s_Kind18[] = {"InPosition",  "InNormal",    "InTangent",    "InBinormal",
                                "InTexCoord0", "InBoneIndex", "InBoneWeight", nullptr};
// Serves kinds 13 and 14, which have the same attributes and differ only in the order of their
// body.
const char* const s_Kind13[] = {"InPosition", "InNormal", "InTexCoord0", "InTexCoord1", nullptr};
const char* const s_Kind15[] = {"InPosition", "InPosition1", "InPosition2", "InDiffuse",
                                "InTexCoord0", "InTexCoord1", "InTexCoord2", nullptr};
// An empty list still ends in null, so a loop over it simply stops at once.
const char* const s_None[] = {nullptr};

}  // namespace

// The writer lives only for this statement, which suits the reference it holds to the key. The
// text is returned, and the uniforms used are left in the map.
std::string SGLES2GenerateVertexShader(const SPreShaderConfig& key, SUniformMap* map)
{
    return SVertexWriter(key, map).Generate();
}

// Returns a pointer to static storage that the caller must not free. It is never null: a kind
// without a case gets the empty list.
const char* const* SGLES2VertexAttributes(int32_t kind)
{
    switch (kind) {
    case 1:
    case 17: return s_Kind1;
    case 2: return s_Kind2;
    case 3: return s_Kind3;
    case 4: return s_Kind4;
    case 5: return s_Kind5;
    case 6: return s_Kind6;
    case 7: return s_Kind7;
    case 8: return s_Kind8;
    case 9: return s_Kind9;
    case 10: return s_Kind10;
    case 11: return s_Kind11;
    case 12: return s_Kind12;
    case 13:
    case 14: return s_Kind13;
    case 15: return s_Kind15;
    case 18: return s_Kind18;
    default: return s_None;
    }
}
