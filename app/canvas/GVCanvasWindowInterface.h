#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class GVCanvas;
class GVCanvasSurface;
class GVDocument;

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
    // The option palette shown draws into the overlay; true when it drew.
    virtual bool drawPaletteRect(const QRectF &, GVCanvasSurface &, GVCanvas *) { return false; }
    // Frame-rate figures of the canvas (ignored by the palette).
    virtual void setFPS(double, double, double) {}
    // The backing scale of the palette's window.
    virtual double paletteBackingScaleFactor() const { return 1.0; }
    // The tool palette's fill and stroke colours.
    virtual QColor fillColor() const { return QColor(0, 0, 0); }
    virtual QColor strokeColor() const { return QColor(255, 255, 255); }
};
