#pragma once

#include <QImage>
#include <QPointF>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

// A map of the whole Earth for the metadata window's GPS section, drawn from the equirectangular
// Earth picture installed on the system (no network: a plain grid of meridians and parallels when
// the picture is missing). The wheel zooms from the whole Earth down to about 20 km across, a drag
// pans, the pin marks the photo's position ("No location" shows over the map without one), the
// centre moves to a coordinate with a short animation, and the context menu offers "Set Photo
// Location Here" for the clicked point. Coordinates are (latitude, longitude) in degrees.
class GVIMMapView : public QWidget {
    Q_OBJECT
public:
    explicit GVIMMapView(QWidget *parent = nullptr);

    // The installed Earth picture; the tests point it elsewhere (an empty path: none).
    static QString defaultEarthImagePath();
    void setEarthImagePath(const QString &path);
    bool hasEarthImage() const { return !earth_.isNull(); }

    // Longitude degrees across the view: 360 for the whole Earth, at least about 20 km.
    static constexpr double MaximumSpanDegrees = 360.0;
    static constexpr double MinimumSpanDegrees = 20.0 / 111.32;
    double spanDegrees() const { return span_; }
    void setSpanDegrees(double span);
    // A square region of the size in metres around the centre (clamped to the zoom range).
    void setRegion(QPointF center, double metres, bool animated);

    QPointF center() const { return center_; }
    // Moves the centre there, animated or at once; the span is kept.
    void setCenter(QPointF coordinate, bool animated);

    std::optional<QPointF> pin() const { return pin_; }
    void setPin(std::optional<QPointF> coordinate, const QString &title);
    QString pinTitle() const { return pinTitle_; }

    // The coordinate under a point of the view, and the point of a coordinate.
    QPointF coordinateForPoint(QPointF point) const;
    QPointF pointForCoordinate(QPointF coordinate) const;

    // Asked for the context menu at a point of the view (the controller fills and shows it).
    std::function<void(QPointF viewPoint, QPoint globalPoint)> menuRequested;

    bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    double pixelsPerDegree() const;
    QPointF clampedCenter(QPointF center) const;

    QImage earth_;
    QPointF center_{0, 0};
    double span_ = MaximumSpanDegrees;
    std::optional<QPointF> pin_;
    QString pinTitle_;
    QVariantAnimation animation_;
    std::optional<QPointF> dragStart_;
    QPointF dragCenter_;
};
