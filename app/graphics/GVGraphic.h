#pragma once

#include "bezier/GVGraphicBase.h"
#include "cg/Color.h"
#include "cg/Context.h"
#include "cg/Path.h"
#include "ns/Cursor.h"
#include "ns/Error.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class GVBezierShape;
class GVDocumentInterface;
class GVGradientConfig;
class GVGraphic;
class GVLayerCanvasServices;
class KLBezierPath;
namespace ns {
class Event;
}

using GVGraphicPtr = std::shared_ptr<GVGraphic>;

// A region a selected graphic offers on the canvas (canvas coordinates) beyond the knobs of its box: a
// press in it runs the graphic's drag from the press's canvas point with its modifier flags.
struct GVGraphicHandleRegion {
    QRectF rect;
    ns::CursorPtr cursor;
    std::function<void(QPointF start, quint64 flags, GVLayerCanvasServices &canvas)> drag;
    // A press that needs the click count; when set it is run instead of drag. Most handles leave it
    // and hover out of their initialisers.
    std::function<void(QPointF start, quint64 flags, int clickCount, GVLayerCanvasServices &canvas)> press =
        {};
    // Told when the pointer enters (true) and leaves (false) the region; none for most handles.
    std::function<void(bool entered)> hover = {};
};

// What a graphic asks of the layer that holds it. The shape layer implements it; a graphic without a
// layer never invalidates, notifies or draws handles.
class GVGraphicLayer {
public:
    virtual ~GVGraphicLayer() = default;
    // Marks the graphic's drawing area (canvas coordinates) for redisplay.
    virtual void invalidateGraphic(const GVGraphic &graphic) = 0;
    // Redraws the graphic's selection outline and handles on the overlay.
    virtual void invalidateGraphicSurface(const GVGraphic &) {}
    // While true, graphics post no change notifications (the layer is loading or rebuilding).
    virtual bool graphicsShouldSuppressChangeNotifications() const { return false; }
    // The canvas of the layer's document; none without a window.
    virtual GVLayerCanvasServices *canvasServices() const { return nullptr; }
    // The canvas zoom (view pixels per canvas pixel) and the view's backing scale.
    virtual double canvasZoom() const { return 1.0; }
    virtual double canvasBackingScale() const { return 1.0; }
    // The handle rectangle around a knob point (canvas coordinates).
    virtual QRectF handleRectForPoint(QPointF point) const {
        return QRectF(point.x() - 3.5, point.y() - 3.5, 7, 7);
    }
    // Draws one handle (view coordinates) with the animation parameter t.
    virtual void drawHandleAtPoint(cg::Context &, QPointF, bool /*highlight*/, double /*t*/, double /*angle*/,
                                   int /*type*/) {}
    virtual void drawRotationHandles(cg::Context &, const QRectF & /*bounds*/, double /*angle*/,
                                     double /*t*/) {}
    // Whether the graphic is among the layer's selected graphics.
    virtual bool isGraphicSelected(const GVGraphic &) const { return false; }
    // A selected graphic's gradient changed: the tool palette refreshes its shape selection fields
    // (immediately when asked). The shape layer passes it to its palette controller.
    virtual void updateShapeSelectionBounds(bool /*immediately*/) {}
    // The layer counts as edited (a document upgrade changed its graphics).
    virtual void setDirty(bool) {}
    // The graphic's kept drawing bounds went (it changed, was hidden or shown, or left the layer), or
    // it joined the layer: whatever the layer keeps of them is stale.
    virtual void graphicForgotDrawingBounds(const GVGraphic &, bool /*joined*/) {}
};

// The notification names; the graphic is the object.
inline const QString GVGraphicDidChangeNotification = QStringLiteral("GVGraphicDidChange");
inline const QString GVGraphicMetaPropertyDidChangeNotification =
    QStringLiteral("GVGraphicMetaPropertyDidChange");

// The base of every vector graphic of a shape layer: an unrotated box (canvas coordinates, y up), a
// rotation in degrees counter-clockwise about the rotation centre, fill, stroke, shadow, corner,
// dash, gradient, blend mode and anti-aliasing, a free-form dictionary and an ordered metadata list.
//
// Every setter that changes a value registers its inverse with the document's undo manager (none
// without a document), names the step where it has a name, stores the value and calls didChange
// (nothing without a layer). A change transaction (beginChangeTransaction … commitChangeTransaction)
// lets drags work on working copies of the geometry and applies the result once through the setters.
// Graphics live on the main thread; drawing may read them from the layer's drawing queue while the
// main thread waits. Always owned by a shared_ptr (the undo manager holds them weakly).
class GVGraphic : public GVGraphicBase, public std::enable_shared_from_this<GVGraphic> {
public:
    GVGraphic();
    ~GVGraphic() override;
    GVGraphic(const GVGraphic &) = delete;
    GVGraphic &operator=(const GVGraphic &) = delete;

