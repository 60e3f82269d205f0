/*
 * Drives a document through its public calls and checks its image metadata, then the settings and
 * buffers it renders with. The metadata tests edit single fields by key path or replace whole
 * groups, then look at three results together: the stored dictionary, the notifications posted and
 * the number of undo steps. The saving tests follow the same data one stage further, into the
 * properties built for a file and then into encoded PNG and JPEG bytes. Pending events are run
 * before undo counts are compared, so a count taken earlier could differ. The log handler and
 * application version belong to the whole process, so the tests that change them put the old
 * values back.
 */
#include "DocumentTestSupport.h"
#include "ci/CIContext.h"
#include "foundation/GVLog.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVIOSurfaceHelpers.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/tests/QuietCanvasTestSupport.h"
#include "ns/Error.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"

#include <QCoreApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Records the notifications of a name while alive.
struct Recorder {
    // The observer captures `this`, so a Recorder has to stay where it was built. A copy would
    // leave the callback filling the first object and would remove the same token twice.
    explicit Recorder(const QString &name) {
        token = ns::NotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, [this](const ns::Notification &n) { infos.push_back(n.userInfo()); });
    }
    // Runs before the members are destroyed, so no later post can reach a vector that is gone.
    ~Recorder() { ns::NotificationCenter::defaultCenter().removeObserver(token); }
    // Kept in posting order, which lets a test tell an edit's post from that of its undo by index.
    std::vector<QVariantMap> infos;
    ns::ObserverToken token;
};

// A key path names the group in braces, then a dot, then the field inside that group.
const QString lensPath = QStringLiteral("{Exif}.LensModel");

TEST(GVDocumentMetadata, EmptyTextRemovesAFieldAndUndoPutsItBackWithTheNotification) {
    OpenDocument document;
    // The seeding comes before the recorder, so the two posts expected below are the edit and its
    // undo.
    document->setExifDictionary(
        {{io::kPropertyExifDictionary, QVariantMap{{QStringLiteral("LensModel"), "50mm"}}}});
    Recorder posts(GVDocumentImageMetaDataDidChangeNotification);
    // A null string stands for "no value": the field is taken out instead of being stored as empty
    // text.
    document->setExifValue(QString(), lensPath);
    QCoreApplication::processEvents();
    EXPECT_FALSE(document->exifValueForKeyPath(lensPath).isValid());
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("EXIF Lens Model change"));
    document->undoManager()->undo();
    EXPECT_EQ(document->exifValueForKeyPath(lensPath).toString(), QStringLiteral("50mm"));
    ASSERT_EQ(posts.infos.size(), 2u);
    // The removal is posted with an explicit null under "value". A missing key would read back as
    // an invalid variant, whose type is not Nullptr, so observers can rely on the key being there.
    EXPECT_EQ(posts.infos[0].value(QStringLiteral("value")).typeId(), QMetaType::Nullptr);
    EXPECT_EQ(posts.infos[1].value(QStringLiteral("keyPath")).toString(), lensPath);
    EXPECT_EQ(posts.infos[1].value(QStringLiteral("value")).toString(), QStringLiteral("50mm"));
}

TEST(GVDocumentMetadata, FieldEditsMakeGroupsSplitListsAndSkipNonChanges) {
    OpenDocument document;
    // The text is split at commas, each part is trimmed and empty parts are dropped: " sky ", "
    // sea", "" and "boat " leave three keywords. The new document needs no IPTC group beforehand,
    // because the edit makes it.
    document->setExifValue(QStringLiteral(" sky , sea,,boat "), QStringLiteral("{IPTC}.Keywords"));
    EXPECT_EQ(document->exifValueForKeyPath(QStringLiteral("{IPTC}.Keywords")).toStringList(),
              QStringList({"sky", "sea", "boat"}));
    QCoreApplication::processEvents();
    // Taken after the first edit has settled, so any step added by the next two calls would show
    // as a difference.
    const int steps = document->undoManager()->undoCount();
    // The comparison is made on the parsed list and not on the typed text, so other spacing with
    // the same three words is no change.
    document->setExifValue(QStringLiteral("sky,sea,boat"), QStringLiteral("{IPTC}.Keywords"));
    document->setExifValue(QString(), QStringLiteral("{TIFF}.Artist")); // nothing to remove
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoCount(), steps);
    // Removing a field from a group that does not exist must not leave an empty group behind.
    EXPECT_FALSE(document->exifDictionary().contains(io::kPropertyTIFFDictionary));
    // The dictionary handed out is a copy.
    QVariantMap copy = document->exifDictionary();
    copy.clear();
    EXPECT_TRUE(document->exifDictionary().contains(io::kPropertyIPTCDictionary));
}

