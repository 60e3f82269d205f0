/*
 * Follows an undo snapshot through its life: it starts in memory, is written into the document's
 * undo package on a tick of the undo timer, is read back when its pixels are wanted and deletes
 * its file when freed. Pixels plays the layer whose changes register undo steps that own such
 * snapshots. One test waits for the real timer; the others that need a tick make it by hand with
 * tickAndSettle. The frequency preference has to be set before the document is created, while
 * keepUndoInMemory also acts on a document that is already open.
 */
#include "document/GVImage.h"

#include "DocumentTestSupport.h"
#include "ci/CIColor.h"
#include "ci/CIImage.h"
#include "document/GVUndoManager.h"
#include "foundation/KLFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Pixels changed with undo the way a bitmap layer does it: each change keeps a snapshot of the pixels
// it replaces, and undoing puts the snapshot's pixels back (recording the redo the same way).
struct Pixels : std::enable_shared_from_this<Pixels> {
    cg::ImageRef image;
    // Set by the undo handler when the snapshot gives no image or the document is gone; the pixels
    // are left unchanged then.
    bool missingSnapshot = false;
};

void replacePixels(const std::shared_ptr<Pixels> &pixels, const cg::ImageRef &next,
                   const std::shared_ptr<GVDocument> &document,
                   std::vector<std::weak_ptr<GVImage>> *made = nullptr) {
    // Has to be taken before the image is replaced below, since it keeps the old pixels.
    auto snapshot = GVImage::imageWithCGImage(
        pixels->image, document,
        QRectF(0, 0, double(pixels->image->width()), double(pixels->image->height())));
    // Only weak references are handed out, so a test can watch a snapshot without keeping it
    // alive.
    if (made) made->push_back(snapshot);
    std::weak_ptr<GVDocument> weakDocument = document;
    // The handler owns the snapshot, which therefore lives as long as its undo step. The document
    // is captured weakly, because a strong pointer kept in its own undo stack could hold the
    // document alive.
    document->undoManager()->registerUndoWithTarget(pixels, [snapshot, weakDocument](Pixels &target) {
        auto doc = weakDocument.lock();
        const cg::ImageRef back = snapshot->CGImage();
        if (!back || !doc) {
            target.missingSnapshot = true;
            return;
        }
        // Registering again while an undo runs is what creates the redo step. shared_from_this
        // requires that Pixels objects are owned by a shared_ptr, as make_shared ensures in the
        // tests.
        replacePixels(target.shared_from_this(), back, doc);
    });
    pixels->image = next;
}

// Runs one tick of the undo timer and waits until the queued writes and their hops back are done.
void tickAndSettle(GVDocument &document) {
    document.sendUndoWriteNotifications();
    document.undoWriteQueue()->waitUntilEmpty();
    // The hops back are delivered by the event loop, so this has to follow the wait for the queue.
    QCoreApplication::processEvents();
}

TEST(GVImageTest, SnapshotsSpillAfterTheTimerDelayAndComeBackPixelForPixelOnUndo) {
    ScopedPreference frequency("undoWriteFrequencySec", 0); // the shortest interval: 2 seconds
    OpenDocument document;
    EXPECT_EQ(document->undoWriteInterval(), 2000);
    auto pixels = std::make_shared<Pixels>();
    const cg::ImageRef original = noiseImage(67, 45, 1);
    pixels->image = original;
    std::vector<std::weak_ptr<GVImage>> made;
    replacePixels(pixels, noiseImage(67, 45, 2), document.document, &made);
    auto snapshot = made.front().lock();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->hasImageInMemory());
    // The identifier is null until the snapshot is written to a file, which makes it a sign of
    // spilling.
    EXPECT_TRUE(snapshot->undoId().isNull());

    // Nothing leaves memory before the first tick; the timer ticks after about two seconds.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(spinUntil([&] { return !snapshot->hasImageInMemory(); }, 20000));
    // The bound is lower than the 2000 ms interval because the timer was already running when the
    // clock started.
    EXPECT_GE(clock.elapsed(), 1500);
    const QString file = snapshot->filePath();
    ASSERT_TRUE(QFileInfo::exists(file));
    // The file holds bare pixels, four bytes each with no header or row padding: 67 × 4 × 45 =
    // 12060 bytes.
    EXPECT_EQ(QFileInfo(file).size(), qint64(67 * 4 * 45));
    EXPECT_TRUE(snapshot->bounds().isEmpty());
    // Drops the test's own reference, so that from here on only the undo step keeps the snapshot
    // and its file.
    snapshot.reset();

    document->undoManager()->undo();
    EXPECT_FALSE(pixels->missingSnapshot);
    EXPECT_TRUE(samePixels(pixels->image, original));
    document->undoManager()->redo();
    EXPECT_FALSE(samePixels(pixels->image, original));
    // This second undo uses a snapshot made during the redo, so the chain of steps has to survive
    // more than one round.
    document->undoManager()->undo();
    EXPECT_TRUE(samePixels(pixels->image, original));
}

