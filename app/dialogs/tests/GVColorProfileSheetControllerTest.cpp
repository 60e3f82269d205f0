// The colour-profile sheet: the menu of the desktop's profiles, assign and convert with their preview,
// one undo step, bit depth, import and export of profiles.
#include "DialogTestSupport.h"

#include "ci/CIContext.h"
#include "dialogs/GVColorProfileSheetController.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVOpenObjects.h"
#include "layers/GVBitmapLayer.h"
#include "ns/UndoManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <lcms2.h>

namespace {

// The desktop's profile folders hold Display P3 and sRGB; the document is in Display P3 with a
// colour chart (red, green, blue, grey and a skin tone, all within sRGB).
struct ProfileSheetFixture : DocumentWindowFixture {
    QTemporaryDir dir;
    // Kept so the destructor can put the environment back; it belongs to the whole process.
    QByteArray savedHome, savedDirs;
    AlertRecorder alerts;
    ProfileSheetFixture() : DocumentWindowFixture(QSizeF(5, 1)) {
        savedHome = qgetenv("XDG_DATA_HOME");
        savedDirs = qgetenv("XDG_DATA_DIRS");
        // The data home becomes the temporary folder and the data dirs a folder that was never
        // made, so profiles installed on the machine can't get into the menu and change its
        // entries.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.path() + "/none"));
        QDir().mkpath(dir.path() + "/icc");
        write(dir.path() + "/icc/p3.icc", cg::ColorSpace::displayP3()->iccData());
        write(dir.path() + "/icc/srgb.icc", cg::ColorSpace::sRGB()->iccData());
        document->setColorSpace(cg::ColorSpace::displayP3());
        // Five opaque RGBA pixels. With alpha 255, premultiplied and plain colour bytes are the
        // same, so the values can be compared directly.
        const uint8_t chart[5][4] = {{170, 80, 70, 255},
                                     {90, 160, 90, 255},
                                     {70, 90, 180, 255},
                                     {128, 128, 128, 255},
                                     {220, 175, 145, 255}};
        // The final 20 is the length of a row: 5 pixels of 4 bytes.
        const cg::BitmapFormat format =
            cg::BitmapFormat::make(5, 1, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
                                   cg::ColorSpace::displayP3(), 20);
        // The picture goes into the layer's drawable accumulator first and becomes layer content
        // only with the commit of its frame.
        layer->drawableAccumulator()->setCGImage(cg::Image::create(format, &chart[0][0]));
        layer->commitFrameOfDrawableAccumulator(QRectF(0, 0, 5, 1));
        // Lets queued work finish before the undo list is cleared, so that setting up the chart
        // can't leave a step behind that a test would take for its own.
        QCoreApplication::processEvents();
        document->undoManager()->removeAllActions();
    }
    ~ProfileSheetFixture() {
        qputenv("XDG_DATA_HOME", savedHome);
        qputenv("XDG_DATA_DIRS", savedDirs);
        // These runners are process-wide, so they are emptied to stop a later test from getting
        // this one's file paths.
        GVColorProfileSheetController::setOpenPanelRunner({});
        GVDocument::setSavePanelRunner({});
    }
    // A failed ASSERT_TRUE returns from this helper only, and the test goes on. The file is closed
    // when the helper returns, so its data can be read straight after.
    static void write(const QString &path, const QByteArray &data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // Reads the layer's stored pixels rather than a rendering of the canvas, so a test can tell
    // whether the bytes themselves changed.
    cg::ImageRef pixels() {
        return layer->readOnlyAccumulator()->CGImageFullCopyFromRect(QRectF(0, 0, 5, 1));
    }
    // Copies 5 × 4 = 20 bytes, which fits only the one-row, 8-bit chart; a 16-bit image would need
    // twice as many.
    static std::vector<int> bytes(const cg::ImageRef &image) {
        const uint8_t *row = image->constScanLine(0);
        return std::vector<int>(row, row + 20);
    }
    GVColorProfileSheetController *open() {
        return GVColorProfileSheetController::colorProfileControllerForDocument(*document);
    }
    // Chooses the profile entry of the name as the user would.
    static void chooseProfile(GVColorProfileSheetController *c, const QString &name) {
        ns::MenuItem *item = c->profilePopUpButton()->itemWithTitle(name);
        ASSERT_TRUE(item) << name.toStdString();
        // Selecting the item from code is followed by the activated signal, which stands for the
        // user's choice.
        c->profilePopUpButton()->selectItem(item);
        emit c->profilePopUpButton()->activated(item);
    }
};

// The largest CIEDE2000 difference between two 8-bit RGB rows of the given spaces, through LittleCMS.
double largestDeltaE(const std::vector<int> &a, const cg::ColorSpaceRef &aSpace, const std::vector<int> &b,
                     const cg::ColorSpaceRef &bSpace) {
    // Lab is the common ground for the two spaces; a null white point means D50.
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    auto toLab = [lab](const std::vector<int> &row, const cg::ColorSpaceRef &space) {
        // The relative colorimetric intent maps each space's white to the same Lab white, so
        // differing white points don't count as colour differences.
        cmsHTRANSFORM t = cmsCreateTransform(space->lcmsProfile(), TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, 0);
        std::vector<cmsCIELab> out(row.size() / 4);
        for (size_t i = 0; i < out.size(); ++i) {
            // LittleCMS expects RGB doubles from 0 to 1, so 128 becomes about 0.502. The step of 4
            // passes over alpha.
            const double rgb[3] = {row[i * 4] / 255.0, row[i * 4 + 1] / 255.0, row[i * 4 + 2] / 255.0};
            cmsDoTransform(t, rgb, &out[i], 1);
        }
        cmsDeleteTransform(t);
        return out;
    };
    const auto la = toLab(a, aSpace), lb = toLab(b, bSpace);
    double worst = 0;
    // Runs over the first row's pixels, so the second row must have at least as many.
    for (size_t i = 0; i < la.size(); ++i)
        worst = std::max(worst, cmsCIE2000DeltaE(&la[i], &lb[i], 1, 1, 1));
    cmsCloseProfile(lab);
    return worst;
}

} // namespace

TEST(GVColorProfileSheetController, AssignKeepsTheBytesConvertKeepsTheLookAndOKIsOneUndoStep) {
    ProfileSheetFixture f;
    const std::vector<int> before = f.bytes(f.pixels());
    auto *c = f.open();
    ASSERT_EQ(ns::attachedSheet(f.window()), c->window());
    EXPECT_EQ(c->profilePopUpButton()->titleOfSelectedItem(), "Display P3");
    EXPECT_FALSE(c->hasUnknownProfile());
    EXPECT_FALSE(c->profileHasChanged());
    EXPECT_EQ(c->workingProfilePopUpButton()->titleOfSelectedItem(), "None");
    EXPECT_EQ(c->imageDepthPopUpButton()->selectedTag(), 8);
    EXPECT_FALSE(c->enableEDRButton()->isVisible()) << "hidden unless enableEDR is set";

    // Assign: the preview re-tags, the bytes stay.
    c->profileAssignButton()->click();
    ProfileSheetFixture::chooseProfile(c, "sRGB IEC61966-2.1");
    EXPECT_TRUE(c->profileHasChanged());
    const QVariantMap preview = f.document->previewColorProfileChanges();
    // False means the colours are not converted: the same numbers are merely read in the new
    // profile.
    EXPECT_FALSE(preview.value("kestrelloom.shouldMatchColorProfile").toBool());
    // Either test will do, since the sheet's space was loaded from a profile file and need not
    // equal the built-in one as an object.
    EXPECT_TRUE(
        cg::ColorSpace::equal(preview.value(ci::kCIContextOutputColorSpace).value<cg::ColorSpaceRef>(),
                              cg::ColorSpace::sRGB()) ||
        preview.value(ci::kCIContextOutputColorSpace)
            .value<cg::ColorSpaceRef>()
            ->hasSameProfile(*cg::ColorSpace::sRGB()));
    // Convert: the preview matches.
    c->profileMatchButton()->click();
    EXPECT_TRUE(
        f.document->previewColorProfileChanges().value("kestrelloom.shouldMatchColorProfile").toBool());
    // The mode picked last counts, so this commits a conversion although assigning was tried
    // first.
    c->okAction();
    QCoreApplication::processEvents();
    EXPECT_TRUE(c->finished());
    EXPECT_EQ(GVOpenObjectCount(c), 0);
    EXPECT_TRUE(f.document->previewColorProfileChanges().isEmpty());
    EXPECT_TRUE(f.document->colorSpace()->hasSameProfile(*cg::ColorSpace::sRGB()));
    const std::vector<int> converted = f.bytes(f.pixels());
    EXPECT_NE(converted, before);
    // The bytes must differ while the colours stay within a difference of 1, which leaves room for
    // 8-bit rounding. This works only because the chart's colours all fit into sRGB; others would
    // be clipped.
    EXPECT_LT(largestDeltaE(before, cg::ColorSpace::displayP3(), converted, cg::ColorSpace::sRGB()), 1.0);
    // One undo step restores the profile and the pixels.
    f.document->undoManager()->undo();
    QCoreApplication::processEvents();
    EXPECT_TRUE(cg::ColorSpace::equal(f.document->colorSpace(), cg::ColorSpace::displayP3()));
    EXPECT_EQ(f.bytes(f.pixels()), before);

    // Assign committed: the bytes stay and the profile changes.
    auto *again = f.open();
    again->profileAssignButton()->click();
    ProfileSheetFixture::chooseProfile(again, "sRGB IEC61966-2.1");
    again->okAction();
    QCoreApplication::processEvents();
    // Assigning after the undo starts from the original bytes again, so they can be compared with
    // the first reading.
    EXPECT_EQ(f.bytes(f.pixels()), before);
    EXPECT_TRUE(f.document->colorSpace()->hasSameProfile(*cg::ColorSpace::sRGB()));

    // Saved and opened again: the assigned profile and the same bytes.
    const QString file = f.dir.filePath(QStringLiteral("assigned.orvia"));
    ns::Error error;
    ASSERT_TRUE(
        f.document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs, &error))
        << error.description().toStdString();
    auto reopened = GVDocument::create();
    ASSERT_TRUE(reopened->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error));
    EXPECT_TRUE(reopened->colorSpace()->hasSameProfile(*cg::ColorSpace::sRGB()));
    // This second document was made without the fixture, which closes only its own.
    reopened->close();
}

