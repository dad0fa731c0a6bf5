// Material slots of skeletal meshes and skins of attach descriptions.
#include "engine/skeletal/skel_mesh_material.h"

#include "engine/graphic/material.h"
#include "engine/graphic/texture.h"

namespace {

// A reference of the expected class, or null (a mismatch is released).
template <class T>
T* ReadRefOf(SArchive& ar, const SCRuntime* desc)
{
    SGraphicObject* object = nullptr;
    SReadObjectRef(ar, &object);
    if (object && !object->IsKindOf(desc)) {
        object->Release();
        object = nullptr;
    }
    return static_cast<T*>(object);
}

void DropRef(SArchive& ar)
{
    SGraphicObject* object = nullptr;
    SReadObjectRef(ar, &object);
    if (object)
        object->Release();
}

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
    Clear();
    m_Material = ReadRefOf<SMaterial>(ar, &ZNV_RUNTIME_CLASS(SMaterial));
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
    m_Texture1 = ReadRefOf<STexture>(ar, &ZNV_RUNTIME_CLASS(STexture));
    m_Texture2 = ReadRefOf<STexture>(ar, &ZNV_RUNTIME_CLASS(STexture));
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
