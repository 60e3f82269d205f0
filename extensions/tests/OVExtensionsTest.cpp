/*
 * Tests the reader of native files and the thumbnail and preview providers built for them, by
 * direct calls in this process. A fixture writes native files or plain text into a temporary
 * folder, and the tests compare what comes back with the known canvas size, colour or stored
 * bytes. Some tests open the database themselves, either to remove the composite or to fetch it
 * for comparison. Log lines are captured where a failure is reported only there.
 */
#include "NativeFileFixtures.h"
#include "OVImageReader.h"
#include "OVPreviewProvider.h"
#include "OVThumbnailProvider.h"
#include "cg/BitmapContext.h"
#include "database/KLDatabase.h"
#include "io/ImageSource.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// googletest builds a new fixture object for each test, so each has its own folder and the same
// file names can be used again.
struct ExtensionsTest : ::testing::Test {
    QTemporaryDir folder;
    QString path(const QString &name) const { return folder.filePath(name); }
    QUrl nativeFile(const QString &name, QSize size, QSizeF dpi = QSizeF(72, 72)) {
        const QString file = path(name);
        // EXPECT is needed in these helpers: googletest's ASSERT macros return without a value,
        // which does not compile in a function returning a QUrl.
        EXPECT_TRUE(saveNativeFile(file, size, Qt::red, dpi));
        return QUrl::fromLocalFile(file);
    }
    QUrl textFile() {
        const QString file = path(QStringLiteral("text.orvia"));
        // Carries the native extension but no database content, so only reading it can reveal the
        // problem.
        EXPECT_TRUE(writeFile(file, "Only some words, no image."));
        return QUrl::fromLocalFile(file);
    }
};

struct ThumbnailAnswer {
    int calls = 0;
    std::optional<OVThumbnailReply> reply;
    ns::Error error;
};

// Collects the provider's answer in a local captured by reference. This relies on the handler
// being called before the request returns; `calls` lets tests confirm that it ran exactly once.
ThumbnailAnswer thumbnail(const QUrl &url, QSizeF maximum, double scale = 1) {
    ThumbnailAnswer answer;
    OVThumbnailProvider().provideThumbnailForFileRequest(
        {url, maximum, scale}, [&](std::optional<OVThumbnailReply> reply, const ns::Error &error) {
            ++answer.calls;
            answer.reply = std::move(reply);
            answer.error = error;
        });
    return answer;
}

} // namespace

TEST_F(ExtensionsTest, TheReaderGivesTheStoredValuesOfASmallCanvasWithoutAThumbnail) {
    LogLines log;
    auto reader = OVImageReader::readerWithURL(
        nativeFile(QStringLiteral("small.orvia"), QSize(100, 80), QSizeF(150, 150)));
    ASSERT_TRUE(reader->db());
    EXPECT_TRUE(reader->db()->isOpen());
    EXPECT_EQ(reader->canvasSize(), QSizeF(100, 80));
    EXPECT_EQ(reader->dpi(), QSizeF(150, 150));
    EXPECT_FALSE(reader->hasThumbnail());
    EXPECT_FALSE(reader->thumbnailImage());
    // The whole log is compared, so opening the file and reading its size and resolution must have
    // logged nothing.
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Thumbnail composite data missing from Orvia file"),
                                        QStringLiteral("Could not turn the data into an image")}));
    const cg::ImageRef composite = reader->compositeImage();
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->width(), 100u);

    auto text = OVImageReader::readerWithURL(textFile());
    // Opening succeeds even on plain text; the damage shows only in the reads, which fall back to
    // a 0 by 0 canvas and 72 dpi.
    EXPECT_TRUE(text->db()->isOpen());
    EXPECT_EQ(text->canvasSize(), QSizeF(0, 0));
    EXPECT_EQ(text->dpi(), QSizeF(72, 72));
    EXPECT_TRUE(text->compositeData().isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("Composite data missing from Orvia file")));

    auto missing = OVImageReader::readerWithURL(QUrl::fromLocalFile(path(QStringLiteral("none.orvia"))));
    EXPECT_FALSE(missing->db()->isOpen());
    // Trying to open a missing file must not create an empty database in its place.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none.orvia"))));
}

