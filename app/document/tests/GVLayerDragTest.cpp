/*
 * Checks what dragging a layer offers to other programs and which PNG file it promises them.
 * GVLayerDragHandler fills the shared drag pasteboard and writes a temporary file when it runs,
 * and draggingSessionEnded removes both, so each run here is followed by that call to keep the
 * tests apart. GVLayerPromiseProvider is tested by itself for file names, resolution, failed
 * writes and the data it carries.
 */
#include "ClipboardTestSupport.h"

#include "document/GVImageHelpers.h"
#include "document/GVLayerDragHandler.h"
#include "io/ImageProperties.h"
#include "ns/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString sessionType = QStringLiteral("com.kestrelloom.orvia.sessionid");
const QString deltaType = QStringLiteral("com.kestrelloom.orvia.bitmaplayer.dragcanvasdelta");

double writtenDPI(const QString &path, const QString &key) {
    QFile file(path);
    // -1 stands both for a file that cannot be opened and for a missing key, and can never pass as
    // a resolution of 72.
    if (!file.open(QIODevice::ReadOnly)) return -1;
    QVariantMap properties;
    GVCreateImageFromDataWithHintGettingProperties(file.readAll(), QStringLiteral("public.png"), &properties);
    return properties.value(key, -1).toDouble();
}

} // namespace

TEST(GVLayerDrag, ABitmapLayerOffersItsGrabOffsetAndNoIdentifierWhileASelectionExists) {
    ClipboardDocument d;
    auto layer = d.addSolid(QStringLiteral("tile"), QRectF(10, 10, 40, 30), Qt::red);
    GVLayerDragHandler handler;
    ASSERT_TRUE(handler.runWithLayer(layer, QPointF(40, 30)));
    EXPECT_EQ(handler.types(), (QStringList{QStringLiteral("public.png"), QStringLiteral("public.file-url"),
                                            sessionType, deltaType}));
    const ns::Pasteboard &drag = ns::Pasteboard::dragPasteboard();
    // The offset is the grab point less the layer's origin: (40, 30) − (10, 10) = (30, 20).
    EXPECT_EQ(drag.stringForType(deltaType), QStringLiteral("{30, 20}"));
    EXPECT_EQ(drag.stringForType(sessionType), layer->sessionId());
    EXPECT_FALSE(drag.dataForType(QStringLiteral("public.png")).isEmpty());
    EXPECT_EQ(handler.dragOrigin(), QPointF(10, 10));
    // The file a file manager copies lies in a folder only the user can read.
    const QString file = handler.promisedFilePath();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("tile.png"));
    // Neither the group nor others may read the folder, so the mask has to leave no permission at
    // all.
    EXPECT_EQ(QFileInfo(QFileInfo(file).absolutePath()).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    handler.draggingSessionEnded();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(drag.types().isEmpty());

    d.select(QRectF(0, 0, 20, 20));
    GVLayerDragHandler selected;
    ASSERT_TRUE(selected.runWithLayer(layer, QPointF(40, 30)));
    // The layer and grab point are the same as before; only the selection differs, and it alone
    // removes the identifier from the offer.
    EXPECT_FALSE(selected.types().contains(sessionType));
    selected.draggingSessionEnded();
}

TEST(GVLayerDrag, TheDragImageFollowsTheZoomUpToTwice) {
    struct Case {
        double zoom, scale;
    };
    // The scale equals the zoom until it is capped at 2: zoom 4 gives an 80 by 60 image for the 40
    // by 30 layer, 1.5 gives 60 by 45 and 0.5 gives 20 by 15. For the opacity, 0.6 × 255 = 153.
    for (const Case &c : {Case{4.0, 2.0}, Case{0.5, 0.5}, Case{1.5, 1.5}}) {
        ClipboardDocument d;
        d.canvas->zoom = c.zoom;
        auto layer = d.addSolid(QStringLiteral("tile"), QRectF(0, 0, 40, 30), Qt::red);
        GVLayerDragHandler handler;
        ASSERT_TRUE(handler.runWithLayer(layer, QPointF(1, 1)));
        EXPECT_EQ(handler.dragImageScale(), c.scale);
        EXPECT_EQ(handler.dragImage().size(), QSize(qRound(40 * c.scale), qRound(30 * c.scale)));
        // Drawn at 0.6 opacity.
        EXPECT_NEAR(qAlpha(handler.dragImage().pixel(2, 2)), 153, 2);
        handler.draggingSessionEnded();
    }
}

