// The crop palette on the real window: typed values, presets and the presets file.

#include "CropTestSupport.h"

#include "ns/PropertyList.h"
#include "tools/GVCropAccessory.h"
#include "tools/GVCropPaletteView.h"
#include "tools/GVCropPaletteViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Test window with a crop accessory already on its canvas. It adds the presets file to what the
// base window sets up, and removes that file both at the start and at the end, so each test begins
// with no saved presets and leaves none behind.
struct CropPaletteWindow : AccessoryWindow {
    std::shared_ptr<GVCropAccessory> crop;
    GVCropPaletteViewController *cropPalette = nullptr;

    // The default frame is for tests that don't depend on where the crop starts, such as the
    // built-in presets, which replace it entirely.
    explicit CropPaletteWindow(QSize size, QRectF frame = QRectF(10, 10, 50, 50)) : AccessoryWindow(size) {
        // The crop tool is chosen before the accessory is created. The palette is then taken from
        // the accessory itself, and a test asserts it is not null before using it.
        palette->setSelectedToolTag(23);
        spin();
        crop = GVCropAccessory::initWithCanvas(canvas, frame);
        canvas->setAccessoryWidget(crop);
        cropPalette = crop->cropPalette();
        spin(3);
        QFile::remove(GVCropPaletteViewController::cropPresetsPath());
    }
    ~CropPaletteWindow() {
        QFile::remove(GVCropPaletteViewController::cropPresetsPath());
        for (const char *key : {"flippedYAxisPenPosition"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }
    // Types into the palette field with this tag as a user would. Selecting the old text first
    // makes the new text replace it rather than extend it. No Return is sent, so the field has to
    // apply its value on its own during the spin that follows.
    void type(int tag, const QString &text) {
        QLineEdit *field = cropPalette->cropView()->fieldWithTag(tag);
        field->selectAll();
        QTest::keyClicks(field, text);
        spin(2);
    }
};

} // namespace

TEST(GVCropPalette, TypedValuesMoveTheRectangleYFromTheTopWhenFlipped) {
    CropPaletteWindow w(QSize(400, 300), QRectF(20, 30, 100, 80));
    ASSERT_TRUE(w.cropPalette);
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("flippedYAxisPenPosition"));
    defaults.setBool(true, QStringLiteral("cropConstrainToCanvas"));
    // Canvas y grows upwards while the typed Y counts down from the top edge. With a height of 80
    // on a canvas 300 high, Y 0 gives an origin of 300 - 0 - 80 = 220.
    w.type(2, QStringLiteral("0"));
    EXPECT_EQ(w.crop->cropFrame(), QRectF(20, 220, 100, 80)) << "Y 0 puts the top edge on the canvas top";
    // The top edge stays at 300, so the origin moves from 220 to 300 - 50 = 250. An origin left at
    // 220 would mean the height had grown from the bottom edge.
    w.type(4, QStringLiteral("50"));
    EXPECT_EQ(w.crop->cropFrame(), QRectF(20, 250, 100, 50)) << "a new height keeps the top edge";

    // A width past the canvas is clipped with the constraint on, kept with it off.
    w.type(3, QStringLiteral("900"));
    // The left edge is at 20 on a canvas 400 wide, which leaves 400 - 20 = 380 of the 900 asked
    // for.
    EXPECT_EQ(w.crop->cropFrame().width(), 380);
    defaults.setBool(false, QStringLiteral("cropConstrainToCanvas"));
    // The same number is typed again because switching the preference off is not expected to widen
    // the rectangle by itself; the value has to go through the field once more.
    w.type(3, QStringLiteral("900"));
    EXPECT_EQ(w.crop->cropFrame().width(), 900);
}