    // A new graphic of the same class with the style, geometry, dictionaries and gradient copied
    // through the setters (not the layer, document, shader, text stroke width or temporary values).
    virtual GVGraphicPtr copy() const;
    // The class name without its "GV" ("Rectangle", "Circle", "ShapeImage"), as stored under "Class".
    virtual QString className() const { return QStringLiteral("Graphic"); }

    // ---- Links ----
    std::shared_ptr<GVDocumentInterface> document() const { return document_.lock(); }
    virtual void setDocument(const std::shared_ptr<GVDocumentInterface> &document) { document_ = document; }
    GVGraphicLayer *layer() const { return layer_; }
    // The layer owns its graphics; it clears the link before it goes.
    void setLayer(GVGraphicLayer *layer) {
        // Both layers hear of it, kept bounds or not: the one it leaves may still list it, and the one
        // it joins may hold another graphic's entry at its address.
        drawingBoundsKept_ = false;
        if (layer_) layer_->graphicForgotDrawingBounds(*this, false);
        layer_ = layer;
        if (layer_) layer_->graphicForgotDrawingBounds(*this, true);
    }
    std::shared_ptr<GVGraphic> compoundParentGraphic() const { return compoundParent_.lock(); }
    void setCompoundParentGraphic(const std::shared_ptr<GVGraphic> &parent) { compoundParent_ = parent; }
    GVLayerCanvasServices *canvas() const;
    // The colour space of the graphic's document (none without one).
    cg::ColorSpaceRef documentColorSpace() const override;

    // ---- Change notification ----
    // Asks the layer to invalidate, tells the compound parent, posts GVGraphicDidChange and clears the
    // caches; nothing without a layer or while already running.
    virtual void didChange();
    virtual void metaPropertyDidChange();
    virtual void clearCaches();

    // ---- Geometry values ----
    virtual QRectF bounds() const;
    virtual void setBounds(const QRectF &bounds);
    double xPosition() const { return bounds().x(); }
    double yPosition() const { return bounds().y(); }
    double width() const { return bounds().width(); }
    double height() const { return bounds().height(); }
    void setXPosition(double x);
    void setYPosition(double y);
    virtual void setWidth(double width);
    virtual void setHeight(double height);
    // The committed angle (degrees); directAngle is the working angle of a transaction.
    virtual double angle() const { return angle_; }
    double directAngle() const { return directAngle_; }
    // The working angle of the transaction in progress (committed with it).
    void setDirectAngle(double angle) { directAngle_ = angle; }
    // Normalised to (−360, 360) with the argument's sign; within 2^-23 of ±360 becomes 0.
    virtual void setAngle(double angle);
    // Half the diagonal of bounds in the base; centre-and-radius graphics override.
    virtual double radius() const;
    virtual void setRadius(double radius);
    QPointF location() const { return inChangeTransaction_ ? directLocation_ : location_; }
    void setLocation(QPointF location);

