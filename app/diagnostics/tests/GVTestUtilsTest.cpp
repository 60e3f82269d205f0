// The test utilities, the test image and the test context: in-memory comparisons, probes of image
// data, the geometry checks, the property-list parser, and the test context that keeps the trim to
// edges from showing its alert.

#include "diagnostics/GVTestUtils.h"
#include "GVStartup.h"
#include "diagnostics/GVDiagnosticsRegistration.h"
#include "diagnostics/tests/GVDiagnosticsTestSupport.h"
#include "document/GVDocument.h"
#include "foundation/KLAlert.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"

#include <QBuffer>
#include <QDir>

namespace {

// QBuffer writes straight into the array, so the probes below get real PNG bytes without a file on
// disk.
QByteArray pngData(const QImage &image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

cg::ImageRef image(const QImage &picture) {
    return cg::Image::createFromQImage(picture, cg::ColorSpace::sRGB());
}

TEST(GVTestUtils, InMemoryComparisonsLeaveTheirFilesAndReportDifferences) {
    DiagnosticsRecorder r;
    // Comparing an image with itself passes, yet both PNG files stay in the recorder's folder;
    // only the opening of files is left out when the images agree.
    const cg::ImageRef red = image(solidImage(6, 4, Qt::red));
    EXPECT_TRUE(GVTestUtils::compareCGImage(red, red));
    EXPECT_EQ(QDir(r.folder.path()).entryList({"*-a.png", "*-b.png"}, QDir::Files).size(), 2);
    EXPECT_TRUE(r.opened.isEmpty());

    QImage changed = solidImage(6, 4, Qt::red);
    // Qt::red has a red value of 255, so 250 in one pixel is a difference of 5. Without a
    // tolerance that single pixel fails the comparison; with a tolerance of 5 it passes, so the
    // limit is inclusive.
    changed.setPixelColor(0, 0, QColor(250, 0, 0));
    EXPECT_FALSE(GVTestUtils::compareCGImage(red, image(changed)));
    EXPECT_TRUE(GVTestUtils::compareCGImage(red, image(changed), 5));
    // ASSERT rather than EXPECT, because the next lines index entries 2 and 3 and a shorter list
    // would be read past its end.
    ASSERT_EQ(r.opened.size(), 4) << "the comparison's and the utility's opens";
    EXPECT_TRUE(r.opened[2].endsWith("-a.png"));
    EXPECT_TRUE(r.opened[3].endsWith("-b.png"));
    EXPECT_EQ(r.comparisons.size(), 2);
    EXPECT_EQ(r.beeps, 1);

    const QString reference = r.write("reference.png", solidImage(6, 4, Qt::red));
    // The path variant reads its first image from disk; with no tolerance given, the one changed
    // pixel is again enough to fail it.
    EXPECT_TRUE(GVTestUtils::compareImageAtPath(reference, red));
    EXPECT_FALSE(GVTestUtils::compareImageAtPath(reference, image(changed)));
}

TEST(GVTestUtils, ProbesOfImageData) {
    QImage grey(3, 3, QImage::Format_Grayscale8);
    grey.fill(Qt::gray);
    const QByteArray rgba = pngData(solidImage(3, 3, QColor(1, 2, 3, 100)));
    const QByteArray rgb = pngData(solidImage(3, 3, Qt::blue, QImage::Format_RGB888));
    const QByteArray deep = pngData(solidImage(3, 3, Qt::blue, QImage::Format_RGBA64));
    const QByteArray text("plain text, not an image");

    // Alpha is not counted as a channel: the RGBA picture gives 3 and the grey one 1. Data that is
    // no image gives 0.
    EXPECT_EQ(GVTestUtils::numberOfChannelsForImageData(rgba), 3);
    EXPECT_EQ(GVTestUtils::numberOfChannelsForImageData(pngData(grey)), 1);
    EXPECT_EQ(GVTestUtils::numberOfChannelsForImageData(text), 0);
    EXPECT_EQ(GVTestUtils::propertiesForImageData(rgba).toMap().value("uti"), QStringLiteral("public.png"));
    EXPECT_FALSE(GVTestUtils::propertiesForImageData(text).isValid());
    EXPECT_TRUE(GVTestUtils::imageDataHasAlpha(rgba));
    EXPECT_FALSE(GVTestUtils::imageDataHasAlpha(rgb));
    // The utility's number is per component: 8 for an RGBA picture and 16 for the RGBA64 one. The
    // test image further down answers 32 for the same RGBA data, which is 4 components of 8 bits.
    EXPECT_EQ(GVTestUtils::bitsPerPixel(rgba), 8);
    EXPECT_EQ(GVTestUtils::bitsPerPixel(deep), 16);
    // Capturing starts only here, after the earlier probes of the text, so the message must come
    // from the alpha or the bit-depth probe.
    LogCapture log;
    EXPECT_FALSE(GVTestUtils::imageDataHasAlpha(text));
    EXPECT_EQ(GVTestUtils::bitsPerPixel(text), 0);
    EXPECT_TRUE(log.contains("Could not make image from"));

    auto test = GVTestImage::testImageWithData(rgba);
    EXPECT_EQ(test->loadedUTI(), QStringLiteral("public.png"));
    EXPECT_EQ(test->bitsPerComponent(), 8u);
    EXPECT_EQ(test->bitsPerPixel(), 32u);
    EXPECT_TRUE(test->hasAlpha());
    EXPECT_EQ(test->numberOfChannelsInColorProfile(), 3u);
    EXPECT_FALSE(test->colorProfileName().isEmpty());
    // Undecodable data still gives a test image object, not null; its getters then answer with
    // empty or zero values.
    auto nothing = GVTestImage::testImageWithData(text);
    EXPECT_FALSE(nothing->loadedImage());
    EXPECT_TRUE(nothing->loadedUTI().isEmpty());
    EXPECT_EQ(nothing->bitsPerComponent(), 0u);
}

TEST(GVTestUtils, GeometryNumbersAndPropertyLists) {
    // The two cases enclose the tolerance: a difference of 0.0000005 still counts as equal, one of
    // 0.000002 does not.
    EXPECT_TRUE(GVTestUtils::equalsFloat(1.0, 1.0000005));
    EXPECT_FALSE(GVTestUtils::equalsFloat(1.0, 1.000002));
    // The rectangle spans 0.5 to 1.5 on both axes. Its edges move outward to whole numbers, 0 and
    // 2, which gives a size of 2 × 2 and not 1 × 1.
    EXPECT_TRUE(GVTestUtils::testIntegralRect(QRectF(0.5, 0.5, 1, 1), QRectF(0, 0, 2, 2)));
    {
        // The inner block ends this capture before the one for the property lists begins.
        LogCapture log;
        EXPECT_FALSE(GVTestUtils::testIntegralRect(QRectF(0.5, 0.5, 1, 1), QRectF(0, 0, 1, 1)));
        EXPECT_TRUE(
            log.contains("GVIntegralRect({{0.5, 0.5}, {1, 1}}) should be equal to {{0, 0}, {1, 1}}, got "
                         "{{0, 0}, {2, 2}}"))
            << log.lines.join('\n').toStdString();
    }
    // The arguments are value, resolution, source unit and target unit: 1 inch × 72 gives 72
    // pixels. From centimetres to inches the 300 has no effect, since 2.54 / 2.54 = 1.
    EXPECT_DOUBLE_EQ(GVTestUtils::convertValue(1, 72, 1, 0), 72) << "an inch at 72 pixels per inch";
    EXPECT_DOUBLE_EQ(GVTestUtils::convertValue(2.54, 300, 2, 1), 1) << "centimetres to inches";

    const QVariant plist =
        GVTestUtils::dictOrArrayFromPlistString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist "
                                                "version=\"1.0\"><dict><key>a</key><integer>3</integer>"
                                                "</dict></plist>");
    EXPECT_EQ(plist.toMap().value("a").toInt(), 3);
    LogCapture log;
    // A parse error is reported in two ways, by an invalid variant and by a log line.
    EXPECT_FALSE(GVTestUtils::dictOrArrayFromPlistString("{ not a list").isValid());
    EXPECT_TRUE(log.contains("dictOrArrayFromPlistString error: "));
    EXPECT_FALSE(
        GVTestUtils::errorFromCreatingGraphicViaBadDictionary({{"Class", "NoSuchGraphic"}}).isEmpty());
}

TEST(GVTestContext, PushKeepsOneContextAndPopEmptiesTheSlot) {
    // The slot is shared by the whole process, so a context left by an earlier test is dropped
    // first.
    GVTestContext::pop();
    EXPECT_FALSE(GVTestContext::currentContext());
    auto first = GVTestContext::push();
    EXPECT_EQ(GVTestContext::push(), first);
    EXPECT_FALSE(first->ignoreModalWindowsAndCancel());
    first->setIgnoreModalWindowsAndCancel(true);
    // The flag was set through the first pointer and is read through the slot, which shows that
    // both lead to the same object.
    EXPECT_TRUE(GVTestContext::currentContext()->ignoreModalWindowsAndCancel());
    GVTestContext::pop();
    // Pushes are not counted: one pop empties the slot after two pushes.
    EXPECT_FALSE(GVTestContext::currentContext());
}

TEST(GVTestContext, TrimmingAnImageWithoutTransparentEdgesIsSilentWhileAContextIsCurrent) {
    ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
    GVRegisterAtStartup();
    GVDiagnosticsRegister();
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(20, 20));
    // The opaque green picture covers the 20 × 20 canvas completely, so there is no transparent
    // edge and the trim has to take its alert path.
    document->baseGroup()->addLayer(
        GVBitmapLayer::layerWithImage(image(solidImage(20, 20, Qt::green)), QPointF(), document));
    QStringList alerts;
    // The responder answers in place of a modal alert, so the test does not wait for a click. It
    // holds a reference to the local list and therefore must be replaced before the list goes out
    // of scope.
    const auto previous = KLAlert::setAutomaticResponder([&alerts](const KLAlert::Request &request) {
        alerts << request.messageText;
        return KLAlert::Response{};
    });
    GVTestContext::pop();
    document->trimToEdges();
    EXPECT_EQ(alerts, QStringList{"No Transparent Edges"});
    // The flag for ignoring modal windows is not set here; a current context alone is enough to
    // silence the alert.
    GVTestContext::push();
    document->trimToEdges();
    EXPECT_EQ(alerts.size(), 1) << "silent with a test context";
    GVTestContext::pop();
    KLAlert::setAutomaticResponder(previous);
    document->close();
}

} // namespace
