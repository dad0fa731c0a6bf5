// SSkelMeshMaterial: one material slot of a skeletal mesh (material and two textures) or one skin of
// an attach description (material only), holding a counted reference on each.
#pragma once

#include "engine/core/graphic_object.h"

class SMaterial;
class STexture;

struct SSkelMeshMaterial {
    enum {
        // Files up to 330 carry one more reference after the material, dropped on reading; from
        // 331 on the mesh form carries the two textures there.
        VERSION_TEXTURES = 331,
    };

    SMaterial* m_Material = nullptr;
    STexture* m_Texture1 = nullptr;
    STexture* m_Texture2 = nullptr;

    SSkelMeshMaterial() = default;
    SSkelMeshMaterial(const SSkelMeshMaterial& other);
    SSkelMeshMaterial& operator=(const SSkelMeshMaterial& other);
    ~SSkelMeshMaterial() { Clear(); }

    void Clear();
    // The mesh's material record: material, then the two textures (or the dropped reference).
    void Serialize(SArchive& archive);
    // The skin form inside attach descriptions: the material only (plus the dropped reference).
    void SerializeSkin(SArchive& archive);

private:
    void ReadMaterial(SArchive& archive);
};
