// The image row of the filter palette: the default image an empty input gets on loading (no undo
// step), an image pasted or dropped as one change, Delete storing the default image, data that is no
// image or is beyond the readers' limits refused, and a locked layer refusing.

#include "ZaredaPaletteTestSupport.h"

#include "ci/CIImage.h"
#include "filterstack/GVZaredaAttributeImageViewController.h"
#include "io/Raster.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>

using namespace filterstacktest;
using namespace zaredatest;

namespace {

using ImageRow = GVZaredaAttributeImageViewController;

// The event goes straight to the widget and is handled before the call returns, so it can live on
// the stack.
void press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

// A plain red image as PNG bytes. The tests give each image its own size, such as 4 by 3 or 5 by
// 2, and recognise it later by its extent.
QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// All tests work on one filter, GVTestMasked, whose single input is a mask image, so the image row
// is always found in row 0.
struct ZaredaImageRowTest : ZaredaPaletteTest {
    void SetUp() override {
        ZaredaPaletteTest::SetUp();
        // The definition outlasts a test, so it is made only when the name is still unknown. The
        // image class and type describe the input as an image, and the display name is the source
        // of the row's title "Mask:".
        if (!ci::CIFilter::filterWithName(QStringLiteral("GVTestMasked")))
            defineFilter(QStringLiteral("GVTestMasked"),
                         {{QStringLiteral("inputMaskImage"),
                           QVariantMap{{ci::kCIAttributeClass, QStringLiteral("CIImage")},
                                       {ci::kCIAttributeType, ci::kCIAttributeTypeImage},
                                       {ci::kCIAttributeDisplayName, QStringLiteral("Mask")}}}});
        ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("suppressLockedWarning"));
    }
    // These settings are undone here and not in the tests, because a failed ASSERT leaves a test
    // body early. The decode limit, the clipboard and the lock would otherwise carry over.
    void TearDown() override {
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("suppressLockedWarning"));
        io::setMaximumDecodeBytes(0);
        QApplication::clipboard()->clear();
        layer->setLocked(false);
        ZaredaPaletteTest::TearDown();
    }
    ImageRow *imageRow() { return input<ImageRow>(0, QStringLiteral("inputMaskImage")); }
    // Returns the pointer itself, so a test can tell whether the very same image is still stored
    // and not merely one of equal size.
    ci::CIImagePtr stored() {
        return row(0)->filter()->valueForKey(QStringLiteral("inputMaskImage")).value<ci::CIImagePtr>();
    }
    void putOnClipboard(const QByteArray &bytes) {
        // The clipboard takes ownership of the data, so it must be allocated with new and not
        // deleted here.
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), bytes);
        QApplication::clipboard()->setMimeData(data);
    }
};

TEST_F(ZaredaImageRowTest, AnEmptyInputGetsItsDefaultImageOnLoadingWithoutAnUndoStep) {
    // Taken before add(), unlike in the other tests, so that a step made by storing the default
    // image would be counted as well.
    const int steps = undo()->undoCount();
    add(QStringLiteral("GVTestMasked"));
    ASSERT_TRUE(imageRow());
    // Only the insertion of the filter is a step.
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    ASSERT_TRUE(stored());
    EXPECT_FALSE(stored()->extent().isEmpty());
    ASSERT_TRUE(imageRow()->imageView()->image());
    // The well must show the stored image itself, so its width has to match the extent.
    EXPECT_EQ(qreal(imageRow()->imageView()->image()->width()), stored()->extent().width());
    EXPECT_EQ(imageRow()->attributeTitle()->text(), QStringLiteral("Mask:"));
}

