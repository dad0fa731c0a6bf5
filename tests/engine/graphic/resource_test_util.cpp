// Test resource classes.
#include "tests/engine/graphic/resource_test_util.h"

ZNV_REGISTER_CLASS(STestMesh, SStaticMesh)
ZNV_REGISTER_CLASS(STestMaterial, SMaterial)
ZNV_REGISTER_CLASS(STestFilter, SFilter)

void znvtest::RegisterResourceTestClasses()
{
    ZnvBindClass_STestMesh();
    ZnvBindClass_STestMaterial();
    ZnvBindClass_STestFilter();
}

STestMesh::~STestMesh()
{
    // The mesh owns one count on each pointer, so a test that fills m_pRef or m_pEmbedded directly
    // gives its count away.
    if (m_pRef)
        m_pRef->Release();
    if (m_pEmbedded)
        m_pEmbedded->Release();
}

void STestMesh::Serialize(SArchive& archive)
{
    // The base body comes first in both directions, then value, label, reference and embedded
    // object. Reading has to keep the order of writing, or the later fields are misread.
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_nValue << m_strLabel;
        SWriteObjectRef(archive, m_pRef);
        SWriteEmbeddedObject(archive, m_pEmbedded);
        return;
    }
    SArRead(archive, m_nValue);
    SArReadText(archive, m_strLabel);
    if (m_pRef)
        m_pRef->Release();
    SReadObjectRef(archive, &m_pRef);
    if (m_pEmbedded)
        m_pEmbedded->Release();
    SReadEmbeddedObject(archive, &m_pEmbedded);
}
