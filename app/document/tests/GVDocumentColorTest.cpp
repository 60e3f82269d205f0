/*
 * Checks how a document handles its colour profile, working space name, bit depth and extended
 * dynamic range. Each test starts from the fixture's small sRGB document, whose single layer is
 * opaque red, changes a setting and then compares the document's state and the layer's bytes with
 * what they were. Undo is part of the contract: a setting and the pixels it converts have to come
 * back in one step. Where undo is tested, the event loop usually runs between the change and the
 * undo.
 */
#include "DocumentTestSupport.h"
#include "ci/CIContext.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVImageConversions.h"
#include "io/ImageProperties.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

// The bytes are used as they stand in a premultiplied format, so a caller with alpha below 255 has
// to pass components already multiplied by it. Rows have no padding (stride is width times 4),
// which lets one loop fill the whole buffer.
cg::ImageRef solidImage(size_t width, size_t height, std::array<uint8_t, 4> rgba) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        width, height, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), width * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::copy(rgba.begin(), rgba.end(), pixels.begin() + std::ptrdiff_t(i));
    return cg::Image::create(format, pixels.data());
}

// The first pixel's bytes of an 8-bit image.
std::array<int, 4> firstPixel(const cg::ImageRef &image) {
    const uint8_t *row = image->constScanLine(0);
    return {row[0], row[1], row[2], row[3]};
}

// Fixture whose layer covers the whole canvas, so the first pixel or a full copy of the layer
// speaks for the document's picture.
struct ColorTest : ::testing::Test {
    OpenDocument document;
    std::shared_ptr<GVBitmapLayer> layer;
    void SetUp() override {
        document->setCanvasSize(QSizeF(8, 6));
        document->setColorSpace(cg::ColorSpace::sRGB());
        layer = GVBitmapLayer::layerWithSize(QSizeF(8, 6), document.document);
        document->baseGroup()->addLayer(layer);
        ASSERT_TRUE(layer->drawableAccumulator()->setCGImage(solidImage(8, 6, {255, 0, 0, 255})));
        layer->commitFrameOfDrawableAccumulator(QRectF(0, 0, 8, 6));
        // Pending events run before the undo stack is emptied, so steps registered from the event
        // loop during setup go too, and the first undo in a test reverts only that test's change.
        QCoreApplication::processEvents();
        document->removeAllUndoActions();
    }
    // Tests hold on to this image while the layer changes, so it has to be a full copy and not a
    // view of the live pixels.
    cg::ImageRef pixels() {
        return layer->readOnlyAccumulator()->CGImageFullCopyFromRect(QRectF(0, 0, 8, 6));
    }
};

// Assigning reinterprets the same numbers under a new profile, while matching recomputes the
// numbers so that the colour stays.
TEST_F(ColorTest, AssignKeepsTheBytesMatchKeepsTheColourAndOneUndoRestoresBoth) {
    const cg::ImageRef before = pixels();
    document->assignToColorSpace(cg::ColorSpace::displayP3());
    EXPECT_TRUE(cg::ColorSpace::equal(document->colorSpace(), cg::ColorSpace::displayP3()));
    EXPECT_TRUE(samePixels(pixels(), before));
    QCoreApplication::processEvents();
    document->undoManager()->undo();
    EXPECT_TRUE(cg::ColorSpace::equal(document->colorSpace(), cg::ColorSpace::sRGB()));

    document->matchToColorSpace(cg::ColorSpace::displayP3());
    QCoreApplication::processEvents();
    const cg::ImageRef matched = pixels();
    // Pure sRGB red lies inside the Display P3 gamut, at roughly (234, 51, 35), so matched bytes
    // can no longer read 255, 0, 0.
    EXPECT_NE(firstPixel(matched), (std::array<int, 4>{255, 0, 0, 255}));
    // The copied bytes are labelled Display P3 explicitly before the conversion back to sRGB, so
    // the round trip doesn't depend on the profile the layer's copy carries. Two roundings to 8
    // bits are the reason for the tolerance of 2 below.
    const cg::ImageRef back = GVCreateCGImageWithMatchToColorSpace(
        cg::Image::createCopyWithColorSpace(matched, cg::ColorSpace::displayP3()), cg::ColorSpace::sRGB());
    ASSERT_TRUE(back);
    const auto red = firstPixel(back);
    EXPECT_NEAR(red[0], 255, 2);
    EXPECT_NEAR(red[1], 0, 2);
    EXPECT_NEAR(red[2], 0, 2);
    // A single undo has to bring back the profile and the pixels together. The pixels are compared
    // exactly, so converting them back from Display P3 with rounding errors would not be enough.
    document->undoManager()->undo();
    EXPECT_TRUE(cg::ColorSpace::equal(document->colorSpace(), cg::ColorSpace::sRGB()));
    EXPECT_TRUE(samePixels(pixels(), before));
}

