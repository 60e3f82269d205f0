/*
 * Tests the smaller services of the canvas: its raster view, backdrop colour, colour under a
 * point, the alert for a hidden layer, auto-select, trim bounds and handle logging. Several of
 * them read preferences, which are set either before the canvas is built or while it exists,
 * depending on what is tested. Alerts and log lines are caught by replaceable handlers, and each
 * test puts the former handler back.
 */
#include "CanvasTestSupport.h"

#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasSurfaceDrawing.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/KLFileUtilities.h"

#include <gtest/gtest.h>

TEST(GVCanvasServices, TheCanvasAlwaysHasItsRasterViewWhateverTheRendererSetting) {
    for (const char *renderer : {"metal", "sw", "anything"}) {
        // Set before the window is built, so the canvas already sees this renderer name in its
        // constructor.
        ScopedPreference setting(QStringLiteral("renderer86"), QString::fromLatin1(renderer));
        CanvasWindow w;
        ASSERT_TRUE(w.canvas->swView()) << renderer;
        EXPECT_EQ(w.canvas->swView()->geometry(), w.canvas->rect());
        w.canvas->rebuildDrawContext();
        EXPECT_TRUE(w.canvas->swView()) << renderer;
    }
}

TEST(GVCanvasServices, TheBackdropColourComesFromThePreferenceAndSurvivesUnreadableData) {
    CanvasWindow w;
    // Without a stored colour there is no backdrop colour at all, which is different from a
    // default colour.
    EXPECT_FALSE(w.canvas->bgColor());
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setObject(GVArchiveObject(QVariant::fromValue(cg::Color::rgb(0.2, 0.4, 0.6, 0.5))),
                       QStringLiteral("canvasBackdropColor"));
    w.canvas->updateBackdropColorFromPrefs();
    ASSERT_TRUE(w.canvas->bgColor());
    EXPECT_NEAR(w.canvas->bgColor()->greenF(), 0.4, 0.01);
    // The stored alpha is 0.5, yet the colour in use has alpha 1.
    EXPECT_EQ(w.canvas->bgColor()->alphaF(), 1) << "made opaque";
    // Data that cannot be unarchived keeps the last good colour. A missing key, tested further
    // down, clears it.
    defaults.setObject(QByteArray("not an archive"), QStringLiteral("canvasBackdropColor"));
    w.canvas->updateBackdropColorFromPrefs();
    ASSERT_TRUE(w.canvas->bgColor());
    EXPECT_NEAR(w.canvas->bgColor()->greenF(), 0.4, 0.01);
    defaults.removeObjectForKey(QStringLiteral("canvasBackdropColor"));
    w.canvas->updateBackdropColorFromPrefs();
    EXPECT_FALSE(w.canvas->bgColor());
}

TEST(GVCanvasServices, CompositeColourUnderAPoint) {
    CanvasWindow w(QSizeF(10, 8));
    w.addLayer([](int x, int) { return x < 5 ? QColor(255, 0, 0) : QColor(0, 0, 255); });
    // x = 2.5 falls in the red half, which covers columns 0 to 4, and x = 7 in the blue one.
    const cg::Color left = w.canvas->compositeColorAtCanvasPoint(QPointF(2.5, 3));
    const cg::Color right = w.canvas->compositeColorAtCanvasPoint(QPointF(7, 3));
    EXPECT_NEAR(left.toQColor().redF(), 1, 0.01);
    EXPECT_NEAR(right.toQColor().blueF(), 1, 0.01);
    EXPECT_NEAR(right.toQColor().redF(), 0, 0.01);
}

TEST(GVCanvasServices, MakeLayerVisibleShowsTheLayerAndItsGroups) {
    CanvasWindow w(QSizeF(10, 8));
    auto layer = w.addLayer([](int, int) { return QColor(1, 2, 3); });
    layer->setVisible(false);
    w.document->setSelectedLayerIds({layer->layerId()});
    // Answers the alert in code, so no dialog waits for a click. The second button is the answer
    // that makes the layer visible.
    auto previous = KLAlert::setAutomaticResponder([](const KLAlert::Request &request) {
        EXPECT_EQ(request.messageText, QStringLiteral("Selected Layer Not Visible"));
        return KLAlert::Response{KLAlert::SecondButtonReturn, false};
    });
    EXPECT_TRUE(w.canvas->layerInvisibleAltert());
    KLAlert::setAutomaticResponder(previous);
    EXPECT_TRUE(layer->visible());
}

TEST(GVCanvasServices, AutoSelectFollowsThePreference) {
    CanvasWindow w;
    EXPECT_FALSE(w.canvas->shouldAutoSelectLayer());
    // The canvas already exists when the preference changes, so the value must not be fixed at
    // construction.
    ScopedPreference on(QStringLiteral("autoSelectLayers"), true);
    EXPECT_TRUE(w.canvas->shouldAutoSelectLayer());
}

TEST(GVCanvasServices, TrimBoundsStayInsideTheCanvas) {
    CanvasWindow w(QSizeF(10, 8));
    w.addLayer([](int x, int y) {
        return x >= 2 && x < 6 && y >= 1 && y < 4 ? QColor(9, 9, 9) : QColor(0, 0, 0, 0);
    });
    const QRectF trim = w.canvas->trimBounds();
    EXPECT_TRUE(QRectF(0, 0, 10, 8).contains(trim));
    // Opaque pixels fill columns 2 to 5 and rows 1 to 3, so the bounds are 4 wide and 3 high. A
    // vertical flip would give y = 8 − 4 = 4 instead of 1.
    EXPECT_EQ(trim, QRectF(2, 1, 4, 3));
    EXPECT_TRUE(w.canvas->renderInfo().startsWith(QStringLiteral("Software/")));
}

TEST(GVCanvasServices, AnInvalidHandleIsLoggedOncePerCanvas) {
    QStringList lines;
    auto previous = GVSetLogConsoleHandler([&](const QString &text, bool) { lines << text; });
    CanvasWindow w;
    GVCanvasSurface &surface = w.canvas->HUDSurface();
    surface.drawSCTMRect(QRectF(0, 0, 50, 50), [&](cg::BitmapContext &) {
        // Three handles with a NaN coordinate in one drawing pass must produce one line, or a bad
        // handle would fill the log on every redraw.
        for (int i = 0; i < 3; ++i)
            GVDrawHandle(w.canvas, false, 0, qQNaN(), 1, 0, 1, 1);
        return false;
    });
    GVSetLogConsoleHandler(previous);
    // Filtering by the message keeps unrelated log lines out of the count.
    EXPECT_EQ(lines.filter(QStringLiteral("GVDrawHandle invalid arg")).size(), 1);
}
