#pragma once

#include "cg/Color.h"
#include "graphics/GVGraphic.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class GVCanvasAccessory;
class GVDocument;
class GVGradientConfig;
class GVPaletteViewController;
class GVLayer;
class GVToolPaletteController;
class QWidget;

// The seams through which the document window and its tool palette reach classes of later
// subsystems (canvas accessories, brushes, shape layers and their graphics, the colour panel). Each
// is a small interface or a hook that the higher folder installs at start-up; a missing one makes
// every call on it do nothing and every question answer nil, 0 or NO. Main thread.

// What the palette, the tool switcher and the window's commands ask of the canvas of a document
// window. The window controller hands the palette an adapter over its canvas; tests hand a fake.
class GVPaletteCanvas {
public:
    virtual ~GVPaletteCanvas() = default;
    // The accessory running on the canvas (crop, perspective crop, offset, …); none when none runs.
    virtual GVCanvasAccessory *accessory() const { return nullptr; }
    // Cancels the running accessory.
    virtual void clearAccessory() {}
    // A short message over the canvas; kind 2 is the short notification style.
    virtual void showNotificationWithString(const QString & /*text*/, int /*kind*/) {}
    virtual bool hasSelection() const { return false; }
    virtual QRectF selectionBounds() const { return {}; }
    virtual void clearSelection() {}
    virtual void hideColorPicker() {}
    virtual bool isShowingColorPicker() const { return false; }
    virtual void showColorPicker() {}
    // Zoom: 1 is one point per canvas pixel.
    virtual double scale() const { return 1; }
    virtual void setScale(double) {}
    virtual void smoothScale(double scale) { setScale(scale); }
    virtual void smoothScaleCenterOnFinish(double scale, std::function<void()> finished) {
        smoothScale(scale);
        if (finished) finished();
    }
    virtual double scaleToFitSize() const { return 1; }
    virtual double scaleToFitWidthOrHeight(bool /*byWidth*/) const { return scaleToFitSize(); }
    virtual void setShouldKeepScaleToFit(bool) {}
    // The zoom a window opens with: the fit, at most 100 %. While it is kept the canvas fits the
    // picture again whenever its view changes size; any other change of the zoom ends it.
    double openingFitScale() const { return std::min(scaleToFitSize(), 1.0); }
    virtual bool keepsOpeningFit() const { return false; }
    virtual void setKeepsOpeningFit(bool) {}
    virtual void scrollCanvasPointToCenterOfView(QPointF) {}
    virtual void centerImageInScrollView() {}
    virtual void rememberCenterPointForScaling() {}
    virtual void forgetCenterPointForScaling() {}
    virtual QString scaleFactor() const { return QString::number(qRound(scale() * 100)) + QLatin1Char('%'); }
    // While YES (a polygonal selection is being drawn) Undo and Redo are disabled.
    virtual bool temporarilyDisableUndo() const { return false; }
    // Sends an action by name to the canvas (and so to its current layer); false when nobody takes it.
    virtual bool tryToPerform(const QString & /*action*/) { return false; }
    virtual bool respondsToAction(const QString & /*action*/) const { return false; }
    // The renderer as users read it, for the image information.
    virtual QString rendererName() const { return QStringLiteral("Software"); }
    virtual double hiDPIScale() const { return 1; }
    virtual void updateCursors() {}
};

// The shared brush designer's brush (size in pixels, layer blend opacity in percent).
class GVBrushSettingsInterface {
public:
    virtual ~GVBrushSettingsInterface() = default;
    virtual double brushSize() const = 0;
    virtual void setBrushSize(double size) = 0;
    virtual double layerBlendOpacity() const = 0;
    virtual void setLayerBlendOpacity(double percent) = 0;
};

// The selected graphics of a shape layer.
using GVSelectedGraphics = std::vector<GVGraphicPtr>;

// The hooks of the later subsystems. Installed once at start-up (and by tests); reset() clears them.
struct GVWindowServices {
    // The shared brush designer's brush; none before the brushes exist.
    std::function<GVBrushSettingsInterface *()> sharedBrush;
    // The crop accessory's square (or other ratio) crop and the document's auto-crop placement.
    std::function<void(QSizeF ratio, GVDocument *document)> beginCropWithAspectRatio;
    std::function<void(GVDocument *document)> placeAutoCropOnCanvas;
    // The selection palette (a tools class) answers the window's selection mode and follows the
    // modifier keys held on the canvas; without it the mode is the stored "lastSelectionMode".
    std::function<int(GVPaletteViewController &palette)> selectionPaletteMode;
    std::function<void(GVPaletteViewController &palette)> selectionPaletteModifierKeysChanged;
    // The gradient palette's gradient (a copy), for the gradient tool; none without one.
    std::function<std::shared_ptr<GVGradientConfig>(GVPaletteViewController &palette)> gradientPaletteConfig;
    // The command bar.
    std::function<void()> openAwesomeBar;
    // Shape layers: whether a layer is one, its selected graphics, and the end of its editing.
    std::function<bool(const GVLayer &layer)> isShapeLayer;
    std::function<GVSelectedGraphics(const GVLayer &layer)> selectedGraphicsOfLayer;
    std::function<void(GVLayer &layer)> endEditingOfLayer;
    // The shared colour panel: whether it exists, whether it is visible, and setting its colour.
    std::function<bool()> colorPanelExists;
    std::function<bool()> colorPanelIsVisible;
    std::function<void(const cg::Color &)> setColorPanelColor;
    // The shared colour panel is shown (the colour wells' picker until the colour subsystem brings its
    // own); with a colour to start from.
    std::function<void(const cg::Color &)> showColorPanel;
    // The screen colour sampler; calls back with the picked colour (an invalid colour when cancelled).
    std::function<void(std::function<void(const cg::Color &)>)> sampleScreenColor;
    // Whether Option with the brackets changes sizes instead of layers (German and Swedish layouts).
    std::function<bool()> keyboardLayoutHasOptionProblems;
    // The system beep.
    std::function<void()> beep;
    // The document controller's Save As (its save panel) for the document.
    std::function<void(GVDocument *document)> saveDocumentAs;
    // The application's main menu bar for a new document window; none leaves the window without one.
    std::function<void(QWidget *window)> installMainMenu;
    // Whether the document's window has a sheet attached.
    std::function<bool(GVDocument *document)> documentHasAttachedSheet;

    static GVWindowServices &shared();
    void reset();

    // Convenience callers that do nothing without their hook.
    GVBrushSettingsInterface *brush() const { return sharedBrush ? sharedBrush() : nullptr; }
    bool layerIsShapeLayer(const GVLayer &layer) const { return isShapeLayer && isShapeLayer(layer); }
    GVSelectedGraphics selectedGraphics(const GVLayer &layer) const {
        return selectedGraphicsOfLayer ? selectedGraphicsOfLayer(layer) : GVSelectedGraphics{};
    }
    bool panelExists() const { return colorPanelExists && colorPanelExists(); }
    bool panelVisible() const { return panelExists() && colorPanelIsVisible && colorPanelIsVisible(); }
    void systemBeep() const;
    bool optionProblems() const;
};