    // ---- Style ----
    cg::Color fillColor() const;
    const std::optional<cg::Color> &storedFillColor() const { return fillColor_; }
    void setFillColor(const std::optional<cg::Color> &color);
    bool drawsFillValue() const { return drawsFill_; }
    virtual bool drawsFill() const { return drawsFill_; }
    void setDrawsFill(bool flag);
    cg::Color strokeColor() const;
    const std::optional<cg::Color> &storedStrokeColor() const { return strokeColor_; }
    void setStrokeColor(const std::optional<cg::Color> &color);
    virtual bool drawsStroke() const { return drawsStroke_; }
    void setDrawsStroke(bool flag);
    double strokeWidth() const { return inChangeTransaction_ ? directStrokeWidth_ : strokeWidth_; }
    double storedStrokeWidth() const { return strokeWidth_; }
    virtual void setStrokeWidth(double width);
    double strokeLineWidth() const { return strokeWidth(); }
    void setStrokeLineWidth(double width) { setStrokeWidth(width); }
    double textStroke() const { return textStroke_; }
    void setTextStroke(double width);
    bool textDrawsFill() const { return textDrawsFill_; }
    void setTextDrawsFill(bool flag);
    bool textDrawsStroke() const { return textDrawsStroke_; }
    void setTextDrawsStroke(bool flag);
    virtual cg::Color textFillColor() const;
    const std::optional<cg::Color> &storedTextFillColor() const { return textFillColor_; }
    virtual void setTextFillColor(const std::optional<cg::Color> &color);
    cg::Color textStrokeColor() const;
    const std::optional<cg::Color> &storedTextStrokeColor() const { return textStrokeColor_; }
    void setTextStrokeColor(const std::optional<cg::Color> &color);
    int lineJoinStyle() const { return lineJoinStyle_; }
    void setLineJoinStyle(int style);
    int lineCapStyle() const { return lineCapStyle_; }
    void setLineCapStyle(int style);
    // 0 centre, 1 inside, 2 outside.
    virtual int strokeAlignStyle() const { return strokeAlignStyle_; }
    void setStrokeAlignStyle(int style);
    // 0 solid, 1 [w, w], 2 [2w, w], 3 custom dash and gap.
    int strokeStyle() const { return strokeStyle_; }
    void setStrokeStyle(int style);
    double customStrokeStyleDash() const { return customDash_; }
    void setCustomStrokeStyleDash(double dash);
    double customStrokeStyleGap() const { return customGap_; }
    void setCustomStrokeStyleGap(double gap);
    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool flag);
    QSizeF shadowOffset() const { return inChangeTransaction_ ? directShadowOffset_ : shadowOffset_; }
    QSizeF storedShadowOffset() const { return shadowOffset_; }
    void setShadowOffset(QSizeF offset);
    void setShadowOffsetX(double x) { setShadowOffset(QSizeF(x, shadowOffset().height())); }
    void setShadowOffsetY(double y) { setShadowOffset(QSizeF(shadowOffset().width(), y)); }
    // 0 while the shadow is off.
    double shadowBlurRadius() const;
    double storedShadowBlurRadius() const { return shadowBlurRadius_; }
    void setShadowBlurRadius(double radius);
    const std::optional<cg::Color> &shadowColor() const { return shadowColor_; }
    void setShadowColor(const std::optional<cg::Color> &color);
    // Black at one third alpha.
    static cg::Color defaultShadowColor();
    int blendMode() const { return blendMode_; }
    void setBlendMode(int mode);
    bool shouldAntiAlias() const { return antiAlias_; }
    void setShouldAntiAlias(bool flag);
    bool shouldSubPixelAntiAlias() const { return subPixelAntiAlias_; }
    void setShouldSubPixelAntiAlias(bool flag);
    bool snapToPixels() const { return snapToPixel_; }
    void setSnapToPixels(bool flag);
    bool hasCornerRadius() const { return hasCornerRadius_; }
    void setHasCornerRadius(bool flag);
    virtual double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    bool useSuperellipseCornerRadius() const { return useSuperellipse_; }
    void setUseSuperellipseCornerRadius(bool flag);
    // The working gradient during a transaction when one exists, else the committed one.
    virtual std::shared_ptr<GVGradientConfig> gradientConfig() const;
    std::shared_ptr<GVGradientConfig> committedGradientConfig() const { return gradientConfig_; }
    virtual void setGradientConfig(const std::shared_ptr<GVGradientConfig> &gradient);
    bool suppressGradientDrawing() const { return suppressGradientDrawing_; }
    void setSuppressGradientDrawing(bool flag) { suppressGradientDrawing_ = flag; }
    // The shader text is stored, copied and archived only.
    const QString &shader() const { return shader_; }
    void setShader(const QString &shader);

    // ---- Free-form values ----
    const QVariantMap &graphicDictionary() const { return graphicDictionary_; }
    void setGraphicDictionary(const QVariantMap &dictionary) { graphicDictionary_ = dictionary; }
    void setGraphicDictionaryObject(const QVariant &object, const QString &key);
    QVariant objectForGraphicDictionaryKey(const QString &key) const;
    void removeObjectForGraphicDictionaryKey(const QString &key);
    void setTemporaryMetaObject(const QVariant &object, const QString &key) { tempMeta_[key] = object; }
    QVariant temporaryMetaObjectForKey(const QString &key) const { return tempMeta_.value(key); }
    void removeTemporaryMetaObjectForKey(const QString &key) { tempMeta_.remove(key); }
    const QString &metadataIdentifier() const { return metadataIdentifier_; }
    void setMetadataIdentifier(const QString &identifier);
    // The metadata list: unique string keys in user order with their values.
    QStringList metadataKeys() const;
    QVariant metadataValueForKey(const QString &key) const;
    void setMetadataKey(const QString &key, int index);
    void setMetadataValue(const QVariant &value, const QString &key, int index = -1);
    void removeMetadataEntryAtIndex(int index);

    // ---- Change transactions ----
    bool inChangeTransaction() const { return inChangeTransaction_; }
    // Turns the transaction flag alone (to read the committed geometry during a transaction).
    void setInChangeTransaction(bool flag) {
        inChangeTransaction_ = flag;
        forgetDrawingBounds();
    }
    virtual void beginChangeTransaction();
    virtual void commitChangeTransaction();
    virtual void rollbackTransaction();
    void resetChangeTransaction();
    // Runs the change inside the transaction the caller has open, else inside one of its own that is
    // committed right after (one undo step), so that a working-value change never outlives its call.
    void changeInTransaction(const std::function<void()> &change);
    void disableCommitTransaction() { ++disableCommit_; }
    void enableCommitTransaction() {
        if (disableCommit_ > 0) --disableCommit_;
    }
    bool isDisablingCommitTransactions() const { return disableCommit_ > 0; }
    bool changingBounds() const { return changingBounds_; }
    void setChangingBounds(bool flag) { changingBounds_ = flag; }
    QPointF changingAngleRotationCenter() const { return changingAngleRotationCenter_; }
    bool resizingLeft() const { return resizingLeft_; }
    void setResizingLeft(bool flag) { resizingLeft_ = flag; }
    bool resizingDown() const { return resizingDown_; }
    void setResizingDown(bool flag) { resizingDown_ = flag; }
    bool hidden() const { return hidden_; }
    void setHidden(bool flag) {
        if (hidden_ == flag) return;
        hidden_ = flag;
        if (layer_) layer_->graphicForgotDrawingBounds(*this, false);
    }
    bool ignoreShapeLayerHandlesWhenAlone() const { return ignoreHandlesWhenAlone_; }
    void setIgnoreShapeLayerHandlesWhenAlone(bool flag) { ignoreHandlesWhenAlone_ = flag; }

    // ---- Style transfer ----
    // Takes the style of another graphic; the kinds with settings of their own (arrows, stars,
    // polygons) also take those that the other graphic answers (see graphicAnswering).
    virtual void takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient);
    // Whether the graphic answers one of the kind-specific accessors ("pointCount", "sideCount",
    // "hasStartArrow" …) by that name; none in the base.
    virtual bool respondsTo(const QString &) const { return false; }
    // The graphic that answers such an accessor for this one: itself, a graphic it delegates to (the
    // tool palette's style graphic hands them to its arrow, polygon and star), or none.
    const GVGraphic *graphicAnswering(const QString &name) const {
        if (!respondsTo(name)) return nullptr;
        const GVGraphic *target = forwardingTarget(name);
        return target ? target : this;
    }

    // ---- Kinds and hooks ----
    virtual int graphicType() const { return -1; }
    virtual bool isImage() const { return false; }
    virtual bool isEditable() const { return false; }
    virtual bool isLocked() const { return false; }
    // Text graphics answer these (the text editing on the canvas); the base is no text.
    virtual bool isTextArea() const { return false; }
    // The path a text on a path runs along (its own bezier shape, which the pen's add-anchor preview
    // and click work on); none for every other graphic.
    virtual std::shared_ptr<GVBezierShape> textPathShape() const { return nullptr; }
    // The text's plain characters; empty for graphics that hold no text.
    virtual QString textString() const { return QString(); }
    // The whole text with its attributes, in a form only the graphic reads back (none for graphics
    // without text); a knob resize keeps it so that undoing the resize restores the text too.
    virtual QVariant textContents() const { return QVariant(); }
    virtual void setTextContents(const QVariant &) {}
    // Replaces the whole text with a value from automation (data merge, scripts): ":markdown:" and
    // ":html:" prefixes, or the format "markdown" or "html", read the value as rich text. Graphics that
    // hold no text ignore it.
    virtual void replaceTextWithAutomationString(const QString & /*string*/, const QString & /*format*/) {}
    // Replaces every occurrence of the search text in the graphic's text (literal, case significant).
    // Graphics that hold no text ignore it.
    virtual void replaceOccurrencesOfString(const QString & /*search*/, const QString & /*replacement*/) {}
    // The outline of every glyph in order (canvas coordinates, turned with the graphic), as the
    // conversion into bezier shapes makes one shape of each; none for graphics without text.
    virtual std::vector<cg::Path> glyphOutlinePaths() const { return {}; }
    // Toggles single underlining of the whole text, decided by the first character: underlined, every
    // underline goes; else the whole text is underlined. False (nothing changed) without text.
    virtual bool toggleWholeTextUnderline() { return false; }
    // The text's alignment: 0 left, 1 right, 2 centre, 3 justified. Graphics without text ignore it.
    virtual void setTextAlignment(int) {}
    // A text on a circle runs inside its circle when inverted; whether this graphic is such a text,
    // and its side. Other graphics answer false and ignore the setter.
    virtual bool isTextOnCircle() const { return false; }
    virtual bool textOnCircleIsInverted() const { return false; }
    virtual void setTextOnCircleInverted(bool) {}
    // Steps the kerning, the line spacing or the baseline offset of the whole text by the amount, or
    // removes its kerning, inside the caller's change transaction. Graphics without text ignore them.
    virtual void stepKerningBy(double) {}
    virtual void stepLeadingBy(double) {}
    virtual void stepBaselineBy(double) {}
    virtual void removeKerning() {}
    virtual bool beginEditingWithEvent(const ns::Event &, GVLayerCanvasServices *) { return false; }
    virtual void endEditingInView(GVLayerCanvasServices *) {}
    // A press on the canvas while the graphic is edited in place (the shape layer offers it first):
    // answers whether the graphic took it; when not, the layer ends the editing and handles the press.
    virtual bool mouseDown(const ns::Event &, GVLayerCanvasServices &) { return false; }
    virtual bool isRadiusAndLocationShape() const { return false; }
    virtual bool canDrawStroke() const { return true; }
    virtual bool canDrawFill() const { return true; }
    virtual bool hasNaturalSize() const { return true; }
    virtual bool canHaveCornerRadius() const { return false; }
    virtual bool canCommitRotatedBoundsOn90Angels() const { return false; }
    virtual bool shouldSnapToGrid() const { return true; }
    virtual bool drawsSinglePoint() const { return false; }
    virtual bool shouldKeepAspectRatioWhenShiftIsHeld() const { return false; }
    virtual bool shouldDrawBoundsWhenChanging() const { return false; }
    virtual bool growsFromCenterOnCreate() const { return false; }
    virtual bool growsFromCenterOnBoundsManipulate() const { return false; }
    virtual GVGraphicPtr postCreateConvert() { return shared_from_this(); }
    // The creation drag: tracks the mouse from the press until the mouse-up (answers whether the graphic
    // is kept) or Escape (answers no), sizing the box from the press to the pointer; Option grows it
    // from the press, Shift makes it square, the held space bar moves it. A click keeps nothing; a
    // double click keeps a default-sized box. Runs inside one change transaction.
    virtual bool createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas);
    // Whether the selected graphic is resized by the eight knobs of its box and turned by the zones
    // at its corners; the kinds with handles of their own (stars, polygons) answer no.
    virtual bool offersBoxKnobs() const { return true; }
    // The handles of the graphic's own kind while it is the selected graphic; none in the base.
    virtual std::vector<GVGraphicHandleRegion> handleRegions(const GVLayerCanvasServices &) { return {}; }
    // The box becomes 40 × 40 centred on its origin.
    virtual void makeDefaultSize();
    virtual void flipHorizontally() {}
    virtual void flipVertically() {}
    virtual void makeNaturalSize() {}
    virtual void didResizeToScale(double) {}
    virtual void resetFocusedPoints() {}
    virtual void writeCodeToString(QString &) const {}
    virtual QString displayNameForContextMenu() const { return description(); }
    virtual QString description() const;
    // Whether applyTransform scales the stroke width with the larger scale factor.
    virtual bool shouldScaleStrokeWhenApplyingTransform() const { return false; }

    // ---- Geometry (GVGraphic+Geometry.cpp) ----
    virtual QRectF rotatedBounds() const;
    virtual QRectF unrotatedBounds() const override { return bounds(); }
    virtual QRectF quickShapeBounds() const { return bounds(); }
    QRectF boundsForHandles() const { return rotatedBounds(); }
    virtual QPointF rotationCenter() const;
    virtual QPointF convertCanvasPointToShapePoint(QPointF point) const;
    QTransform rotationTransform() const;
    void moveBy(QPointF offset) { moveBy(offset, false); }
    virtual void moveBy(QPointF offset, bool shouldIgnoreSnapPref);
    virtual void moveCenterToPoint(QPointF point);
    void moveXCenterToLocation(double x);
    virtual void scaleFromCenter(double factor);
    void scaleSize(double factor);
    virtual void scaleXBy(double sx, double sy);
    void setBoundsKeepingTopLeftCornerWithAngle(const QRectF &rect);
    virtual void rotateToAngle(double angle);
    virtual void rotateAroundPoint(QPointF point, double angle);
    virtual void applyTransform(const QTransform &transform, const QVariantMap &info);
    virtual void pixelAlignAllAnchors();
    virtual void halfPixelAlignAllAnchors();
    QPointF snapPointIfNecessary(QPointF point) const;
    // Bit (1 << n) for each knob n offered (1 … 8); all in the base.
    virtual int knobMask() const { return 0xffff; }
    // The knob point n of a box (1 … 8), the centre for anything else.
    static QPointF knobPoint(const QRectF &box, int knob);
    virtual int knobUnderPoint(QPointF point, const QRectF &bounds, double handleFudge) const;
    int knobUnderPoint(QPointF point) const { return knobUnderPoint(point, rotatedBounds(), 0); }
    // The modifier keys of the event driving a knob drag.
    struct Modifiers {
        bool shift = false;
        bool option = false;
        bool onlyOption = false;
    };
    virtual int resizeByMovingKnob(int knob, QPointF point, const Modifiers &modifiers);
    QRectF reshapeBoundsKeepingAspectRatioIfNeeded(const QRectF &rect, const Modifiers &modifiers, int knob,
                                                   QPointF point) const;
    virtual bool pointInGraphic(QPointF point) const;
    virtual bool intersectsWithRect(const QRectF &rect) const;
    bool intersectsWithPath(const cg::Path &path) const;
    static bool startPointEndPointIntersectsWithPath(QPointF start, QPointF end, const cg::Path &path);

    // ---- Drawing (GVGraphic+Drawing.cpp) ----
    // The outline (canvas coordinates); none in the base.
    virtual std::optional<cg::Path> bezierPath() const { return std::nullopt; }
    virtual std::optional<cg::Path> bezierPathForHighlight() const { return bezierPath(); }
    // The outline as the system's own path type; empty without an outline.
    virtual std::shared_ptr<KLBezierPath> klBezierPath() const;
    // Draws into the context (canvas coordinates in its user space).
    virtual void drawInCanvas(cg::Context &context);
    // Draws into the calling thread's current context (nothing without one).
    void drawInCanvas();
    void drawPath(const cg::Path &path, cg::Context &context);
    virtual void didFillPath(const cg::Path &, cg::Context &) {}
    virtual void didStrokePath(const cg::Path &, cg::Context &) {}
    bool validateAndSetDashOnPath(cg::Context &context) const;
    void beginShadow(cg::Context &context) { beginShadowWithClipRect(context, drawingBounds()); }
    void beginShadowWithClipRect(cg::Context &context, const QRectF &rect);
    void endShadow(cg::Context &context);
    virtual QRectF drawingBounds() const;
    // The drawing bounds as the layer's passes ask for them: measured once and kept until the graphic
    // changes, for a graphic of a layer whose kind keeps them (a pass asks every graphic of the layer,
    // and bezier shapes and arrows measure their outlines to answer). Measured each time during a change
    // transaction, outside a layer and for the kinds that keep nothing. Main thread.
    QRectF keptDrawingBounds() const;
    // Drops the kept drawing bounds: every change that can move or reshape the graphic calls it
    // (didChange does, before and after the change).
    void forgetDrawingBounds() const {
        if (!drawingBoundsKept_) return;
        drawingBoundsKept_ = false;
        if (layer_) layer_->graphicForgotDrawingBounds(*this, false);
    }
    // Whether keptDrawingBounds answers a kept rectangle until the graphic tells its layer otherwise.
    bool drawingBoundsAreKept() const { return drawingBoundsKept_; }
    // The place the layer's table of kept bounds gave the graphic (the layer's own bookkeeping).
    uint32_t layerSlot() const { return layerSlot_; }
    void setLayerSlot(uint32_t slot) const { layerSlot_ = slot; }
    QRectF expandFrameWithShadow(const QRectF &frame) const;
    QRectF clippingBounds() const;
    virtual QRectF surfaceDrawingBoundsCS() const;
    // The selection outline (and, in subclasses, the knobs) on the overlay in view coordinates.
    virtual void drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                                     const cg::Color &highlightColor);
    void drawRotationHandlesInCanvas(cg::Context &context);
    // Starts the 0.2 s handle animation (not during select-all moves or multi-anchor selection).
    virtual void wasSelected();
    virtual void wasDeselected() {}
    bool handlesAnimating() const { return animateHandleIsAnimating_; }
    double handleAnimationValue() const { return animateHandleIsAnimating_ ? animateHandleT_ : 1.0; }
    // Advances the running animation to a progress (0 … 1); the animation clock calls it.
    void setHandleAnimationProgress(double progress);

    // ---- Archive (GVGraphic+Archive.cpp) ----
    virtual QVariantMap propertyListRepresentation() const;
    // Fills the graphic from a dictionary; the base never fails.
    virtual bool loadPropertyListRepresentation(const QVariantMap &dictionary,
                                                const std::shared_ptr<GVDocumentInterface> &document,
                                                ns::Error *error);
    // A new graphic of the registered class named by "Class" (none for any other name).
    static GVGraphicPtr
    graphicWithPropertyListRepresentation(const QVariantMap &dictionary,
                                          const std::shared_ptr<GVDocumentInterface> &document,
                                          ns::Error *error);
    virtual void ovv1to2Upgrade(GVGraphicLayer *layer);
    virtual void ovv2to3Upgrade(GVGraphicLayer *) {}
    bool isLoadingPropList() const { return isLoadingPropList_; }

    // ---- Undo support for subclasses ----
    // Registers the inverse with the document's undo manager and names the step when a name is given.
    // Without a document, or one without an undo manager, nothing: the inverse is then never made
    // into a function, so the setters of a graphic outside a document allocate nothing for undo.
    template <typename Inverse> void registerUndo(Inverse &&inverse, const char *actionName = nullptr) {
        if (canRegisterUndo())
            registerUndoFunction(std::function<void(GVGraphic &)>(std::forward<Inverse>(inverse)),
                                 actionName);
    }

