// The scripted regression run over the small committed fixture: a picture that a horizontal flip
// turns into the committed reference. Covers the reference's resolution next to the document's file,
// the system-specific reference, the numbering of the run's files, the undo and redo checks and the
// texts of the failures.

#include "GVStartup.h"
#include "diagnostics/GVApplicationDiagnostics.h"
#include "diagnostics/tests/GVDiagnosticsTestSupport.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVNativeFormat.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Adds an open document to the recorder. The base class is constructed first, so the services are
// replaced and the private folder exists before the document is read. On destruction the order is
// reversed: the document is closed while the recorders and the folder are still in place.
struct RegressionFixture : DiagnosticsRecorder {
    std::shared_ptr<GVDocument> document;

    RegressionFixture() {
        ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
        GVRegisterAtStartup();
        // Starts the numbering again, so the file names a test expects do not depend on the runs
        // of earlier tests: the first run in each fixture writes composite 0 and undo and redo
        // files numbered 1.
        GVApplicationDiagnostics::resetRunCounterForTesting();
        // The document's file and the reference lie side by side in the private folder.
        for (const char *name : {"regression-base.png", "regression-flipped.png"})
            EXPECT_TRUE(QFile::copy(QStringLiteral(ORVIA_TEST_DATA_DIR "/") + name, path(name)));
        document = GVDocument::create();
        ns::Error error;
        // EXPECT instead of ASSERT, here and for the copies above, because ASSERT returns from the
        // function and cannot be used in a constructor.
        EXPECT_TRUE(document->readFromFile(path("regression-base.png"), QStringLiteral("public.png"), &error))
            << error.description().toStdString();
        // A run looks for its reference beside this path, and its undo check compares with the
        // file found there.
        document->setFilePath(path("regression-base.png"));
        // Leaves the grouping to flip(), so each flip is one undo step and the step counts in the
        // tests below are exact.
        document->undoManager()->setGroupsByEvent(false);
    }
    ~RegressionFixture() { document->close(); }

    // Makes one horizontal flip as one undo group, then lets queued events run, so that a run
    // started afterwards sees the finished state.
    void flip() {
        auto *undo = document->undoManager();
        undo->beginUndoGrouping();
        document->flipCanvasHorizontalAction();
        undo->endUndoGrouping();
        QCoreApplication::processEvents();
    }
    // Profile matching stays off for each run started here, so only sizes, depths and pixels can
    // make the comparison fail.
    QString run(const QString &name, bool checkUndo, int tolerance = 0) {
        return GVApplicationDiagnostics::runDocument(document, name, tolerance, checkUndo, false);
    }
    // Lists composites and undo and redo results only, sorted by name, so a test can compare the
    // exact list without naming the pictures it copied in itself.
    QStringList written() const {
        QStringList names = QDir(folder.path())
                                .entryList({QStringLiteral("*_composite_*"), QStringLiteral("zell-*")},
                                           QDir::Files, QDir::Name);
        return names;
    }
};

// The composite takes its name from the reference, followed by the run's number. There are no
// `zell-` files because the undo check was not asked for.
TEST(GVRegressionRun, AMatchingResultWithoutTheUndoCheckAnswersNothingAndWritesOnlyTheComposite) {
    RegressionFixture f;
    f.flip();
    EXPECT_TRUE(f.run("regression-flipped.png", false).isNull());
    EXPECT_EQ(f.written(), QStringList{"regression-flipped_script_metal_composite_0.png"});
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_EQ(f.beeps, 0);
}

// Composites count from 0 and undo and redo files from 1, so the second run adds composite 1 and
// the files ending in 2. That it passes against the same reference also shows that the first run
// put the flip back.
TEST(GVRegressionRun, TheUndoAndRedoChecksPassForAFlipAndTheFilesAreNumberedByRun) {
    RegressionFixture f;
    f.flip();
    EXPECT_TRUE(f.run("regression-flipped.png", true).isNull());
    EXPECT_TRUE(f.run(f.path("regression-flipped.png"), true).isNull())
        << "an absolute path is used as it is";
    EXPECT_EQ(f.written(), (QStringList{"regression-flipped_script_metal_composite_0.png",
                                        "regression-flipped_script_metal_composite_1.png", "zell-redo-1.png",
                                        "zell-redo-2.png", "zell-undo-1.png", "zell-undo-2.png"}));
    EXPECT_TRUE(f.document->undoManager()->canUndo()) << "the run leaves the document redone";
}

