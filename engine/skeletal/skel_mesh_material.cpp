// Material slots of skeletal meshes and skins of attach descriptions.
#include "engine/skeletal/skel_mesh_material.h"

#include "engine/graphic/material.h"
#include "engine/graphic/texture.h"

namespace {

// Keeps the counted references of a material slot and moves them to and from archives. Copying and
// Clear go through Hold, while both loading forms start with ReadMaterial, which empties the slot
// and takes over the reference read. Files before VERSION_TEXTURES hold one more reference, which
// DropRef reads and releases to keep the archive position right.
void DropRef(SArchive& ar)
{
    SGraphicObject* object = nullptr;
    SReadObjectRef(ar, &object);
    if (object)
        object->Release();
}

// AddRef comes before Release, so assigning a slot to itself cannot destroy its object in between.
template <class T>
void Hold(T*& field, T* value)
{
    if (value)
        value->AddRef();
    if (field)
        field->Release();
    field = value;
}

}  // namespace

SSkelMeshMaterial::SSkelMeshMaterial(const SSkelMeshMaterial& other) { *this = other; }

SSkelMeshMaterial& SSkelMeshMaterial::operator=(const SSkelMeshMaterial& other)
{
    Hold(m_Material, other.m_Material);
    Hold(m_Texture1, other.m_Texture1);
    Hold(m_Texture2, other.m_Texture2);
    return *this;
}

void SSkelMeshMaterial::Clear()
{
    Hold<SMaterial>(m_Material, nullptr);
    Hold<STexture>(m_Texture1, nullptr);
    Hold<STexture>(m_Texture2, nullptr);
}

void SSkelMeshMaterial::ReadMaterial(SArchive& ar)
{
    // The textures go too, so older files and skins end with null textures.
    Clear();
    m_Material = SReadObjectRefOf<SMaterial>(ar);
}

void SSkelMeshMaterial::Serialize(SArchive& ar)
{
    if (ar.IsStoring()) {
        SWriteObjectRef(ar, m_Material);
        SWriteObjectRef(ar, m_Texture1);
        SWriteObjectRef(ar, m_Texture2);
        return;
    }
    ReadMaterial(ar);
    if (ar.Version() < VERSION_TEXTURES) {
        DropRef(ar);
        return;
    }
    m_Texture1 = SReadObjectRefOf<STexture>(ar);
    m_Texture2 = SReadObjectRefOf<STexture>(ar);
}

void SSkelMeshMaterial::SerializeSkin(SArchive& ar)
{
    if (ar.IsStoring()) {
        SWriteObjectRef(ar, m_Material);
        return;
    }
    ReadMaterial(ar);
    if (ar.Version() < VERSION_TEXTURES)
        DropRef(ar);
}