TEST(GVImageTest, ReloadedSnapshotsStayInMemoryAndFreeingDeletesTheFile) {
    OpenDocument document;
    auto snapshot = GVImage::imageWithCGImage(noiseImage(16, 9, 3), document.document, QRectF(5, 6, 16, 9));
    const cg::ImageRef pixels = snapshot->CGImage();
    tickAndSettle(*document.document);
    ASSERT_FALSE(snapshot->hasImageInMemory());
    const QString file = snapshot->filePath();
    ASSERT_TRUE(QFileInfo::exists(file));
    // Asking for the image reads the file and keeps the pixels in memory again.
    EXPECT_TRUE(samePixels(snapshot->CGImage(), pixels));
    EXPECT_TRUE(snapshot->hasImageInMemory());
    EXPECT_EQ(snapshot->bounds(), QRectF(0, 0, 16, 9));
    // The bounds start at zero while the extent of the CIImage carries the frame's position (5,
    // 6), so the position has to outlast the trip to disk.
    EXPECT_EQ(snapshot->CIImage()->extent(), QRectF(5, 6, 16, 9));
    // Never spilled twice; the file stays while the snapshot lives.
    const QString id = snapshot->undoId();
    tickAndSettle(*document.document);
    EXPECT_EQ(snapshot->undoId(), id);
    EXPECT_TRUE(snapshot->hasImageInMemory());
    EXPECT_TRUE(QFileInfo::exists(file));
    snapshot.reset();
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(GVImageTest, KeepUndoInMemoryHoldsSnapshotsUntilSwitchedOff) {
    OpenDocument document;
    auto snapshot = GVImage::imageWithCGImage(noiseImage(8, 8, 4), document.document);
    {
        ScopedPreference keep("keepUndoInMemory", true);
        tickAndSettle(*document.document);
        EXPECT_TRUE(snapshot->hasImageInMemory());
        EXPECT_TRUE(QDir(document->undoBundlePath()).isEmpty());
    }
    // The preference is restored at the end of the block, and a snapshot held back earlier is
    // picked up by the next tick.
    tickAndSettle(*document.document);
    EXPECT_FALSE(snapshot->hasImageInMemory());
    EXPECT_FALSE(QDir(document->undoBundlePath()).isEmpty());
}

TEST(GVImageTest, RecipeSnapshotsNeverWriteAFile) {
    OpenDocument document;
    // The crop gives the plain colour the rectangle that the snapshot then reports as its frame.
    auto recipe =
        ci::CIImage::imageWithColor(ci::CIColor(0, 1, 0, 1))->imageByCroppingToRect(QRectF(1, 2, 3, 4));
    auto snapshot = GVImage::imageWithCIImage(recipe, document.document);
    EXPECT_TRUE(snapshot->createdWithCIImage());
    EXPECT_EQ(snapshot->frame(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(snapshot->CIImage(), recipe);
    tickAndSettle(*document.document);
    EXPECT_TRUE(snapshot->undoId().isNull());
    EXPECT_TRUE(QDir(document->undoBundlePath()).isEmpty());
    // A null recipe still yields a snapshot object, with an empty frame.
    EXPECT_EQ(GVImage::imageWithCIImage(nullptr, document.document)->frame(), QRectF());
}

TEST(GVImageTest, OnlyTheOwningDocumentsTicksSpill) {
    OpenDocument first, second;
    auto snapshot = GVImage::imageWithCGImage(noiseImage(4, 4, 5), first.document);
    // The snapshot belongs to the first document, so a tick of the second must leave it alone.
    tickAndSettle(*second.document);
    EXPECT_TRUE(snapshot->hasImageInMemory());
    tickAndSettle(*first.document);
    EXPECT_FALSE(snapshot->hasImageInMemory());
}

TEST(GVImageTest, AnUnreadableSnapshotIsReportedAndClearsTheUndoHistory) {
    OpenDocument document;
    auto pixels = std::make_shared<Pixels>();
    pixels->image = noiseImage(10, 10, 6);
    std::vector<std::weak_ptr<GVImage>> made;
    replacePixels(pixels, noiseImage(10, 10, 7), document.document, &made);
    QCoreApplication::processEvents(); // closes the step
    replacePixels(pixels, noiseImage(10, 10, 8), document.document, &made);
    QCoreApplication::processEvents();
    ASSERT_EQ(document->undoManager()->undoCount(), 2);
    tickAndSettle(*document.document);
    auto last = made.back().lock();
    ASSERT_TRUE(last && !last->hasImageInMemory());
    // The file is damaged behind the snapshot's back.
    {
        QFile file(last->filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Five bytes stand where 10 × 10 × 4 = 400 are needed, so reading the pixels back has to
        // fail.
        file.write("short");
    }
    // The undo step still owns the snapshot, so letting go here does not delete the damaged file.
    last.reset();
    const cg::ImageRef before = pixels->image;

    document->undoManager()->undo();
    EXPECT_TRUE(pixels->missingSnapshot);
    EXPECT_EQ(pixels->image, before);
    QCoreApplication::processEvents();
    // One older step was still on the stack, so this shows that the whole history is dropped and
    // not just the step that failed. Events are processed first so that any clearing queued during
    // the undo has been done.
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_FALSE(document->undoManager()->canRedo());
}

TEST(GVImageTest, TheUndoPackageIsPrivateAndGoesWithTheDocument) {
    QString package;
    {
        OpenDocument document;
        package = document->undoBundlePath();
        EXPECT_EQ(document->undoBundlePath(), package);
        EXPECT_TRUE(package.startsWith(KLTemporaryFolder()));
        EXPECT_TRUE(QFileInfo(package).fileName().startsWith("Orvia-"));
        EXPECT_TRUE(package.endsWith(".undopkg"));
        EXPECT_EQ(QFileInfo(package).dir().dirName(), QString("com.kestrelloom.Orvia"));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(package).constData(), &info), 0);
        // The package itself must have exactly the owner's rights, whereas for its parent folder
        // only the absence of group and other rights is checked.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(package).path()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0077, 0u);

        auto snapshot = GVImage::imageWithCGImage(noiseImage(4, 4, 9), document.document);
        // Puts a file into the package, so that closing has to remove a folder that is not empty.
        tickAndSettle(*document.document);
        EXPECT_FALSE(QDir(package).isEmpty());
        document->close();
        EXPECT_FALSE(QFileInfo::exists(package));
        // A snapshot freed after the close finds its file gone already.
        snapshot.reset();
    }
    EXPECT_FALSE(QFileInfo::exists(package));
}

TEST(GVImageTest, TimerIntervalFollowsThePreference) {
    // Seconds in, milliseconds out: anything under 2 is raised to 2, so -3 gives 2000, and an
    // unset preference gives 10 seconds.
    const std::pair<QVariant, int> cases[] = {
        {0, 2000}, {1, 2000}, {-3, 2000}, {15, 15000}, {QVariant(), 10000}};
    for (const auto &[value, interval] : cases) {
        ScopedPreference frequency("undoWriteFrequencySec", value);
        auto document = GVDocument::create();
        EXPECT_EQ(document->undoWriteInterval(), interval) << value.toString().toStdString();
        document->close();
    }
}

} // namespace
