// What scripts call on a document: anchors by name, placing an image file by anchor with one undo
// step, flipping and rotating, writing a copy, and the layer's bounds, origin and blend mode.

#include "GeometryTestSupport.h"

#include "document/GVDocument.h"
#include "document/GVDocumentScripting.h"
#include "document/GVDocumentScriptingServices.h"
#include "filters/GVBlendMode.h"
#include "foundation/KLAlert.h"
#include "foundation/tests/ConsoleTestSupport.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerScripting.h"
#include "ns/UndoManager.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(GVDocumentScripting, AnchorNamesAndTheirOffsets) {
    struct Case {
        const char *name;
        int knob;
        QPoint offset; // of a 100 × 50 image on a 1000 × 1000 canvas
    };
    // The free space is 1000 - 100 = 900 across and 1000 - 50 = 950 up, and centring takes half of
    // it: 450 and 475. The y axis points up, so "top" is the large value and "bottom" is 0. Case
    // and surrounding white space are ignored. An unknown or empty name gives knob 0, which is
    // placed in the centre like knob 10.
    const Case cases[] = {
        {"top left", 1, {0, 950}},
        {"top center", 2, {450, 950}},
        {"top right", 3, {900, 950}},
        {"middle left", 4, {0, 475}},
        {"middle right", 5, {900, 475}},
        {"bottom left", 6, {0, 0}},
        {"bottom center", 7, {450, 0}},
        {"bottom right", 8, {900, 0}},
        {"middle center", 10, {450, 475}},
        {" Bottom Right \n", 8, {900, 0}},
        {"", 0, {450, 475}},
        {"centre", 0, {450, 475}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GVKnobForString(QString::fromLatin1(c.name)), c.knob) << c.name;
        EXPECT_EQ(GVScriptAnchorOffset(c.knob, QSizeF(100, 50), QSizeF(1000, 1000)), c.offset) << c.name;
    }
    // Knobs that no name maps to fall to the origin, unlike 0, which centres.
    EXPECT_EQ(GVScriptAnchorOffset(9, QSizeF(100, 50), QSizeF(1000, 1000)), QPoint(0, 0));
    EXPECT_EQ(GVScriptAnchorOffset(12, QSizeF(100, 50), QSizeF(1000, 1000)), QPoint(0, 0));
    // Wider than the canvas: dw is -1, and half of it rounds toward zero.
    EXPECT_EQ(GVScriptAnchorOffset(10, QSizeF(1001, 50), QSizeF(1000, 1000)).x(), 0);
    // Right alignment uses the whole difference, 1000 - 1003 = -3, so the overhang sticks out on
    // the left.
    EXPECT_EQ(GVScriptAnchorOffset(8, QSizeF(1003, 50), QSizeF(1000, 1000)).x(), -3);
}

// GoogleTest builds a new fixture for each test, so files and edits do not pass from one test to
// the next.
class ScriptedDocument : public ::testing::Test {
protected:
    QString writeImage(const QString &name, int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 40));
        const QString path = dir.filePath(name);
        // No format is given, so Qt picks it from the file name's extension.
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QTemporaryDir dir;
    GeometryDocument d{1000, 1000};
};

TEST_F(ScriptedDocument, AnImagePlacedByAnchorIsOneUndoStep) {
    const QString path = writeImage(QStringLiteral("stamp.png"), 100, 50);
    // Closes the group of the setup edits; otherwise the undo below could take back more than the
    // placement.
    d.endEvent();
    struct Case {
        const char *anchor;
        QPointF origin;
    };
    for (const Case &c :
         {Case{"middle center", {450, 475}}, Case{"top left", {0, 950}}, Case{" Bottom Right ", {900, 0}}}) {
        const size_t before = d->baseGroup()->layers().size();
        auto layer =
            GVDocumentScripting::addLayerWithImagePath(*d.doc(), path, QString::fromLatin1(c.anchor));
        ASSERT_TRUE(layer) << c.anchor;
        // topLeft() is the corner with the smallest x and y. With y pointing up, that is the lower
        // left of the layer, hence 950 for "top left".
        EXPECT_EQ(layer->frame().topLeft(), c.origin) << c.anchor;
        EXPECT_EQ(layer->layerName(), QStringLiteral("stamp.png"));
        d.endEvent();
        d.undo().undo();
        EXPECT_EQ(d->baseGroup()->layers().size(), before)
            << "one undo removes the placed layer: " << c.anchor;
        // Redo brings it back whole, named after its file.
        d.undo().redo();
        // The layer is looked up again through the group, where a placed layer is expected last,
        // so the check does not depend on the pointer from before the undo.
        ASSERT_EQ(d->baseGroup()->layers().size(), before + 1) << c.anchor;
        EXPECT_EQ(d->baseGroup()->layers().back()->layerName(), QStringLiteral("stamp.png")) << c.anchor;
        EXPECT_EQ(d->baseGroup()->layers().back()->frame().topLeft(), c.origin) << c.anchor;
        // Takes the redone layer away again, so every round starts with the same number of layers.
        d.undo().undo();
    }
    ConsoleCapture console;
    // A missing file gives a null layer, and the captured console takes any message about it.
    EXPECT_FALSE(GVDocumentScripting::addLayerWithImagePath(*d.doc(), dir.filePath("none.png"), QString()));
}

