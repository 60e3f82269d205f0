// The intents' shared frame: the error texts, the gathering of files and folders, and the opening of
// each file.

#include "IntentTestSupport.h"
#include "intents/GVIntentFiles.h"
#include "intents/GVUndoIntent.h"
#include "intents/KLIntentError.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A message is shown with "Error: " in front, while the general error has a fixed text without
// that prefix. A failure result built from a plain string holds the message case, so its text gets
// the prefix too.
TEST(KLIntentError, TheTextShownForEachCase) {
    EXPECT_EQ(KLIntentError::message(QStringLiteral("Could not make a new image from the clipboard"))
                  .localizedText(),
              QStringLiteral("Error: Could not make a new image from the clipboard"));
    EXPECT_EQ(KLIntentError::general().localizedText(), QStringLiteral("My general error"));
    EXPECT_EQ(GVIntentResult::failure(QStringLiteral("x")).error->errorCase(), KLIntentError::Case::message);
}

// Only the file names are listed, without their folders. The last two are joined by "and" with no
// comma before it, a single file stands alone and an empty list gives an empty text.
TEST(GVIntentFrame, TheFilesOfAPredictionAreAConjunctionList) {
    EXPECT_EQ(GVIntentConjunctionList({}), QString());
    EXPECT_EQ(GVIntentConjunctionList({QStringLiteral("/a/x.png")}), QStringLiteral("x.png"));
    EXPECT_EQ(GVIntentConjunctionList(
                  {QStringLiteral("/a/x.png"), QStringLiteral("/b/y.jpg"), QStringLiteral("z.tif")}),
              QStringLiteral("x.png, y.jpg and z.tif"));
}

// A lighter fixture than IntentTest: gathering works on paths alone, so a temporary folder is
// enough. QTemporaryDir removes it when the test ends.
class GVIntentFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Makes any parent folders first, because opening a file for writing does not create them. The
    // content is one letter and no picture, so a file gathered from here can only have been chosen
    // by its name.
    QString touch(const QString &relative) {
        const QString file = dir.filePath(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return file;
    }
};

TEST_F(GVIntentFilesTest, FoldersGiveTheirImagesDepthFirstAndNamedFilesPassAsTheyAre) {
    EXPECT_TRUE(GVIntentFiles::gatherFilesAndFolders({}).isEmpty());
    const QString png = touch(QStringLiteral("f/a.png"));
    touch(QStringLiteral("f/notes.txt"));
    const QString jpeg = touch(QStringLiteral("f/sub/b.jpg"));
    const QString hidden = touch(QStringLiteral("f/.hidden.png"));
    const QString text = touch(QStringLiteral("other.txt"));
    const QStringList gathered = GVIntentFiles::gatherFilesAndFolders({dir.filePath(QStringLiteral("f"))});
    // Compared as sets, so the test does not fix the order of the files. A set hides repeats,
    // which is why the count is checked as well.
    EXPECT_EQ(QSet<QString>(gathered.begin(), gathered.end()), (QSet<QString>{png, jpeg, hidden}));
    EXPECT_EQ(gathered.size(), 3);
    // A text file named directly is handed on; a missing one and one without a location are dropped;
    // a file named twice comes twice.
    EXPECT_EQ(GVIntentFiles::gatherFilesAndFolders(
                  {text, dir.filePath(QStringLiteral("missing.png")), QString(), png, png}),
              (QStringList{text, png, png}));
}

TEST_F(GVIntentFilesTest, LinksAreFollowedToTheirTargetsAndALinkBackUpTheTreeEnds) {
    const QString image = touch(QStringLiteral("elsewhere/c.png"));
    touch(QStringLiteral("f/a.png"));
    QDir().mkpath(dir.filePath(QStringLiteral("f")));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("elsewhere")), dir.filePath(QStringLiteral("f/toFolder"))));
    ASSERT_TRUE(QFile::link(image, dir.filePath(QStringLiteral("f/link.png"))));
    // A link to a text file named like an image is judged by its own name.
    const QString text = touch(QStringLiteral("elsewhere2/t.txt"));
    ASSERT_TRUE(QFile::link(text, dir.filePath(QStringLiteral("f/textlink.png"))));
    // This link leads back to the folder being searched. Followed without a stop it would never
    // end, or would bring in a.png again.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("f")), dir.filePath(QStringLiteral("f/loop"))));
    const QStringList gathered = GVIntentFiles::gatherFilesInFolder(dir.filePath(QStringLiteral("f")));
    // Files reached through links come back under their resolved paths. The expected path is
    // resolved too, since the temporary folder may itself lie behind a link.
    const QString resolvedImage = QFileInfo(image).canonicalFilePath();
    EXPECT_EQ(gathered.count(resolvedImage), 2) << "once through the folder link, once through the file link";
    EXPECT_TRUE(gathered.contains(QFileInfo(text).canonicalFilePath()));
    // a.png once, c.png twice and t.txt once make 4, so the loop has added nothing.
    EXPECT_EQ(gathered.size(), 4) << gathered.join(u' ').toStdString();
}

// The bad file has an image's name but not its content, so it is gathered and fails only on
// opening. It comes first in the list: a run that stopped there would never open the good one. The
// failure goes into the logged lines and the result still counts as a success.
TEST_F(IntentTest, AFileThatDoesNotOpenIsReportedAndTheOthersAreStillHandled) {
    const QString good = writePNG(QStringLiteral("good.png"), QSize(20, 10), Qt::red);
    const QString bad = writeBytes(QStringLiteral("bad.png"), "not a picture");
    GVUndoIntent intent;
    intent.inputImages = {bad, good};
    const GVIntentResult result = intent.perform();
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.files, intent.inputImages) << "the files as given, the failed one included";
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error opening document: "))) << lines[0].toStdString();
    EXPECT_TRUE(openDocument(good)) << "the good file is open in its window";
}

} // namespace
