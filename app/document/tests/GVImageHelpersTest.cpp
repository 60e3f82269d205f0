/*
 * Runs the image helpers end to end: small pictures of known colours are built in memory, encoded
 * to real file bytes, sent through the decoding, turning, PDF, writing and pasteboard helpers,
 * then read back as sizes or sRGB pixels. Colours that passed through JPEG are compared with a
 * tolerance, while lossless paths are compared exactly. Log messages belong to the checked
 * behaviour, so a LogCapture has to exist before the call whose message is expected. Tests that
 * install a service through a GVSet function put an empty function back, because the installed
 * lambdas refer to the test's local variables.
 */
#include "document/GVImageHelpers.h"

#include "cg/ColorSpace.h"
#include "cg/PDFContext.h"
#include "io/ImageDestination.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "io/RasterConversion.h"
#include "io/tests/ExifTestSupport.h"
#include "ns/Log.h"
#include "ns/PropertyList.h"
#include "ns/tests/LogTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A picture of one colour per quadrant, so that turns and flips can be told apart: red top-left,
// green top-right, blue bottom-left, white bottom-right.
cg::ImageRef quadrants(int width, int height) {
    io::Raster r;
    r.allocate(width, height, 3, io::SampleFormat::UInt8, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer halves give the extra column and row of an odd size to the right and the
            // bottom: a 3 by 3 picture splits at 1 and has a single red pixel.
            const bool right = x >= width / 2, bottom = y >= height / 2;
            uint8_t *p = r.row(y) + x * 3;
            // White needs all three channels, so each channel is on in its own quadrant and again
            // at the bottom right. In a 40 by 20 picture, pixel (30, 15) is right and bottom and
            // becomes 255, 255, 255, while (30, 5) gets only green.
            p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
            p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
            p[2] = bottom ? 255 : 0;
        }
    return io::imageFromRaster(r);
}

// Opaque and different only in red, so one channel value is enough to tell which frame of a
// multi-frame file was decoded.
cg::ImageRef solid(int width, int height, uint8_t red) {
    io::Raster r;
    r.allocate(width, height, 4, io::SampleFormat::UInt8, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = r.row(y) + x * 4;
            p[0] = red, p[1] = 0, p[2] = 0, p[3] = 255;
        }
    return io::imageFromRaster(r);
}

// The colour at a pixel (top-left origin) as 8-bit sRGB.
QColor colourAt(const cg::ImageRef &image, int x, int y) {
    io::Raster r;
    // The whole image is converted for each sample, whatever its own layout or colour space, so
    // the tests can compare plain sRGB numbers. The point has to lie inside the image.
    io::rasterFromImage(image, r, nullptr, cg::ColorSpace::sRGB());
    float px[4];
    r.readPixel(x, y, px);
    return QColor::fromRgbF(px[0], px[1], px[2], px[3]);
}

// A difference of 39 per channel passes and 40 fails: wide enough for JPEG loss, yet far too
// narrow to mix up quadrants, whose channels are either 0 or 255. Alpha is not compared, so tests
// that care about it check it themselves.
bool near(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

QByteArray encoded(const std::vector<cg::ImageRef> &images, const QString &type,
                   const QVariantMap &properties = {}) {
    QByteArray data;
    // The destination is told the number of images up front, and the same properties are then
    // applied to every one of them.
    auto destination = io::ImageDestination::createWithData(&data, type, images.size());
    for (const auto &image : images)
        destination->addImage(image, properties);
    // The bytes are complete only after finalize. This is EXPECT and not ASSERT because ASSERT
    // returns without a value and cannot be used in a function that returns one.
    EXPECT_TRUE(destination->finalize());
    return data;
}

// A JPEG as a camera writes it: the stored pixels with an EXIF orientation set through exiv2.
QByteArray jpegWithOrientation(const cg::ImageRef &image, int orientation) {
    return withExifOrientation(
        encoded({image}, io::kTypeJPEG, {{io::kDestinationLossyCompressionQuality, 0.95}}), orientation);
}

// Makes one Letter page, 612 by 792 points. QPdfWriter draws at 1200 dots per inch by default, so
// the 100-unit square covers only 6 by 6 points (100 / 1200 × 72) in the top left corner and the
// rest of the page stays clear. The PDF tests rely on that clear area.
QByteArray letterPDF() {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 100, 100), Qt::red);
    // Ending the painter finishes the PDF, so this has to happen before the bytes are returned.
    painter.end();
    return data;
}