// The expected sizes follow from one factor, the smallest of 1, maximum width / width and maximum
// height / height. For 256 by 192 in 128 by 128 that is min(1, 0.5, 0.67) = 0.5, giving 128 by 96.
// For 4000 by 2 it is 0.032, which would make the height 0.064, so the height is raised to 1.
TEST(OVThumbnailProvider, APictureIsFittedIntoTheLargestSizeAndNeverEnlarged) {
    struct Case {
        QSizeF picture, maximum, fitted;
    } cases[] = {{QSizeF(100, 80), QSizeF(256, 256), QSizeF(100, 80)},
                 {QSizeF(256, 192), QSizeF(128, 128), QSizeF(128, 96)},
                 {QSizeF(256, 192), QSizeF(512, 512), QSizeF(256, 192)},
                 {QSizeF(192, 256), QSizeF(128, 128), QSizeF(96, 128)},
                 {QSizeF(300, 300), QSizeF(100, 100), QSizeF(100, 100)},
                 // A limit of another shape: the tighter side decides, and nothing is enlarged.
                 {QSizeF(300, 200), QSizeF(1000, 100), QSizeF(150, 100)},
                 // A sliver keeps at least one pixel.
                 {QSizeF(4000, 2), QSizeF(128, 128), QSizeF(128, 1)}};
    for (const Case &c : cases)
        EXPECT_EQ(OVThumbnailProvider::fittedSize(c.picture, c.maximum), c.fitted)
            << c.picture.width() << "x" << c.picture.height();
}

TEST_F(ExtensionsTest, TheThumbnailIsTheStoredThumbnailOrTheCompositeDrawnAtTheScale) {
    const QUrl small = nativeFile(QStringLiteral("small.orvia"), QSize(100, 80));
    ThumbnailAnswer answer = thumbnail(small, QSizeF(256, 256));
    EXPECT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.reply);
    EXPECT_EQ(answer.reply->contextSize, QSizeF(100, 80));

    const QUrl large = nativeFile(QStringLiteral("large.orvia"), QSize(1024, 768));
    EXPECT_EQ(thumbnail(large, QSizeF(128, 128)).reply->contextSize, QSizeF(128, 96));
    // The limit of 512 is not reached because the source is the stored thumbnail of 256 by 192.
    // Fitting the 1024 by 768 composite would have given 512 by 384.
    EXPECT_EQ(thumbnail(large, QSizeF(512, 512)).reply->contextSize, QSizeF(256, 192));

    // The scale multiplies the pixels drawn: 128 by 96 at scale 2 covers 256 by 192.
    answer = thumbnail(large, QSizeF(128, 128), 2);
    ASSERT_TRUE(answer.reply);
    // Larger than the expected 256 by 192 on both sides, so drawing outside that area would be
    // visible.
    auto context = cg::BitmapContext::create(nullptr, 300, 300, 8, 0, cg::ColorSpace::sRGB(),
                                             cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
    ASSERT_TRUE(answer.reply->drawingBlock(*context, 2));
    const cg::ImageRef drawn = context->createImage();
    // 256 by 192 pixels from the bottom-left corner (y up): the top rows above them stay clear.
    EXPECT_EQ(pixelAt(drawn, 250, 299), QColor(Qt::red));
    // Rows are counted from the top here: a picture 192 high at the bottom of 300 rows fills rows
    // 108 to 299, so 108 is its top row and 107 is already clear. Columns 0 to 255 are filled,
    // which leaves 257 clear.
    EXPECT_EQ(pixelAt(drawn, 250, 300 - 192).alpha(), 255);
    EXPECT_EQ(pixelAt(drawn, 250, 300 - 193).alpha(), 0);
    EXPECT_EQ(pixelAt(drawn, 257, 299).alpha(), 0);
}

