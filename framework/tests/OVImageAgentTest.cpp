/*
 * Drives OVImageAgent through handing an image to the editor, watching its file and reporting
 * changes, with no editor launched: the fixture installs an opener that records the path and
 * claims success. Delegates count their calls, and the tests run the event loop while they wait
 * for reports. The first test checks the new file from three sides: its database rows, the
 * editor's document reader and the picture the agent renders back.
 */
#include "OVImageAgent.h"
#include "NativeFileFixtures.h"
#include "ci/CIImage.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "io/ImageSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Counts are kept instead of flags, so that a change reported twice is told from one reported
// once.
struct RecordingDelegate : OVImageAgentDelegate {
    int updates = 0;
    int notInstalled = 0;
    void orviaImageDidUpdate(OVImageAgent &) override { ++updates; }
    void orviaIsNotInstalledForAgent(OVImageAgent &) override { ++notInstalled; }
};

// Runs for the full time whatever happens, which suits a check that something does not occur;
// spinUntil() is for things that should.
void spin(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Returns as soon as the condition holds. The final call asks again, so a condition met in the
// last round of events still counts, and a timeout comes back as false for the caller to assert.
bool spinUntil(const std::function<bool()> &done, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The opener is set through a static function and so outlasts a test; a test that needs another
// one replaces it in its own body.
struct OVImageAgentTest : ::testing::Test {
    QStringList opened;
    void SetUp() override {
        OVImageAgent::setOpener([this](const QString &path) {
            opened << path;
            return true;
        });
    }
    // The opener captures this fixture, so it has to be cleared before the fixture is destroyed.
    void TearDown() override { OVImageAgent::setOpener({}); }
};

} // namespace

TEST_F(OVImageAgentTest, AnImageBecomesANewOneLayerFileThatTheEditorOpens) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto agent =
        OVImageAgent::editCGImageInOrvia(solidImage(640, 480, Qt::red), QStringLiteral("photo"), delegate);
    ASSERT_TRUE(agent);
    const QString file = agent->imagePath();
    EXPECT_EQ(opened, QStringList{file});
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("photo.orvia"));
    const QDir folder = QFileInfo(file).dir();
    // The agent's folder lies directly in the temporary directory, with no level in between.
    EXPECT_EQ(folder.absolutePath(), QDir(QDir::tempPath()).filePath(folder.dirName()));
    // A UUID written with hyphens and without braces has 36 characters.
    EXPECT_EQ(folder.dirName().size(), 36);
    EXPECT_TRUE(agent->isWatching());
    EXPECT_EQ(agent->imageSize(), QSizeF(640, 480));

    auto db = KLDatabase::databaseWithPath(file);
    ASSERT_TRUE(db->openWithFlags(1));
    const QString query = QStringLiteral("select value from image_attributes where name = ?");
    EXPECT_EQ(db->stringForQuery(query, QStringLiteral("imageSize")), QStringLiteral("{640, 480}"));
    EXPECT_EQ(db->stringForQuery(query, QStringLiteral("dpi")), QStringLiteral("{72, 72}"));
    const QByteArray composite = db->dataForQuery(query, QStringLiteral("composite"));
    EXPECT_TRUE(composite.startsWith("\x89PNG"));
    // The three are the size, the resolution and the composite read above, so nothing else was
    // written.
    EXPECT_EQ(db->intForQuery(QStringLiteral("select count(*) from image_attributes")), 3);
    auto rows =
        db->executeQuery(QStringLiteral("select id, parent_id, sequence, uti, name, data from layers"));
    ASSERT_TRUE(rows->next());
    const QString layerId = rows->stringForColumnIndex(0);
    // A null parent puts the layer at the top level.
    EXPECT_TRUE(rows->columnIndexIsNull(1));
    EXPECT_EQ(rows->intForColumnIndex(2), 0);
    EXPECT_EQ(rows->stringForColumnIndex(3), QStringLiteral("public.png"));
    EXPECT_EQ(rows->stringForColumnIndex(4), QStringLiteral("Background"));
    // With a single layer that fills the canvas, layer and composite are the same picture, and the
    // encoded bytes are identical.
    EXPECT_EQ(rows->dataForColumnIndex(5), composite);
    // No second row: the file has just this layer.
    EXPECT_FALSE(rows->next());
    rows->close();
    // The id read from the layer's row ties the two tables together, and the frame equals the
    // whole canvas.
    EXPECT_EQ(
        db->stringForQuery(
            QStringLiteral("select value from layer_attributes where id = ? and name = 'frame'"), layerId),
        QStringLiteral("{{0, 0}, {640, 480}}"));
    db->close();

    // The editor's own reader opens it.
    auto document = GVDocument::create();
    ns::Error error;
    ASSERT_TRUE(document->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error))
        << error.description().toStdString();
    EXPECT_EQ(document->canvasSize(), QSizeF(640, 480));
    document->close();

    // Rendered from the file the agent wrote, so this covers the way back as well as the writing.
    const cg::ImageRef back = agent->createCGImage();
    ASSERT_TRUE(back);
    EXPECT_EQ(pixelAt(back, 100, 100), QColor(Qt::red));
    EXPECT_EQ(agent->NSImage().size(), QSize(640, 480));

    // Closing removes the folder with the file in it, ends the watching and lets go of the
    // delegate.
    agent->closeUp();
    EXPECT_FALSE(folder.exists());
    EXPECT_FALSE(agent->isWatching());
    EXPECT_FALSE(agent->delegate());
    // A repeated call has to be tolerated once the folder is gone.
    agent->closeUp();
}