TEST(GVColorProfileSheetController, CancelEndsThePreviewAndChangesNothing) {
    ProfileSheetFixture f;
    const std::vector<int> before = f.bytes(f.pixels());
    auto *c = f.open();
    ProfileSheetFixture::chooseProfile(c, "sRGB IEC61966-2.1");
    // Makes sure a preview is really running; otherwise finding none after the cancel would prove
    // nothing.
    EXPECT_FALSE(f.document->previewColorProfileChanges().isEmpty());
    c->cancelButton()->click();
    EXPECT_TRUE(c->finished());
    EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);
    EXPECT_TRUE(f.document->previewColorProfileChanges().isEmpty());
    EXPECT_TRUE(cg::ColorSpace::equal(f.document->colorSpace(), cg::ColorSpace::displayP3()));
    EXPECT_EQ(f.bytes(f.pixels()), before);
    EXPECT_FALSE(f.document->undoManager()->canUndo());
}

TEST(GVColorProfileSheetController, SixteenBitsConvertsTheDocument) {
    ProfileSheetFixture f;
    auto *c = f.open();
    choose(c->imageDepthPopUpButton(), 16);
    c->okAction();
    EXPECT_EQ(f.document->bitsPerComponent(), 16);
    // One undo has to bring back the old depth as well.
    f.document->undoManager()->undo();
    EXPECT_EQ(f.document->bitsPerComponent(), 8);
}