TEST(GVImageHelpers, jpegWithOrientationSixDecodesUpright) {
    const QByteArray jpeg = jpegWithOrientation(quadrants(40, 20), 6);
    QVariantMap properties;
    // This decoder reports the orientation but does not apply it, so the size is still the stored
    // 40 by 20. The rotating decoder below gets the same bytes and has to swap the sides.
    const cg::ImageRef stored = GVCreateImageFromDataWithHintGettingProperties(jpeg, QString(), &properties);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width(), 40u);
    EXPECT_EQ(properties.value(io::kPropertyOrientation).toInt(), 6);

    const cg::ImageRef upright =
        GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(jpeg, &properties, QString());
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width(), 20u);
    EXPECT_EQ(upright->height(), 40u);
    // Orientation 6: the stored top row becomes the right column, so the stored top-left (red) is
    // now top-right and the stored top-right (green) bottom-right.
    EXPECT_TRUE(near(colourAt(upright, 15, 5), Qt::red)) << colourAt(upright, 15, 5).name().toStdString();
    // The samples keep at least five pixels away from the quadrant borders at x 10 and y 20, where
    // JPEG mixes neighbouring colours.
    EXPECT_TRUE(near(colourAt(upright, 15, 35), Qt::green)) << colourAt(upright, 15, 35).name().toStdString();
    EXPECT_TRUE(near(colourAt(upright, 4, 5), Qt::blue)) << colourAt(upright, 4, 5).name().toStdString();
    EXPECT_TRUE(near(colourAt(upright, 4, 35), Qt::white)) << colourAt(upright, 4, 35).name().toStdString();
}

TEST(GVImageHelpers, everyOrientationTurnsTheQuadrantsUpright) {
    // Where the stored top-left quadrant (red) lands for each orientation, as (right, bottom).
    const struct {
        // Orientations 1 to 4 keep the rows as rows, 5 to 8 exchange rows and columns. Number 5
        // mirrors along the diagonal through the top left corner, so red stays there although the
        // sides are swapped; 7 mirrors along the other diagonal and sends red to the bottom right.
        int orientation;
        bool right, bottom;
    } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}, {4, false, true},
                 {5, false, false}, {6, true, false}, {7, true, true}, {8, false, true}};
    const cg::ImageRef image = quadrants(40, 20);
    for (const auto &c : cases) {
        const cg::ImageRef upright = GVCreateFixOrientationForCGImage(
            image, {{io::kPropertyOrientation, c.orientation}}, 0, cg::ColorSpace::sRGB());
        ASSERT_TRUE(upright);
        const bool turned = c.orientation >= 5;
        EXPECT_EQ(upright->width(), turned ? 20u : 40u) << c.orientation;
        const int w = int(upright->width()), h = int(upright->height());
        // Samples one pixel in from the expected corner. For orientation 6 the result is 20 by 40
        // and red belongs at the top right, so the point is (18, 1).
        const QColor corner = colourAt(upright, c.right ? w - 2 : 1, c.bottom ? h - 2 : 1);
        EXPECT_TRUE(near(corner, Qt::red))
            << "orientation " << c.orientation << ": " << corner.name().toStdString();
    }
    // With no orientation, or one outside 1 to 8, the very same image reference comes back instead
    // of a redrawn copy, and a null colour space is accepted.
    EXPECT_EQ(GVCreateFixOrientationForCGImage(image, {}, 0, nullptr), image);
    EXPECT_EQ(GVCreateFixOrientationForCGImage(image, {{io::kPropertyOrientation, 9}}, 0, nullptr), image);
}

