// A render interface without a GPU that writes one log line per call a drawing node makes, and
// keeps what the skinned draws hand over (materials, palettes, lights).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/graphic/post_effect_material.h"
#include "engine/graphic/special_material.h"

namespace znvtest {

// Stands in for the renderer while drawing code runs: an override turns its name, and in places
// some of its arguments, into text that Line appends to the log. State that has to outlive a call
// is held in members, the matrices by transform kind and the current bone palette, and
// DrawPrimitive copies that palette out beside the draw's first index. A test sets the public
// switches, runs the drawing code, then checks the order of calls through Count and Find and the
// data through the public vectors.
class RecordingRenderInterface : public IRenderInterface {
public:
    std::vector<std::string> log;
    // The bone palette of each indexed draw.
    std::vector<std::vector<SMatrix4>> palettes;
    // Copies of the non-null lights in the order they were set. The slot index is not kept here,
    // only in the matching "SetLight" log line.
    std::vector<SLightRecord> lights;
    // The first index of each draw.
    std::vector<int32_t> firstIndices;
    // SetMaterial refuses a null material, like the renderer.
    bool acceptMaterials = true;
    // SetIndexStream reads the stream as the device's upload would.
    bool readIndexStreams = false;

    // Matches by prefix, so a short name also counts longer ones: "SetLight" counts
    // "SetLightingState 1 0" as well as "SetLight 0". Add the following space, "SetLight ", to
    // count the one call alone.
    size_t Count(const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& line : log)
            if (line.compare(0, prefix.size(), prefix) == 0)
                ++n;
        return n;
    }
    // Index of the first line at or after from starting with prefix; log.size() when none.
    size_t Find(const std::string& prefix, size_t from = 0) const
    {
        // A from at or past the end skips the loop and gives log.size(), so a search may continue
        // from the previous hit plus one without a bounds check.
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].compare(0, prefix.size(), prefix) == 0)
                return i;
        return log.size();
    }
    // The matrix last set for a transform kind (0 world, 1 view, 2 projection).
    const SMatrix4& Transform(int32_t kind) const { return m_Transforms[kind & 3]; }
    // Empties what a test reads but keeps the switches, the stored matrices and the current
    // palette. A draw made after it without a new SetSkinnedBoneMatries still records the palette
    // set before.
    void Clear()
    {
        log.clear();
        palettes.clear();
        lights.clear();
        firstIndices.clear();
    }

    bool PushState() override { return Line("PushState"); }
    bool PopState() override { return Line("PopState"); }
    bool SetViewport(int32_t, int32_t, int32_t, int32_t) override { return Line("SetViewport"); }
    bool Clear(bool, uint32_t, bool, float, bool, uint32_t) override { return Line("Clear"); }
    bool SetRenderTarget(SBitmapMaterial*) override { return Line("SetRenderTarget"); }
    bool SetCullMode(int32_t) override { return Line("SetCullMode"); }
    bool SetAmbientColor(uint32_t color) override { return Line(Fmt("SetAmbientColor %08X", color)); }
    bool SetLightingState(int32_t lighting, int32_t second, int32_t, int32_t, SBitmapMaterial*, int32_t) override
    {
        // Only the first two arguments reach the log; a test cannot see the other four from here.
        return Line(Fmt("SetLightingState %d %d", lighting, second));
    }
    bool SetLight(int32_t index, const SLightRecord* light) override
    {
        // A null light still writes its log line but adds no record, so lights can be shorter than
        // the number of SetLight lines.
        if (light)
            lights.push_back(*light);
        return Line(Fmt("SetLight %d", index));
    }
    bool SetFog(int32_t, float, float, uint32_t) override { return Line("SetFog"); }
    bool ResetDrawState(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5) override
    {
        return Line(Fmt("ResetDrawState %u %u %u %u %u %u", w0, w1, w2, w3, w4, w5));
    }
    const SMatrix4* SetTransform(int32_t kind, const SMatrix4& matrix) override
    {
        // The mask keeps the slot within the four matrices, so kind 4 lands in slot 0, while the
        // log line shows the kind as it was passed. The returned pointer refers to this slot,
        // whose contents change with the next matrix of the same kind.
        m_Transforms[kind & 3] = matrix;
        Line(Fmt("SetTransform %d", kind));
        return &m_Transforms[kind & 3];
    }
    bool SetDepthBias(float first, float second) override
    {
        // %g drops trailing zeros, so 1.0f and -0.5f are logged as "SetDepthBias 1 -0.5".
        return Line(Fmt("SetDepthBias %g %g", double(first), double(second)));
    }
    // The two reserved entries succeed without a log line, so calls to them do not shift the
    // positions a test looks up.
    bool Reserved13() override { return true; }
    bool Reserved14() override { return true; }
    bool EnableGray(int32_t) override { return Line("EnableGray"); }
    bool SetVertexStream(int32_t kind, SVertexStream* stream) override
    {
        Line(Fmt("SetVertexStream %d", kind));
        // The call is logged even for a null stream; only the answer tells the caller that it was
        // refused.
        return stream != nullptr;
    }
    bool SetDynamicVertexStream(int32_t, SVertexStream*, int32_t) override { return Line("SetDynamicVertexStream"); }
    bool SetVertexStreams(int32_t kind, SVertexStream**, int32_t count) override
    {
        return Line(Fmt("SetVertexStreams %d %d", kind, count));
    }
    bool SetIndexStream(SIndexStream* stream) override
    {
        if (readIndexStreams && stream && stream->GetDataSize() > 0) {
            // The buffer is sized before GetData writes into it. The bytes are not compared with
            // anything; the point is that the stream gets read during the call.
            m_IndexBytes.resize(stream->GetDataSize());
            stream->GetData(m_IndexBytes.data());
        }
        return Line("SetIndexStream");
    }
    bool SetDynamicIndexStream(SIndexStream*, int32_t) override { return Line("SetDynamicIndexStream"); }
    bool SetMaterial(SMaterial* material) override
    {
        // Null is refused whatever acceptMaterials says, and returning here keeps the class lookup
        // below from dereferencing it.
        if (material == nullptr) {
            Line("SetMaterial null");
            return false;
        }
        // The class name comes first, then the values of the kinds that match. A fade material
        // with alpha 128 ends in " alpha 128", and a material of none of the three kinds logs its
        // class name alone.
        std::string line = std::string("SetMaterial ") + material->GetClass()->m_pszClassName;
        if (auto* fade = Kind<SFadeMaterial>(material))
            line += Fmt(" alpha %u", unsigned(fade->m_FadeColor.a));
        if (auto* edge = Kind<SEdgeMaterial>(material))
            line += Fmt(" colour %08X additive %u", edge->m_EdgeColor.ToARGB(), edge->m_nAdditive);
        if (auto* shadow = Kind<SShadowMaterial>(material))
            line += Fmt(" colour %08X", shadow->m_ShadowColor.ToARGB());
        Line(line);
        return acceptMaterials;
    }
    bool DrawPrimitive(int32_t type, int32_t, int32_t count, int32_t firstIndex) override
    {
        // Pushed together for every draw, so palettes[i] and firstIndices[i] belong to the same
        // draw. Before the first palette is set, the entry is an empty vector.
        palettes.push_back(m_Palette);
        firstIndices.push_back(firstIndex);
        return Line(Fmt("DrawPrimitive %d %d", type, count));
    }
    bool SetSkinnedBoneMatries(int32_t count, const SMatrix4* matrices) override
    {
        // Replaces the whole palette with a copy, so the caller may reuse its array afterwards. A
        // count of 0 leaves an empty palette.
        m_Palette.assign(matrices, matrices + count);
        return Line(Fmt("SetSkinnedBoneMatries %d", count));
    }
    bool SetZFunction(int32_t enable, int32_t func) override { return Line(Fmt("SetZFunction %d %d", enable, func)); }
    bool SetScissor(int32_t, int32_t, int32_t, int32_t, int32_t) override { return Line("SetScissor"); }
    bool CopyBackBuffer(SBitmapMaterial*) override { return Line("CopyBackBuffer"); }
    bool SetDepthOfField(int32_t, float, float, float) override { return Line("SetDepthOfField"); }
    bool SetDynamicVertexMode(int32_t mode, int32_t buffer) override
    {
        return Line(Fmt("SetDynamicVertexMode %d %d", mode, buffer));
    }
    bool AddDynamicVertexStream(SVertexStream*, int32_t) override { return Line("AddDynamicVertexStream"); }
    bool SetDynamicIndexMode(int32_t mode, int32_t buffer) override
    {
        return Line(Fmt("SetDynamicIndexMode %d %d", mode, buffer));
    }
    bool AddDynamicIndexStream(SIndexStream*, int32_t) override { return Line("AddDynamicIndexStream"); }

private:
    std::vector<uint8_t> m_IndexBytes;
    template <class T>
    static T* Kind(SMaterial* m)
    {
        // IsKindOf is asked before the static_cast, which checks nothing itself. The argument must
        // not be null.
        return m->IsKindOf(T::StaticClass()) ? static_cast<T*>(m) : nullptr;
    }
    template <class... A>
    static std::string Fmt(const char* format, A... args)
    {
        // snprintf cuts a longer text to 159 characters plus the terminator. The arguments go
        // through C varargs, so they must be plain values that match the format, not std::string.
        char buffer[160];
        std::snprintf(buffer, sizeof(buffer), format, args...);
        return buffer;
    }
    bool Line(const std::string& line)
    {
        log.push_back(line);
        return true;
    }

    SMatrix4 m_Transforms[4];
    // Stays current until the next SetSkinnedBoneMatries, so several draws after one palette each
    // record the same matrices.
    std::vector<SMatrix4> m_Palette;
};

}  // namespace znvtest