TEST(GVCropPalette, BuiltInPresetsCentreTheLargestRectangleOfTheirRatio) {
    struct Case {
        const char *name;
        QSize canvas;
        int tag;
        bool shift;
        QRectF expected;
    };
    // On 800 × 600 the 4 × 6 ratio is limited by the height: 600 × 4 / 6 = 400 wide, centred at
    // (800 - 400) / 2 = 200. Shift turns the ratio on its side, so the width of 800 becomes the
    // limit. In the last case the size keeps its fraction, 501 × 0.9 = 450.9, while the origin
    // (501 - 450.9) / 2 = 25.05 is rounded to 25.
    const Case cases[] = {
        {"4 × 6", {800, 600}, 1, false, {200, 0, 400, 600}},
        {"4 × 6 with Shift: 533.33 rounds to 533, 33.5 to even 34", {800, 600}, 1, true, {0, 34, 800, 533}},
        {"the canvas's own proportions: 90 %", {1000, 501}, 11, false, {50, 25, 900, 450.9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so no rectangle or ratio from the previous preset carries
        // over.
        CropPaletteWindow w(c.canvas);
        ASSERT_TRUE(w.cropPalette);
        // The preset is applied inside the callback because Shift counts as held only while it
        // runs.
        AccessoryWindow::holding(c.shift ? quint32(KLEventAdditions::ShiftKeyBit) : 0,
                                 [&] { w.cropPalette->cropPresetWithTag(c.tag); });
        EXPECT_EQ(w.crop->cropFrame(), c.expected);
        EXPECT_TRUE(w.crop->keepAspectRatio());
    }
}

TEST(GVCropPalette, UserPresetsAreSavedAppliedAndDeletedInTheirFile) {
    CropPaletteWindow w(QSize(1200, 1200), QRectF(100, 100, 300, 200));
    ASSERT_TRUE(w.cropPalette);
    // The folder is made for the first save.
    QDir(QFileInfo(GVCropPaletteViewController::cropPresetsPath()).absolutePath()).removeRecursively();
    // Postcard is saved before Banner so that the sorted order checked below differs from the
    // order of saving. Both record the current 300 × 200 rectangle. Postcard's flags lead to the
    // outcome checked further down: aspect kept, origin left out, size restored after the crop.
    ASSERT_TRUE(w.cropPalette->savePreset(QStringLiteral("  Postcard "), true, false, true));
    ASSERT_TRUE(w.cropPalette->savePreset(QStringLiteral("Banner"), false, true, false));
    QVariantList presets = GVCropPaletteViewController::cropPresets();
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets[0].toMap().value("cropName").toString(), QStringLiteral("Banner")) << "sorted by name";
    EXPECT_EQ(presets[1].toMap().value("cropName").toString(), QStringLiteral("Postcard")) << "trimmed";

    // A name that differs only in case is refused, as is an empty one.
    QStringList alerts;
    // Stands in for the real alert so the test doesn't wait for a click. It records each message
    // and gives the same answer every time; the recorded list shows which refusal was raised and
    // in what order.
    GVCanvasAccessoryBase::alertRunner() = [&](const QString &message, const QString &, const QStringList &) {
        alerts << message;
        return 1000;
    };
    EXPECT_FALSE(w.cropPalette->savePreset(QStringLiteral("postCARD"), true, true, false));
    // Names are trimmed before they are checked, so three spaces count as empty.
    EXPECT_FALSE(w.cropPalette->savePreset(QStringLiteral("   "), true, true, false));
    EXPECT_EQ(alerts, (QStringList{"Duplicate Name", "Empty Name"}));

    // Applied without its origin and with the aspect kept: centred as large as fits, and the image is
    // scaled back to the saved size after the crop.
    w.cropPalette->applyUserPreset(presets[1].toMap());
    // The saved 300 × 200 has the ratio 3:2. In a 1200 × 1200 canvas that allows the full width
    // and 1200 × 2 / 3 = 800 of the height, centred at (1200 - 800) / 2 = 200.
    EXPECT_EQ(w.crop->cropFrame(), QRectF(0, 200, 1200, 800));
    EXPECT_TRUE(w.crop->resizeAfterCrop());
    EXPECT_EQ(w.crop->resizeAfterCropSize(), QSizeF(300, 200));

    // Deleting after the question removes exactly that entry; the file stays an XML property list
    // that other programs read.
    w.cropPalette->deleteUserPresetNamed(QStringLiteral("Postcard"));
    // The list fetched earlier is a snapshot from before the delete, so the presets are read
    // again.
    presets = GVCropPaletteViewController::cropPresets();
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets[0].toMap().value("cropName").toString(), QStringLiteral("Banner"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Python's own property list reader serves as the independent program. On a machine without
    // python3 this check is skipped and the test can still pass.
    if (!python.isEmpty()) {
        QProcess reader;
        reader.start(
            python, {QStringLiteral("-c"),
                     QStringLiteral("import plistlib,sys; print(len(plistlib.load(open(sys.argv[1],'rb'))))"),
                     GVCropPaletteViewController::cropPresetsPath()});
        ASSERT_TRUE(reader.waitForFinished(10000));
        // The script prints the number of entries followed by a line break, hence the trim before
        // the comparison with 1.
        EXPECT_EQ(reader.readAllStandardOutput().trimmed(), QByteArray("1"));
    }
}

TEST(GVCropPalette, ADamagedPresetsFileIsKeptAsideBeforeTheFirstSave) {
    CropPaletteWindow w(QSize(400, 300));
    ASSERT_TRUE(w.cropPalette);
    const QString path = GVCropPaletteViewController::cropPresetsPath();
    // The fixture removes only the file, and the folder may not exist yet, so it is made here
    // before writing by hand.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The XML breaks off inside the first entry. The inner scope closes the file, so its text
        // is on disk before the presets are read.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><plist><array><dict><key>cropName</key>");
    }
    EXPECT_TRUE(GVCropPaletteViewController::cropPresets().isEmpty())
        << "a file that does not read has no presets";
    // Saving has to move the unreadable file to another name before it writes the new one.
    // Otherwise the old content would be overwritten and lost.
    ASSERT_TRUE(w.cropPalette->savePreset(QStringLiteral("Mine"), true, true, false));
    const QString aside =
        QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("Crop Presets (damaged).plist"));
    EXPECT_TRUE(QFileInfo::exists(aside)) << "the damaged file is kept";
    // The count of 1 shows that the new file starts from an empty list and can be read again.
    EXPECT_EQ(GVCropPaletteViewController::cropPresets().size(), 1);
    // The fixture's destructor knows only the normal presets path, so the copy set aside is
    // removed here.
    QFile::remove(aside);
}

TEST(GVCropPalette, TheApplyButtonFollowsShiftAndAlt) {
    CropPaletteWindow w(QSize(400, 300));
    ASSERT_TRUE(w.cropPalette);
    QPushButton *apply = w.cropPalette->cropView()->cropApplyButton;
    struct Case {
        quint32 keys;
        const char *title;
    };
    // Either key alone gives the same title, and only the two together give the third.
    const Case cases[] = {{0, "Crop Image"},
                          {KLEventAdditions::ShiftKeyBit, "Crop Layer"},
                          {KLEventAdditions::OptionKeyBit, "Crop Layer"},
                          {KLEventAdditions::ShiftKeyBit | KLEventAdditions::OptionKeyBit, "Make Selection"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The event is null, so the title must come from the keys currently held and not from the
        // event. Only the text is checked; no crop is carried out.
        AccessoryWindow::holding(c.keys, [&] { w.crop->flagsChanged(nullptr, w.canvas); });
        EXPECT_EQ(apply->text(), QString::fromUtf8(c.title));
    }
}