TEST_F(ExtensionsTest, AFileWithoutPicturesOrThatCannotBeReadAnswersWithAnError) {
    LogLines log;
    const QUrl url = nativeFile(QStringLiteral("bare.orvia"), QSize(10, 10));
    {
        auto db = KLDatabase::databaseWithPath(url.toLocalFile());
        ASSERT_TRUE(db->open());
        // A canvas this small has no stored thumbnail either, so removing the composite leaves the
        // provider with nothing to draw.
        db->executeUpdate(QStringLiteral("delete from image_attributes where name = 'composite'"));
        // Closed before the provider opens the same file through a connection of its own.
        db->close();
    }
    ThumbnailAnswer answer = thumbnail(url, QSizeF(64, 64));
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.reply);
    EXPECT_EQ(answer.error.description(),
              QStringLiteral("Could not read composite data from Orvia file at: %1").arg(url.toString()));
    EXPECT_TRUE(log.contains(answer.error.description()));

    // A missing file gives an error code of its own, while the text file below is only required to
    // give no reply.
    answer = thumbnail(QUrl::fromLocalFile(path(QStringLiteral("missing.orvia"))), QSizeF(64, 64));
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.reply);
    EXPECT_EQ(answer.error.code(), 260);
    EXPECT_FALSE(thumbnail(textFile(), QSizeF(64, 64)).reply);
}

TEST_F(ExtensionsTest, ThePreviewIsTheStoredCompositeAtTheCanvasSize) {
    const QUrl url = nativeFile(QStringLiteral("preview.orvia"), QSize(640, 480));
    QByteArray stored;
    {
        auto db = KLDatabase::databaseWithPath(url.toLocalFile());
        ASSERT_TRUE(db->openWithFlags(1));
        // Fetched straight from the database, so the comparison below does not depend on the
        // provider's own reading.
        stored =
            db->dataForQuery(QStringLiteral("select value from image_attributes where name = 'composite'"));
        db->close();
    }
    int calls = 0;
    OVPreviewReply reply;
    OVPreviewProvider().providePreviewForFileRequest(url,
                                                     [&](const OVPreviewReply &r, const ns::Error &error) {
                                                         ++calls;
                                                         reply = r;
                                                         EXPECT_TRUE(error.isNull());
                                                     });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reply.contentType, QStringLiteral("public.image"));
    EXPECT_EQ(reply.contentSize, QSizeF(640, 480));
    // The provider was a temporary and is gone by now, so the block must hold whatever it needs to
    // deliver the data.
    EXPECT_EQ(reply.dataCreationBlock(), stored);
    EXPECT_TRUE(reply.errorText.isEmpty());
}

// A failed preview still gets a usable reply: a drawn picture for viewers that can only show
// images, and the same reason in `errorText` for callers that print it.
TEST_F(ExtensionsTest, AFileThatCannotBeOpenedIsPreviewedAsAPictureOfTheReason) {
    const QUrl url = QUrl::fromLocalFile(path(QStringLiteral("missing.orvia")));
    OVPreviewReply reply;
    OVPreviewProvider().providePreviewForFileRequest(
        url, [&](const OVPreviewReply &r, const ns::Error &) { reply = r; });
    EXPECT_EQ(reply.contentType, QStringLiteral("public.tiff"));
    EXPECT_EQ(reply.contentSize, QSizeF(1000, 500));
    EXPECT_TRUE(reply.errorText.startsWith(QStringLiteral("Could not read ") + url.toString()));
    // Two line breaks make three lines; the preview program prints the first two of them, joined
    // by a space.
    EXPECT_EQ(reply.errorText.count(QLatin1Char('\n')), 2);
    // Decoded again to confirm that the bytes match the announced type and size.
    const QByteArray data = reply.dataCreationBlock();
    const io::ImageSourceRef source = io::ImageSource::createWithData(data);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type(), QStringLiteral("public.tiff"));
    const cg::ImageRef picture = source->createImageAtIndex(0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 1000u);
    EXPECT_EQ(picture->height(), 500u);
    EXPECT_FALSE(QFileInfo::exists(url.toLocalFile()));
}
