/*
 * Drives the canvas's drop handling by loading pasteboards with a colour, image files, a gradient
 * or TIFF data, asking in some tests whether the canvas would take them, and then concluding the
 * drop at a point. Results are read back from the document's layers and selection. Where a drop
 * leads out to other code, a test replaces an entry of GVCanvas::dropHooks(), which is static
 * state shared by all canvases, and puts the saved copy back before it ends.
 */
#include "CanvasTestSupport.h"
#include "cg/Image.h"
#include "document/GVImageHelpers.h"
#include "filters/GVGradientConfig.h"
#include "layers/GVSelectionMask.h"
#include "ns/Pasteboard.h"

#include <QBuffer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// Takes ownership of `data`, which is deleted before returning, so it must come from new and each
// drop needs a fresh object.
std::shared_ptr<ns::Pasteboard> board(QMimeData *data) {
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    pasteboard->setMimeData(data);
    delete data;
    return pasteboard;
}
// QImage::save picks the file format from the suffix of `path`; returning the path lets the call
// sit inside a URL list.
QString writeImage(const QString &path, QColor color) {
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(color);
    image.save(path);
    return path;
}
} // namespace

TEST(CanvasDrops, AColourFillsOnlyTheSelection) {
    CanvasWindow w(QSizeF(40, 30));
    auto layer = w.addLayer([](int, int) { return QColor(0, 0, 0, 0); });
    w.document->setSelectedLayerId(layer->layerId());
    w.canvas->constrainSelection(10); // 30 × 30 at (5, 0)
    auto *data = new QMimeData;
    data->setColorData(QColor(255, 0, 0));
    auto pasteboard = board(data);
    EXPECT_TRUE(w.canvas->dragOperationForPasteboard(*pasteboard, {1, 1}));
    w.canvas->concludeDrop(*pasteboard, {1, 1}, false);
    EXPECT_TRUE(w.canvas->hasSelection()) << "a colour keeps the selection";
    // The layer began fully transparent, so its opaque frame is exactly what the fill touched;
    // ignoring the selection would give 40 × 30 at (0, 0).
    EXPECT_EQ(layer->opaqueFrame(), QRectF(5, 0, 30, 30));
}

TEST(CanvasDrops, ImageFilesBecomeLayersAndBrushSetsOpen) {
    CanvasWindow w(QSizeF(40, 30));
    w.addLayer([](int, int) { return QColor(255, 255, 255); });
    QTemporaryDir dir;
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(writeImage(dir.filePath("one.png"), Qt::red)),
                   QUrl::fromLocalFile(writeImage(dir.filePath("two.png"), Qt::blue))});
    const size_t before = w.document->baseGroup()->layers().size();
    w.canvas->concludeDrop(*board(data), {3, 3}, false);
    ASSERT_EQ(w.document->baseGroup()->layers().size(), before + 2);
    // The last URL's layer ends up current, named after its file without the extension.
    EXPECT_EQ(w.document->currentLayer()->layerName(), QStringLiteral("two"));

    QStringList opened;
    auto saved = GVCanvas::dropHooks();
    GVCanvas::dropHooks().openDocument = [&](const QString &path) { opened << path; };
    // An empty file is enough, since only its path reaches the hook, and the upper-case suffix
    // must be recognised too.
    QFile(dir.filePath("set.ABR")).open(QIODevice::WriteOnly);
    writeImage(dir.filePath("grabr"), Qt::green);
    data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(dir.filePath("set.ABR"))});
    w.canvas->concludeDrop(*board(data), {3, 3}, false);
    GVCanvas::dropHooks() = saved;
    EXPECT_EQ(opened, QStringList{dir.filePath("set.ABR")});
    EXPECT_EQ(w.document->baseGroup()->layers().size(), before + 2);
}

TEST(CanvasDrops, ShapeLayersAloneAreRefusedAndGradientsGoAcrossTheLayer) {
    // The odd height shows the rounding: the middle is (400, 300.5), and the gradient is expected
    // to start at (400, 300).
    CanvasWindow w(QSizeF(800, 601));
    auto layer = w.addLayer([](int, int) { return QColor(0, 0, 0, 0); });
    w.document->setSelectedLayerId(layer->layerId());
    auto shapes = ns::Pasteboard::pasteboardWithUniqueName();
    shapes->setData("x", "GVShapeLayer");
    EXPECT_FALSE(w.canvas->dragOperationForPasteboard(*shapes, {1, 1}));

    auto gradient = ns::Pasteboard::pasteboardWithUniqueName();
    gradient->setPropertyList(QVariantMap{{"gradientType", 1}}, kUTTypeOrviaGradient);
    QPointF start, end;
    double radius = -1;
    auto saved = GVCanvas::dropHooks();
    GVCanvas::dropHooks().drawGradient = [&](GVCanvas *, const QVariantMap &, QPointF s, QPointF e,
                                             double r) {
        start = s;
        end = e;
        radius = r;
    };
    EXPECT_TRUE(w.canvas->dragOperationForPasteboard(*gradient, {1, 1}));
    w.canvas->concludeDrop(*gradient, {1, 1}, false);
    // The hook captures this test's locals by reference, so it must not outlive them.
    GVCanvas::dropHooks() = saved;
    EXPECT_EQ(start, QPointF(400, 300));
    EXPECT_EQ(end, QPointF(0, 300));
    // The radius is the distance from start to end, 400 − 0; the initial −1 would remain if the
    // hook never ran.
    EXPECT_EQ(radius, 400);
}

TEST(CanvasDrops, TIFFFromElsewhereClearsTheSelectionAndLandsAboveTheCurrentLayer) {
    CanvasWindow w(QSizeF(40, 30));
    auto bottom = w.addLayer([](int, int) { return QColor(255, 255, 255); });
    w.addLayer([](int, int) { return QColor(0, 0, 0, 0); });
    // With the lower of two layers current, "above the current layer" (index 1) differs from "on
    // top" (index 2).
    w.document->setSelectedLayerId(bottom->layerId());
    w.canvas->constrainSelection(10);
    QImage image(10, 6, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QByteArray tiff = GVImageDataFromImageRefWithType(cg::Image::createFromQImage(image),
                                                            QStringLiteral("public.tiff"), {});
    ASSERT_FALSE(tiff.isEmpty());
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    pasteboard->setData(tiff, "public.tiff");
    EXPECT_TRUE(w.canvas->dragOperationForPasteboard(*pasteboard, {20, 15}));
    w.canvas->concludeDrop(*pasteboard, {20, 15}, false);
    EXPECT_FALSE(w.canvas->hasSelection());
    const auto &layers = w.document->baseGroup()->layers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[1], w.document->currentLayer()) << "directly above the current layer";
    // Half the image's size is taken off the drop point: (20 − 5, 15 − 3) = (15, 12).
    EXPECT_EQ(layers[1]->opaqueFrame(), QRectF(15, 12, 10, 6)) << "centred on the drop point";
}