protected:
    // The delegate answering a kind-specific accessor (see graphicAnswering); none in the base.
    virtual const GVGraphic *forwardingTarget(const QString &) const { return nullptr; }
    // Whether the drawing bounds may be kept between changes (keptDrawingBounds): only the kinds whose
    // every change of shape goes through didChange or forgetDrawingBounds answer yes.
    virtual bool keepsDrawingBounds() const { return false; }
    // Copies the base state into `copy` (the subclass made it with its own constructor).
    void copyBaseInto(GVGraphic &copy) const;
    void resetRotatedBoundsCache() const {
        rotatedBounds_ = QRectF();
        forgetDrawingBounds();
    }
    void setDirectBounds(const QRectF &rect) { directBounds_ = rect; }
    QRectF committedBounds() const { return bounds_; }
    // Stores the box without undo or notification (upgrades).
    void setCommittedBoundsDirectly(const QRectF &rect) {
        bounds_ = rect;
        forgetDrawingBounds();
    }
    // The committed centre and radius of the centre-and-radius graphics, and storing them without undo
    // or notification (the archive readers).
    double storedRadius() const { return radius_; }
    QPointF storedLocation() const { return location_; }
    void setCommittedRadiusDirectly(double radius) {
        radius_ = radius;
        forgetDrawingBounds();
    }
    void setCommittedLocationDirectly(QPointF location) {
        location_ = location;
        forgetDrawingBounds();
    }
    double directCornerRadius_ = 0;
    double directShadowBlurRadius_ = 0;
    double directStrokeWidth_ = 0;
    double directAngle_ = 0;
    QSizeF directShadowOffset_;
    std::shared_ptr<GVGradientConfig> directGradientConfig_;
    QPointF directLocation_;
    double directRadius_ = 0;
    bool inChangeTransaction_ = false;
    bool drawsStroke_ = false;
    bool drawsFill_ = true;

