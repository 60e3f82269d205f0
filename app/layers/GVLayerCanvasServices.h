#pragma once

#include "layers/GVCanvasInterface.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

class GVLayer;

// What the layers' editing services ask of the canvas (and its window) beyond GVCanvasInterface:
// on-canvas notices, the mouse-down state that holds back thumbnail announcements, the mask-only
// display, the canvas selection and the scale of the palette's thumbnails. The canvas implements it
// next to GVCanvasInterface; a layer whose canvas does not behaves as without a window.
class GVLayerCanvasServices {
public:
    virtual ~GVLayerCanvasServices() = default;

    // Shows a notice on the canvas (kind 2 hint, 3 refusal, 4 locked layer).
    virtual void showNotificationWithString(const QString &text, int kind) = 0;
    // True while a mouse button is down in the canvas (a drag in progress).
    virtual bool isInMouseDown() const { return false; }
    // Runs the block once the mouse is released (at once when it is not down).
    virtual void dispatchAfterMouseDown(std::function<void()> block) { block(); }
    // The layer whose mask the canvas shows alone; none normally.
    virtual std::shared_ptr<GVLayer> layerToDrawMaskOnlyOf() const { return nullptr; }
    virtual void setLayerToDrawMaskOnlyOf(const std::shared_ptr<GVLayer> &) {}
    virtual void clearCanvasSelection() {}
    // The canvas's cursor regions follow the layer's filters.
    virtual void updateCursorRects() {}
    // The backing scale factor of the tool palette's window (1 standard, 2 high density).
    virtual double paletteThumbnailScailingFactor() const { return 1.0; }
    // The application shows the dark appearance.
    virtual bool darkAppearance() const { return false; }

    // ---- The selection as the canvas holds it ----
    // Drawing is restricted to the selection (a selection exists and is in effect).
    virtual bool shouldRestrictToSelection() const { return false; }
    virtual bool hasSelection() const { return false; }
    virtual void invertSelection() {}

    // ---- Accessories, events and window ----
    // The crop accessory's frame in canvas coordinates; the zero rectangle when the active accessory
    // is not a crop.
    virtual QRectF cropAccessoryFrame() const { return QRectF(); }
    virtual void removeCropAccessory() {}
    // The modifier flags of the canvas's current synthetic event (a script's or a test's); none
    // without one. Callers combine them with the live keyboard state.
    virtual Qt::KeyboardModifiers currentEventModifierFlags() const { return Qt::NoModifier; }
    // The canvas's window is the main window.
    virtual bool isMainWindow() const { return true; }
    // The tool palette's fill and stroke colours (asked of the canvas's window).
    virtual QColor paletteFillColor() const { return QColor(0, 0, 0); }
    virtual QColor paletteStrokeColor() const { return QColor(255, 255, 255); }
    // Beeps (the desktop bell).
    virtual void beep();
};