TEST_F(OVImageAgentTest, TheFileIsNamedAfterTheHintTheProgramOrAUUIDAndStaysInItsFolder) {
    const QString program = QCoreApplication::applicationName();
    // A hint wins over the program's name, which is used when the hint is empty. Slashes become
    // hyphens, so "../../escape" stays a single name, "..-..-escape". When both names are "..",
    // neither can name a file and a UUID is used, marked here by an empty expectation.
    struct Case {
        QString hint, programName, expected;
    } cases[] = {{QStringLiteral("photo"), program, QStringLiteral("photo.orvia")},
                 {QString(), QStringLiteral("Viewer"), QStringLiteral("Viewer.orvia")},
                 {QStringLiteral("../../escape"), program, QStringLiteral("..-..-escape.orvia")},
                 {QStringLiteral(".."), QStringLiteral(".."), QString()}};
    for (const Case &c : cases) {
        // The application name is global to the process, so it is put back after the loop for the
        // tests that follow.
        QCoreApplication::setApplicationName(c.programName);
        auto agent = OVImageAgent::editCGImageInOrvia(solidImage(4, 4, Qt::red), c.hint, nullptr);
        ASSERT_TRUE(agent);
        const QFileInfo file(agent->imagePath());
        // The parent still being the folder with the 36-character name shows that the hint did not
        // lead out of it.
        EXPECT_EQ(file.dir().dirName().size(), 36);
        EXPECT_TRUE(file.exists());
        if (c.expected.isEmpty()) {
            // 36 characters of UUID and 6 for ".orvia".
            EXPECT_EQ(file.fileName().size(), 36 + 6) << file.fileName().toStdString();
        } else {
            EXPECT_EQ(file.fileName(), c.expected);
        }
    }
    QCoreApplication::setApplicationName(program);
}

TEST_F(OVImageAgentTest, EachChangeOfTheContentsIsReportedOnce) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto agent =
        OVImageAgent::editCGImageInOrvia(solidImage(20, 10, Qt::red), QStringLiteral("edit"), delegate);
    ASSERT_TRUE(agent);
    agent->setLatencyMilliseconds(100);
    // Watching is started again after the latency is set, so that the wait below can be short.
    agent->watchFile();
    const QString file = agent->imagePath();
    // Only a real change reports (a first report would otherwise come from any event in the folder).
    agent->setLastHash(OVImageAgent::contentsHash(file));

    // The editor saves a new picture over it (its save replaces the file in one step).
    ASSERT_TRUE(saveNativeFile(file, QSize(30, 15), Qt::blue));
    ASSERT_TRUE(spinUntil([&] { return delegate->updates == 1; }));
    // The agent takes over the hash of what it reported, and the next change is measured against
    // that.
    EXPECT_EQ(agent->lastHash(), OVImageAgent::contentsHash(file));
    const cg::ImageRef edited = agent->createCGImage();
    ASSERT_TRUE(edited);
    // The size follows the edited file, 30 by 15, and not the 20 by 10 first handed over.
    EXPECT_EQ(agent->imageSize(), QSizeF(30, 15));
    EXPECT_EQ(pixelAt(edited, 5, 5), QColor(Qt::blue));

    // The same contents saved again report nothing more.
    const QByteArray contents = fileContents(file);
    // QSaveFile writes a temporary file and renames it over the target, so the folder sees events
    // although the bytes, and with them the hash, stay the same.
    QSaveFile same(file);
    ASSERT_TRUE(same.open(QIODevice::WriteOnly) && same.write(contents) == contents.size() && same.commit());
    // Six times the latency of 100 ms, so that a mistaken report would have time to arrive.
    spin(600);
    EXPECT_EQ(delegate->updates, 1);

    // A change written in place is noticed as well.
    QFile inPlace(file);
    ASSERT_TRUE(inPlace.open(QIODevice::Append));
    // Appending keeps the same file in place, unlike the two replacements before it, and 16 more
    // bytes are enough to change the hash.
    ASSERT_EQ(inPlace.write(QByteArray(16, '\0')), 16);
    inPlace.close();
    ASSERT_TRUE(spinUntil([&] { return delegate->updates == 2; }));
    agent.reset();
}

