#pragma once

#include "bezier/KLBezierPath.h"
#include "ci/CIImage.h"
#include "ns/Event.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class GVCurvesView;
class GVCurvesViewChannelButton;

// What a curves view asks of and tells its owner (the curves editor of the filter palette).
class GVCurvesViewDelegate {
public:
    virtual ~GVCurvesViewDelegate() = default;
    // After every change of the curves made in the view or by resetCurves.
    virtual void curvesDidUpdate(GVCurvesView *view) = 0;
    // The image whose histogram is drawn behind the curves; none draws no histogram.
    virtual ci::CIImagePtr imageForHistogram() { return nullptr; }
};

// One of the four round channel buttons (all channels, red, green, blue). A press tells the curves
// view, which selects it. Main thread.
class GVCurvesViewChannelButton : public QWidget {
    Q_OBJECT
public:
    explicit GVCurvesViewChannelButton(QWidget *parent = nullptr);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QColor color() const { return color_; }
    void setColor(const QColor &color);
    GVCurvesView *channelChangeDelegate() const { return channelChangeDelegate_; }
    void setChannelChangeDelegate(GVCurvesView *view) { channelChangeDelegate_ = view; }
    QSize sizeHint() const override { return QSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool selected_ = false;
    QColor color_ = Qt::black;
    QPointer<GVCurvesView> channelChangeDelegate_;
};

// The square curves editor: the RGB curve (all channels) and the red, green and blue curves in curve
// units (0 … 255 on both axes, the view's own y-up points), drawn over a histogram of the filter's
// output tinted for the selected channel. A press on or near a curve adds or takes an anchor and
// drags it (ns::EventTracker); an inner anchor dragged more than 10 points beyond its horizontal
// stop is removed on release. A channel curve follows the RGB curve until it is edited on its own
// (independent). Moves are applied to the working paths one after another and redrawn once. Main
// thread.
class GVCurvesView : public QWidget {
    Q_OBJECT
public:
    explicit GVCurvesView(QWidget *parent = nullptr);
    ~GVCurvesView() override;

    GVCurvesViewDelegate *delegate() const { return delegate_; }
    void setDelegate(GVCurvesViewDelegate *delegate) { delegate_ = delegate; }
    // The buttons of the layout: the view becomes their delegate, RGB is selected, and they are
    // coloured black, red, green and blue.
    void setChannelButtons(GVCurvesViewChannelButton *all, GVCurvesViewChannelButton *red,
                           GVCurvesViewChannelButton *green, GVCurvesViewChannelButton *blue);
    GVCurvesViewChannelButton *aChannelButton() const { return aChannelButton_; }
    GVCurvesViewChannelButton *rChannelButton() const { return rChannelButton_; }
    GVCurvesViewChannelButton *gChannelButton() const { return gChannelButton_; }
    GVCurvesViewChannelButton *bChannelButton() const { return bChannelButton_; }

    const KLBezierPathRef &rgbPath() const { return rgbPath_; }
    const KLBezierPathRef &rPath() const { return rPath_; }
    const KLBezierPathRef &gPath() const { return gPath_; }
    const KLBezierPathRef &bPath() const { return bPath_; }
    bool independentRed() const { return independentRed_; }
    bool independentGreen() const { return independentGreen_; }
    bool independentBlue() const { return independentBlue_; }
    bool isChanging() const { return isChanging_; }

    // Identity curves everywhere, no independent channel; tells the delegate.
    void resetCurves();
    // Red, green and blue (the view's own objects).
    QList<KLBezierPathRef> rgbCurves() const;
    // Loads curves: equal ones share the RGB curve, a channel unlike the other two becomes independent,
    // three different ones make all three independent with the RGB curve at identity.
    void setRGBCurves(const QList<KLBezierPathRef> &curves, bool shouldNotifyDelegate);
    // The curves a drag moves: the selected channel's, or the RGB curve and the channels following it.
    QList<KLBezierPathRef> workingPaths() const;
    void channelButtonDidClick(GVCurvesViewChannelButton *button);
    ci::CIImagePtr histogramCache() const { return histogramCache_; }
    void setHistogramCache(const ci::CIImagePtr &image);

    // The curves drawn by the last paint (tests): "rgb", "red", "green", "blue".
    QStringList drawnCurves() const { return drawnCurves_; }

    // The press and its drag loop (until a left-mouse-up, or no event for ten seconds).
    void mouseDown(const ns::Event &event);
    QSize sizeHint() const override { return QSize(256, 256); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void beginMovingAnchor(int64_t index);
    void drawHistogramInRect(QPainter &painter, const QRectF &rect);
    GVCurvesViewChannelButton *selectedButton() const;
    QPointF unitsForWindowPoint(QPointF windowPoint) const;

    KLBezierPathRef rgbPath_, rPath_, gPath_, bPath_;
    bool independentRed_ = false, independentGreen_ = false, independentBlue_ = false;
    bool isChanging_ = false;
    ci::CIImagePtr histogramCache_;
    GVCurvesViewDelegate *delegate_ = nullptr;
    QPointer<GVCurvesViewChannelButton> aChannelButton_, rChannelButton_, gChannelButton_, bChannelButton_;
    QStringList drawnCurves_;
};
