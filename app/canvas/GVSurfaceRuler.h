#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

class KLDatabase;
class QPainter;
namespace ns {
class Error;
class UndoManager;
} // namespace ns

// A measuring ruler laid on the image: two points in canvas pixels. Its changes go to the undo
// manager given to it.
class GVSurfaceRuler {
public:
    GVSurfaceRuler(QPointF start, QPointF end) : startPoint(start), endPoint(end) {}
    static constexpr double rulerHalfWidth = 24;

    QPointF startPoint;
    QPointF endPoint;
    bool isSelected = false;
    bool isMoving = false;

    double length() const;
    // atan2 of the ends in degrees, in (−180, 180].
    double angle() const;
    // {"sp": "{x, y}", "ep": "{x, y}"}.
    QVariantMap dictionaryRepresentation() const;
    // A ruler of a stored dictionary; none when a point is missing or unreadable.
    static std::shared_ptr<GVSurfaceRuler> rulerWithDictionary(const QVariantMap &dictionary);
};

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

// The rulers of one canvas's document: their order, undo, stored form and drawing. The tracking of
// rulers on the canvas (placing, dragging the ends, moving, the notch read-out) comes with the
// canvas's tracking loops.
class GVSurfaceRulerController {
public:
    explicit GVSurfaceRulerController(std::shared_ptr<ns::UndoManager> undoManager = nullptr)
        : undoManager_(std::move(undoManager)) {}

    static const QString attributeName; // "orvia.surfaceRulers"

    const QList<std::shared_ptr<GVSurfaceRuler>> &rulers() const { return rulers_; }
    void addRuler(const std::shared_ptr<GVSurfaceRuler> &ruler) { insertRuler(ruler, rulers_.size()); }
    // Undoable: undo removes the ruler again.
    void insertRuler(const std::shared_ptr<GVSurfaceRuler> &ruler, qsizetype index);
    // Undoable: undo puts the ruler back at its index. Indexes out of range are ignored.
    void removeRulerAtIndex(qsizetype index);
    // The ruler whose band (24 surface units either side at the scale) holds the canvas point.
    std::shared_ptr<GVSurfaceRuler> rulerUnderCanvasLocation(QPointF point, double scale) const;

    // Replaces the stored row in one transaction; when serialising or writing fails the old row
    // stays and the error is reported (false). No rulers: the row is deleted.
    bool writeToDatabase(KLDatabase &database, ns::Error *error = nullptr) const;
    // Reads the stored rulers (an unreadable row is logged and leaves none).
    void readFromDatabase(KLDatabase &database);

    // Draws every ruler: the band, the ticks and labels of the plan, the length label.
    void drawRulers(QPainter &painter, double scale, int unit, double resolution) const;

private:
    QList<std::shared_ptr<GVSurfaceRuler>> rulers_;
    std::shared_ptr<ns::UndoManager> undoManager_;
};
