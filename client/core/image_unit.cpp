// Image units: each request becomes one facade call on the unit's id.
#include "client/core/image_unit.h"

#include "client/core/client_graphic.h"
#include "engine/graphic/igraphic.h"

namespace {

// The facade when it is set and the handle has an image unit.
IGraphic* GraphicFor(int32_t id)
{
    // An id of -1 yields null even when the facade is set, so the single null test in each caller
    // covers both a missing image unit and a missing facade.
    return id != -1 ? SGetClientGraphic() : nullptr;
}

}  // namespace

SClientImageUnit::~SClientImageUnit()
{
    // Copying is deleted for this class, so no second object can hold the same id and destroy the
    // unit twice.
    Destroy();
}

bool SClientImageUnit::Create(const char* image)
{
    // With a facade set, the old image unit goes before the new request is checked, so a refused
    // or failed Create also loses the earlier picture.
    Destroy();
    IGraphic* g = SGetClientGraphic();
    if (!g || !image || !*image) return false;
    m_nID = g->CreateImageUnit(image);
    return m_nID != -1;
}

void SClientImageUnit::Destroy()
{
    IGraphic* g = GraphicFor(m_nID);
    if (!g) return;
    g->DestoryImageUnit(m_nID);
    // Clearing the id turns a second Destroy, such as the destructor's after an explicit one, into
    // a no-op. Without a facade the return above leaves the id unchanged.
    m_nID = -1;
}

void SClientImageUnit::SetType(int32_t type)
{
    if (IGraphic* g = GraphicFor(m_nID)) g->SetImageUnitType(m_nID, type);
}

void SClientImageUnit::SetPos(int32_t x, int32_t y, int32_t z)
{
    if (IGraphic* g = GraphicFor(m_nID)) g->SetImageUnitPos(m_nID, x, y, z, 0);
}

void SClientImageUnit::ChangePos(int32_t x, int32_t y, int32_t z, int32_t a, int32_t b)
{
    if (IGraphic* g = GraphicFor(m_nID)) g->ChangeImageUnitPos(m_nID, x, y, z, a, b);
}

void SClientImageUnit::SetRot(int32_t angle)
{
    if (IGraphic* g = GraphicFor(m_nID)) g->SetImageUnitRot(m_nID, angle);
}

void SClientImageUnit::ChangeRot(int32_t angle, int32_t timeMs)
{
    if (IGraphic* g = GraphicFor(m_nID)) g->ChangeImageUnitRot(m_nID, angle, timeMs);
}

void SClientImageUnit::SetScale(float sx, float sy)
{
    if (IGraphic* g = GraphicFor(m_nID)) g->SetImageUnitScale(m_nID, sx, sy);
}

void SClientImageUnit::ChangeScale(float sx, float sy, int32_t timeMs)
{
    if (IGraphic* g = GraphicFor(m_nID)) g->ChangeImageUnitScale(m_nID, sx, sy, timeMs);
}

void SClientImageUnit::SetAlpha(float alpha)
{
    if (IGraphic* g = GraphicFor(m_nID)) g->SetImageUnitAlpha(m_nID, alpha);
}

void SClientImageUnit::ChangeAlpha(float alpha, int32_t timeMs)
{
    if (IGraphic* g = GraphicFor(m_nID)) g->ChangeImageUnitAlpha(m_nID, alpha, timeMs);
}

void SClientImageUnit::SeekImage(int32_t timeMs)
{
    if (IGraphic* g = GraphicFor(m_nID)) g->SeekImageUnitImage(m_nID, timeMs);
}
