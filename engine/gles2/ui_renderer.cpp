// SUiRenderer: reference counting and the creator of the headless UI renderer.
#include "engine/gles2/ui_renderer.h"

#include <new>

int SUiRenderer::Release()
{
    if (m_nRef > 0) --m_nRef;
    if (m_nRef != 0) return m_nRef;
    delete this;
    return 0;
}

IUiRenderer* SCreateUiRendererObject()
{
    SUiRenderer* r = new (std::nothrow) SUiRenderer;
    if (r) r->AddRef();
    return r;
}