TEST(GVImageHelpers, orientationEightTurnsFourHundredByThreeHundred) {
    const QByteArray jpeg = jpegWithOrientation(quadrants(400, 300), 8);
    const cg::ImageRef plain = GVCreateImageFromData(jpeg);
    // No property map is passed: the map only receives values, and the decoder has to find the
    // orientation in the bytes by itself.
    const cg::ImageRef upright =
        GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(jpeg, nullptr, QString());
    ASSERT_TRUE(plain && upright);
    EXPECT_EQ(plain->width(), 400u);
    EXPECT_EQ(plain->height(), 300u);
    EXPECT_EQ(upright->width(), 300u);
    EXPECT_EQ(upright->height(), 400u);
}

TEST(GVImageHelpers, widestFrameWinsAndTheFirstOfEquallyWideOnes) {
    // Pages 10, 20 and 20 pixels wide: the rotating decoder takes the second, the base decoder the first.
    const QByteArray tiff = encoded({solid(10, 5, 50), solid(20, 5, 150), solid(20, 5, 250)}, io::kTypeTIFF);
    const cg::ImageRef widest =
        GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(tiff, nullptr, QString());
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->width(), 20u);
    // TIFF keeps the value exactly, so 150 proves that page two won. A result of 250 would mean
    // that a later page of equal width replaces the earlier one.
    EXPECT_EQ(colourAt(widest, 0, 0).red(), 150);
    const cg::ImageRef first = GVCreateImageFromData(tiff);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 10u);

    // GIF frames are composed on the logical screen, so they are equally wide: the first one wins.
    const QByteArray gif = encoded({solid(20, 5, 50), solid(20, 5, 150)}, io::kTypeGIF);
    EXPECT_EQ(
        colourAt(GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(gif, nullptr, QString()), 0, 0)
            .red(),
        50);
}

TEST(GVImageHelpers, untaggedImagesAreRedrawnInTheDefaultSpace) {
    LogCapture log;
    const QByteArray bmp = encoded({quadrants(8, 4)}, io::kTypeBMP, {{io::kPropertyOrientation, 6}});
    // BMP keeps no orientation; the redraw only happens for a turned image, so ask the helper directly.
    QVariantMap properties;
    // The result itself is not looked at further; what matters is that decoding succeeds, reports
    // no profile name and logs the fallback to a default space.
    ASSERT_TRUE(GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(bmp, &properties, QString()));
    EXPECT_FALSE(properties.contains(io::kPropertyProfileName));
    // Filtering matches part of a line, so the name of the chosen space may follow the text. A
    // size of exactly one also rules out a repeated message.
    EXPECT_TRUE(log.lines.filter("No color profile for image data, using").size() == 1)
        << log.lines.join('\n').toStdString();
}

TEST(GVImageHelpers, pdfDataDecodesAsItsFirstPageAt144DotsPerInch) {
    const QByteArray pdf = letterPDF();
    const cg::ImageRef page = GVCreateImageFromData(pdf);
    ASSERT_TRUE(page);
    // 144 dots per inch are two pixels per point, so 612 by 792 points become 1224 by 1584 pixels.
    EXPECT_EQ(page->width(), 1224u);
    EXPECT_EQ(page->height(), 1584u);
    LogCapture log;
    // The header alone is enough to look like a PDF but holds no page, so the result is null. The
    // capture starts after the good decode and sees only this failure; contains compares whole
    // lines, unlike the filter used elsewhere.
    EXPECT_FALSE(GVCreateImageFromData("%PDF-"));
    EXPECT_TRUE(log.lines.contains("Could not create an image from CGImageSourceCreateImageAtIndex"));
}