private:
    friend class GVGraphicArchiveAccess;
    // Whether the graphic has an undo manager to register with (a document with one, and a shared
    // owner the steps can hold).
    bool canRegisterUndo() const;
    void registerUndoFunction(std::function<void(GVGraphic &)> inverse, const char *actionName);
    std::weak_ptr<GVDocumentInterface> document_;
    GVGraphicLayer *layer_ = nullptr;
    // Side by side, what a pass reads of each of the layer's graphics it does not draw.
    mutable QRectF keptDrawingBounds_;
    mutable bool drawingBoundsKept_ = false;
    bool hidden_ = false;
    mutable uint32_t layerSlot_ = UINT32_MAX;
    std::weak_ptr<GVGraphic> compoundParent_;

    QRectF bounds_;
    QRectF directBounds_;
    mutable QRectF rotatedBounds_;
    double angle_ = 0;
    double radius_ = 0;
    QPointF location_;
    double strokeWidth_ = 0;
    double textStroke_ = 0;
    std::optional<cg::Color> fillColor_, strokeColor_, textFillColor_, textStrokeColor_, shadowColor_;
    bool textDrawsFill_ = true;
    bool textDrawsStroke_ = false;
    int lineJoinStyle_ = 0;
    int lineCapStyle_ = 0;
    int strokeAlignStyle_ = 0;
    bool hasShadow_ = false;
    double shadowBlurRadius_ = 5.0;
    QSizeF shadowOffset_;
    int blendMode_ = 0;
    bool snapToPixel_ = false;
    bool antiAlias_ = true;
    bool subPixelAntiAlias_ = false;
    bool isChanging_ = false;
    bool hasCornerRadius_ = false;
    bool useSuperellipse_ = false;
    double cornerRadius_ = 0;
    bool isLoadingPropList_ = false;
    int strokeStyle_ = 0;
    double customDash_ = 0;
    double customGap_ = 0;
    std::shared_ptr<GVGradientConfig> gradientConfig_;
    bool suppressGradientDrawing_ = false;
    int disableCommit_ = 0;
    QString shader_;
    bool animateHandleIsAnimating_ = false;
    double animateHandleT_ = 0;
    bool ignoreHandlesWhenAlone_ = false;
    bool changingBounds_ = false;
    bool resizingLeft_ = false;
    bool resizingDown_ = false;
    QVariantMap graphicDictionary_;
    QString metadataIdentifier_;
    QVariantMap tempMeta_;
    std::vector<std::pair<QString, QVariant>> metadata_;
    QPointF changingAngleRotationCenter_;
};

