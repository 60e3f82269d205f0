#pragma once

#include "canvas/GVAction.h"
#include "canvas/GVEvent.h"

#include <QFont>
#include <QLabel>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class GVCanvas;
class KLDatabase;
class KLMeasurementFormatter;
class QPainter;
class QWidget;
namespace cg {
class Context;
}
namespace ns {
class Error;
class UndoManager;
} // namespace ns

// A measuring ruler laid on the image: two points in canvas pixels. Its changes go to the undo
// manager of its canvas's document (or the one given to it) and redisplay its canvas.
class GVSurfaceRuler : public std::enable_shared_from_this<GVSurfaceRuler> {
public:
    GVSurfaceRuler(QPointF start, QPointF end) : startPoint(start), endPoint(end) {}
    static constexpr double rulerHalfWidth = 24;

    // Written directly only by code that registers its own undo; setStartPoint/setEndPoint otherwise.
    QPointF startPoint;
    QPointF endPoint;
    bool isSelected = false;
    bool isMoving = false;

    void setCanvas(GVCanvas *canvas);
    GVCanvas *canvas() const;
    void setUndoManager(std::shared_ptr<ns::UndoManager> undoManager) { ownUndo_ = std::move(undoManager); }
    // The undo manager changes register on: the canvas's document's, else the one given.
    ns::UndoManager *undoer() const;
    // Undoable; nothing happens when the point is the current one.
    void setStartPoint(QPointF point);
    void setEndPoint(QPointF point);
    // The canvas redraws its overlay over the ruler's bounds.
    void didChange();

    // Distance between the ends (the square root taken in single precision).
    double length() const;
    // Direction from start to end in degrees, anticlockwise from the x axis, in [0, 360); 0 for a
    // ruler of no length.
    double angle() const;
    // The same direction in (−180, 180], as the read-out shows it.
    double readoutAngle() const;
    QRectF frame() const;
    bool isFlipped() const { return startPoint.x() > endPoint.x(); }
    // Swaps the ends (two undoable sets).
    void flip();
    // The canvas rectangle a redisplay of the ruler covers at the zoom `scale`: the ends' rectangle
    // (the guide lines' span while moving), grown by ceil(24 ÷ scale) + 10.
    QRectF updateBoundsForCanvas(double scale) const;
    // The band: 24 × w either side of the line between the ends, the points multiplied by s.
    QPainterPath drawPathWithScale(double s, double w) const;
    // The two guide lines along the band's edges through the midpoint, 10000 either way.
    QPainterPath guidePathWithScale(double s, double w) const;
    // A new ruler with the same two points only.
    std::shared_ptr<GVSurfaceRuler> copy() const;
    // {"sp": "{x, y}", "ep": "{x, y}"}.
    QVariantMap dictionaryRepresentation() const;
    QString description() const;
    // A ruler of a stored dictionary; none when a point is missing or unreadable.
    static std::shared_ptr<GVSurfaceRuler> rulerWithDictionary(const QVariantMap &dictionary);
    // The width of a label's laid-out line (cached per text and tag for the process).
    static double opticalWidthOfAttributedString(const QString &text, const QFont &font, long tag);

    // Draws the ruler in surface units (canvas × s): band, ticks, labels, length label and, when
    // selected, its delete button. `unit` 0 pixels, 1 inches, 2 centimetres.
    void drawSCTMRect(cg::Context &context, double s, int unit, double resolution, bool dark,
                      double retinaScale) const;

private:
    // The canvas (a GVCanvas), held weakly.
    QPointer<QObject> canvasObject_;
    bool hasCanvas_ = false;
    std::shared_ptr<ns::UndoManager> ownUndo_;
};

Q_DECLARE_METATYPE(std::shared_ptr<GVSurfaceRuler>)

// The text of a point: "{x, y}"; and back (none when unreadable or not finite).
QString GVSurfaceRulerPointString(QPointF point);
std::optional<QPointF> GVSurfaceRulerPointFromString(const QString &text);

// The tick marks and labels of a ruler of drawn length L (surface units) at zoom `scale`: what the
// drawing draws, kept apart so that it can be checked.
struct GVRulerTickPlan {
    struct Tick {
        double x;
        int kind; // 0 minor, 1 medium, 2 major
    };
    struct Label {
        double x;
        QString text;
        bool major;
    };
    std::vector<Tick> ticks;
    std::vector<Label> labels;
    // unit: 0 pixels (and anything else), 1 inches, 2 centimetres; resolution in pixels per inch.
    static GVRulerTickPlan plan(int unit, double resolution, double scale, double length);
};

// The rulers of one canvas's document: their order, undo, stored form, drawing, cursor regions and
// interaction (placing, dragging the ends, moving whole), and the notch read-out that describes the
// selected ruler. Main thread.
class GVSurfaceRulerController : public QObject {
    Q_OBJECT
public:
    explicit GVSurfaceRulerController(std::shared_ptr<ns::UndoManager> undoManager = nullptr);
    ~GVSurfaceRulerController() override;
    // A controller for the canvas: its undo manager is the canvas's document's.
    static std::shared_ptr<GVSurfaceRulerController> rulerControllerForCanvas(GVCanvas *canvas);

    static const QString attributeName; // "orvia.surfaceRulers"
    QString nibName() const { return QStringLiteral("GVSurfaceRulerController"); }

    GVCanvas *canvas() const;
    ns::UndoManager *undoManager() const;

