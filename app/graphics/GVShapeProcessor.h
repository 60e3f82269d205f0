#pragma once

#include "cg/Context.h"
#include "graphics/GVGraphic.h"
#include "graphics/GVShapeWorkingSet.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class GVDocumentInterface;
class GVLayerCanvasServices;
class GVShapeLayer;
namespace ns {
class Event;
class UndoManager;
} // namespace ns

// What a processing run may read besides its own inputs: values taken on the main thread before the
// run (the canvas bounds of the layer's document, a copy of the layer's prototype graphic, the colour
// wells). A run reads this and the graphics it is given, nothing live.
struct GVShapeProcessContext {
    QRectF canvasBounds;
    GVGraphicPtr prototype;
    QColor fillColor = QColor(0, 0, 0);
    QColor strokeColor = QColor(255, 255, 255);
};

// The attribute keys of the processors' own (beside the filter attribute keys of platform/ci).
inline const QString GVIsPlainDisplayKey = QStringLiteral("GVIsPlainDisplay");
inline const QString GVShouldFloorSliderKey = QStringLiteral("GVShouldFloorSlider");
inline const QString GVShouldRoundInputKey = QStringLiteral("GVShouldRoundInput");
inline const QString GVDisplayAsPercentageKey = QStringLiteral("GVDisplayAsPercentage");
inline const QString GVDisplayAsAngleKey = QStringLiteral("GVDisplayAsAngle");
inline const QString GVMenuOptionsKey = QStringLiteral("GVMenuOptions");
inline const QString GVMenuOptionsAndValuesKey = QStringLiteral("GVMenuOptionsAndValues");

// One step of a shape layer's non-destructive chain: given the graphics that reach it, it answers the
// graphics that leave it (moved, restyled, reordered, dropped, duplicated or generated). The chain
// hands one working set from step to step (GVShapeWorkingSet): it starts as shared handles on the
// layer's graphics, and a step writes to a graphic only through `writable`, which gives the run a copy
// of its own the first time, so the layer's graphics are never changed and a step that only reorders
// or drops copies nothing. Each graphic a step answers appears once: one answered twice (a duplicate)
// or taken from elsewhere (the context's prototype) is a copy the step adds as the run's own.
//
// Inputs are key-value values named by their input keys ("inputOffset", "inputCumulative" …), each
// with a typed slot declared by the class (`inputSlots`), and described by an attribute dictionary in
// the filter attribute style (`attributes`). valueForKey / setValueForKey read and write them under the
// processor's lock. Editors and handles change inputs through setProcessValue, which goes through the
// layer's undoable setter.
//
// Threads: a processor in a layer's chain lives on the main thread. A drawing pass never runs a live
// processor: the main thread clones the enabled processors with their inputs (`clone`) into the pass's
// snapshot, and the pass runs the clones on the layer's drawing queue.
class GVShapeProcessor : public std::enable_shared_from_this<GVShapeProcessor> {
public:
    enum class InputType { Number, Boolean, Vector, Color, String };
    struct InputSlot {
        QString key;
        InputType type = InputType::Number;
    };

    GVShapeProcessor() = default;
    virtual ~GVShapeProcessor();
    GVShapeProcessor(const GVShapeProcessor &) = delete;
    GVShapeProcessor &operator=(const GVShapeProcessor &) = delete;

    // The registered class name ("GVShapeTranslateProcessor").
    virtual QString className() const = 0;
    // The display name of the processor kind; the class name in the base.
    virtual QString localizedName() const { return className(); }

    // ---- Links ----
    bool isEnabled() const { return enabled_.load(); }
    // Without undo: the layer's setProcessorEnabled is the undoable road.
    void setEnabled(bool flag) { enabled_.store(flag); }
    std::shared_ptr<GVShapeLayer> layer() const { return layer_.lock(); }
    void setLayer(const std::shared_ptr<GVShapeLayer> &layer) { layer_ = layer; }
    // The editor showing the processor (set by that editor); none when no editor shows it.
    QObject *attributesViewController() const { return attributesViewController_.data(); }
    void setAttributesViewController(QObject *controller) { attributesViewController_ = controller; }
    // The layer's undo manager; none without a layer or document.
    ns::UndoManager *undoManager() const;

