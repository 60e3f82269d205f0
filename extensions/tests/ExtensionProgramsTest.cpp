/*
 * Tests the thumbnailer, preview and share programs as child processes, and the share controller
 * inside this process. The program tests go through one runner that feeds standard input, waits
 * for the exit and returns status and error output; their results are then checked on disk. The
 * controller tests use a helper that replaces the editor with a recording callback and waits for
 * the global thread pool before the result is read. Files live in a temporary folder made by each
 * test, except the temporary file the controller itself writes.
 */
#include "NativeFileFixtures.h"
#include "ShareViewController.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    // Stays outside the 0 and 1 the programs return, so a crash is not mistaken for a reported
    // failure.
    int status = -1;
    QByteArray standardError;
    // The program's own last line (the log lines of the readers come before it).
    QByteArray lastLine() const { return standardError.trimmed().split('\n').last(); }
};

// Runs a program; `headless` takes the display and the platform choice away, as for a helper that a
// file manager or a script starts without a session.
ProgramRun run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
               bool headless = false) {
    QProcess process;
    if (headless) {
        // Starts from the full environment and removes only these three names, so library paths
        // and the like still reach the child. Without QT_QPA_PLATFORM the program has to pick its
        // own platform.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(name);
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(30000));
    if (!input.isEmpty()) process.write(input);
    // Signals end of input; a program reading standard input to its end would otherwise wait until
    // the timeout below.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    // A crash leaves no meaningful exit code, so it is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError()};
}

// A share request run to its end: whether it completed, its error, and the hand-overs it made.
struct ShareResult {
    bool completed = false;
    int completions = 0;
    ns::Error error;
    QList<QList<QUrl>> handOvers;
};

ShareResult share(const QList<OVShareAttachment> &attachments, bool editorFound = true) {
    ShareResult result;
    // The callbacks may run on a pool thread, so changes to the result are made under this lock.
    std::mutex mutex;
    ShareViewController controller(
        attachments,
        [&](bool completed, const ns::Error &error) {
            std::lock_guard lock(mutex);
            // Counted rather than flagged, so that a second completion of the same request shows
            // up as 2.
            ++result.completions;
            result.completed = completed;
            result.error = error;
        },
        [&](const QList<QUrl> &files) {
            std::lock_guard lock(mutex);
            result.handOvers << files;
            return editorFound;
        });
    controller.loadView();
    QThreadPool::globalInstance()->waitForDone();
    return result;
}

// The type is only what the attachment claims; nothing here looks at the file, which lets a test
// offer an image that does not exist.
OVShareAttachment fileAttachment(const QString &path, const QString &type = QStringLiteral("public.png")) {
    return {{type, QStringLiteral("public.file-url")}, QUrl::fromLocalFile(path), {}};
}

} // namespace

TEST(OrviaThumbnailer, WritesAPNGOfTheStoredPictureFittedIntoTheSize) {
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("wide.orvia"));
    ASSERT_TRUE(saveNativeFile(input, QSize(600, 300), Qt::blue));
    const QString output = folder.filePath(QStringLiteral("thumb.png"));
    const ProgramRun result =
        run(QStringLiteral(ORVIA_THUMBNAILER), {QStringLiteral("-s"), QStringLiteral("128"), input, output});
    EXPECT_EQ(result.status, 0) << result.standardError.toStdString();
    const QImage thumbnail(output);
    // The width decides: 128 / 600 scales 600 by 300 to 128 by 64.
    EXPECT_EQ(thumbnail.size(), QSize(128, 64));
    EXPECT_EQ(thumbnail.pixelColor(60, 30), QColor(Qt::blue));

    // A file URI is taken too; a small canvas is not enlarged.
    const QString small = folder.filePath(QStringLiteral("small.orvia"));
    ASSERT_TRUE(saveNativeFile(small, QSize(40, 30), Qt::red));
    EXPECT_EQ(run(QStringLiteral(ORVIA_THUMBNAILER), {QStringLiteral("-s"), QStringLiteral("256"),
                                                      QUrl::fromLocalFile(small).toString(), output})
                  .status,
              0);
    // The output path is the one used above, so this size also shows that the earlier 128 by 64
    // picture was replaced.
    EXPECT_EQ(QImage(output).size(), QSize(40, 30));
}

// Covers two kinds of unreadable input, then two bad command lines: a size that is no number, and
// too few arguments. Each must end with status 1.
TEST(OrviaThumbnailer, AMissingOrDamagedFileFailsAndWritesNothing) {
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("text.orvia"));
    ASSERT_TRUE(writeFile(text, "no picture here"));
    const QString output = folder.filePath(QStringLiteral("thumb.png"));
    const QStringList inputs{folder.filePath(QStringLiteral("missing.orvia")), text};
    for (const QString &input : inputs) {
        const ProgramRun result = run(QStringLiteral(ORVIA_THUMBNAILER),
                                      {QStringLiteral("-s"), QStringLiteral("128"), input, output});
        EXPECT_EQ(result.status, 1) << input.toStdString();
        EXPECT_TRUE(result.lastLine().startsWith("Error: ")) << result.standardError.toStdString();
        // Checked inside the loop, so an output left by the first input cannot be blamed on the
        // second.
        EXPECT_FALSE(QFileInfo::exists(output));
    }
    // The input must come through a failed run unchanged.
    EXPECT_EQ(fileContents(text), QByteArray("no picture here"));
    EXPECT_EQ(
        run(QStringLiteral(ORVIA_THUMBNAILER), {QStringLiteral("-s"), QStringLiteral("big"), text, output})
            .status,
        1);
    EXPECT_EQ(run(QStringLiteral(ORVIA_THUMBNAILER), {text}).status, 1);
    // Lists the whole folder, which also catches a partly written temporary file or a database
    // created for the missing input.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("text.orvia")});
}