// The profile is the one the document already has, so no pixel may change, yet the stored profile
// name is still removed from the metadata.
TEST_F(ColorTest, AssigningTheOwnProfileDropsOnlyTheProfileName) {
    document->setExifDictionary({{io::kPropertyProfileName, QStringLiteral("sRGB IEC61966-2.1")}});
    const cg::ImageRef before = pixels();
    document->assignToColorSpace(cg::ColorSpace::sRGB());
    EXPECT_TRUE(samePixels(pixels(), before));
    EXPECT_FALSE(document->exifDictionary().contains(io::kPropertyProfileName));
}

TEST_F(ColorTest, APreviewShowsConvertedPixelsAndEndingItChangesNothing) {
    const cg::ImageRef before = pixels();
    // A name other than the previewed "document" is set first. If the preview wrote its working
    // space into the document, the check after the preview would see it.
    document->setWorkingColorSpaceName(QStringLiteral("genericRGB"));
    document->setPreviewColorProfileChanges(
        {{ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpace::displayP3())},
         {QStringLiteral("kestrelloom.shouldMatchColorProfile"), true},
         {QStringLiteral("kestrelloom.workingColorSpaceName"), QStringLiteral("document")}});
    ASSERT_TRUE(layer->previewCIImage());
    EXPECT_TRUE(samePixels(pixels(), before));
    // An empty map ends the preview: the layer drops its preview image, and the profile, working
    // space name and pixels are as before.
    document->setPreviewColorProfileChanges({});
    EXPECT_FALSE(layer->previewCIImage());
    EXPECT_TRUE(cg::ColorSpace::equal(document->colorSpace(), cg::ColorSpace::sRGB()));
    EXPECT_EQ(document->workingColorSpaceName(), QStringLiteral("genericRGB"));
    EXPECT_TRUE(samePixels(pixels(), before));
}

