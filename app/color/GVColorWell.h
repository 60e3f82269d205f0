#pragma once

#include "cg/ColorSpace.h"
#include "ns/ColorPanel.h"

#include <functional>

class GVColorPickerController;
class GVColorWell;
class QMouseEvent;

// What a colour well asks its delegate. Only the first must be answered.
class GVColorWellDelegate {
public:
    virtual ~GVColorWellDelegate() = default;
    // Asked first when the well is pressed; true means the delegate took the press.
    virtual bool gvColorWell(GVColorWell *well, QMouseEvent *event) = 0;
    // The colour space of a picker the well opens itself (no tool palette); null: the default RGB space.
    virtual cg::ColorSpaceRef gvColorWellColorSpaceForColorPicker(GVColorWell *) { return nullptr; }
    // False hides the picker's alpha controls.
    virtual bool gvColorWellShouldShowAlphaForColorPicker(GVColorWell *, GVColorPickerController *) {
        return true;
    }
};

// The rectangular colour well of the dialogs and palettes. A press while enabled asks the delegate;
// when it does not take the press, the well opens the program's colour picker (through the tool
// palette of its window when the picker hook finds one, else on its own: not detachable, 8 bits, in
// the delegate's colour space), or, per the preference "useSystemColorPicker" (inverted while only
// Ctrl is held), the shared colour panel. Each colour picked is written to the well (so a binding of
// its colour sees it) before its target's action is sent. Colours arriving as "changeColor:" through
// the responder chain do not change it. Main thread.
class GVColorWell : public ns::ColorWell {
    Q_OBJECT
public:
    explicit GVColorWell(QWidget *parent = nullptr);

    GVColorWellDelegate *gvDelegate() const { return gvDelegate_; }
    void setGvDelegate(GVColorWellDelegate *delegate) { gvDelegate_ = delegate; }

    // Opens the picker of the tool palette of the well's window for the well (well index 2) and
    // returns it; null when the well's window has no tool palette.
    using PickerHook = std::function<GVColorPickerController *(GVColorWell &well)>;
    static void setColorPickerHook(PickerHook hook);

    // Whether a press with the modifiers opens the shared colour panel rather than the picker.
    static bool shouldUseSystemColorPicker(Qt::KeyboardModifiers modifiers);

    // The picker the last press opened (null when it has closed).
    GVColorPickerController *picker() const;

    // Activates as the plain well does, and from then on passes deactivation on.
    void activate(bool exclusive = true);
    // Passed on only after the well was first activated.
    void deactivate();
    bool wasEverActivated() const { return activated_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    GVColorWellDelegate *gvDelegate_ = nullptr;
    bool activated_ = false;
    QPointer<GVColorPickerController> picker_;
};
