// The pointer position, kept inside a constraint area of the display; nothing is drawn.
#pragma once

#include "zgui/image.h"
#include "zgui/event_set.h"
#include "zgui/singleton.h"
#include "zgui/u_dim.h"

namespace ZGUI {

class Image;

class MouseCursor : public EventSet, public Singleton<MouseCursor> {
public:
    MouseCursor();
    ~MouseCursor() override;

    void setPosition(const Vector2& position);
    void offsetPosition(const Vector2& offset);
    const Vector2& getPosition() const { return d_position; }
    // Null means the whole display.
    void setConstraintArea(const Rect* area);
    Rect getConstraintArea() const;
    void notifyDisplaySizeChanged(const Size& new_size);
    void setImage(const Image*) {}
    const Image* getImage() const { return nullptr; }
    bool isVisible() const { return d_visible; }

private:
    void constrainPosition();

    ImageRef d_cursorImage;
    Vector2 d_position;
    bool d_visible;
    URect d_constraints;
};

}  // namespace ZGUI