TEST_F(OVImageAgentTest, AnExistingFileIsOpenedWhereItIsAndNeverRemoved) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("mine.orvia"));
    ASSERT_TRUE(saveNativeFile(file, QSize(8, 8), Qt::red));
    auto delegate = std::make_shared<RecordingDelegate>();
    auto agent = OVImageAgent::editImageAtURL(QUrl::fromLocalFile(file), delegate);
    EXPECT_EQ(opened, QStringList{file});
    EXPECT_TRUE(agent->isWatching());
    // Deletion is asked for on purpose: the file must survive even so, because the agent did not
    // create it.
    agent->setShouldDeleteOnDealloc(true);
    agent.reset();
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(OVImageAgentTest, WithoutAnEditorTheDelegateIsToldAndNothingIsWatched) {
    // Replaces the fixture's opener with one that reports failure, as when no editor can be
    // started.
    OVImageAgent::setOpener([](const QString &) { return false; });
    auto delegate = std::make_shared<RecordingDelegate>();
    auto agent = OVImageAgent::editCGImageInOrvia(solidImage(4, 4, Qt::red), QStringLiteral("x"), delegate);
    // The agent is still returned, so the caller can reach the file although nobody opened it.
    ASSERT_TRUE(agent);
    EXPECT_EQ(delegate->notInstalled, 1);
    EXPECT_FALSE(agent->isWatching());

    // The collector sees only lines written while it lives, so it has to exist before the call
    // that logs.
    LogLines log;
    OVImageAgent plain;
    plain.openImageInOrvia();
    EXPECT_TRUE(log.contains(QStringLiteral("I don't have an image path to open")));
    // A null image yields no agent at all, unlike the failed opening above, and an empty Qt image
    // is treated likewise.
    EXPECT_FALSE(OVImageAgent::editCGImageInOrvia(nullptr, QString(), delegate));
    EXPECT_FALSE(OVImageAgent::editNSImageInOrvia(QImage(), QString(), delegate));
}

TEST_F(OVImageAgentTest, AQtImageIsHandedOverAsTIFF) {
    QImage picture(12, 6, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    auto agent = OVImageAgent::editNSImageInOrvia(picture, QStringLiteral("qt"), nullptr);
    ASSERT_TRUE(agent);
    auto db = KLDatabase::databaseWithPath(agent->imagePath());
    ASSERT_TRUE(db->openWithFlags(1));
    // The layer's type names the encoding of its data: TIFF here, where the images handed over as
    // cg::Image are stored as PNG.
    EXPECT_EQ(db->stringForQuery(QStringLiteral("select uti from layers")), QStringLiteral("public.tiff"));
    db->close();
    EXPECT_EQ(pixelAt(agent->createCGImage(), 3, 3), QColor(Qt::green));
}

TEST_F(OVImageAgentTest, ACoreImageIsRenderedOverItsExtent) {
    auto agent = OVImageAgent::editCIImageInOrvia(ci::CIImage::imageWithCGImage(solidImage(16, 8, Qt::red)),
                                                  QStringLiteral("rendered"), nullptr);
    ASSERT_TRUE(agent);
    EXPECT_EQ(opened, QStringList{agent->imagePath()});
    // The extent comes from the wrapped image, 16 by 8, and becomes the canvas size.
    EXPECT_EQ(agent->imageSize(), QSizeF(16, 8));
    EXPECT_EQ(pixelAt(agent->createCGImage(), 4, 4), QColor(Qt::red));
    EXPECT_FALSE(OVImageAgent::editCIImageInOrvia(nullptr, QString(), nullptr));
}

TEST_F(OVImageAgentTest, TheFirstEventsInTheFolderReportAnUpdateSinceNothingWasReportedBefore) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto agent =
        OVImageAgent::editCGImageInOrvia(solidImage(4, 4, Qt::red), QStringLiteral("first"), delegate);
    ASSERT_TRUE(agent);
    agent->setLatencyMilliseconds(50);
    agent->watchFile();
    // 0 stands for nothing reported yet, and starting to watch does not change it.
    EXPECT_EQ(agent->lastHash(), 0u);
    // The image itself is untouched. Another file in its folder is enough to cause an event; the
    // image's hash is then compared with 0, differs, and is reported as an update.
    ASSERT_TRUE(writeFile(QFileInfo(agent->imagePath()).dir().filePath(QStringLiteral("other.txt")), "x"));
    ASSERT_TRUE(spinUntil([&] { return delegate->updates == 1; }));
    // The hash is now the image's own, so a further event without a change of contents would find
    // them equal.
    EXPECT_EQ(agent->lastHash(), OVImageAgent::contentsHash(agent->imagePath()));
}
