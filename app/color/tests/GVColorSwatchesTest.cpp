/*
 * Follows a picker's swatch list from its property list file through drops, moves and deletions
 * and back to the file, and checks how the swatches are laid out and drawn. The palette() helper
 * builds one entry of the file, PickerWithFile makes the controller read it, and colorsOf() and
 * written() give the two results to compare: the list in memory and the list on disk. The file
 * path is set through a static call, so it is shared by pickers and each fixture sets its own
 * before reading. The later tests cover the grid's layout arithmetic and the animation that opens
 * a gap for a drop.
 */
#include "PickerTestSupport.h"

#include "color/GVColorPaletteSwatchViewItem.h"
#include "color/GVColorSwatchFlowLayout.h"
#include "color/GVColorSwatchView.h"
#include "foundation/KLColorArchive.h"
#include "ns/PropertyList.h"

#include <QAbstractAnimation>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a file entry in the form the controller reads: a name and a list of archived colours. The
// false argument leaves the colour space out of each archive.
QVariantMap palette(const QString &name, const std::vector<cg::Color> &colors) {
    QVariantList list;
    for (const cg::Color &c : colors)
        list.append(gvArchiveDataShouldIncludeColorSpace(c, false));
    return {{QStringLiteral("name"), name}, {QStringLiteral("colors"), list}};
}

std::vector<cg::Color> colorsOf(const GVColorPickerController *picker) {
    std::vector<cg::Color> colors;
    for (const GVColorSwatchTransportRef &t : picker->swatches())
        colors.push_back(t->color);
    return colors;
}

const cg::Color red = cg::Color::rgb(1, 0, 0), green = cg::Color::rgb(0, 1, 0),
                blue = cg::Color::rgb(0, 0, 1), white = cg::Color::rgb(1, 1, 1),
                black = cg::Color::rgb(0, 0, 0);

// A picker whose swatch file holds the palettes before it opens.
struct PickerWithFile : OpenPicker {
    // Runs before the fixture exists, as its result is the constructor's argument. The static
    // directory lasts until the program ends, so a file stays available for the whole test, and
    // the counter gives each one its own name: Swatches-0.plist, Swatches-1.plist and so on. No
    // test can therefore see changes saved by another.
    static QString prepared(const QVariantList &palettes) {
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Swatches-%1.plist").arg(counter()++));
        ns::PropertyList::writePropertyList(palettes, path, ns::PropertyList::Format::XML);
        return path;
    }
    static int &counter() {
        static int n = 0;
        return n;
    }
    // The OpenPicker base is constructed before this body runs, so the picker already exists when
    // the path changes. Without the explicit readSwatches() it would still hold what it had loaded
    // before.
    explicit PickerWithFile(const QString &path) : path(path) {
        GVColorPickerController::setSwatchesFilePath(path);
        picker->readSwatches();
    }
    // Reads the file anew on each call, so a test sees what was really saved and not the list in
    // memory.
    QVariantList written() const { return ns::PropertyList::propertyListWithContentsOfFile(path).toList(); }
    QString path;
};

} // namespace