TEST(GVImageHelpers, pdfPagesAtLowResolutionsUseOnePixelPerPoint) {
    const QByteArray pdf = letterPDF();
    // 72 is the lower limit. Taken literally, 0 would give an empty image and 1 a page of 8.5 by
    // 11 pixels.
    for (const double resolution : {0.0, 1.0, 72.0}) {
        const cg::ImageRef page = GVCreateCGImageFromPDFData(pdf, 1, resolution, QColor());
        ASSERT_TRUE(page) << resolution;
        EXPECT_EQ(page->width(), 612u) << resolution;
        EXPECT_EQ(page->height(), 792u) << resolution;
    }
    // The background fills what the page leaves clear; without one the page stays transparent.
    EXPECT_EQ(colourAt(GVCreateCGImageFromPDFData(pdf, 1, 72, Qt::blue), 300, 700).blue(), 255);
    // An invalid QColor means no background. The point (300, 700) lies far from the small red
    // square, so only the background can colour it.
    EXPECT_EQ(colourAt(GVCreateCGImageFromPDFData(pdf, 1, 72, QColor()), 300, 700).alpha(), 0);
    LogCapture log;
    // Pages count from 1, so page 2 of this one-page document does not exist. A missing page and
    // unreadable data end in the same log line, hence the count of two after both calls.
    EXPECT_FALSE(GVCreateCGImageFromPDFData(pdf, 2, 72, QColor()));
    EXPECT_FALSE(GVCreateCGImageFromPDFData("not a pdf", 1, 72, QColor()));
    EXPECT_EQ(log.lines.count("Could not make pdf"), 2);
}

TEST(GVImageHelpers, aPageWhoseBoxStartsAwayFromTheOriginFillsTheImage) {
    // A 200 × 200 page at (100, 100) with a blue square at (150, 150): 50 points from the box's left
    // and 50 from its bottom.
    auto context = cg::PDFContext::create(QRectF(100, 100, 200, 200));
    ASSERT_TRUE(context);
    context->beginPage();
    context->setFillColor(cg::Color::rgb(0, 0, 1));
    context->fillRect(QRectF(150, 150, 50, 50));
    context->endPage();
    // The document has to be closed before data() is read for rendering.
    context->close();
    const cg::ImageRef page = GVCreateCGImageFromPDFData(context->data(), 1, 72, QColor());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->width(), 200u);
    EXPECT_EQ(page->height(), 200u);
    // Rows from the top: the square is at x 50–100 and y 100–150.
    EXPECT_EQ(colourAt(page, 75, 125).blue(), 255);
    // A render that ignored the origin of the box would put the square at x 150–200 and y 0–50,
    // and this point would be clear. The two clear points below lie to the left of the square and
    // above it.
    EXPECT_EQ(colourAt(page, 75, 125).alpha(), 255);
    EXPECT_EQ(colourAt(page, 25, 125).alpha(), 0);
    EXPECT_EQ(colourAt(page, 75, 60).alpha(), 0);
    // With a half-transparent red background, the page's clear parts show it premultiplied.
    const QColor under =
        colourAt(GVCreateCGImageFromPDFData(context->data(), 1, 72, QColor(255, 0, 0, 128)), 25, 25);
    // Red reads as about 255 and not 128, so colourAt returns the colour with alpha divided out
    // again. The tolerance of 2 covers 8-bit rounding.
    EXPECT_EQ(under.alpha(), 128);
    EXPECT_NEAR(under.red(), 255, 2);
}

