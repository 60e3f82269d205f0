#pragma once

#include "ci/CIImage.h"

#include <functional>

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class GVCanvas;
class GVCanvasSurface;
class GVDocument;
class GVEvent;
class GVGradientConfig;
class GVLayer;
class GVGroupLayer;

// Everything the canvas asks of its document window, the window's palette controller and its tool
// switcher. The canvas reaches them only through this interface: the document window implements it,
// tests install a recording fake. Every answer has a default that reads as "a window without
// palettes", so an implementation overrides only what it has. Main thread.
class GVCanvasWindowInterface {
public:
    virtual ~GVCanvasWindowInterface() = default;

    // ---- The window controller ----
    // The document shown in the window; none while the window has no document.
    virtual std::shared_ptr<GVDocument> document() const { return nullptr; }
    // The window uses the full-screen style, and the transitions into and out of it.
    virtual bool isInFullScreen() const { return false; }
    virtual bool enteringFullScreen() const { return false; }
    virtual bool exitingFullScreen() const { return false; }
    // The window is the application's main window.
    virtual bool isMainWindow() const { return true; }
    // Refreshes the canvas-size label of the window.
    virtual void updateCanvasSizeLabel() {}
    // The canvas's appearance changed: the window refreshes its themed parts.
    virtual void viewDidChangeEffectiveAppearance(GVCanvas *) {}
    // The canvases of the other tabs of the window's tab group (live resize re-centres them later).
    virtual std::vector<GVCanvas *> canvasesOfOtherTabs() const { return {}; }

    // ---- Floating palettes: state and frames (canvas view points, y up) ----
    virtual bool toolPickerIsHidden() const { return true; }
    virtual QRectF toolPickerPaletteFrame() const { return {}; }
    virtual bool toolInspectorIsHidden() const { return true; }
    // The width the inspector takes from the canvas (its container view's width).
    virtual double toolInspectorContainerWidth() const { return 0; }
    // A global (screen) point lies over a visible floating palette or the colour panel.
    virtual bool pointIsOverAPalette(QPointF) const { return false; }