// ---- The class registry of the archive ----
// "GV" + the stored "Class" names a factory registered here; nothing else is ever made from a name
// in the data. Main thread (registration at start-up).
using GVGraphicFactory = std::function<GVGraphicPtr()>;
void GVRegisterGraphicClass(const QString &storedName, GVGraphicFactory factory);
// The factory registered for a stored name ("Rectangle", "Line" …); empty for any other.
GVGraphicFactory GVGraphicFactoryForStoredName(const QString &storedName);
QStringList GVRegisteredGraphicClassNames();
// Registers the graphic classes of this folder (the program and the tests call it once; more calls
// change nothing).
void GVRegisterGraphicClasses();

// The value forms of the graphic dictionary that the graphic classes share: a finite number from a
// number or a numeric text, and the point text "{x, y}" (none for any other kind or a non-finite value).
std::optional<double> GVArchiveNumber(const QVariant &value);
std::optional<QPointF> GVArchivePoint(const QVariant &value);
QString GVArchivePointString(QPointF point);

// Reports a graphic that could not be made from a dictionary (logged with the dictionary as XML).
void GVGraphicReportFailedPListCreation(const std::shared_ptr<GVDocumentInterface> &document,
                                        const QVariantMap &dictionary, const QString &context);

// What decides whether the handle animation may start: the general type of the current user action
// (1 while graphics are moved or during select all). The canvas installs it; 0 without.
void GVGraphicSetCurrentActionGeneralTypeProvider(std::function<int()> provider);
// The general type of the canvas action in progress (1 bulk or tracking); 0 without a provider.
int GVGraphicCurrentActionGeneralType();
// The animation clock (the animation context by default; tests install a manual one). It is given
// the duration and the progress block.
using GVGraphicAnimationStarter = std::function<void(double duration, std::function<void(double progress)>)>;
void GVGraphicSetAnimationStarter(GVGraphicAnimationStarter starter);
