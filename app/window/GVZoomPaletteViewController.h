#pragma once

#include "ci/CIImage.h"
#include "filters/GVHistogramView.h"
#include "foundation/GVActionLabel.h"
#include "foundation/KLDoubleActionSlider.h"
#include "ns/NotificationCenter.h"
#include "window/GVMicroCanvasPaletteView.h"
#include "window/GVPaletteViewController.h"

#include <QCheckBox>
#include <QPointer>

class GVCanvas;

// The option palette of the zoom tool: the zoom slider (bound to canvasScale through
// "GVCanvasSliderScaleTransformer"), the editable percentage label, the navigator of the current
// document, the histogram of what the navigator shows and the scrubby-zoom check box. It follows the
// current document through frontWindowChanged. Main thread.
class GVZoomPaletteViewController : public GVPaletteViewController,
                                    public KLDoubleActionSliderDelegate,
                                    public GVMicroCanvasPaletteViewBlitDelegate {
    Q_OBJECT
    Q_PROPERTY(double canvasScale READ canvasScale WRITE setCanvasScale NOTIFY canvasScaleChanged)
public:
    explicit GVZoomPaletteViewController(QObject *parent = nullptr);
    ~GVZoomPaletteViewController() override;

    GVDoubleActionSlider *scaleSlider() const { return scaleSlider_; }
    GVActionLabel *scaleLabel() const { return scaleLabel_; }
    GVMicroCanvasPaletteView *microView() const { return microView_; }
    GVHistogramView *histogramView() const { return histogramView_; }
    QCheckBox *scrubZoomOption() const { return scrubZoomOption_; }
    QWidget *zoomGroupView() const { return zoomGroupView_; }
    // Set when the histogram was brought up to date, nil while it is stale.
    ci::CIImagePtr histogramImage() const { return histogramImage_; }

    // The real canvas behind currentCanvas(); none without one.
    GVCanvas *currentGVCanvas() const;
    double canvasScale() const;
    void setCanvasScale(double scale);

    void frontWindowChanged() override;
    void willLoadInPalette() override;
    void windowPaletteSettingsChanged() override { frontWindowChanged(); }
    void viewDidChangeEffectiveAppearance(QObject *sender) override;
    void jettison() override;

    void updateScaleNotification();
    Q_INVOKABLE void setScaleAction(QObject *sender = nullptr);
    Q_INVOKABLE void scaleToActualSize(QObject *sender = nullptr);
    Q_INVOKABLE void beginEditingScaleField(QObject *sender = nullptr);
    Q_INVOKABLE void scaleLabelValueChange(QObject *sender = nullptr);
    void scheduleHistogramUpdate(const ns::Notification &note);
    void updateHistogram();
    void loadNilDocumentInfo();

    void doubleActionSliderDidStartMouseDown(KLDoubleActionSlider *slider) override;
    void doubleActionSliderWillEndMouseDown(KLDoubleActionSlider *slider) override;
    void
    microCanvasPaletteView(GVMicroCanvasPaletteView *view,
                           const std::shared_ptr<GVImageAccumulator> &didBlitImageToAccumulator) override;

signals:
    void canvasScaleChanged(double scale);

protected:
    void loadView() override;

private:
    QPointer<GVDoubleActionSlider> scaleSlider_;
    QPointer<GVActionLabel> scaleLabel_;
    QPointer<GVMicroCanvasPaletteView> microView_;
    QPointer<GVHistogramView> histogramView_;
    QPointer<QCheckBox> scrubZoomOption_;
    QPointer<QWidget> zoomGroupView_;
    ci::CIImagePtr histogramImage_;
    std::vector<ns::ScopedObserver> observers_;
    ns::ScopedObserver scaleObserver_;
};

// Registers the zoom palette's class and the zoom sliders' transformers by name; the program calls it
// at start-up, tests too.
void GVRegisterZoomPaletteClasses();
