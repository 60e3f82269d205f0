// The intents that make new images: from the clipboard and from the screens.

#include "IntentTestSupport.h"
#include "document/GVPasteboardHelper.h"
#include "intents/GVNewImageFromClipboard.h"
#include "intents/GVTakeScreenshot.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// The clipboard belongs to the whole process, so an image put there by one test would still be
// there for the next. TearDown empties it before the base class takes the program down.
class ClipboardTest : public IntentTest {
protected:
    void putImage(QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(image);
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        IntentTest::TearDown();
    }
};

// Row by row, the type picks the suffix and the name gives the rest. With no type or an unknown
// one the file is a PNG. A suffix in the name gives way to the type's, and just the last one goes:
// "backup.tar.gz" becomes "backup.tar.png". A name of blanks counts as no name.
TEST_F(ClipboardTest, TheClipboardsImageIsSavedInTheTemporaryFolderUnderTheName) {
    struct Case {
        std::optional<QString> type;
        std::optional<QString> name;
        const char *file;
        QByteArray format;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "NewFromShortcuts.png", "png"},
        {QStringLiteral("public.jpeg"), QStringLiteral("shot.tiff"), "shot.jpeg", "jpeg"},
        {std::nullopt, QStringLiteral("backup.tar.gz"), "backup.tar.png", "png"},
        {std::nullopt, QStringLiteral("   "), "NewFromShortcuts.png", "png"},
        {QStringLiteral("com.example.nothing"), QStringLiteral("odd"), "odd.png", "png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        putImage(QSize(12, 8));
        GVNewImageFromClipboard intent;
        intent.inputFileType = c.type;
        intent.inputFileName = c.name;
        const GVIntentResult result = intent.perform();
        ASSERT_TRUE(result.succeeded());
        const QString expected = QDir(QDir::tempPath()).filePath(QString::fromLatin1(c.file));
        ASSERT_EQ(result.files, QStringList{expected});
        // The reader reports a format when a handler can read the data, so a right suffix on wrong
        // contents does not pass.
        EXPECT_EQ(QImageReader(expected).format(), c.format);
        EXPECT_EQ(QImage(expected).size(), QSize(12, 8));
        EXPECT_TRUE(openDocument(expected)) << "left open";
        // Two rows expect NewFromShortcuts.png; a file left by the first would hide a failure to
        // write in the second.
        QFile::remove(expected);
    }
}

TEST_F(ClipboardTest, AnEmptyClipboardOrANameWithFoldersFailsAndWritesNothing) {
    QGuiApplication::clipboard()->clear();
    int beeps = 0;
    // The callback holds a reference to the local counter, so it must be taken out before this
    // test returns. That is done ahead of the assertions, because a failing ASSERT leaves the
    // function at once.
    GVPasteboardHelper::setBeep([&beeps] { ++beeps; });
    GVNewImageFromClipboard intent;
    GVIntentResult result = intent.perform();
    GVPasteboardHelper::setBeep({});
    EXPECT_EQ(beeps, 1);
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error->localizedText(),
              QStringLiteral("Error: Could not make a new image from the clipboard"));
    // With an image on the clipboard again, the second failure can come from the name alone.
    putImage(QSize(4, 4));
    intent.inputFileName = QStringLiteral("../escape.png");
    result = intent.perform();
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error->localizedText(),
              QStringLiteral("Error: The file name “../escape.png” is not one plain file name."));
    EXPECT_EQ(openCount(), 0u);
}

// A known identifier shows its entry's title, while an unknown one such as "x.y" is shown as it
// stands.
TEST(GVNewImageFromClipboard, StoredFileTypesResolveToTheOfferedEntries) {
    ASSERT_EQ(GVNewImageFromClipboard::defaultEntities().size(), 7u);
    EXPECT_EQ(GVNewImageFromClipboard::entityForIdentifier(QStringLiteral("public.jpeg-xl")).displayString,
              QStringLiteral("JPEGXL"));
    EXPECT_EQ(GVNewImageFromClipboard::entityForIdentifier(QStringLiteral("x.y")).displayString,
              QStringLiteral("x.y"));
}

TEST_F(IntentTest, AScreenshotRunEndsWithTheFilesItSaved) {
    GVTakeScreenshot intent;
    intent.inputDelay = -5;
    std::optional<GVIntentResult> result;
    intent.perform([&](const GVIntentResult &r) { result = r; });
    QElapsedTimer timer;
    timer.start();
    // The result may arrive through the event loop, so events are processed until it does, for ten
    // seconds at most. Blocking here would hold back the very call being waited for.
    while (!result && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(result) << "a negative delay is no wait";
    EXPECT_TRUE(result->succeeded());
    for (const QString &file : result->files) {
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_TRUE(openDocument(file));
        QFile::remove(file);
    }
}

} // namespace