// The first palette is the one the picker shows and edits. It is saved under the name Default
// although the file called it Mine, while the second palette must come through the rewrite with
// its name and both colours.
TEST(GVColorSwatches, ASecondPaletteSurvivesAChange) {
    PickerWithFile open(PickerWithFile::prepared({palette(QStringLiteral("Mine"), {red, green, blue}),
                                                  palette(QStringLiteral("Other"), {white, black})}));
    ASSERT_EQ(colorsOf(open.picker), (std::vector<cg::Color>{red, green, blue}));
    open.picker->deleteSwatchAtIndex(1);
    const QVariantList written = open.written();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Default"));
    EXPECT_EQ(written[0].toMap().value(QStringLiteral("colors")).toList().size(), 2);
    EXPECT_EQ(written[1].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Other"));
    EXPECT_EQ(written[1].toMap().value(QStringLiteral("colors")).toList().size(), 2);
}

TEST(GVColorSwatches, DropsInsertInOrderAndPastTheEndAppend) {
    PickerWithFile open(
        PickerWithFile::prepared({palette(QStringLiteral("Default"), {red, green, blue, white})}));
    // The index counts positions in the list before the drop: 2 lies between green and blue. Both
    // colours go in there in the order they were dropped, not reversed by repeated insertion at
    // one index.
    EXPECT_TRUE(open.picker->acceptDrop({black, black.withAlpha(0.5)}, 2));
    EXPECT_EQ(colorsOf(open.picker),
              (std::vector<cg::Color>{red, green, black, black.withAlpha(0.5), blue, white}));
    // The list has six swatches now, so 99 is past the end and is taken as the end.
    EXPECT_TRUE(open.picker->acceptDrop({green}, 99));
    EXPECT_EQ(colorsOf(open.picker).back(), green);
    // A drop that brings no colour fails and changes nothing.
    EXPECT_FALSE(open.picker->acceptDrop({}, 0));
    // A default Color carries no usable colour, so a list holding just that counts as empty. The
    // size below stays at 4 + 2 + 1 = 7.
    EXPECT_FALSE(open.picker->acceptDrop({cg::Color()}, 0));
    EXPECT_EQ(colorsOf(open.picker).size(), 7u);
}

TEST(GVColorSwatches, ASwatchDroppedJustBeforeOrAfterItselfStaysWhereItWas) {
    PickerWithFile open(PickerWithFile::prepared({palette(QStringLiteral("Default"), {red, green, blue})}));
    const std::vector<cg::Color> order = colorsOf(open.picker);
    // Index 1 is the place before the dragged swatch and index 2 the place after it, both counted
    // while it is still in the list. Once it is taken out, the two mean the same spot, so an index
    // of 2 has to be lowered by one or green would end up after blue.
    for (int dropIndex : {1, 2}) {
        // Starting a drag marks the swatch as moving, which turns the following drop into a move;
        // the same drop without it would add a second green. The drop also has to clear the mark,
        // as checked below.
        ASSERT_TRUE(open.picker->beginDraggingSwatchAtIndex(1));
        EXPECT_TRUE(open.picker->acceptDrop({green}, dropIndex));
        EXPECT_EQ(colorsOf(open.picker), order) << dropIndex;
        EXPECT_EQ(open.picker->movingTransport(), nullptr);
    }
    // Moved to the front.
    open.picker->beginDraggingSwatchAtIndex(2);
    open.picker->acceptDrop({blue}, 0);
    EXPECT_EQ(colorsOf(open.picker), (std::vector<cg::Color>{blue, red, green}));
}

TEST(GVColorSwatches, DeletingSelectsTheSwatchThatTookItsPlace) {
    PickerWithFile open(PickerWithFile::prepared({palette(QStringLiteral("Default"), {red, green, blue})}));
    // The result is the index to select next. Removing the last of three gives 1, the new last
    // swatch; removing index 0 of two gives 0, where the next one has moved up; removing the only
    // one gives -1, for no selection.
    EXPECT_EQ(open.picker->deleteSwatchAtIndex(2), 1);
    EXPECT_EQ(open.picker->deleteSwatchAtIndex(0), 0);
    EXPECT_EQ(open.picker->deleteSwatchAtIndex(0), -1);
    EXPECT_TRUE(open.picker->swatches().empty());
    // An emptied palette is saved as an empty list, and no seed is written in its place. The seed
    // appears only on the next reading.
    EXPECT_EQ(open.written()[0].toMap().value(QStringLiteral("colors")).toList().size(), 0);
    // The next reading shows the seed again.
    open.picker->readSwatches();
    EXPECT_EQ(open.picker->swatches().size(), 14u);
}

TEST(GVColorSwatches, ASwatchDragThatEndsOutsideTheGridLeavesNoMovePending) {
    PickerWithFile open(PickerWithFile::prepared({palette(QStringLiteral("Default"), {red, green})}));
    // A move left pending here would make the later drop of blue take red out of the list, so the
    // end of the drag has to clear it even though the grid saw no drop.
    ASSERT_TRUE(open.picker->beginDraggingSwatchAtIndex(0));
    open.picker->swatchDragDidEnd(); // ended over a well
    EXPECT_EQ(open.picker->movingTransport(), nullptr);
    // The next drop from elsewhere adds its colour.
    EXPECT_TRUE(open.picker->acceptDrop({blue}, 2));
    EXPECT_EQ(colorsOf(open.picker), (std::vector<cg::Color>{red, green, blue}));
}

TEST(GVColorSwatches, AnUnreadableFileShowsTheSeedAndStaysUntilAChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Swatches.plist"));
    const QByteArray junk("<?xml version=\"1.0\"?><plist><array><dict><key>colors</key>garbage");
    {
        // The QFile is closed and flushed at the end of this block, so the picker finds the
        // complete junk on disk when it reads the path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    PickerWithFile open(path);
    EXPECT_EQ(colorsOf(open.picker), GVColorPickerController::seedColors());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes must be identical: showing the seed may not save it, or a file that could still be
    // repaired by hand would be lost just by opening the picker.
    EXPECT_EQ(f.readAll(), junk);
}

TEST(GVColorSwatches, ArchivesThatDoNotDecodeAreSkipped) {
    QVariantMap first = palette(QStringLiteral("Default"), {red});
    QVariantList colors = first.value(QStringLiteral("colors")).toList();
    // Two kinds of bad entry are tried, bytes that are no archive and a value of the wrong type.
    // Each is passed over by itself, so the good red before them survives.
    colors.append(QByteArray("not an archive"));
    colors.append(QStringLiteral("a string"));
    // toList() returned a copy, so the longer list has to be put back into the map to take effect.
    first.insert(QStringLiteral("colors"), colors);
    PickerWithFile open(PickerWithFile::prepared({first}));
    EXPECT_EQ(colorsOf(open.picker), (std::vector<cg::Color>{red}));
}

TEST(GVColorSwatches, ATranslucentSwatchShowsOverHalfWhiteHalfBlack) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and a translucent colour would blend with whatever was
    // there.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        GVColorSwatchView::drawSwatch(p, QRectF(0, 0, 20, 20), cg::Color::rgb(1, 0, 0, 0.5));
    }
    // The black triangle covers the upper-left half, above the diagonal from the lower left to the
    // upper right.
    const QColor overBlack = image.pixelColor(3, 3), overWhite = image.pixelColor(16, 16);
    // Red at half opacity over black gives 255 * 0.5, about 128, with no green. Over white red
    // stays at 255 and green falls to about 127. The margin of 2 allows for rounding in the blend.
    EXPECT_NEAR(overBlack.red(), 128, 2);
    EXPECT_NEAR(overBlack.green(), 0, 2);
    EXPECT_NEAR(overWhite.red(), 255, 2);
    EXPECT_NEAR(overWhite.green(), 127, 2);
}