TEST_F(ScriptedDocument, FlipByNameAndAnUnknownDirectionIsLogged) {
    auto layer = d.addSolid(QStringLiteral("left"), QRectF(0, 0, 100, 1000), ci::CIColor(1, 0, 0, 1));
    d.endEvent();
    GVDocumentScripting::flipCanvasWithDirection(*d.doc(), QStringLiteral("Horizontal"));
    d.endEvent();
    // Mirrored across the 1000 wide canvas: 1000 - 0 - 100 = 900.
    EXPECT_EQ(layer->frame().x(), 900);
    d.undo().undo();
    EXPECT_EQ(layer->frame().x(), 0);
    ConsoleCapture console;
    GVDocumentScripting::flipCanvasWithDirection(*d.doc(), QStringLiteral("diagonal"));
    EXPECT_TRUE(console.lines.contains(QStringLiteral("Unknown flip direction: diagonal")));
    EXPECT_EQ(layer->frame().x(), 0);
}

TEST_F(ScriptedDocument, NinetyDegreesTurnsTheImageAndOtherAnglesRotateTheLayers) {
    // A canvas with unequal sides is needed, because a quarter turn of the square one would not
    // show in its size.
    GeometryDocument wide{200, 100};
    wide.addSolid(QStringLiteral("all"), QRectF(0, 0, 200, 100), ci::CIColor(0, 1, 0, 1));
    // The angle is compared with a tolerance, so this still counts as a quarter turn and swaps the
    // canvas sides.
    GVDocumentScripting::rotateCanvas(*wide.doc(), 90.0000005);
    EXPECT_EQ(wide->canvasSize(), QSizeF(100, 200));
    GVDocumentScripting::rotateCanvas(*wide.doc(), -90);
    EXPECT_EQ(wide->canvasSize(), QSizeF(200, 100));
    auto layer = wide->baseGroup()->layers().front();
    const QRectF before = layer->frame();
    // One degree past the quarter turn takes the other path: layers rotate and the canvas is left
    // as it is.
    GVDocumentScripting::rotateCanvas(*wide.doc(), 91);
    EXPECT_EQ(wide->canvasSize(), QSizeF(200, 100)) << "the canvas keeps its size";
    EXPECT_NE(layer->frame(), before) << "the layer turned about the centre";
}

TEST_F(ScriptedDocument, WriteToFileWritesACopyAndSaveToTellsItIsDeprecatedOnce) {
    d.addSolid(QStringLiteral("all"), QRectF(0, 0, 1000, 1000), ci::CIColor(0, 0, 1, 1));
    const QString copy = dir.filePath(QStringLiteral("copy.png"));
    EXPECT_TRUE(GVDocumentScripting::writeToFile(*d.doc(), copy, QStringLiteral("public.png")));
    EXPECT_EQ(QImage(copy).size(), QSize(1000, 1000));
    // Writing a copy must not make the document adopt the new path.
    EXPECT_TRUE(d->filePath().isEmpty()) << "the document keeps its own file";
    // An empty path is reported as a failure through the return value.
    EXPECT_FALSE(GVDocumentScripting::writeToFile(*d.doc(), QString(), QStringLiteral("public.png")));
    testing::internal::CaptureStderr();
    GVDocumentScripting::saveTo(*d.doc(), dir.filePath(QStringLiteral("a.png")),
                                QStringLiteral("public.png"));
    GVDocumentScripting::saveTo(*d.doc(), dir.filePath(QStringLiteral("b.png")),
                                QStringLiteral("public.png"));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string notice =
        "GVDocument saveTo:asFileWithUTI: has been deprecated.  Please use writeToFile:withUTI:";
    // Equal first and last positions mean that the second call did not repeat the notice.
    EXPECT_EQ(err.find(notice), err.rfind(notice)) << err;
    // The second call stays quiet about the deprecation but still writes its file.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("b.png"))));
}