TEST(GVDocumentMetadata, GPSLocationHemispheresAndUTCStamps) {
    struct Case {
        double latitude, longitude;
        const char *latitudeRef, *longitudeRef;
    };
    // The sign moves into the reference letter and the number is stored without it: -33.9 becomes
    // 33.9 with "S", and -0.5 becomes 0.5 with "W". Zero counts as north.
    for (const Case &c : {Case{-33.9, 18.4, "S", "E"}, Case{0, -0.5, "N", "W"}}) {
        OpenDocument document;
        Recorder gpsPosts(GVDocumentGPSImageMetaDataDidChangeNotification);
        document->setGPSLocation(c.latitude, c.longitude);
        const QVariantMap gps = document->exifDictionary().value(io::kPropertyGPSDictionary).toMap();
        EXPECT_DOUBLE_EQ(gps.value(io::kPropertyGPSLatitude).toDouble(), std::abs(c.latitude));
        EXPECT_DOUBLE_EQ(gps.value(io::kPropertyGPSLongitude).toDouble(), std::abs(c.longitude));
        EXPECT_EQ(gps.value(io::kPropertyGPSLatitudeRef).toString(), QLatin1String(c.latitudeRef));
        EXPECT_EQ(gps.value(io::kPropertyGPSLongitudeRef).toString(), QLatin1String(c.longitudeRef));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}:\\d\\d:\\d\\d$"))
                        .match(gps.value(io::kPropertyGPSDateStamp).toString())
                        .hasMatch());
        // The time carries exactly six digits of fractional seconds after the dot.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{6}$"))
                        .match(gps.value(io::kPropertyGPSTimeStamp).toString())
                        .hasMatch());
        // Comparing with the UTC date rules out a stamp made from local time, which can be a day
        // off near midnight.
        EXPECT_EQ(gps.value(io::kPropertyGPSDateStamp).toString(),
                  QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy:MM:dd")));
        // One call sets both coordinates, their references and the stamps, yet posts once. The
        // post is already there before events are processed, so it is sent during the call.
        EXPECT_EQ(gpsPosts.infos.size(), 1u);
        QCoreApplication::processEvents();
        const int steps = document->undoManager()->undoCount();
        Recorder again(GVDocumentImageMetaDataDidChangeNotification);
        // Writing back the dictionary just read, stamps included, must be recognised as equal: no
        // post and no undo step.
        document->setGPSDict(gps);
        QCoreApplication::processEvents();
        EXPECT_TRUE(again.infos.empty());
        EXPECT_EQ(document->undoManager()->undoCount(), steps);
    }
}