TEST_F(ZaredaImageRowTest, APastedImageIsOneStepAndDeleteStoresTheDefaultImage) {
    add(QStringLiteral("GVTestMasked"));
    GVZaredaImageWell *well = imageRow()->imageView();
    const ci::CIImagePtr original = stored();
    const int steps = undo()->undoCount();
    putOnClipboard(png(4, 3));
    // A hidden widget cannot hold the keyboard focus, so the palette is shown before the well asks
    // for it.
    palette->view()->show();
    well->setFocus();
    press(well, Qt::Key_V, Qt::ControlModifier);
    endEvent();
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->extent().size(), QSizeF(4, 3));
    EXPECT_EQ(well->image()->width(), 4u);

    press(well, Qt::Key_Delete);
    endEvent();
    EXPECT_EQ(undo()->undoCount(), steps + 2);
    ASSERT_TRUE(stored());
    // Delete does not leave the input empty. The result is compared with the first default by size
    // only, not by pointer.
    EXPECT_EQ(stored()->extent().size(), original->extent().size());
    ASSERT_TRUE(well->image());

    // The first undo takes back the Delete and returns the pasted 4 by 3 image; the second takes
    // back the paste and returns the original object.
    undo()->undo();
    endEvent();
    EXPECT_EQ(stored()->extent().size(), QSizeF(4, 3));
    undo()->undo();
    endEvent();
    EXPECT_EQ(stored(), original);
}

TEST_F(ZaredaImageRowTest, ADroppedImageFileIsOneStepAndDataThatIsNoImageIsRefused) {
    add(QStringLiteral("GVTestMasked"));
    GVZaredaImageWell *well = imageRow()->imageView();
    const ci::CIImagePtr original = stored();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mask.png"));
    {
        // The inner block closes the file before the drop reads it, so all its bytes are on disk
        // by then.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(5, 2));
    }
    const QString notImage = dir.filePath(QStringLiteral("notes.png"));
    {
        QFile file(notImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The name ends in .png but the content is text, so a check of the extension alone would
        // let it through.
        file.write("not an image at all");
    }
    const int steps = undo()->undoCount();
    // Returns whether the well accepted the drop. The event is ended first, so the undo count can
    // be read straight afterwards. The drop event does not own the data, which is why it can be a
    // local of the test.
    const auto drop = [&](QMimeData *data) {
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the well: outside a real drag the application delivers no drops.
        static_cast<QObject *>(well)->event(&event);
        endEvent();
        return event.isAccepted();
    };
    // Both forms of the data are bad, the file and the PNG bytes, so falling back from one to the
    // other finds no image either.
    QMimeData bad;
    bad.setUrls({QUrl::fromLocalFile(notImage)});
    bad.setData(QStringLiteral("image/png"), "garbage");
    EXPECT_FALSE(drop(&bad));
    EXPECT_EQ(undo()->undoCount(), steps);
    EXPECT_EQ(stored(), original);

    QMimeData good;
    good.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_TRUE(drop(&good));
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    EXPECT_EQ(stored()->extent().size(), QSizeF(5, 2));
}

TEST_F(ZaredaImageRowTest, AnImageBeyondTheReadersLimitsAndALockedLayerChangeNothing) {
    add(QStringLiteral("GVTestMasked"));
    GVZaredaImageWell *well = imageRow()->imageView();
    const ci::CIImagePtr original = stored();
    // The limit is 64 * 64 * 4 = 16384 bytes, while a 128 by 128 image needs 128 * 128 * 4 =
    // 65536.
    io::setMaximumDecodeBytes(64 * 64 * 4);
    putOnClipboard(png(128, 128));
    EXPECT_FALSE(well->paste());
    // This image is handed over already decoded, so no reader runs on it. The same limit has to
    // refuse it all the same.
    QImage decoded(128, 128, QImage::Format_RGBA8888);
    decoded.fill(Qt::blue);
    auto *already = new QMimeData;
    already->setImageData(decoded);
    QApplication::clipboard()->setMimeData(already);
    EXPECT_FALSE(well->paste());
    EXPECT_EQ(stored(), original);
    // Lifted before the second half, so that only the lock can be the reason for the refusal
    // there.
    io::setMaximumDecodeBytes(0);

    layer->setLocked(true);
    endEvent();
    // Counted after the layer is locked, so a step made by the locking itself does not matter.
    const int locked = undo()->undoCount();
    putOnClipboard(png(4, 3));
    // The well itself accepts the image and reports success; it is the storing that the lock
    // stops. The checks below therefore look at the undo count and the stored value.
    EXPECT_TRUE(well->paste());
    endEvent();
    EXPECT_EQ(undo()->undoCount(), locked);
    EXPECT_EQ(stored(), original);
    // The well shows the stored image again, not the refused one.
    ASSERT_TRUE(well->image());
    EXPECT_EQ(qreal(well->image()->width()), original->extent().width());
}

} // namespace