TEST(GVLayerDrag, AGoneLayerSuppliesNothing) {
    // Declared outside the block so that it outlives both the document and the layer.
    GVLayerDragHandler handler;
    {
        ClipboardDocument d;
        auto layer = d.addSolid(QStringLiteral("tile"), QRectF(0, 0, 4, 3), Qt::red);
        ASSERT_TRUE(handler.runWithLayer(layer, QPointF()));
        d->baseGroup()->removeLayer(layer);
    }
    // Data can be requested long after the drag began, so a layer that has since gone must give
    // empty data.
    EXPECT_TRUE(handler.provideDataForType(sessionType).isEmpty());
    handler.draggingSessionEnded();
}

TEST(GVLayerPromise, FileNamesAreSingleUniqueNamesAndTheResolutionIsRoundedUp) {
    struct Case {
        QString layerName, fileName;
    };
    // The name has to stay a single path component: "../x" loses its leading part, the slash in
    // "a/b" becomes an underscore, and names with nothing usable left fall back to Background.
    for (const Case &c : {Case{"Logo", "Logo.png"}, Case{"", "Background.png"}, Case{"../x", "x.png"},
                          Case{"a/b", "a_b.png"}, Case{"..", "Background.png"}}) {
        ClipboardDocument d;
        auto layer = d.addSolid(QStringLiteral("tmp"), QRectF(0, 0, 4, 4), Qt::red);
        layer->setLayerName(c.layerName);
        EXPECT_EQ(
            GVLayerPromiseProvider::providerWithLayer(layer)->fileNameForType(QStringLiteral("public.png")),
            c.fileName)
            << c.layerName.toStdString();
    }
    QTemporaryDir folder;
    // Both sizes have to end as 72 by 72. The first shows that the horizontal value serves both
    // directions, as 300 is not used; the second that 71.2 goes up to 72, where rounding to
    // nearest would give 71.
    for (const QSizeF dpi : {QSizeF(72, 300), QSizeF(71.2, 71.2)}) {
        ClipboardDocument d;
        d->setDpi(dpi);
        auto layer = d.addSolid(QStringLiteral("../x"), QRectF(0, 0, 4, 4), Qt::red);
        auto provider = GVLayerPromiseProvider::providerWithLayer(layer);
        QString written;
        // The path really written comes back separately, because it differs from the requested one
        // when that name is taken.
        ASSERT_TRUE(provider->writePromiseToURL(
            QUrl::fromLocalFile(folder.filePath(provider->fileNameForType(QStringLiteral("public.png")))),
            &written));
        EXPECT_EQ(QFileInfo(written).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        // PNG stores pixels per metre.
        EXPECT_NEAR(writtenDPI(written, io::kPropertyDPIWidth), 72, 0.05);
        // 72 dots per inch are 2834.6 pixels per metre, stored as the whole number 2835, which
        // reads back as about 72.01. The tolerance allows for that.
        EXPECT_NEAR(writtenDPI(written, io::kPropertyDPIHeight), 72, 0.05);
    }
    // The second "x" did not overwrite the first.
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("x.png"))));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("x 2.png"))));
}

TEST(GVLayerPromise, AFailedWriteIsReportedAndTheDragCarriesTheLayer) {
    ClipboardDocument d;
    auto layer = d.addSolid(QStringLiteral("Logo"), QRectF(0, 0, 4, 4), Qt::red);
    auto provider = GVLayerPromiseProvider::providerWithLayer(layer);
    ns::Error error;
    // The written path is optional, so null is passed for it while the error is still filled in.
    EXPECT_FALSE(provider->writePromiseToURL(
        QUrl::fromLocalFile(QStringLiteral("/nonexistent-folder/Logo.png")), nullptr, &error));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_EQ(provider->pasteboardPropertyListForType(sessionType).toString(), layer->sessionId());
    EXPECT_EQ(provider->pasteboardPropertyListForType(QStringLiteral("public.utf8-plain-text")).toString(),
              QStringLiteral("Logo"));
    // The caller owns the new QMimeData, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(provider->newMimeData());
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().fileName(), QStringLiteral("Logo.png"));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/png")));
}