TEST(GVDocumentMetadata, SavedPropertiesCarryResolutionAndCreator) {
    // Each round uses a new document, so nothing saved under one setting of the preference carries
    // over to the other.
    for (bool skip : {false, true}) {
        OpenDocument document;
        ScopedPreference preference(QStringLiteral("skipCreatorMetaDataOnSave"), skip);
        // The two resolutions differ so that swapped axes would fail the checks below.
        document->setDpi(QSizeF(300, 150));
        // The tile sizes and the old software name are seeded to show what saving drops or
        // replaces.
        document->setExifDictionary(
            {{io::kPropertyTIFFDictionary, QVariantMap{{io::kPropertyTIFFTileWidth, 256},
                                                       {io::kPropertyTIFFTileLength, 256},
                                                       {io::kPropertyTIFFSoftware, QStringLiteral("old")}}}});
        const QVariantMap properties = document->exifPropertiesForSaving();
        const QVariantMap tiff = properties.value(io::kPropertyTIFFDictionary).toMap();
        const QVariantMap png = properties.value(io::kPropertyPNGDictionary).toMap();
        // The resolution is written twice, at the top level and inside the TIFF group, and both
        // must agree with the document.
        EXPECT_EQ(properties.value(io::kPropertyDPIWidth).toDouble(), 300);
        EXPECT_EQ(properties.value(io::kPropertyDPIHeight).toDouble(), 150);
        EXPECT_EQ(tiff.value(io::kPropertyTIFFXResolution).toDouble(), 300);
        EXPECT_EQ(tiff.value(io::kPropertyTIFFYResolution).toDouble(), 150);
        EXPECT_FALSE(tiff.contains(io::kPropertyTIFFTileWidth));
        EXPECT_FALSE(tiff.contains(io::kPropertyTIFFTileLength));
        const QString creator =
            QStringLiteral("Kestrel Loom %1 %2")
                .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
        // With the preference on, the name is left out altogether. Even the seeded "old" is gone,
        // since a missing entry reads as an empty string.
        EXPECT_EQ(tiff.value(io::kPropertyTIFFSoftware).toString(), skip ? QString() : creator);
        EXPECT_EQ(png.value(io::kPropertyPNGSoftware).toString(), skip ? QString() : creator);
        // The tile width is still in the document, so the clean-up for saving works on a copy and
        // leaves the stored metadata as it was.
        EXPECT_TRUE(document->exifDictionary()
                        .value(io::kPropertyTIFFDictionary)
                        .toMap()
                        .contains(io::kPropertyTIFFTileWidth));
    }
}

TEST(GVDocumentMetadata, FlatFilesCarryTheResolutionAndCreator) {
    const QString version = QCoreApplication::applicationVersion();
    // The creator text includes the application version, so a fixed one is set for the length of
    // this test.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5"));
    OpenDocument document;
    document->setCanvasSize(QSizeF(6, 4));
    auto layer = GVBitmapLayer::layerWithImage(noiseImage(6, 4, 3), QPointF(0, 0), document.document);
    document->baseGroup()->addLayer(layer);
    document->setDpi(QSizeF(300, 150));
    // The expected text is taken from the properties built for saving, so this test checks only
    // that it survives encoding and decoding.
    const QString creator = document->exifPropertiesForSaving()
                                .value(io::kPropertyTIFFDictionary)
                                .toMap()
                                .value(io::kPropertyTIFFSoftware)
                                .toString();
    for (const QString &type : {io::kTypePNG, io::kTypeJPEG}) {
        SCOPED_TRACE(type.toStdString());
        const QByteArray data = document->dataOfType(type);
        ASSERT_FALSE(data.isEmpty());
        auto source = io::ImageSource::createWithData(data);
        ASSERT_TRUE(source);
        const QVariantMap properties = source->copyPropertiesAtIndex(0);
        // The tolerance is needed because PNG stores whole pixels per metre: 150 dpi is about
        // 5905.5, is kept as 5906 and reads back as about 150.01.
        EXPECT_NEAR(properties.value(io::kPropertyDPIWidth).toDouble(), 300, 0.5);
        EXPECT_NEAR(properties.value(io::kPropertyDPIHeight).toDouble(), 150, 0.5);
        EXPECT_EQ(
            properties.value(io::kPropertyTIFFDictionary).toMap().value(io::kPropertyTIFFSoftware).toString(),
            creator);
    }
    QCoreApplication::setApplicationVersion(version);
}

// ---- Render options ----

class ThumbnailCanvas : public QuietCanvas {
public:
    // Fixes the factor at 2 for the buffer test, whose thumbnail accumulator is expected to
    // measure 64 by 64.
    double paletteThumbnailScailingFactor() const override { return 2; }
};

