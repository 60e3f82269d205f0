#pragma once

#include "ns/ColorPanel.h"

#include <functional>

class GVColorWell;
class QMouseEvent;

// Asked first when a colour well is pressed; true means the delegate took the press and the well
// does nothing more.
class GVColorWellDelegate {
public:
    virtual ~GVColorWellDelegate() = default;
    virtual bool gvColorWell(GVColorWell *well, QMouseEvent *event) = 0;
};

// The colour well of the dialogs and palettes. A press while enabled asks the delegate; when the
// delegate does not take it, the well opens the tool palette's colour picker (the picker hook, which
// the document window installs) or, per the preference "useSystemColorPicker" (inverted while Ctrl is
// held), the shared colour panel. Without a picker hook the shared panel opens. Main thread.
class GVColorWell : public ns::ColorWell {
    Q_OBJECT
public:
    explicit GVColorWell(QWidget *parent = nullptr);

    GVColorWellDelegate *gvDelegate() const { return gvDelegate_; }
    void setGvDelegate(GVColorWellDelegate *delegate) { gvDelegate_ = delegate; }

    // Opens the tool palette's colour picker for the well; true when it did.
    using PickerHook = std::function<bool(GVColorWell &well, QMouseEvent *event)>;
    static void setColorPickerHook(PickerHook hook);

    // Whether the press opens the shared colour panel rather than the palette's picker.
    static bool shouldUseSystemColorPicker(Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    GVColorWellDelegate *gvDelegate_ = nullptr;
};