TEST(GVImageHelpers, aPdfPageAskedInAnotherSpaceIsTheSRGBPageConverted) {
    // Over a background (one render on it) and without one (coverage from two renders).
    const QByteArray pdf = letterPDF();
    // The two cases take different routes through the renderer, so a fault in the colour
    // conversion of one would not show in the other.
    for (const QColor &background : {QColor(Qt::yellow), QColor()}) {
        SCOPED_TRACE(background.isValid() ? "background" : "transparent");
        const cg::ImageRef srgb = GVCreateCGImageFromPDFData(pdf, 1, 100, background);
        const cg::ImageRef p3 =
            GVCreateCGImageFromPDFData(pdf, 1, 100, background, cg::ColorSpace::displayP3());
        ASSERT_TRUE(srgb && p3);
        EXPECT_TRUE(cg::ColorSpace::equal(p3->colorSpace(), cg::ColorSpace::displayP3()));
        // Starts from the sRGB page's own format and changes nothing but the colour space, so that
        // the converted bytes can be compared directly with the P3 page.
        cg::BitmapFormat converted = srgb->format();
        converted.colorSpace = cg::ColorSpace::displayP3();
        std::vector<uint8_t> expected(converted.byteCount());
        ASSERT_TRUE(srgb->copyPixels(converted, expected.data()));
        // Equal sizes are required before the loop, which reads both buffers with the row and
        // pixel counts of the P3 page.
        ASSERT_EQ(p3->format().byteCount(), expected.size());
        // Row by row: the bytes past each row's pixels are padding.
        size_t differing = 0;
        // Each memcmp is reduced to 0 or 1, so the sum counts differing rows. Four bytes per pixel
        // are compared, and each buffer is stepped by its own row length.
        for (size_t y = 0; y < p3->height(); ++y)
            differing += std::memcmp(p3->constData() + y * p3->bytesPerRow(),
                                     expected.data() + y * converted.bytesPerRow, p3->width() * 4) != 0;
        EXPECT_EQ(differing, 0u);
    }
    // The same space (or none) gives the sRGB page.
    EXPECT_TRUE(cg::ColorSpace::equal(
        GVCreateCGImageFromPDFData(pdf, 1, 72, QColor(), cg::ColorSpace::sRGB())->colorSpace(),
        cg::ColorSpace::sRGB()));
}

TEST(GVImageHelpers, contextsFollowTheImageDepth) {
    io::Raster deep;
    // The pixels are never filled in, since this test looks only at the layout of the contexts
    // made from the images.
    deep.allocate(6, 4, 4, io::SampleFormat::UInt16, nullptr);
    io::Raster floats;
    floats.allocate(6, 4, 4, io::SampleFormat::Float, nullptr);
    // The expected context: 8-bit images stay 8-bit integers, 16-bit integers turn into 16-bit
    // floats and 32-bit floats stay as they are.
    const struct {
        cg::ImageRef image;
        size_t bits;
        bool isFloat;
    } cases[] = {{quadrants(6, 4), 8, false},
                 {io::imageFromRaster(deep), 16, true},
                 {io::imageFromRaster(floats), 32, true}};
    for (const auto &c : cases) {
        const cg::BitmapContextRef context = GVCreateCGContextRefFromImage(c.image);
        ASSERT_TRUE(context);
        EXPECT_EQ(context->bitsPerComponent(), c.bits);
        EXPECT_EQ(context->format().isFloat(), c.isFloat);
        EXPECT_EQ(context->width(), 6u);
    }
    // The image's own layout: 16-bit integers stay integers.
    const cg::BitmapContextRef own = GVCreateBitmapContextFromImage(io::imageFromRaster(deep));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->bitsPerComponent(), 16u);
    EXPECT_FALSE(own->format().isFloat());
    const cg::BitmapContextRef copy = GVCreateBitmapContextFromImage(quadrants(6, 4));
    ASSERT_TRUE(copy);
    // The new context already holds the picture and not only its layout, so an image taken from it
    // at once shows the red quadrant.
    EXPECT_TRUE(near(colourAt(copy->createImage(), 0, 0), Qt::red));
    EXPECT_FALSE(GVCreateCGContextRefFromImage(nullptr));
}