TEST(GVColorSwatchFlowLayout, TheGapAndTheTrailingSlot) {
    GVColorSwatchFlowLayout layout;
    // Items are 13 points square with 1 point between them, so they start 14 apart and the width
    // is 4 * 13 + 3 = 55.
    layout.width = 13 * 4 + 3; // four to a row
    EXPECT_EQ(layout.trailingSlotFrame(3), QRectF(42, 0, 13, 13));
    EXPECT_EQ(layout.trailingSlotFrame(4), QRectF(56, 0, 13, 13)); // one full row: outside it
    // Six items fill one row and two places of the next, so the slot is at column 2, row 1: (2 *
    // 14, 1 * 14).
    EXPECT_EQ(layout.trailingSlotFrame(6), QRectF(28, 14, 13, 13));
    // After two full rows the slot starts a new row at 2 * 14 = 28, whereas after a single full
    // row it stays beside that row, past the layout's width.
    EXPECT_EQ(layout.trailingSlotFrame(8), QRectF(0, 28, 13, 13));
    // With a gap at 1, item 0 keeps its place and the items from 1 on move one place along, so the
    // last of three ends in the trailing slot. The original layout is left unchanged and serves
    // for comparison.
    const GVColorSwatchFlowLayout gap = layout.layoutWithDropTargetIndex(1);
    EXPECT_EQ(gap.frameForItem(0, 3), layout.plainFrameForItem(0));
    EXPECT_EQ(gap.frameForItem(1, 3), layout.plainFrameForItem(2));
    EXPECT_EQ(gap.frameForItem(2, 3), layout.trailingSlotFrame(3));
    // Item 1 spans x from 14 to 27 with its middle at 20.5. A point at 16 is in its left half and
    // drops before it, a point at 24 drops after it, and a point beyond the items gives the item
    // count.
    EXPECT_EQ(layout.dropIndexAtPoint(QPointF(16, 5), 3), 1);
    EXPECT_EQ(layout.dropIndexAtPoint(QPointF(24, 5), 3), 2);
    EXPECT_EQ(layout.dropIndexAtPoint(QPointF(50, 50), 3), 3);
}