    // ---- Processing ----
    // The processing step on the run's working set (written through `writable` only); the base
    // answers its argument. Reads inputs once into locals.
    virtual GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &context);

    // ---- Inputs ----
    virtual std::vector<InputSlot> inputSlots() const { return {}; }
    QStringList inputKeys() const;
    bool hasInputKey(const QString &key) const;
    // The filter-level keys (display name, empty categories, description) and one dictionary per input.
    virtual QVariantMap attributes() const;
    virtual QString processorDescription() const { return QString(); }
    QString localizedNameForInputKey(const QString &key) const;
    // Invalid for a key without a value (and for a key the class does not declare).
    QVariant valueForKey(const QString &key) const;
    // Stores the value in the key's typed slot (numbers as doubles, booleans as bools, vectors as
    // ci::CIVector, colours as QColor, text as QString); an invalid value clears it. False, storing
    // nothing, for an unknown key or a value that does not convert.
    bool setValueForKey(const QVariant &value, const QString &key);
    // Readers for processing runs: nil numbers read as 0, nil booleans as NO, nil points as (0, 0).
    double numberForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    QPointF pointForKey(const QString &key) const;
    // The whole set of inputs (a snapshot, under the lock).
    QVariantMap inputValues() const;

    // Every input its default for a canvas, in inputKeys order: through the layer's undoable setter
    // when the processor has a layer, directly otherwise.
    virtual void setDefaultsForCanvas(GVLayerCanvasServices *canvas);
    // The key's kCIAttributeDefault, or its current value when the dictionary has none.
    QVariant defaultValueForKey(const QString &key) const;
    virtual QVariant defaultValueForKey(const QString &key, GVLayerCanvasServices *canvas) const;
    // The editors' and handles' road: the layer's undoable setter, then validateControlSettings.
    // Without a layer the value stays as it is.
    void setProcessValue(const QVariant &value, const QString &key);
    void resetProcessValueForKey(const QString &key);
    virtual void validateControlSettings() {}

    // ---- Slider behaviour of a scalar input (from its attribute dictionary) ----
    // "GVShouldFloorSlider", or, when absent, slider max − slider min > 20.
    bool shouldFloorSlider(const QString &key) const;
    // "GVShouldRoundInput", or, when absent, slider max − slider min > 2; false while flooring.
    bool shouldRoundInput(const QString &key) const;

    // ---- Hooks of the layer ----
    // Draws on-canvas handles into the overlay; answers whether it drew. None in the base.
    virtual bool drawRect(const QRectF &rect, cg::Context &surface, GVLayerCanvasServices &canvas);
    virtual void resetCursorRectsInCanvas(GVLayerCanvasServices &) {}
    virtual void scaleXBy(double, double, QSizeF /*target*/) {}
    virtual void moveBy(QPointF) {}
    virtual void cleanUpShapes(const std::vector<GVGraphicPtr> &) {}

    // ---- Handles (overlay surface, canvas coordinates in, surface coordinates out) ----
    void drawHandleAtLocation(QPointF location, GVLayerCanvasServices &canvas, cg::Context &surface) const;
    void drawHUDOvalAtLocation(QPointF location, double radius, GVLayerCanvasServices &canvas,
                               cg::Context &surface) const;
    // Tracks a drag of a position input (Shift keeps 45° directions) or of a radius input (distance
    // from "inputCenter") until the mouse goes up; each step through the layer's undoable setter.
    void beginMovingPosition(const QString &key, const ns::Event &event, GVLayerCanvasServices &canvas);
    void beginMovingRadius(const QString &key, const ns::Event &event, GVLayerCanvasServices &canvas);

    // ---- Archive ----
    // "class", "enabled", then the subclass's inputs.
    virtual QVariantMap propertyListRepresentation() const;
    // The base reads "enabled" (absent reads as NO).
    virtual bool loadPropertyListRepresentation(const QVariantMap &dictionary);
    // A free processor of the same class through the archive: same flag and inputs, no layer. None
    // when the class is not registered or loading fails (logged).
    std::shared_ptr<GVShapeProcessor> copy() const;
    // A free processor of the same class with the same flag and inputs, made without the archive, for a
    // drawing pass's snapshot. Main thread.
    std::shared_ptr<GVShapeProcessor> clone() const;

    // ---- Lists ----
    // The chain as an XML property list; empty (null) data for an empty list or a failure (logged).
    static QByteArray
    serializedDataFromProcessList(const std::vector<std::shared_ptr<GVShapeProcessor>> &list);
    // The processors of an archive made through the registry, in order; entries that cannot be read
    // are logged and skipped. Never throws; empty for empty or unreadable data.
    static std::vector<std::shared_ptr<GVShapeProcessor>>
    processListFromData(const QByteArray &data, const std::shared_ptr<GVShapeLayer> &layer);
    // A new processor of the registered class with the layer set; none for an unknown name.
    static std::shared_ptr<GVShapeProcessor> processorWithLayer(const QString &className,
                                                                const std::shared_ptr<GVShapeLayer> &layer);
    // Whether a Process menu item of a processor class applies to the layer: its selected graphics,
    // else its graphics, else its processed shapes are not empty.
    static bool validateMenuItemForLayer(const GVShapeLayer &layer);

protected:
    // Copies state beyond the inputs and the flag into a clone (an initial seed); nothing in the base.
    virtual void copyStateInto(GVShapeProcessor &) const {}
    // The attribute dictionary of one input, for subclasses building `attributes`.
    static QVariantMap filterLevelAttributes(const QString &displayName, const QString &description);

private:
    static QVariant converted(const QVariant &value, InputType type, bool *ok);
    std::atomic<bool> enabled_{true};
    std::weak_ptr<GVShapeLayer> layer_;
    QPointer<QObject> attributesViewController_;
    mutable std::mutex inputsLock_;
    QVariantMap inputs_;
};

using GVShapeProcessorPtr = std::shared_ptr<GVShapeProcessor>;

// The on-canvas handles of the processors follow the processor palette: hidden, and faded in by a
// factor from 0 to 1. The window installs the answers; without them handles show at full strength.
struct GVShapeProcessorHUD {
    std::function<bool(const GVDocumentInterface *document)> hidden;
    std::function<double(const GVDocumentInterface *document)> animationStep;
};
void GVSetShapeProcessorHUD(GVShapeProcessorHUD hud);
const GVShapeProcessorHUD &GVShapeProcessorHUDState();

// Registers every processor class of this folder (geometry, order and distribution) with the
// processor registry and the object runtime, and the prototype graphic with the graphic classes.
void GVRegisterShapeProcessors();