TEST(GVImageHelpers, writingAndItsFailures) {
    const cg::ImageRef image = quadrants(16, 8);
    const QString folder = QDir::tempPath();
    // Lossless is requested for all four types, but only the width is checked after reading the
    // file back.
    for (const QString &type : {io::kTypePNG, io::kTypeJPEGXL, io::kTypeWebP, io::kTypeTIFF}) {
        const QString path = folder + "/written." + io::preferredExtension(type);
        ASSERT_TRUE(
            GVWriteCGImageToFileWithUTIAndOptions(image, path, type, {{io::kDestinationLossless, true}}))
            << type.toStdString();
        const cg::ImageRef back = GVCreateImageFromFilePath(path);
        ASSERT_TRUE(back) << type.toStdString();
        EXPECT_EQ(back->width(), 16u);
    }
    GVWriteCGImageToFile(image, folder + "/plain.tiff");
    EXPECT_EQ(io::ImageSource::createWithPath(folder + "/plain.tiff")->type(), io::kTypeTIFF);

    LogCapture log;
    // The folder does not exist, so both writes fail, yet by different routes: JPEG XL reports
    // that it could not write to the path, PNG that finalizing the destination failed.
    EXPECT_FALSE(GVWriteCGImageToFileWithUTI(image, "/nonexistent-folder/x.jxl", io::kTypeJPEGXL));
    EXPECT_EQ(log.lines.filter("Could not write to").size(), 1);
    EXPECT_GE(log.lines.size(), 2); // and the error itself
    // The captured lines are cleared between the calls so that each count belongs to one failure.
    log.lines.clear();
    EXPECT_FALSE(GVWriteCGImageToFileWithUTI(image, "/nonexistent-folder/x.png", io::kTypePNG));
    EXPECT_EQ(log.lines.filter("CGImageDestinationFinalize failed for").size(), 1);
    log.lines.clear();
    // A type without an encoder gives empty data and a log line naming the type, not a crash or a
    // null destination passed on.
    EXPECT_TRUE(GVImageDataFromImageRefWithType(image, "public.unknown", {}).isEmpty());
    EXPECT_TRUE(log.lines.contains("Could not make image destination for public.unknown"));
}

TEST(GVImageHelpers, installedServicesAreUsed) {
    int webpCalls = 0;
    // The lambda counts through a reference to a local variable, so it must be uninstalled before
    // the test returns.
    GVSetWebPDataEncoder([&](const cg::ImageRef &, const QVariantMap &) {
        ++webpCalls;
        return QByteArray("external");
    });
    EXPECT_EQ(GVImageDataFromImageRefWithType(quadrants(4, 4), "public.webp", {}), QByteArray("external"));
    EXPECT_EQ(webpCalls, 1);
    GVSetWebPDataEncoder({});
    EXPECT_TRUE(GVImageDataFromImageRefWithType(quadrants(4, 4), io::kTypeWebP, {}).startsWith("RIFF"));

    const cg::ImageRef native = quadrants(3, 3);
    GVSetOrviaFileImageReader(
        [&](const QString &path) { return path.endsWith("/a.orvia") ? native : nullptr; });
    // The returned reference is the one the reader supplied, so its result is handed on without
    // decoding or copying. The path itself is passed to the reader and needs no file behind it.
    EXPECT_EQ(GVCreateImageFromFilePath("/somewhere/a.orvia"), native);
    GVSetOrviaFileImageReader({});
    EXPECT_FALSE(GVCreateImageFromFilePath("/somewhere/a.orvia"));
}