TEST(GVColorSwatches, TheDropGapSlidesTheItemsToTheirPlacesAndBack) {
    PickerWithFile open(
        PickerWithFile::prepared({palette(QStringLiteral("Default"), {red, green, blue, white, black})}));
    GVColorPickerCollectionView *grid = open.picker->collectionView();
    ASSERT_NE(grid, nullptr);
    grid->reloadData();
    ASSERT_EQ(grid->numberOfItems(), 5);
    const long n = grid->numberOfItems();
    // Reads where the item widgets really are at this moment, including halfway through a slide;
    // framesOf() below gives the places the layout asks for, rounded to whole pixels in the same
    // type so the two can be compared.
    const auto framesNow = [&] {
        std::vector<QRect> frames;
        for (int i = 0; i < n; ++i)
            frames.push_back(grid->itemAtIndex(i)->view()->geometry());
        return frames;
    };
    const auto framesOf = [&](const GVColorSwatchFlowLayout &layout) {
        std::vector<QRect> frames;
        for (long i = 0; i < n; ++i)
            frames.push_back(layout.frameForItem(i, n).toRect());
        return frames;
    };
    const std::vector<QRect> plain = framesNow();
    ASSERT_EQ(plain, framesOf(grid->layout()));

    grid->openDropGapAtIndex(2);
    QAbstractAnimation *slide = grid->gapAnimation();
    ASSERT_NE(slide, nullptr) << "the items slide aside";
    EXPECT_EQ(slide->totalDuration(), GVColorPickerCollectionView::GapAnimationMilliseconds);
    // The layout takes the new gap at once, before the slide has finished; only the widgets lag
    // behind.
    EXPECT_EQ(grid->layout().dropTargetIndex, 2);
    // The animation pointer turns null when the slide is over, and qWaitFor runs the event loop
    // that drives it. The limit of 5 seconds keeps a stuck slide from hanging the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->gapAnimation() == nullptr; }, 5000));
    const std::vector<QRect> open2 = framesNow();
    EXPECT_EQ(open2, framesOf(grid->layout()));
    EXPECT_EQ(open2[0], plain[0]);
    EXPECT_EQ(open2[1], plain[1]);
    EXPECT_EQ(open2[2], plain[3]) << "the item at the gap takes the next place";
    EXPECT_EQ(open2[4], grid->layout().trailingSlotFrame(n).toRect()) << "the last takes the trailing slot";

    // Moving the gap while the items slide starts from where they are and ends in the new places.
    grid->openDropGapAtIndex(0);
    ASSERT_NE(grid->gapAnimation(), nullptr);
    grid->openDropGapAtIndex(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->gapAnimation() == nullptr; }, 5000));
    EXPECT_EQ(framesNow(), framesOf(grid->layout()));
    // With the gap at 4 just the last item moves aside, so item 3 must be back in its plain place
    // although the earlier gap at 0 had started to push it along.
    EXPECT_EQ(framesNow()[3], plain[3]);

    grid->closeDropGap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->gapAnimation() == nullptr; }, 5000));
    EXPECT_FALSE(grid->layout().hasGap());
    EXPECT_EQ(framesNow(), plain);

    // A drop fills the gap where it is: no slide back first.
    grid->openDropGapAtIndex(1, false);
    // Passing false skips the slide, so the items must already be in place when the call returns,
    // with no wait for the event loop.
    EXPECT_EQ(grid->gapAnimation(), nullptr);
    EXPECT_EQ(framesNow(), framesOf(grid->layout()));
    grid->closeDropGap(false);
    EXPECT_EQ(grid->gapAnimation(), nullptr);
    EXPECT_EQ(framesNow(), plain);
}