    // ---- The palette controller and its tool switcher ----
    // The selected tool's tag; -1 without a palette.
    virtual int selectedToolTag() const { return -1; }
    // The selected tool is one of the selecting tools (tags 10, 13, 19, 21, 24).
    virtual bool selectedToolTagIsSelectingTool() const {
        const int tag = selectedToolTag();
        return tag == 10 || tag == 13 || tag == 19 || tag == 21 || tag == 24;
    }
    // Shows the pen position as two whole numbers.
    virtual void setPenPosition(QPointF) {}
    // Enables or disables tools for the canvas's state.
    virtual void updateToolAvailabilityForCanvas(GVCanvas *) {}
    // The canvas installed or removed its accessory: the palette shows the accessory's option view.
    virtual void accessoryDidChangeInCanvas(GVCanvas *) {}
    // The option palette shown draws into the overlay; true when it drew.
    virtual bool drawPaletteRect(const QRectF &, GVCanvasSurface &, GVCanvas *) { return false; }
    // Frame-rate figures of the canvas (ignored by the palette).
    virtual void setFPS(double, double, double) {}
    // The backing scale of the palette's window.
    virtual double paletteBackingScaleFactor() const { return 1.0; }
    // ---- What the canvas's mouse, key and tool roads ask (neutral answers without palettes) ----
    // The palette controller sees every press first (it closes an attached colour picker).
    virtual void mouseDownInCanvas(const std::shared_ptr<GVEvent> &, GVCanvas *) {}
    // The selected tool paints pixels (brushes, pencil, eraser, fill, gradient, …).
    virtual bool selectedToolTagIsBitmapTool() const {
        const int tag = selectedToolTag();
        return tag == 12 || tag == 14 || tag == 15 || tag == 17 || tag == 26 || tag == 27 || tag == 28 ||
               tag == 29 || tag == 30 || tag == 36 || tag == 37 || tag == 38;
    }
    // Selects the tool with the tag on the tool palette.
    virtual void selectToolWithTag(int) {}
    // The tool switcher's key handling (single-letter tool keys); true when it took the key.
    virtual bool toolSwitcherKeyDown(const std::shared_ptr<GVEvent> &) { return false; }
    // The key the canvas did not use, with its whole character: digits, Tab, Escape; true when taken.
    virtual bool keyDownInCanvas(const std::shared_ptr<GVEvent> &, GVCanvas *) { return false; }
    // Sets the active colour well's colour.
    virtual void setActiveColor(const QColor &) {}
    // The selection palette's mode: 0 new, 1 add, 2 subtract, 3 intersect.
    virtual int selectionMode() const { return 0; }
    // Selects a layer in the layers list (and makes it the current layer).
    virtual void selectLayer(const std::shared_ptr<GVLayer> &) {}
    // Adds a new bitmap or shape layer above the current one and answers it; none without a window.
    virtual std::shared_ptr<GVLayer> addNewLayer() { return nullptr; }
    virtual std::shared_ptr<GVLayer> addNewShapeLayer() { return nullptr; }
    // Performs a main-menu item's action by its key equivalent (with the modifiers); true when one did.
    virtual bool performKeyEquivalent(const std::shared_ptr<GVEvent> &) { return false; }
    // Zoom steps and layer stepping of the gestures; the tool palette's selected tool.
    virtual void scaleUpAStep() {}
    virtual void scaleDownAStep() {}
    virtual void selectNextLayer() {}
    virtual void selectPreviousLayer() {}
    virtual void setSelectedToolTag(int tag) { selectToolWithTag(tag); }
    // Clears the pen position read-out.
    virtual void clearPenPosition() {}
    // Deletes the selected layers (the layers list's delete command).
    virtual void removeSelectedLayers() {}
    // Starts editing the layer's name in the layers list.
    virtual void beginEditingNameForLayer(const std::shared_ptr<GVLayer> &) {}
    // The first responder of the window becomes the canvas.
    virtual void makeCanvasFirstResponder(GVCanvas *) {}
    // The tool palette's fill and stroke colours.
    virtual QColor fillColor() const { return QColor(0, 0, 0); }
    virtual QColor strokeColor() const { return QColor(255, 255, 255); }
    // Quick mask paints with black and white: entering it saves the palette's colours and sets the
    // stroke colour black and the fill colour white; leaving it puts the saved ones back.
    virtual void saveColorsForQuickMask() {}
    virtual void restoreColorsAfterQuickMask() {}
    // The tool palette's gradient (a copy the caller may change); none without a palette.
    virtual std::shared_ptr<GVGradientConfig> gradientConfig() const { return nullptr; }

    // ---- Arrow-cursor areas over the canvas and the option palette's cursor regions ----
    // The palette's tool-buttons container and its background container while shown over the canvas
    // (global screen rectangles; empty when not shown).
    virtual QRect toolButtonsContainerGlobalFrame() const { return {}; }
    virtual QRect paletteBackgroundGlobalFrame() const { return {}; }
    // The floating tool palette's window and its tools window while visible (global frames).
    virtual std::vector<QRect> floatingPaletteWindowGlobalFrames() const { return {}; }
    // The current option palette adds its regions to the canvas.
    virtual void resetCursorRectsInCanvas(GVCanvas *) {}
    // ---- What the canvas's commands ask of the window ----
    // Opens the tool palette's colour picker for the view (well number, starting colour); every
    // colour chosen goes to `changed` instead of the well.
    virtual void showColorPickerForView(QWidget *, int /*well*/, const QColor &,
                                        std::function<void(const QColor &)> /*changed*/) {}
    // The selection palette shows the mode the modifier keys held now imply.
    virtual void updateSelectionModeStatesForModifierKeys() {}
    // A new bitmap layer of the image inserted into the group at the index (undoable); none when
    // the window cannot.
    virtual std::shared_ptr<GVLayer> addNewLayerAtIndex(int, const std::shared_ptr<GVGroupLayer> &,
                                                        const ci::CIImagePtr &) {
        return nullptr;
    }
};