// The undo check is asked for, but the first comparison fails and its text is the one answered.
// The test fixes the order in which files are opened, including the ones that appear twice.
TEST(GVRegressionRun, AResultThatDiffersFromTheReferenceLeavesTheFilesOnScreen) {
    RegressionFixture f;
    // Not flipped: the picture is the base, not the reference.
    const QString failure = f.run("regression-flipped.png", true);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Compare failure: different pixel at: ")))
        << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(QStringLiteral(" metal")));
    EXPECT_EQ(f.opened, (QStringList{f.path("regression-flipped.png"),
                                     f.path("regression-flipped_script_metal_composite_0.png"),
                                     f.path("regression-flipped_script_metal_composite_0.png"),
                                     f.path("regression-flipped.png"), f.path("regression-base.png")}))
        << "the comparison opens the reference and the composite, then the run the composite, the "
           "reference and the document's file";
    // A lower bound, because the comparison and the run around it may each beep.
    EXPECT_GE(f.beeps, 1);
}

TEST(GVRegressionRun, TheSystemSpecificReferenceIsPreferredWhenItExists) {
    RegressionFixture f;
    f.flip();
    // A wrong picture under the plain name, the right one under the system's name.
    const QString suffix = GVApplicationDiagnostics::systemSuffix();
    // The copies are made so that the two outcomes are opposite: the suffixed file matches the
    // flipped document and the plain one does not. The first run can pass only if the suffixed
    // file was chosen; once it is removed, the same call falls back to the plain name and must
    // fail.
    ASSERT_TRUE(QFile::copy(f.path("regression-flipped.png"), f.path("shadow-" + suffix + ".png")));
    ASSERT_TRUE(QFile::copy(f.path("regression-base.png"), f.path("shadow.png")));
    EXPECT_TRUE(f.run("shadow.png", false).isNull());
    QFile::remove(f.path("shadow-" + suffix + ".png"));
    EXPECT_TRUE(f.run("shadow.png", false).startsWith(QStringLiteral("Compare failure: ")));
}

TEST(GVRegressionRun, SystemSuffixesFollowTheReleaseTable) {
    // Versions 11 and 15 give 1005 plus the major number: 1016 and 1020. From 26 on it is "MacOS"
    // and the major number, and for 10.x the minor number alone, so 10.15.7 and 10.15 both give
    // 15. Version 16 lies between these ranges and gives 0.
    const std::pair<const char *, const char *> cases[] = {
        {"15.2", "1020"},  {"11.0.1", "1016"}, {"26.1", "MacOS26"}, {"28", "MacOS28"},
        {"10.15.7", "15"}, {"10.15", "15"},    {"16", "0"},
    };
    for (const auto &[version, suffix] : cases)
        EXPECT_EQ(GVApplicationDiagnostics::systemSuffixForVersion(version), QLatin1String(suffix))
            << version;
    // The current system's suffix is expected to be this fixed text, so the result does not vary
    // with the machine running the tests.
    EXPECT_EQ(GVApplicationDiagnostics::systemSuffix(), QStringLiteral("MacOS26"));
}

TEST(GVRegressionRun, AnUndoStackThatNeverEndsIsCaughtAfter501Steps) {
    // Tries both sides of the limit, each with a new document: 500 undo steps are taken back and
    // pass, and one more ends the run with the failure text.
    for (const int steps : {500, 501}) {
        RegressionFixture f;
        for (int i = 0; i < steps; ++i)
            f.flip();
        // An even number of flips gives the base picture back.
        const QString reference = steps % 2 ? "regression-flipped.png" : "regression-base.png";
        const QString failure = f.run(reference, true);
        if (steps == 500)
            EXPECT_TRUE(failure.isNull()) << failure.toStdString();
        else
            EXPECT_EQ(failure, QStringLiteral("Undo failure - we are caught in infinate undos?"));
    }
}

