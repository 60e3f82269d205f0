#pragma once

#include "ns/Application.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class GVCanvas;
class GVDocument;
class GVCanvasColorLoupeView;

// The eyedropper loupe: a round magnifier that takes the pointer's place while a colour is picked.
// Inside the canvas it samples the canvas's pixels, elsewhere captures of the screens (X11 only).
// While open the controller is the application's event observer. Main thread.
class GVCanvasColorLoupeController : public QObject, public ns::ApplicationEventObserver {
    Q_OBJECT
public:
    ~GVCanvasColorLoupeController() override;

    // Builds and shows the loupe at the pointer (or at the event's location).
    static GVCanvasColorLoupeController *showWithEvent(const ns::Event *event,
                                                       const std::shared_ptr<GVDocument> &document,
                                                       GVCanvas *canvas = nullptr);
    // The loupe a canvas opened, while it is open.
    static GVCanvasColorLoupeController *controllerForCanvas(const GVCanvas *canvas);
    // The side of the loupe for "colorLoupeRadius": 200 … 1600 points.
    static int loupeSideForStoredRadius(qint64 radius);
    // Whether other programs' windows can be captured: on X11 once a named window of another process
    // shows in the window list; never on Wayland.
    static bool canRecordScreen();

    bool shouldIgnoreFlagEvents = false;
    GVCanvasColorLoupeView *colorPickerView() const { return view_; }
    GVCanvas *canvas() const { return canvasGuard_ ? canvas_ : nullptr; }
    QWidget *window() const { return panel_; }
    bool isOpen() const { return panel_ != nullptr; }

    // The pointer moved (or was moved): the panel and the view follow it.
    void mouseMoved();
    void moveWindowToScreenLocation(QPoint point);
    bool shouldHandleEvent(ns::Application *application, const ns::Event &event) override;
    // Refreshes the samples 0.1 s after the last call (the canvas's zoom changed).
    void rebuildSamplerBacking();
    // Closes the loupe and stores the magnification.
    void cancelOperation();
    // Where the pointer is (screen points): the real pointer, or the last synthetic position.
    QPoint pointerLocation() const;
    void setPointerLocation(QPoint point);

    // Where the picked colours go: the tool palette's live change and its active colour.
    struct ColorHooks {
        std::function<void(const QColor &)> changeColor;
        std::function<void(const QColor &)> setActiveColor;
    };
    static ColorHooks &colorHooks();

private:
    GVCanvasColorLoupeController() = default;
    QPointer<QWidget> panel_;
    GVCanvasColorLoupeView *view_ = nullptr;
    GVCanvas *canvas_ = nullptr;
    QPointer<QObject> canvasGuard_;
    std::optional<QPoint> syntheticPointer_;
    QObject *observers_ = nullptr;
    bool rebuildPending_ = false;
};

// The loupe's content: the magnified pixels around the pointer inside a disc over a checkerboard,
// a ring in the centre colour, the centre pixel framed, and a label with the hex and channel values.
class GVCanvasColorLoupeView : public QWidget {
    Q_OBJECT
public:
    explicit GVCanvasColorLoupeView(const QRect &frame, QWidget *parent = nullptr);

    GVCanvasColorLoupeController *colorController = nullptr;
    double zoomFactor() const { return zoomFactor_; }
    void changeZoomFactor(double factor);
    static double clampedZoomFactor(double factor);

    // Takes the samples: captures of the screens and the canvas's part (none: the stored document).
    void setupForDocument(const std::shared_ptr<GVDocument> &document);
    // Replaces the samples (screen pixels, placed at `origin`); what tests and the canvas hand in.
    void setSampleImage(const QImage &image, QPoint origin, double backingScale = 1);
    void centerImageAtScreenPoint(QPoint point);
    QPoint screenPoint() const { return screenPoint_; }
    // The colour under the centre.
    QColor currentColor() const;
    // The document's bit depth (0: 8 bits, 1: 16 bits, 2: float) used for the value text.
    int bitDepthMode = 0;

    static QString hexValueForColor(const QColor &color, int depth = 0);
    static QString codeStringForColor(const QColor &color);
    // The channel values of the centre pixel for the depth, unpremultiplied.
    static QString valueTextForColor(const QColor &color, int depth);
    // The height of the label above the loupe's bottom edge (view pixels).
    static double labelBase(bool nearBottom, double scale) { return (nearBottom ? 300 : 20) * scale; }
    bool isNearBottom() const;

    // Sets the active colour; the loupe closes unless Option (Alt) is held.
    void commitColor(Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void copyColor(bool codeForm);
    void moveBy(QPoint delta);
    // Keys: Return/Enter commit, "c" copies (Shift: the code form), arrows move by 1 (Shift: 5),
    // Escape closes.
    void keyDown(QKeyEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override { keyDown(event); }

private:
    QImage magnifiedImage() const;
    std::weak_ptr<GVDocument> doc_;
    double zoomFactor_ = 4;
    QImage samples_;
    QPoint samplesOrigin_;
    double samplesScale_ = 1;
    QPoint screenPoint_{-1, -1};
    QPoint lastDrag_;
};