    const QList<std::shared_ptr<GVSurfaceRuler>> &rulers() const { return rulers_; }
    QList<std::shared_ptr<GVSurfaceRuler>> canvasRulers() const { return rulers_; }
    void addRuler(const std::shared_ptr<GVSurfaceRuler> &ruler) { insertRuler(ruler, rulers_.size()); }
    // Undoable: undo removes the ruler again.
    void insertRuler(const std::shared_ptr<GVSurfaceRuler> &ruler, qsizetype index);
    // Undoable: undo puts the ruler back at its index. Indexes out of range are ignored.
    void removeRulerAtIndex(qsizetype index);
    // Removes every ruler, the last first (each undoable).
    void removeAllRulers();
    // The context menu's "Delete Ruler": the item's represented object is the ruler.
    Q_INVOKABLE void deleteRulerFromMenuItem(QObject *menuItem);
    // Only this ruler is selected afterwards.
    void selectRuler(const std::shared_ptr<GVSurfaceRuler> &ruler);
    std::shared_ptr<GVSurfaceRuler> selectedRuler() const;
    // The top-most ruler whose band (24 surface units either side at the scale) holds the point.
    std::shared_ptr<GVSurfaceRuler> rulerUnderCanvasLocation(QPointF point, double scale) const;
    // Both ends of every ruler turned about the canvas's centre, or moved (undoable per point).
    void rotate(double degrees);
    void offsetBy(QPointF offset);

    // Replaces the stored row in one transaction; when serialising or writing fails the old row
    // stays and the error is reported (false). No rulers: the row is deleted.
    bool writeToDatabase(KLDatabase &database, ns::Error *error = nullptr) const;
    // Reads the stored rulers (an unreadable row is logged and leaves none).
    void readFromDatabase(KLDatabase &database);

    // ---- Read-out ----
    // The unit or resolution changed: redraw and refresh the read-out.
    void updateRulerUnits();
    void updateInfoUIForRuler(const std::shared_ptr<GVSurfaceRuler> &ruler);
    // The canvas shows this controller's read-out in its notch (unless it already does).
    void pushCanvasNotch();
    // The notch content: six labels and two buttons; made on first use.
    QWidget *view();
    QLabel *xLabel() const { return xLabel_; }
    QLabel *yLabel() const { return yLabel_; }
    QLabel *widthLabel() const { return widthLabel_; }
    QLabel *heightLabel() const { return heightLabel_; }
    QLabel *lengthLabel() const { return lengthLabel_; }
    QLabel *angleLabel() const { return angleLabel_; }
    QPushButton *setDPIButton() const { return setDPIButton_; }
    QPushButton *straightenButton() const { return straightenButton_; }
    // The document turns its image by the selected ruler's angle, growing the canvas.
    Q_INVOKABLE void straightenCanvasBasedOnRulerAction(QObject *sender = nullptr);
    // Opens the drawing-scale popover on the set-DPI button for the selected ruler.
    Q_INVOKABLE void assignDrawingScaleOnRulerAction(QObject *sender = nullptr);
    // What opens the drawing-scale popover (the dialogs install it): on a view, for a ruler of the
    // canvas. The set-DPI button stays disabled while none is installed.
    using DrawingScaleHook =
        std::function<void(QWidget *anchor, GVCanvas *canvas, const std::shared_ptr<GVSurfaceRuler> &ruler)>;
    static DrawingScaleHook &drawingScaleHook();
    // The receiver of the context menu's "Assign Drawing Scale" (`showControllerFromMenuItem:`, the
    // item's represented object {"ruler", "canvas", "location"}); none until the dialogs install it.
    static QPointer<QObject> &drawingScaleMenuTarget();

    // ---- Interaction ----
    // The ruler tool's press: a new ruler at the press whose end follows the drag.
    void beginRulerPlacementOrModificationWithAction(const GVActionPtr &action, GVCanvas *canvas);
    // Drags one end (the start when `isStartPoint`) until the mouse-up; Shift holds it to 45°, Space
    // moves the whole ruler.
    void beginModifyingRule(const std::shared_ptr<GVSurfaceRuler> &ruler, bool isStartPoint, GVCanvas *canvas,
                            const GVEventPtr &event);
    // Moves the whole ruler by the canvas's frame move.
    void beginMovingRuler(const std::shared_ptr<GVSurfaceRuler> &ruler, GVCanvas *canvas,
                          const GVEventPtr &event);
    // The ends, bodies and the selected ruler's delete button as cursor regions of the canvas.
    void resetCursorRectsInCanvas(GVCanvas *canvas);
    void mouseDownInCanvas(GVCanvas *, const GVEventPtr &) {}

    // ---- Drawing ----
    // Every ruler in list order into the surface context (surface units); false without rulers.
    bool drawSCTMRect(const QRectF &rect, cg::Context &context, GVCanvas *canvas);
    void canvasDidChangeEffectiveAppearance(GVCanvas *canvas);

    // The document's formatter (pixels at 72 dpi without a document).
    std::shared_ptr<KLMeasurementFormatter> measurementFormatter() const;

private:
    void didChange() {}
    void addRulerBoundsToPendingRedisplay(const GVSurfaceRuler &ruler);
    void redisplayRuler(const GVSurfaceRuler &ruler);

    QList<std::shared_ptr<GVSurfaceRuler>> rulers_;
    // Undo actions hold this weakly: they do nothing once the controller is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::shared_ptr<ns::UndoManager> ownUndo_;
    // The canvas (a GVCanvas), held weakly.
    QPointer<QObject> canvasObject_;
    bool hasCanvas_ = false;
    QPointer<QWidget> view_;
    QPointer<QLabel> xLabel_, yLabel_, widthLabel_, heightLabel_, lengthLabel_, angleLabel_;
    QPointer<QPushButton> setDPIButton_, straightenButton_;
};
