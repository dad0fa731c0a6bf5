// The path window, its point image property and its renderer.
#include "ui/gameui/widgets/path_window.h"

#include "ui/gameui/services/ui_logger.h"
#include "zgui/image.h"
#include "zgui/property_helper.h"

namespace ZGUI {

namespace {

// A reference that is not of the image form can never draw: say so once, when the layout sets it.
void SetPointImgText(SPathWindow* w, const String& v)
{
    // Empty text passes without a log line, since it is the property's default and simply means
    // that no image is set.
    if (!v.empty() && PropertyHelper::stringToImageHashId(v) == ImageHashId{0, 0})
        SUiLog(kLogUi, "SPathWindow PointImg: '%s' is not an image reference (set:<imageset> image:<image>). ",
                       v.c_str());
    // The text is stored whatever the check found, so reading the property back gives what the
    // layout wrote; render() then finds no image and draws nothing.
    w->SetPointImg(v);
}

}  // namespace

ZGUI_ELEMENT_PROPERTY(SPathProperties, SPointImg, SPathWindow, "PointImg", "", "image", "", true, false,
                      w->GetPointImg(), SetPointImgText(w, v))

ClassPropertyTable& SPathWindow::Initializer()
{
    static SPathProperties::SPointImg pointImg;
    static ClassPropertyTable table{&pointImg};
    return table;
}

void SPathWindow::AddPoint(const UVector2& point)
{
    // Each axis is scale times the window's size plus offset: scale 0.5 and offset 10 in a window
    // 200 wide give x = 110. A later resize leaves stored points where they are.
    m_Points.emplace_back(point.d_x.d_scale * getAbsoluteWidth() + point.d_x.d_offset,
                          point.d_y.d_scale * getAbsoluteHeight() + point.d_y.d_offset);
    invalidate();
}

Vector2 SPathWindow::GetPoint(uint32_t index) const
{
    return index < m_Points.size() ? m_Points[index] : Vector2(0, 0);
}

void SPathWindow::RemoveAllPoint()
{
    if (m_Points.empty()) return;
    m_Points.clear();
    invalidate();
}

void SPathWindow::SetPointImg(const String& image)
{
    if (image == m_PointImage) return;
    m_PointImage = image;
    invalidate();
}

const char* const SFalPathWindow::TypeName = "Theme/PathWindow";

void SFalPathWindow::render()
{
    const auto* path = dynamic_cast<const SPathWindow*>(d_window);
    GeometryBuffer* buffer = d_window->getGeometryBuffer();
    if (!path || !buffer) return;
    // The text is resolved again at each render and no image pointer is kept between frames.
    const Image* image = PropertyHelper::stringToImage(path->GetPointImg());
    if (!image) return;
    const float scale = d_window->getEffectiveScale();
    const ColourRect white(colour(1, 1, 1, 1));
    // Points are drawn in the order they were added, so where images overlap the later point lies
    // on top.
    for (uint32_t i = 0, n = path->GetPointCount(); i < n; ++i)
        image->draw(*buffer, path->GetPoint(i), nullptr, scale, white);
}

}  // namespace ZGUI