TEST_F(ColorTest, EightBitsSwitchEDROffAndOneUndoRestoresDepthAndPixels) {
    ScopedPreference edr(QStringLiteral("enableEDR"), true);
    // With the preference on, depth mode 1 comes before the EDR switch, because EDR is not
    // available at 8 bits.
    document->setBitDepthMode(1);
    document->setEnableExtendedDynamicRange(true);
    QCoreApplication::processEvents();
    const cg::ImageRef before = pixels();
    // Makes sure the layer really holds 16-bit components by now; otherwise the undo below would
    // not prove that deep pixels are restored.
    ASSERT_EQ(before->bitsPerComponent(), 16u);
    document->setBitDepthMode(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(document->enableExtendedDynamicRange());
    EXPECT_EQ(pixels()->bitsPerComponent(), 8u);
    // One undo has to revert three effects of the single depth change: the mode, the EDR flag that
    // was switched off with it, and the layer's 16-bit pixels.
    document->undoManager()->undo();
    EXPECT_EQ(document->bitDepthMode(), 1);
    EXPECT_TRUE(document->enableExtendedDynamicRange());
    EXPECT_TRUE(samePixels(pixels(), before));

    // Setting the depth the document already has must add no undo step. Events run before the
    // count is compared, so a step registered late would show up too.
    const int steps = document->undoManager()->undoCount();
    document->setBitDepthMode(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoCount(), steps);
}

TEST_F(ColorTest, EDRAndBitsPerPixelRefuseWhatTheyCannotDo) {
    document->setEnableExtendedDynamicRange(true);
    EXPECT_FALSE(document->enableExtendedDynamicRange());
    // 48 bits over four components would be 12 bits each, which matches none of the depths in the
    // table below, so the mode stays at 0.
    document->setBitsPerPixel(48);
    EXPECT_EQ(document->bitDepthMode(), 0);
    struct Case {
        qint64 bits;
        int mode;
        ci::CIFormat format;
    };
    // Bits per pixel are four times the component depth: 128 gives 32-bit float, 64 gives half
    // float, 32 gives 8-bit integers. Starting at 128 makes each step a real change, including the
    // return to mode 0.
    for (const Case &c : {Case{128, 2, ci::CIFormat::RGBAf}, Case{64, 1, ci::CIFormat::RGBAh},
                          Case{32, 0, ci::CIFormat::RGBA8}}) {
        document->setBitsPerPixel(c.bits);
        EXPECT_EQ(document->bitDepthMode(), c.mode);
        EXPECT_EQ(document->ciFormat(), c.format);
        EXPECT_EQ(document->bitsPerPixel(), c.bits);
    }
}

TEST_F(ColorTest, WorkingSpaceNamesOutsideTheTableRunUnmanaged) {
    document->setWorkingColorSpaceName(QStringLiteral("mystery"));
    EXPECT_EQ(document->workingColorSpaceName(), QStringLiteral("mystery"));
    // An absent entry and a null colour space both read as null here, and either means that the
    // context works without colour management.
    EXPECT_FALSE(
        document->contextOptions().value(ci::kCIContextWorkingColorSpace).value<cg::ColorSpaceRef>());
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Pixel Processing Profile Change"));
    // The name "document" stands for the document's own profile, so working and output space must
    // come out equal.
    document->setWorkingColorSpaceName(QStringLiteral("document"));
    const QVariantMap options = document->contextOptions();
    EXPECT_TRUE(
        cg::ColorSpace::equal(options.value(ci::kCIContextWorkingColorSpace).value<cg::ColorSpaceRef>(),
                              options.value(ci::kCIContextOutputColorSpace).value<cg::ColorSpaceRef>()));
}

// An RGB profile whose description is the given text.
cg::ColorSpaceRef profileDescribedAs(const char *description) {
    // Starts from the built-in sRGB profile of lcms and replaces only its description, so the
    // colour data stay sRGB whatever the text says.
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsMLU *text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    // cmsWriteTag stores its own duplicate of the text, so it can be freed before the profile is
    // saved.
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    // Called without a buffer, lcms only reports the size needed; the second call fills the array
    // allocated with that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray icc(int(size), 0);
    cmsSaveProfileToMem(profile, icc.data(), &size);
    cmsCloseProfile(profile);
    return cg::ColorSpace::createWithICCData(icc);
}

// The profile is recognised by its description alone, since its colour data are those of sRGB.
// Without the preference it is stored unchanged.
TEST_F(ColorTest, WideColorSharingProfileIsStoredAsDisplayP3WhenAsked) {
    const cg::ColorSpaceRef sharing = profileDescribedAs("Apple Wide Color Sharing Profile");
    ASSERT_TRUE(sharing);
    document->setColorSpace(sharing);
    EXPECT_TRUE(cg::ColorSpace::equal(document->colorSpace(), sharing));
    // Goes back to sRGB, so that the second call with the sharing profile is a real change and not
    // a repeat.
    document->setColorSpace(cg::ColorSpace::sRGB());
    ScopedPreference convert(QStringLiteral("convertAppleWideColorSharingProfileToDP3"), true);
    document->setColorSpace(sharing);
    EXPECT_TRUE(cg::ColorSpace::equal(document->colorSpace(), cg::ColorSpace::displayP3()));
}

TEST_F(ColorTest, ColourSettingsSurviveANativeSaveAndReopen) {
    ScopedPreference edr(QStringLiteral("enableEDR"), true);
    document->assignToColorSpace(cg::ColorSpace::displayP3());
    document->setWorkingColorSpaceName(QStringLiteral("genericRGBLinear"));
    document->setBitDepthMode(1);
    document->setEnableExtendedDynamicRange(true);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("colour.orvia"));
    ns::Error error;
    ASSERT_TRUE(
        document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs, &error))
        << error.description().toStdString();
    auto reopened = GVDocument::create();
    ASSERT_TRUE(reopened->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error));
    reopened->makeWindowControllers();
    // The profile has travelled through a file, so a colour space that is not equal to the
    // built-in one is accepted as long as it has the same profile.
    EXPECT_TRUE(cg::ColorSpace::equal(reopened->colorSpace(), cg::ColorSpace::displayP3()) ||
                reopened->colorSpace()->hasSameProfile(*cg::ColorSpace::displayP3()));
    EXPECT_EQ(reopened->workingColorSpaceName(), QStringLiteral("genericRGBLinear"));
    EXPECT_EQ(reopened->bitDepthMode(), 1);
    EXPECT_TRUE(reopened->enableExtendedDynamicRange());
    reopened->close();
}

} // namespace

TEST_F(ColorTest, TheQtColorSpaceOfTheDocumentReadsBackItsProfile) {
    document->assignToColorSpace(cg::ColorSpace::displayP3());
    const QColorSpace space = document->nsColorSpace();
    ASSERT_TRUE(space.isValid());
    // Display P3 combines the P3 primaries at a D65 white point with the sRGB transfer curve,
    // which Qt reports as these two values.
    EXPECT_EQ(space.primaries(), QColorSpace::Primaries::DciP3D65);
    EXPECT_EQ(space.transferFunction(), QColorSpace::TransferFunction::SRgb);
    EXPECT_EQ(space.iccProfile(), cg::ColorSpace::displayP3()->iccData());

    // The setter under the Qt form: the same profile changes nothing, another one is stored and
    // undoes like setColorSpace.
    document->removeAllUndoActions();
    document->setNSColorSpace(space);
    EXPECT_FALSE(document->undoManager()->canUndo());
    document->setNSColorSpace(QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(document->nsColorSpace().primaries(), QColorSpace::Primaries::SRgb);
    document->undoManager()->undo();
    EXPECT_TRUE(cg::ColorSpace::equal(document->colorSpace(), cg::ColorSpace::displayP3()));
    // An invalid QColorSpace clears the document's profile, and a document without a profile gives
    // an invalid one back.
    document->setNSColorSpace(QColorSpace());
    EXPECT_FALSE(document->colorSpace());
    EXPECT_FALSE(document->nsColorSpace().isValid());
}
