/*
 * Checks the state a canvas keeps and its ties to the document: scale, backing scale, dirty area,
 * selection mask and messages. Passing false as the last CanvasWindow argument builds a canvas
 * without its document, so a test can prepare the file or the scale first and then call
 * setDocument(). Other tests look at lifetimes, such as a redraw still pending when the window
 * closes, or a canvas deleted before its document.
 */
#include "CanvasTestSupport.h"

#include "canvas/GVCanvasWindowInterface.h"
#include "foundation/KLXAttributes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVSelectionMask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(GVCanvasState, TheScaledImageIsNeverSmallerThanOnePixel) {
    CanvasWindow w(QSizeF(3, 2));
    // 3 × 2 at 0.1 would be 0.3 × 0.2 pixels, which is raised to 1 × 1. At a backing scale of 2
    // that one pixel measures 1 / 2 = 0.5 points.
    w.canvas->setScale(0.1);
    EXPECT_EQ(w.canvas->scaledCanvasBoundsPX(), QRectF(0, 0, 1, 1));
    w.canvas->setRetinaScale(2);
    EXPECT_EQ(w.canvas->scaledCanvasBoundsPT(), QRectF(0, 0, 0.5, 0.5));
    // Without a document: 1 × 1 as well.
    CanvasWindow unbound(QSizeF(3, 2), QSize(400, 300), false);
    EXPECT_EQ(unbound.canvas->scaledCanvasBoundsPX(), QRectF(0, 0, 1, 1));
}

TEST(GVCanvasState, RetinaCanvasAboveOnePointOne) {
    CanvasWindow w;
    // The limit itself does not count as retina; the scale has to be above 1.1.
    w.canvas->setRetinaScale(1.1);
    EXPECT_FALSE(w.canvas->retinaCanvas());
    w.canvas->setRetinaScale(1.5);
    EXPECT_TRUE(w.canvas->retinaCanvas());
}

TEST(GVCanvasState, TheFileRemembersTheLastScale) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.orvia"));
    QFile file(path);
    // The file has to exist on disk before an extended attribute can be attached to it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    if (!KLXAttributes::setAttributeString(QStringLiteral("2"),
                                           QStringLiteral("com.kestrelloom.Orvia.lastScale"), path))
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    {
        CanvasWindow w(QSizeF(40, 30), QSize(400, 300), false);
        // The path has to be set before setDocument(), because the stored scale is picked up when
        // the canvas receives the document.
        w.document->setFilePath(path);
        w.canvas->setDocument(w.document);
        EXPECT_DOUBLE_EQ(w.canvas->scale(), 2);
    }
    // A stored 0 is no usable scale, so the canvas keeps the 0.75 it had before the document
    // arrived.
    ASSERT_TRUE(KLXAttributes::setAttributeString(QStringLiteral("0"),
                                                  QStringLiteral("com.kestrelloom.Orvia.lastScale"), path));
    {
        CanvasWindow w(QSizeF(40, 30), QSize(400, 300), false);
        w.canvas->setScale(0.75);
        w.document->setFilePath(path);
        w.canvas->setDocument(w.document);
        EXPECT_DOUBLE_EQ(w.canvas->scale(), 0.75);
    }
}

TEST(GVCanvasState, TogglingTheBorderPreferenceRedrawsAtOnce) {
    CanvasWindow w;
    // Draws one frame first to use up the dirty area left by the setup. The visible rectangle is
    // moved to the origin and keeps its size.
    w.canvas->drawFrame(w.canvas->visibleRect().translated(-w.canvas->visibleRect().topLeft()),
                        w.canvas->swView()->frameImage());
    // A negative width means that nothing waits to be redrawn. Without this check the full dirty
    // area below could be left over from the setup.
    ASSERT_LT(w.canvas->canvasDirtyRect().width(), 0);
    {
        ScopedPreference hide(QStringLiteral("hideCanvasBorder"), true);
        EXPECT_TRUE(w.canvas->hideCanvasBorder());
        EXPECT_EQ(w.canvas->canvasDirtyRect(), w.document->canvasBounds());
    }
    EXPECT_FALSE(w.canvas->hideCanvasBorder());
}

TEST(GVCanvasState, ClosingTheWindowWithARedrawPendingTouchesNothing) {
    {
        CanvasWindow w;
        // documentWasSet left its 0.1 s redraw pending.
    }
    // Runs the event loop for 250 ms, well past the 100 ms delay. A callback that still reached
    // the deleted canvas would crash here, so arriving at the next line is the result.
    spinFor(250);
    SUCCEED();
}

TEST(GVCanvasState, TheDocumentReachesTheCanvasAndItsSelectionMask) {
    CanvasWindow w;
    auto services = dynamic_cast<GVLayerCanvasServices *>(w.document->canvas().get());
    ASSERT_TRUE(services);
    // The mask is made on demand: this query finds none and creates none, while
    // canvasSelectionMask() below creates it.
    EXPECT_FALSE(services->selectionMaskLayerIfExists());
    auto mask = w.document->canvasSelectionMask();
    ASSERT_TRUE(mask);
    EXPECT_EQ(services->selectionMaskLayerIfExists(), mask);
    EXPECT_TRUE(mask->isSelectionMask());
    // Both sides are compared as the same interface type, since a pointer to a base class may
    // differ in address from one to the whole object.
    EXPECT_EQ(mask->document().get(), static_cast<GVDocumentInterface *>(w.document.get()));
    // A replaced mask is detached from the document.
    w.canvas->setSelectionMaskLayer(nullptr);
    EXPECT_FALSE(mask->document());
    // The canvas going away leaves the document without one.
    delete w.canvas;
    // The canvas was deleted by hand, so the fixture must not keep the old pointer.
    w.canvas = nullptr;
    EXPECT_FALSE(w.document->canvas());
}

TEST(GVCanvasState, MessagesGoToTheInstalledPresenterOrTheLog) {
    CanvasWindow w;
    // No presenter is installed yet, so this message takes the log path.
    w.canvas->showNotificationWithString(QStringLiteral("logged"), 2);
    QString shown;
    int kind = 0;
    GVCanvas::setNotificationPresenter([&](GVCanvas *, const QString &text, int k) {
        shown = text;
        kind = k;
    });
    w.canvas->showNotificationWithString(QStringLiteral("Layer is locked"), 4);
    // The presenter is static and writes to locals of this test, so it is removed as soon as the
    // call is over.
    GVCanvas::setNotificationPresenter(nullptr);
    EXPECT_EQ(shown, QStringLiteral("Layer is locked"));
    EXPECT_EQ(kind, 4);
}

TEST(GVCanvasState, AMessageOverTheCanvasLeavesTheWindowsOtherChildrenAlone) {
    CanvasWindow w;
    const bool testing = GVIsTesting();
    // Testing mode is switched off for the two calls so that real message windows are created,
    // then set back to its former value.
    GVSetIsTestingOnCurrentThread(false);
    if (GVIsTesting()) GTEST_SKIP() << "the test preference is set";
    w.canvas->showNotificationWithString(QStringLiteral("first"), 2);
    w.canvas->showNotificationWithString(QStringLiteral("second"), 2);
    GVSetIsTestingOnCurrentThread(testing);
    QCoreApplication::processEvents();
    // The scroll view is a direct child of the window too: only earlier messages go.
    EXPECT_EQ(w.scrollView->parentWidget(), w.host.get());
    EXPECT_TRUE(w.scrollView->isVisible());
    int messages = 0;
    for (QWidget *child : w.host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<KLPopMessageWindow *>(child) && child->isVisible()) ++messages;
    EXPECT_EQ(messages, 1);
}