TEST_F(ScriptedDocument, LayerBoundsOriginAndBlendMode) {
    auto layer = d.addSolid(QStringLiteral("solid"), QRectF(10, 20, 30, 40), ci::CIColor(1, 1, 0, 1));
    // The list holds x, y, width and height as whole numbers.
    EXPECT_EQ(GVLayerScripting::scriptingBounds(*layer), QList<int>({10, 20, 30, 40}));
    GVLayerScripting::setScriptingOrigin(*layer, {3, 4});
    EXPECT_EQ(GVLayerScripting::scriptingOrigin(*layer), QList<int>({3, 4}));
    ConsoleCapture console;
    // Anything but two numbers is ignored, so the origin set before stays.
    GVLayerScripting::setScriptingOrigin(*layer, {1, 2, 3});
    EXPECT_EQ(GVLayerScripting::scriptingOrigin(*layer), QList<int>({3, 4}));
    auto group = d.addGroup(QStringLiteral("group"));
    GVLayerScripting::setScriptingOrigin(*group, {7, 7});
    EXPECT_TRUE(console.lines.contains(QStringLiteral("Can't set the origin of non-bitmap layer group")));
    GVLayerScripting::setBlendMode(*layer, QStringLiteral("Color Burn"));
    const int burn = layer->compositingMode();
    // Zero is the mode of an empty name, so this makes sure that "Color Burn" was really found
    // before the second spelling is compared with it.
    EXPECT_NE(burn, 0);
    // Names match without regard to case or spaces, so both spellings give the same mode.
    GVLayerScripting::setBlendMode(*layer, QStringLiteral("colorburn"));
    EXPECT_EQ(layer->compositingMode(), burn);
    // An empty name puts the layer back to mode 0.
    GVLayerScripting::setBlendMode(*layer, QString());
    EXPECT_EQ(layer->compositingMode(), 0);
}

TEST(GVDocumentScriptingPhotos, OnlyAPhotosLibraryComponentCounts) {
    auto document = GVDocument::create();
    // A document with no path is simply not from Photos.
    EXPECT_FALSE(GVDocumentScripting::isBeingEditedFromPhotos(*document));
    document->setFilePath(QStringLiteral("/home/u/Pictures/Lib.photoslibrary/originals/a.orvia"));
    EXPECT_TRUE(GVDocumentScripting::isBeingEditedFromPhotos(*document));
    // A folder called just "photoslibrary" does not count; the component has to end in
    // ".photoslibrary".
    document->setFilePath(QStringLiteral("/home/u/photoslibrary/a.orvia"));
    EXPECT_FALSE(GVDocumentScripting::isBeingEditedFromPhotos(*document));
    document->close();
}

TEST(GVDocumentScriptingColourSpaces, TheTestSpacesAreMadeOnceAndAMissingProfileIsTold) {
    const cg::ColorSpaceRef wide = GVDocumentScripting::testAdobeRGBColorSpace();
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->localizedName(), QStringLiteral("Adobe RGB (1998)"));
    EXPECT_EQ(wide->model(), cg::ColorSpaceModel::RGB);
    // The same object comes back, so the space is built on the first call and reused.
    EXPECT_EQ(GVDocumentScripting::testAdobeRGBColorSpace(), wide) << "kept";
    EXPECT_FALSE(wide->hasSameProfile(*cg::ColorSpace::sRGB()));
    const cg::ColorSpaceRef srgb = GVDocumentScripting::testSRGBColorSpace();
    ASSERT_TRUE(srgb);
    EXPECT_TRUE(srgb->hasSameProfile(*cg::ColorSpace::sRGB()));
    EXPECT_EQ(GVDocumentScripting::testSRGBColorSpace(), srgb);

    // Without the resource: the alert, and none; once readable, the profile's space, kept.
    GVDocumentScriptingServices &services = GVDocumentScriptingServices::shared();
    // The services object is shared by the process, so its reader is saved here and put back at
    // the end.
    const auto previousData = services.resourceData;
    QStringList alerts;
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        // Title and detail are joined with a slash so that one comparison covers both.
        alerts << request.messageText + QLatin1Char('/') + request.informativeText;
        return KLAlert::Response{};
    });
    QStringList asked;
    services.resourceData = [&](const QString &path) {
        asked << path;
        return QByteArray();
    };
    // Empty data gives no space and one alert. The failure is not remembered, as the next call
    // reads the resource again and succeeds.
    EXPECT_FALSE(GVDocumentScripting::testWonkyColorSpace());
    EXPECT_EQ(alerts, QStringList{"Couldn't load file/Sorry, but I couldn't load the icc data file"});
    EXPECT_EQ(asked, QStringList{"profiles/testWonkyProfile.icc"});
    // Display P3 differs from sRGB, so a match with it shows that the space came from these bytes.
    const QByteArray profile = cg::ColorSpace::displayP3()->iccData();
    services.resourceData = [&](const QString &) { return profile; };
    const cg::ColorSpaceRef odd = GVDocumentScripting::testWonkyColorSpace();
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->hasSameProfile(*cg::ColorSpace::displayP3()));
    // With no reader set at all, the call can only succeed by returning the space it already
    // holds.
    services.resourceData = {};
    EXPECT_EQ(GVDocumentScripting::testWonkyColorSpace(), odd) << "kept once made";
    EXPECT_EQ(alerts.size(), 1);
    // Both the reader and the responder refer to local variables, so neither may stay installed
    // after this test.
    services.resourceData = previousData;
    KLAlert::setAutomaticResponder(std::move(previous));
}

} // namespace