TEST(GVImageHelpers, pasteboardImages) {
    const cg::ImageRef image = quadrants(30, 20);
    {
        QMimeData pasteboard;
        pasteboard.setData("image/tiff", encoded({image}, io::kTypeTIFF));
        EXPECT_TRUE(GVHasImageOnPasteboard(&pasteboard));
        const cg::ImageRef pasted = GVCreateImageFromPasteboard(&pasteboard);
        ASSERT_TRUE(pasted);
        EXPECT_EQ(pasted->width(), 30u);
        // Size and image are asked for separately, and the size has to match the pixels for TIFF
        // data, for a file URL and for a QImage alike.
        EXPECT_EQ(GVSizeOfImageOnPasteboard(&pasteboard), QSizeF(30, 20));
    }
    {
        const QString path = QDir::tempPath() + "/pasted.png";
        ASSERT_TRUE(GVWriteCGImageToFileWithUTI(image, path, io::kTypePNG));
        QMimeData pasteboard;
        pasteboard.setUrls({QUrl::fromLocalFile(path)});
        EXPECT_TRUE(GVHasImageOnPasteboard(&pasteboard));
        ASSERT_TRUE(GVCreateImageFromPasteboard(&pasteboard));
        EXPECT_EQ(GVSizeOfImageOnPasteboard(&pasteboard), QSizeF(30, 20));
    }
    {
        // A copied layer is found by its session identifier.
        const cg::ImageRef layer = quadrants(5, 5);
        // The lambda refers to the block's local layer, so the provider is removed again before
        // the block ends.
        GVSetLayerImageProvider([&](const QString &id) { return id == "layer-7" ? layer : nullptr; });
        QMimeData pasteboard;
        pasteboard.setData(GVLayerSessionIdPasteboardType, "layer-7");
        EXPECT_EQ(GVCreateImageFromPasteboard(&pasteboard), layer);
        GVSetLayerImageProvider({});
    }
    {
        QMimeData pasteboard;
        // The QImage is never filled, as only its presence and its 12 by 7 size matter.
        pasteboard.setImageData(QImage(12, 7, QImage::Format_ARGB32));
        EXPECT_TRUE(GVHasImageOnPasteboard(&pasteboard));
        ASSERT_TRUE(GVCreateImageFromPasteboard(&pasteboard));
        EXPECT_EQ(GVSizeOfImageOnPasteboard(&pasteboard), QSizeF(12, 7));
    }
    {
        QMimeData empty;
        EXPECT_FALSE(GVHasImageOnPasteboard(&empty));
        EXPECT_FALSE(GVCreateImageFromPasteboard(&empty));
        EXPECT_TRUE(GVSizeOfImageOnPasteboard(&empty).isEmpty());
    }
}

TEST(GVImageHelpers, sizeOfShapeGraphicsOnThePasteboardIsTheUnionOfTheirBounds) {
    // Bounds are written as {{x, y}, {width, height}}. The first covers x 10–110 and y 10–60, the
    // second x 50–150 and y 40–140, so the union is x 10–150 and y 10–140, or 140 by 130. The
    // entry without bounds must be skipped: counted as a point at the origin it would stretch the
    // result to 150 by 140.
    const QVariantMap archive{
        {"GraphicsList",
         QVariantList{QVariantMap{{"Bounds", "{{10, 10}, {100, 50}}"}}, QVariantMap{{"Class", "no bounds"}},
                      QVariantMap{{"Bounds", "{{50, 40}, {100, 100}}"}}}}};
    QMimeData pasteboard;
    pasteboard.setData(GVShapeLayerPasteboardType,
                       ns::PropertyList::dataWithPropertyList(archive, ns::PropertyList::Format::XML));
    EXPECT_EQ(GVSizeOfImageOnPasteboard(&pasteboard), QSizeF(140, 130));
    QMimeData none;
    none.setData(GVShapeLayerPasteboardType,
                 ns::PropertyList::dataWithPropertyList(QVariantMap{{"GraphicsList", QVariantList{}}},
                                                        ns::PropertyList::Format::XML));
    // The type is present but lists no graphics, which has to give an empty size just like a
    // pasteboard without an image.
    EXPECT_TRUE(GVSizeOfImageOnPasteboard(&none).isEmpty());
}

} // namespace
