#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QPainter;

namespace ns {

// A ruler along the top (horizontal) or left (vertical) edge of a scroll view: hash marks and labels
// in a registered unit, counted from an origin offset in the client view's coordinates.
//
// Units are registered by name for the whole process with their abbreviation, points per unit, the
// step-up cycle (how intervals grow above one unit: ×2, ×5, … in turn) and the step-down cycle (how
// they shrink below it: ×0.5, ×0.2, …). Labels stand at the smallest interval that gives them room;
// finer marks at the smaller intervals down to the last whose marks are at least 5 points apart.
// Main thread.
class RulerView : public QWidget {
public:
    enum Orientation { Horizontal = 0, Vertical = 1 };
    struct Unit {
        QString name;
        QString abbreviation;
        double pointsPerUnit = 1;
        std::vector<float> stepUpCycle;
        std::vector<float> stepDownCycle;
    };
    struct Mark {
        double position; // along the ruler, in the widget's points
        int level;       // 0 a labelled mark, larger for finer marks
        QString label;   // empty on unlabelled marks
    };

    static void registerUnit(const QString &name, const QString &abbreviation, double pointsPerUnit,
                             const std::vector<float> &stepUpCycle, const std::vector<float> &stepDownCycle);
    static std::optional<Unit> unitNamed(const QString &name);

    explicit RulerView(Orientation orientation, QWidget *parent = nullptr);

    Orientation orientation() const { return orientation_; }
    QString measurementUnits() const { return units_; }
    void setMeasurementUnits(const QString &name);
    // Where 0 of the ruler lies, in the client view's coordinates (view points, y up).
    double originOffset() const { return originOffset_; }
    void setOriginOffset(double offset);
    // The client view's coordinate at the ruler's first point (the scroll position).
    double visibleOffset() const { return visibleOffset_; }
    void setVisibleOffset(double offset);
    QWidget *clientView() const { return clientView_; }
    virtual void setClientView(QWidget *view) { clientView_ = view; }
    virtual double ruleThickness() const { return 16; }
    virtual double requiredThickness() const { return ruleThickness(); }
    // A flipped ruler counts against the client's y (downwards on the vertical ruler).
    virtual bool isFlipped() const { return false; }

    // The client coordinate (view points) at a position along the ruler (widget points from its
    // start: left edge, or bottom edge for the vertical ruler) and back.
    double clientCoordinateAtRulerPosition(double position) const;
    // The ruler's reading, in units, at a client coordinate.
    double valueAtClientCoordinate(double coordinate) const;
    // The marks and labels between two positions along the ruler (widget points).
    std::vector<Mark> marksBetween(double from, double to) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Fills the background and draws the marks and labels of the rectangle. Labels are drawn in
    // labelFont(): along the horizontal ruler, and turned to read upwards on the vertical one.
    virtual void drawHashMarksAndLabelsInRect(QPainter &painter, const QRectF &rect);
    // The view's font at a size that leaves a third of the rule's thickness to the marks.
    QFont labelFont() const;
    double length() const { return orientation_ == Horizontal ? width() : height(); }

private:
    Orientation orientation_;
    QString units_ = QStringLiteral("Points");
    double originOffset_ = 0;
    double visibleOffset_ = 0;
    QPointer<QWidget> clientView_;
};

} // namespace ns