TEST(GVDocumentRenderOptions, PlainMemoryIsWarnedOnceAndSurfacesFollowTheLimits) {
    {
        // Scoped to this block, so the surface checks further down run without the forced backing.
        ScopedPreference backing(QStringLiteral("pixelBacking86"), QStringLiteral("cg"));
        QStringList lines;
        auto previous = GVSetLogConsoleHandler([&](const QString &text, bool) { lines << text; });
        // Three documents ask six questions in all, yet one warning is expected: it is remembered
        // across documents, not per document.
        for (int i = 0; i < 3; ++i) {
            OpenDocument document;
            EXPECT_FALSE(document->useIOSurface());
            EXPECT_FALSE(document->useMetalView());
        }
        // The handler refers to the local list, so it has to be replaced before the block ends and
        // the list is destroyed.
        GVSetLogConsoleHandler(previous);
        EXPECT_EQ(lines.filter(QStringLiteral("Pixel backing set to core graphics memory")).size(), 1);
    }
    OpenDocument document;
    const GVIOSurfaceLimits limits = gviosurface_limits();
    // The limit is inclusive: a canvas exactly as wide as the maximum still gets a surface and one
    // pixel more does not. The answer follows the current canvas size, so it changes on the same
    // document.
    document->setCanvasSize(QSizeF(double(limits.maxWidth), 10));
    EXPECT_TRUE(document->useIOSurface());
    document->setCanvasSize(QSizeF(double(limits.maxWidth) + 1, 10));
    EXPECT_FALSE(document->useIOSurface());
}

TEST(GVDocumentRenderOptions, ContextNameComesFromTheFile) {
    OpenDocument untitled;
    // Without a file the key is absent, not present with an empty name.
    EXPECT_FALSE(untitled->contextOptions().contains(ci::kCIContextName));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.png"));
    QImage image(3, 2, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, "PNG"));
    auto document = GVDocument::create();
    ns::Error error;
    ASSERT_TRUE(document->readFromFile(path, io::kTypePNG, &error));
    // The path is set separately from the reading. The context name is then the last path
    // component, "a.png", without its folder.
    document->setFilePath(path);
    EXPECT_EQ(document->contextOptions().value(ci::kCIContextName).toString(), QStringLiteral("a.png"));
    ASSERT_TRUE(document->metalContext());
    // Asking twice gives the same context, so it is kept by the document and not built per call.
    EXPECT_EQ(document->metalContext(), document->metalContext());
    document->close();
}

TEST(GVDocumentRenderOptions, BuffersOfTheDocument) {
    OpenDocument document;
    auto canvas = std::make_shared<ThumbnailCanvas>();
    document->setCanvas(canvas);
    auto thumbnail = document->thumbnailAccumulator();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->extent(), QRectF(0, 0, 64, 64));
    EXPECT_EQ(document->emptyBaseImage(), document->emptyBaseImage());
    // The bit depth changes between the two pairs of calls. Within each pair the same image must
    // come back, so the base image is still cached after the change.
    document->setBitDepthMode(2);
    EXPECT_EQ(document->emptyBaseImage(), document->emptyBaseImage());

    QStringList lines;
    auto previous = GVSetLogConsoleHandler([&](const QString &text, bool) { lines << text; });
    // An image made from a colour alone has no bounds, so there is no finite area to render. The
    // call logs this and hands back its argument unchanged.
    const ci::CIImagePtr infinite = ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1));
    EXPECT_EQ(document->commitPixelsOfImage(infinite), infinite);
    GVSetLogConsoleHandler(previous);
    EXPECT_EQ(lines.filter(QStringLiteral("commitPixelsOfImage: failure, bad extent")).size(), 1);
    const ci::CIImagePtr finite = infinite->imageByCroppingToRect(QRectF(0, 0, 5, 3));
    const ci::CIImagePtr committed = document->commitPixelsOfImage(finite);
    ASSERT_TRUE(committed);
    // A finite image comes back as a different object with the same extent.
    EXPECT_NE(committed, finite);
    EXPECT_EQ(committed->extent(), QRectF(0, 0, 5, 3));
}

} // namespace
