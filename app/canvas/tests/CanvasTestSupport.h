#pragma once

#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasScrollView.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"
#include "ns/tests/UserDefaultsTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

// Turns the event loop until `done` answers true or the time is up; answers `done`.
// (Each turn waits for events, so that due timers fire however fast the loop spins.)
inline void spinOnce() {
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool spinUntil(const std::function<bool()> &done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        spinOnce();
    return done();
}

inline void spinFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        spinOnce();
}

// The window side of a canvas, recording what the canvas tells it.
class RecordingWindow : public GVCanvasWindowInterface {
public:
    int toolTag = -1;
    bool fullScreen = false;
    std::vector<QPointF> penPositions;
    int canvasSizeLabelUpdates = 0;
    int appearanceRefreshes = 0;

    int selectedToolTag() const override { return toolTag; }
    bool isInFullScreen() const override { return fullScreen; }
    void setPenPosition(QPointF point) override { penPositions.push_back(point); }
    void updateCanvasSizeLabel() override { ++canvasSizeLabelUpdates; }
    void viewDidChangeEffectiveAppearance(GVCanvas *) override { ++appearanceRefreshes; }
};

// A document of the size with one opaque layer of a colour per pixel ((x, y) → red x, green y).
inline void fillLayer(const std::shared_ptr<GVBitmapLayer> &layer, QSizeF size,
                      const std::function<QColor(int x, int y)> &color) {
    const int w = int(size.width()), h = int(size.height());
    QByteArray pixels(w * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor c = color(x, y);
            // Rows top first: canvas row y (y up) is memory row h - 1 - y.
            uchar *p = reinterpret_cast<uchar *>(pixels.data()) + (size_t(h - 1 - y) * w + x) * 4;
            const double a = c.alphaF();
            p[0] = uchar(std::lround(c.red() * a));
            p[1] = uchar(std::lround(c.green() * a));
            p[2] = uchar(std::lround(c.blue() * a));
            p[3] = uchar(c.alpha());
        }
    const QRectF all(QPointF(0, 0), size);
    const ci::CIImagePtr image = ci::CIImage::imageWithData(pixels, size_t(w) * 4, w, h, ci::CIFormat::RGBA8,
                                                            true, cg::ColorSpace::sRGB());
    layer->drawableAccumulator()->setImage(image, all);
    layer->commitFrameOfDrawableAccumulator(all);
}

// A window with a scroll view holding a canvas bound to a document.
struct CanvasWindow {
    explicit CanvasWindow(QSizeF imageSize = QSizeF(40, 30), QSize viewSize = QSize(400, 300),
                          bool bind = true) {
        GVRegisterAtStartup();
        document = GVDocument::create();
        document->makeWindowControllers();
        document->setCanvasSize(imageSize);
        host = std::make_unique<QWidget>();
        host->resize(viewSize);
        scrollView = new GVCanvasScrollView(host.get());
        scrollView->setGeometry(QRect(QPoint(0, 0), viewSize));
        host->show();
        QCoreApplication::processEvents();
        scrollView->endLiveResizeNow();
        canvas = new GVCanvas;
        canvas->setWindowInterface(&window);
        canvas->awakeInScrollView(scrollView);
        if (bind) canvas->setDocument(document);
    }
    ~CanvasWindow() {
        if (canvas) canvas->jettisonFromDocument();
        host.reset();
        document->close();
    }
    std::shared_ptr<GVBitmapLayer> addLayer(const std::function<QColor(int x, int y)> &color) {
        auto layer = GVBitmapLayer::layerWithSize(document->canvasSize(), document);
        document->baseGroup()->addLayer(layer);
        fillLayer(layer, document->canvasSize(), color);
        return layer;
    }

    RecordingWindow window;
    std::shared_ptr<GVDocument> document;
    std::unique_ptr<QWidget> host;
    GVCanvasScrollView *scrollView = nullptr;
    GVCanvas *canvas = nullptr;
};
