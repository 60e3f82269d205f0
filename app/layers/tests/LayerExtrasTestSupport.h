#pragma once

#include "LayerTestSupport.h"

#include "ci/CIContext.h"
#include "ci/CIImage.h"
#include "foundation/GVCoreImageHelpers.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVLayerCanvasServices.h"

#include <QColor>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

// A canvas that also offers the editing services (notices, mouse-down state, palette scale).
class ServicesCanvas : public RecordingCanvas, public GVLayerCanvasServices {
public:
    void showNotificationWithString(const QString &text, int kind) override {
        notices.push_back(text);
        kinds.push_back(kind);
    }
    bool isInMouseDown() const override { return mouseDown; }
    // Queues the block while the mouse is down and otherwise runs it before returning. Setting
    // mouseDown to false by hand leaves queued blocks waiting; only mouseUp() runs them.
    void dispatchAfterMouseDown(std::function<void()> block) override {
        if (mouseDown)
            afterMouseUp.push_back(std::move(block));
        else
            block();
    }
    void mouseUp() {
        mouseDown = false;
        // The flag is already down and the queue moved out before any block runs, so a block that
        // dispatches another has it run at once, and the vector being walked never changes.
        auto blocks = std::move(afterMouseUp);
        afterMouseUp.clear();
        for (auto &block : blocks)
            block();
    }
    double paletteThumbnailScailingFactor() const override { return factor; }
    void clearCanvasSelection() override { ++selectionClears; }

    // Filled together with kinds: the same index in both describes one notice.
    std::vector<QString> notices;
    std::vector<int> kinds;
    bool mouseDown = false;
    std::vector<std::function<void()>> afterMouseUp;
    double factor = 1;
    int selectionClears = 0;
};

// A document with the bitmap services: 8-bit sRGB and an optional canvas selection.
class BitmapFakeDocument : public FakeDocument, public GVBitmapLayerDocument {
public:
    // The base group is given the document, so the shared pointer must exist first. The two then
    // hold each other until close() breaks the cycle, so a test has to call it when done.
    static std::shared_ptr<BitmapFakeDocument> makeBitmap(QSizeF canvasSize = QSizeF(100, 80)) {
        auto document = std::make_shared<BitmapFakeDocument>();
        document->size = canvasSize;
        document->base = GVGroupLayer::layerWithSize(QSizeF(), document);
        document->base->setIsBaseGroup(true);
        document->servicesCanvas = std::make_shared<ServicesCanvas>();
        // Both pointers name one canvas: layers reach it through canvas(), tests read its notices
        // through servicesCanvas without a cast. Replacing only one would leave tests watching a
        // canvas the layers don't use.
        document->canvasView = document->servicesCanvas;
        return document;
    }
    int bitDepthMode() const override { return 0; }
    // Fixed here, so setting the inherited space field has no effect on this document.
    cg::ColorSpaceRef colorSpace() const override { return cg::ColorSpace::sRGB(); }
    ci::CIImagePtr canvasSelectionMaskImage() const override { return selection; }
    // Follows the mask's extent, so a test sets only selection; with none, the bounds are a null
    // rectangle.
    QRectF canvasSelectionBounds() const override { return selection ? selection->extent() : QRectF(); }

    ci::CIImagePtr selection;
    std::shared_ptr<ServicesCanvas> servicesCanvas;
};

// A layer whose source image is given.
class ImageLayer : public GVLayer {
public:
    ci::CIImagePtr CIImage() override { return image ? image : GVLayer::CIImage(); }
    ci::CIImagePtr image;
};

inline ci::CIImagePtr solidImage(const QRectF &rect, double r, double g, double b, double a = 1) {
    return ci::CIImage::imageWithColor(ci::CIColor(r, g, b, a))->imageByCroppingToRect(rect);
}

// The pixel of the image at (x, y) (y up), in 8-bit sRGB.
inline QColor pixelOf(const ci::CIImagePtr &image, int x, int y) {
    // Renders just the one-pixel square whose lower left corner is (x, y), so pixel (0, 0) of the
    // result is the one asked for.
    cg::ImageRef pixel = GVSharedCIContext()->createCGImage(image, QRectF(x, y, 1, 1));
    if (!pixel) return QColor();
    // RGBA8888 is not premultiplied, so half-transparent pure red reads as red 255 with alpha
    // about 128, not as red 128.
    return pixel->toQImage(QImage::Format_RGBA8888).pixelColor(0, 0);
}

// A filter entry that records when it runs and what the drawing context held, and paints its
// colour over the input's extent (or passes the input on without a colour).
class RecordingFilter : public GVLayerFilterInterface {
public:
    // The log is borrowed, not owned: it must outlive the filter and its copies. Null turns
    // logging off.
    RecordingFilter(std::string id, std::vector<std::string> *log,
                    QString name = QStringLiteral("CIRecording"))
        : id(std::move(id)), log(log), filterName(std::move(name)) {}
    bool isEnabled() const override { return enabled; }
    void setIsEnabled(bool flag) override { enabled = flag; }
    bool isPositionIndependent() const override { return false; }
    bool shouldUpdateWholeLayer() const override { return false; }
    QRectF expandRectForUpdate(const QRectF &rect, const GVLayer &) const override { return rect; }
    // Copies every field, the log pointer and id included, so a copy's runs appear in the same log
    // under the same id.
    std::shared_ptr<GVLayerFilterInterface> copy() const override {
        return std::make_shared<RecordingFilter>(*this);
    }
    // Only notes the factor in scaledBy and leaves values unscaled; 0 there means that no scaled
    // copy was made.
    std::shared_ptr<GVLayerFilterInterface> copyWithScale(double factor) const override {
        auto copy = std::make_shared<RecordingFilter>(*this);
        copy->scaledBy = factor;
        return copy;
    }
    QString name() const override { return filterName; }
    QString localizedName() const override { return filterName; }
    QStringList categories() const override { return categoryList; }
    // Lists just the keys that have been set, in ascending order, since QVariantMap is sorted.
    QStringList inputKeys() const override { return values.keys(); }
    QVariant valueForKey(const QString &key) const override { return values.value(key); }
    void setValue(const QVariant &value, const QString &key) override { values.insert(key, value); }
    void setInputImage(const ci::CIImagePtr &image) override { input = image; }
    ci::CIImagePtr outputImageAtScale(double scale) override {
        // Logged before the input is looked at, so a run without an input image counts too.
        if (log) log->push_back(id);
        // Without a current drawing context sawLayer keeps its earlier value, so false can also
        // mean that no context was there.
        if (auto context = GVDrawingContext::currentContext())
            sawLayer = context->currentCompositingLayer() != nullptr;
        lastScale = scale;
        // A default QColor is invalid, so a filter whose colour was never set hands its input on
        // unchanged.
        if (!color.isValid() || !input) return input;
        return solidImage(input->extent(), color.redF(), color.greenF(), color.blueF(), color.alphaF());
    }

    std::string id;
    std::vector<std::string> *log;
    QString filterName;
    QStringList categoryList;
    QVariantMap values;
    bool enabled = true;
    QColor color;
    ci::CIImagePtr input;
    bool sawLayer = false;
    double lastScale = 0;
    double scaledBy = 0;
};