TEST(GVColorProfileSheetController, AnUnlistedProfileShowsItsOwnEntry) {
    ProfileSheetFixture f;
    // Set before the sheet opens, and found in neither of the two profile files, so the menu needs
    // an entry of its own for it.
    f.document->setColorSpace(cg::ColorSpace::linearSRGB());
    auto *c = f.open();
    EXPECT_TRUE(c->hasUnknownProfile());
    const int last = c->profilePopUpButton()->numberOfItems() - 1;
    // The extra entry stands last with a separator before it: with the last index n, the separator
    // is n - 1.
    EXPECT_TRUE(c->profilePopUpButton()->itemAtIndex(last - 1)->isSeparatorItem());
    EXPECT_EQ(c->profilePopUpButton()->indexOfSelectedItem(), last);
    EXPECT_EQ(c->profilePopUpButton()->titleOfSelectedItem(), c->originalProfileName());
    // Showing the document's own unlisted profile isn't a change, so OK must leave the colour
    // space as it was.
    EXPECT_FALSE(c->profileHasChanged());
    c->okAction();
    EXPECT_TRUE(cg::ColorSpace::equal(f.document->colorSpace(), cg::ColorSpace::linearSRGB()));
}

TEST(GVColorProfileSheetController, ImportsFromImagesAndProfilesAndExportsTheDocumentsProfile) {
    ProfileSheetFixture f;
    auto *c = f.open();
    // A text file is no profile.
    const QString text = f.dir.path() + "/notes.txt";
    ProfileSheetFixture::write(text, "not a profile");
    // Takes the place of the file dialog and returns the path at once, so the import runs without
    // a user.
    GVColorProfileSheetController::setOpenPanelRunner([text](QWidget *) { return text; });
    c->chooseProfileAction();
    EXPECT_EQ(f.alerts.lastMessage(), "Couldn't create profiel from data");
    EXPECT_FALSE(c->selectedProfileFromDisk());

    // A PNG with an embedded profile gives that profile, as the extra selected entry.
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    // This only tags the image; its pixels stay as they are. Saving as PNG then writes the profile
    // into the file, which is where the import must find it.
    png.setColorSpace(QColorSpace::fromIccProfile(cg::ColorSpace::genericRGB()->iccData()));
    const QString image = f.dir.path() + "/tagged.png";
    ASSERT_TRUE(png.save(image));
    GVColorProfileSheetController::setOpenPanelRunner([image](QWidget *) { return image; });
    c->chooseProfileAction();
    // Asserted rather than expected, because the next line dereferences it.
    ASSERT_TRUE(c->selectedProfileFromDisk());
    EXPECT_TRUE(c->selectedProfileFromDisk()->hasSameProfile(*cg::ColorSpace::genericRGB()));
    EXPECT_TRUE(c->hasUnknownProfile());
    EXPECT_EQ(c->profilePopUpButton()->titleOfSelectedItem(), c->selectedProfileFromDiskName());
    // Choosing a listed profile forgets the imported one.
    ProfileSheetFixture::chooseProfile(c, "Display P3");
    EXPECT_FALSE(c->selectedProfileFromDisk());

    // The exported profile imports again as the document's space.
    const QString exported = f.dir.path() + "/export.icc";
    // The save dialog is replaced in the same way, so the export writes straight to this path.
    GVDocument::setSavePanelRunner([exported](GVDocument::SavePanelRequest &) { return exported; });
    c->exportDocumentProfileAction();
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const cg::ColorSpaceRef back = cg::ColorSpace::createWithICCData(file.readAll());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->hasSameProfile(*f.document->colorSpace()));
    // The folders in this path don't exist, so the file can't be written; the export must report
    // that by returning false as well as by the alert.
    EXPECT_FALSE(c->exportDocumentProfileToPath(f.dir.path() + "/missing/folder/x.icc"));
    EXPECT_EQ(f.alerts.lastMessage(), "Save Error");
    c->cancelAction();
}