// The flip is made while registration is off, so the picture changes but the undo manager holds
// nothing that could reverse it. The reference still matches; the failure comes only when the
// state after undoing is compared with the document's file.
TEST(GVRegressionRun, AChangeThatUndoCannotTakeBackFailsTheUndoCheck) {
    RegressionFixture f;
    f.document->undoManager()->disableUndoRegistration();
    f.flip();
    // Balances the disable above, so that the undo check itself runs with registration working as
    // usual.
    f.document->undoManager()->enableUndoRegistration();
    const QString failure = f.run("regression-flipped.png", true);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Undo test fail: different pixel at: ")))
        << failure.toStdString();
    const QString undoResult = f.path("zell-undo-1.png");
    const QString file = f.path("regression-base.png");
    // Only the last three entries are checked, because the failed comparison opens files of its
    // own before the run adds these.
    EXPECT_EQ(f.opened.mid(f.opened.size() - 3),
              (QStringList{undoResult, file, f.path("regression-flipped.png")}));
    ASSERT_FALSE(f.comparisons.isEmpty());
    EXPECT_EQ(f.comparisons.last(), std::make_pair(undoResult, file));
}

// Saves the document in the native format before flipping it, so the saved state holds the
// unflipped picture that the undo has to get back to.
TEST(GVRegressionRun, ANativeDocumentIsUndoneToItsOwnPictureNotToItsFile) {
    RegressionFixture f;
    ns::Error error;
    const QString native = f.path("cat.orvia");
    ASSERT_TRUE(f.document->saveToFile(native, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs,
                                       &error))
        << error.description().toStdString();
    // Saving as a new file moves the document's path to it. The file lies in the same private
    // folder, so the reference beside it is still found.
    ASSERT_EQ(f.document->filePath(), native);
    f.flip();
    EXPECT_TRUE(f.run("regression-flipped.png", true).isNull());
    // The undone picture, written next to the run's other files under the native file's name.
    EXPECT_TRUE(QFileInfo::exists(f.path("orviatopng-cat.orvia.png")));
}

// Without a path the run falls back to the proposed save folder to find the reference, so the
// plain comparison still passes. The undo check needs a file to compare with and must answer a
// text instead.
TEST(GVRegressionRun, AnUntitledDocumentFailsTheUndoCheckWithAText) {
    RegressionFixture f;
    f.flip();
    f.document->setFilePath(QString());
    f.document->setProposedSaveDirectoryURL(QUrl::fromLocalFile(f.folder.path()));
    EXPECT_TRUE(f.run("regression-flipped.png", false).isNull()) << "the proposed folder holds the reference";
    EXPECT_EQ(f.run("regression-flipped.png", true),
              QStringLiteral("Undo test fail: the document has no file to undo to"));
}

} // namespace

namespace {

// No recorder is set up here, because the function that really opens documents is under test. It
// must return before the document is open and leave the work to the event loop.
TEST(GVDiagnosticsServices, TheDefaultOpenRequestsTheDocumentAndDoesNotWaitForIt) {
    ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
    GVRegisterAtStartup();
    QTemporaryDir folder;
    const QString path = folder.filePath("opened.png");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVIA_TEST_DATA_DIR "/regression-base.png"), path));
    // Answers the open document with this path, or a null pointer. The path lies in a new
    // temporary folder, so a document opened by another test cannot be taken for it.
    const auto isOpen = [&path] {
        for (const auto &document : GVDocumentController::gvshared().documents())
            if (document->filePath() == path) return document;
        return std::shared_ptr<GVDocument>();
    };
    GVDiagnosticsOpenDocument(path);
    EXPECT_FALSE(isOpen()) << "requested, not waited for";
    // Waits for at most ten turns of about 10 ms each and stops as soon as the document appears,
    // so a request that is never carried out fails the test instead of hanging it.
    for (int turn = 0; turn < 10 && !isOpen(); ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto document = isOpen();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->canvasSize(), QSizeF(12, 8));
    // The controller is shared by the whole test program, so the document is closed here instead
    // of being left in its list for later tests.
    document->close();
}

} // namespace