TEST(OrviaPreview, WritesTheStoredCompositeOrFailsWithTheReason) {
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("a.orvia"));
    ASSERT_TRUE(saveNativeFile(input, QSize(64, 48), Qt::green));
    const QString output = folder.filePath(QStringLiteral("preview.png"));
    // Run headless: with an output argument the program selects the offscreen platform itself, so
    // it has to succeed with no display variables set.
    EXPECT_EQ(run(QStringLiteral(ORVIA_PREVIEW), {input, output}, {}, true).status, 0);
    EXPECT_EQ(QImage(output).size(), QSize(64, 48));

    const QString missingOutput = folder.filePath(QStringLiteral("none.png"));
    const ProgramRun missing =
        run(QStringLiteral(ORVIA_PREVIEW), {folder.filePath(QStringLiteral("missing.orvia")), missingOutput});
    EXPECT_EQ(missing.status, 1);
    // Only the last line is compared, since log lines may come before the program's own message.
    EXPECT_TRUE(missing.lastLine().startsWith("Error: Could not read "))
        << missing.standardError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missingOutput));
}

TEST(ShareViewController, SharedFilesAreHandedOverTogetherOnce) {
    QTemporaryDir folder;
    QList<OVShareAttachment> attachments;
    for (int i = 0; i < 10; ++i) {
        const QString file = folder.filePath(QStringLiteral("%1.png").arg(i));
        ASSERT_TRUE(solidImage(4, 4, Qt::red)->toQImage().save(file));
        attachments << fileAttachment(file);
    }
    ShareResult result = share(attachments.mid(0, 2));
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.completions, 1);
    ASSERT_EQ(result.handOvers.size(), 1);
    // A set comparison, because the loads finish in no fixed order.
    EXPECT_EQ(QSet<QUrl>(result.handOvers[0].begin(), result.handOvers[0].end()),
              (QSet<QUrl>{attachments[0].fileURL, attachments[1].fileURL}));

    // Repeated because the order in which ten parallel loads finish differs from run to run.
    // Whichever is last, there must be one completion and one hand-over holding all ten files.
    for (int round = 0; round < 5; ++round) {
        result = share(attachments);
        EXPECT_EQ(result.completions, 1);
        ASSERT_EQ(result.handOvers.size(), 1);
        EXPECT_EQ(result.handOvers[0].size(), 10);
    }

    // Without an editor the request still completes.
    LogLines log;
    result = share(attachments.mid(0, 1), false);
    EXPECT_TRUE(result.completed);
    EXPECT_TRUE(log.contains(QStringLiteral("Can't find Orvia!")));
}

TEST(ShareViewController, ImageDataBecomesATemporaryFileAndTextIsRefused) {
    const cg::ImageRef image = solidImage(6, 6, Qt::red);
    QByteArray tiff;
    auto destination = io::ImageDestination::createWithData(&tiff, io::kTypeTIFF, 1);
    destination->addImage(image);
    ASSERT_TRUE(destination->finalize());
    // The attachment's fields are, in order, the types, an empty file URL and the data, so only
    // the in-memory path can supply the picture.
    ShareResult result = share({{{QStringLiteral("public.tiff"), QStringLiteral("public.data")}, {}, tiff}});
    ASSERT_EQ(result.handOvers.size(), 1);
    ASSERT_EQ(result.handOvers[0].size(), 1);
    const QString written = result.handOvers[0][0].toLocalFile();
    EXPECT_TRUE(QFileInfo(written).fileName().startsWith(QStringLiteral("Open in Orvia - -")));
    EXPECT_TRUE(written.endsWith(QStringLiteral(".tiff")));
    // Equal bytes show that the data was written as given, not decoded and encoded again.
    EXPECT_EQ(fileContents(written), tiff);

    LogLines log;
    result = share(
        {{{QStringLiteral("public.plain-text"), QStringLiteral("public.data")}, {}, QByteArray("words")}});
    // No attachment offers an image type, so the request is cancelled with an error and the editor
    // callback is not reached.
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.error.domain(), QStringLiteral("NSCocoaErrorDomain"));
    EXPECT_EQ(result.error.code(), 3072);
    EXPECT_TRUE(result.handOvers.isEmpty());
    EXPECT_TRUE(
        log.contains(QStringLiteral("The Orvia share menu couldn't find any images to hand off to Orvia")));

    // Data that is no picture, and a file that is not there, are skipped; the request completes.
    result =
        share({{{QStringLiteral("public.png"), QStringLiteral("public.data")}, {}, QByteArray("not a png")},
               fileAttachment(QStringLiteral("/nonexistent/a.png"))});
    // Both attachments claim an image type, so the request goes ahead, unlike the plain text
    // above. Loading then yields no file, and the editor is not called with an empty list.
    EXPECT_TRUE(result.completed);
    EXPECT_TRUE(result.handOvers.isEmpty());
}

// The same refusal seen from outside: the cancelled request leaves `completed` false in the
// program, which turns that into exit status 1.
TEST(OrviaShare, ProgramRefusesWhatIsNoImage) {
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeFile(text, "words"));
    const ProgramRun result = run(QStringLiteral(ORVIA_SHARE), {text});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.standardError.contains("couldn't find any images"))
        << result.standardError.toStdString();
}
