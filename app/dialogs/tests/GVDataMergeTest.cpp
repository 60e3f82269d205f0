// Data merge on a real document window: a text box of identifier "Name", a bitmap layer "@photo" and the
// ramp layer underneath. Rows are previewed into the document, exported one file per row, and the
// palette on the canvas pages through them.

#include "../../foundation/tests/FoundationTestSupport.h"
#include "../../tools/tests/CropTestSupport.h"
#include "DialogTestSupport.h"

#include "dialogs/GVDataMergeAccessory.h"
#include "dialogs/GVDataMergeController.h"
#include "dialogs/GVDataMergePathControl.h"
#include "document/GVDocument.h"
#include "encoder/KLImageEncoder.h"
#include "foundation/GVLog.h"
#include "foundation/KLCSVReader.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "ns/Log.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "text/GVTextArea.h"

#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Both merged layers must fit inside this canvas, or composites would miss part of a change: the
// text box reaches x 105 and y 45, and the 20 by 20 picture at (30, 40) reaches (50, 60).
constexpr int W = 120, H = 80;

// Captures log lines from construction until destruction, so a test creates it just before the
// step whose logging it checks. The sink holds a pointer to this object, so the object must not be
// copied or moved. Several of them must end in reverse order of creation, because each puts back
// the sink it found.
struct LogLines {
    LogLines() {
        previous = ns::setLogSink([this](const QString &line) { lines << line; });
    }
    // The destructor body runs before the members are destroyed, so the sink is detached while the
    // list it appends to still exists.
    ~LogLines() { ns::setLogSink(previous); }
    // Matches a part of a line, so tests can ignore whatever else the log puts around the message.
    bool contains(const QString &part) const {
        for (const QString &line : lines)
            if (line.contains(part)) return true;
        return false;
    }
    QStringList lines;
    ns::LogSink previous;
};

QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return image;
}

// The fatal assertion leaves this helper only. The calling test carries on and fails later where
// it needs the picture.
void writePNG(const QString &path, const QImage &image) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

// Replaces an existing file, creating its folder first. The file is closed when the function
// returns, so the code under test reads the complete bytes.
void writeText(const QString &path, const QByteArray &text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The document of the tests, in a real window, with its CSV folder.
struct MergeWindow : AccessoryWindow {
    std::shared_ptr<GVShapeLayer> shapes;
    std::shared_ptr<GVTextArea> box;
    std::shared_ptr<GVBitmapLayer> photo;
    // The CSV goes into a subfolder of this one, which leaves room for a document beside the data,
    // above it, or in a sibling folder. Everything is removed together with the window.
    QTemporaryDir folder;
    AlertRecorder alerts;

    MergeWindow() : AccessoryWindow(QSize(W, H)) {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        GVTextRegister();
        GVInstallDialogs();
        // The placeholder is 20 by 20, a size neither CSV picture has. An opaque frame of (30, 40,
        // 20, 20) therefore proves that no row replaced it.
        photo = GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(solid(QSize(20, 20), Qt::blue)),
                                              QPointF(30, 40), document);
        photo->setLayerName(QStringLiteral("@photo"));
        document->baseGroup()->addLayer(photo);
        shapes = GVShapeLayer::layerWithSize(QSizeF(W, H), document);
        document->baseGroup()->addLayer(shapes);
        box = std::make_shared<GVTextArea>();
        box->setDocument(document);
        box->setBounds(QRectF(5, 5, 100, 40));
        box->setContents(QStringLiteral("Old"));
        // This identifier is what the "Name" column is matched against; the picture layer is
        // matched by its layer name instead.
        box->setMetadataIdentifier(QStringLiteral("Name"));
        shapes->addInGraphics(box);
        // The two pictures differ in size, 10 by 8 and 6 by 6, so the frame of the layer is enough
        // to tell which one a row has placed.
        writePNG(csvFolder() + "/faces/jo.png", solid(QSize(10, 8), Qt::red));
        writePNG(csvFolder() + "/faces/al.png", solid(QSize(6, 6), Qt::green));
        spin();
        // Building the document registers steps of its own. They are dropped after the event loop
        // has run, so tests that count or undo steps start from an empty history.
        document->undoManager()->removeAllActions();
    }
    // The runner belongs to the class and not to this document, so it would carry over into the
    // next test if it stayed set.
    ~MergeWindow() { GVDocument::setSavePanelRunner(nullptr); }

    QString csvFolder() const { return folder.filePath(QStringLiteral("data")); }
    // Writes the CSV into the CSV folder and attaches it to the document.
    std::shared_ptr<GVDataMergeController> attach(const QByteArray &csv, const QString &name = "rows.csv") {
        const QString path = csvFolder() + "/" + name;
        writeText(path, csv);
        // The reference is made relative to where the document is saved at this moment. With an
        // empty document path it is the absolute CSV path, so a test that wants a relative one has
        // to save first.
        document->makeMergeControllerWithURLData(
            GVDataMergeController::bookmarkDataForURL(QUrl::fromLocalFile(path), document->filePath()));
        auto controller = std::dynamic_pointer_cast<GVDataMergeController>(document->dataMergeController());
        // A fatal assertion cannot be used in a function that returns a value, so a failed cast is
        // reported here and the caller receives null.
        EXPECT_TRUE(controller);
        return controller;
    }
    // Renders the visible layers, shapes included, afresh on each call. Comparing two results
    // therefore shows whether the document's appearance changed between them.
    QImage composite() const {
        auto context = document->newContextRefUsingVisibleLayersIncludeShape(true, QColor());
        return context->createImage()->toQImage(QImage::Format_RGBA8888_Premultiplied);
    }
    // Runs the export into the folder and waits for its end. The summary lands in memory the completion
    // shares: an export that outlives a failed wait finishes into that, not into this returned frame.
    GVDataMergeController::ExportSummary exportInto(GVDataMergeController &controller, const QString &out,
                                                    const QString &type = QStringLiteral("public.png")) {
        // The optional separates "not finished yet" from "finished with an empty summary", which
        // an export without rows can produce.
        auto result = std::make_shared<std::optional<GVDataMergeController::ExportSummary>>();
        controller.batchExport(QUrl::fromLocalFile(out), {{KLImageEncodeUTI, type}},
                               [result](const GVDataMergeController::ExportSummary &s) { *result = s; });
        EXPECT_TRUE(foundation_test::spinUntil([&] { return result->has_value(); }, 30000));
        // After a timeout the caller gets a default summary, so its own checks fail normally
        // instead of reading an empty optional.
        return result->value_or(GVDataMergeController::ExportSummary());
    }
};

// Returns the largest difference of any single channel byte, 0 to 255: one byte of 200 against 203
// in otherwise equal images gives 3. Images of different size give 256, which exceeds every
// possible tolerance. Two null images count as equal, so a caller that loads a file has to check
// for null first.
int largestDifference(const QImage &a, const QImage &b) {
    if (a.size() != b.size()) return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row), *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

// Each row covers a parsing case: a comma inside quotes, a backslash followed by the letter n (two
// characters in the file, not a line break), and doubled quotes inside a quoted field. The first
// and third rows share a picture, so only the text and the file name tell them apart.
const QByteArray badges = "Name,@photo,#Filename\n"
                          "\"Smith, Jo\",faces/jo.png,badge-jo\n"
                          "Al\\nBert,faces/al.png,badge-al\n"
                          "\"Bo \"\"B\"\"\",faces/jo.png,badge-bo\n";

// ---- Preview ----

TEST(GVDataMerge, ARowShowsItsTextAndItsPictureAtTheLayersOpaqueOrigin) {
    MergeWindow w;
    auto controller = w.attach(badges);
    int posted = 0;
    auto &center = ns::NotificationCenter::defaultCenter();
    // Listening to this controller alone keeps the count exact, and the scoped observer ends
    // before the counter it refers to goes away.
    ns::ScopedObserver observer(
        center, center.addObserverForName(GVDataMergeControllerDidPageNotification, controller.get(),
                                          [&](const ns::Notification &) { ++posted; }));
    controller->reloadAndPreviewDataMerge();
    EXPECT_EQ(w.box->textString(), QStringLiteral("Smith, Jo"));
    // The new picture keeps the placeholder's top left corner but brings its own size; it is not
    // stretched to 20 by 20.
    EXPECT_EQ(w.photo->opaqueFrame(), QRectF(30, 40, 10, 8));
    EXPECT_EQ(posted, 1);
    // The name comes from the #Filename column without an extension, which the export adds
    // according to its file type.
    EXPECT_EQ(controller->filenameForRow(0), QStringLiteral("badge-jo"));

    controller->pageNext();
    EXPECT_EQ(w.box->textString(), QStringLiteral("Al\nBert")) << "backslash-n makes two lines";
    EXPECT_EQ(w.photo->opaqueFrame(), QRectF(30, 40, 6, 6));
    controller->pageNext();
    EXPECT_EQ(w.box->textString(), QStringLiteral("Bo \"\"B\"\"")) << "only the outer quotes go";
    EXPECT_EQ(posted, 3);
    controller->pageNext();
    EXPECT_EQ(controller->currentRowIndex(), 2) << "next on the last row previews it again";
    EXPECT_EQ(posted, 4);
}

TEST(GVDataMerge, PagingFollowsTheRowsAndOutOfRangeDoesNothing) {
    MergeWindow w;
    auto controller = w.attach(badges);
    controller->reloadAndPreviewDataMerge();
    // Going back from the first row stays there, so the index never becomes -1.
    controller->pagePrevious();
    EXPECT_EQ(controller->currentRowIndex(), 0);
    controller->pageEnd();
    EXPECT_EQ(controller->currentRowIndex(), 2);
    controller->pagePrevious();
    EXPECT_EQ(controller->currentRowIndex(), 1);
    controller->pageStart();
    EXPECT_EQ(controller->currentRowIndex(), 0);
    // Valid indexes are 0 to 2 here. An index on either side of that range leaves the current row
    // alone instead of being moved to the nearest one.
    controller->previewRow(7);
    controller->previewRow(-1);
    EXPECT_EQ(controller->currentRowIndex(), 0);
}

TEST(GVDataMerge, AQuotedHeaderDoesNotMatchTheBareIdentifier) {
    MergeWindow w;
    // Data fields lose their outer quotes but header fields keep them. The column is therefore
    // called "Name" with the quotes included, which differs from the identifier of the box, and no
    // text is replaced.
    auto controller = w.attach("\"Name\"\nSomeone\n");
    controller->reloadAndPreviewDataMerge();
    EXPECT_EQ(w.box->textString(), QStringLiteral("Old"));
}

TEST(GVDataMerge, AMismatchedRowChangesNothingAndIsLogged) {
    MergeWindow w;
    auto controller = w.attach("Name,#Filename\nA,a\nB\n");
    controller->reloadAndPreviewDataMerge();
    // Installed after the first preview, so the message checked below can only come from paging to
    // the short row.
    LogLines log;
    controller->pageNext();
    EXPECT_EQ(w.box->textString(), QStringLiteral("A"));
    // The log counts data rows from 0, so row 1 is the line "B", with one field where the header
    // has two.
    EXPECT_TRUE(log.contains(QStringLiteral("Mismatched columns at row 1")));
    // A row that cannot be split into its columns has no file name of its own and falls back to
    // the document's name with the row index.
    EXPECT_EQ(controller->filenameForRow(1), w.document->displayName() + QStringLiteral("-DataMerge-1"));
}

TEST(GVDataMerge, AnImageOutsideTheCSVFolderIsReadOnlyAfterTheUserAllowsIt) {
    QTemporaryDir elsewhere;
    writePNG(elsewhere.filePath("x.png"), solid(QSize(4, 4), Qt::red));
    // Both rows lead to the same picture, one by absolute path and one by climbing out of the CSV
    // folder. Two steps up from "data" reach the parent of the temporary folder, where the other
    // temporary folder lies as well. One question must cover both spellings.
    const QByteArray csv = "@photo\n" + elsewhere.filePath("x.png").toUtf8() + "\n../../" +
                           QDir(elsewhere.path()).dirName().toUtf8() + "/x.png\n";
    {
        MergeWindow w;
        // The first button refuses the file and the second one allows it, as the two blocks show
        // by the picture that results.
        w.alerts.answers = {KLAlert::FirstButtonReturn};
        LogLines log;
        auto controller = w.attach(csv);
        controller->reloadAndPreviewDataMerge();
        ASSERT_EQ(w.alerts.seen.size(), 1u);
        EXPECT_TRUE(w.alerts.lastInformative().contains(elsewhere.filePath("x.png")));
        EXPECT_EQ(w.photo->opaqueFrame(), QRectF(30, 40, 20, 20)) << "the previous picture stays";
        EXPECT_TRUE(log.contains(QStringLiteral("lies outside the CSV file's folder")));
        // Reading the data again meets the same two paths, but the answer already given still
        // holds.
        controller->reloadDataMergeData();
        EXPECT_EQ(w.alerts.seen.size(), 1u) << "asked once for the file";
    }
    {
        // A new window with a new controller, so the refusal given in the first block has no
        // influence on this one.
        MergeWindow w;
        w.alerts.answers = {KLAlert::SecondButtonReturn};
        auto controller = w.attach(csv);
        controller->reloadAndPreviewDataMerge();
        EXPECT_EQ(w.photo->opaqueFrame(), QRectF(30, 40, 4, 4));
    }
}

TEST(GVDataMerge, ALinkInsideTheFolderToAFileElsewhereCountsAsElsewhere) {
    QTemporaryDir elsewhere;
    writePNG(elsewhere.filePath("x.png"), solid(QSize(4, 4), Qt::red));
    MergeWindow w;
    QDir().mkpath(w.csvFolder());
    // The path of the link lies inside the CSV folder and only its target does not. The check must
    // therefore follow links before comparing folders.
    ASSERT_TRUE(QFile::link(elsewhere.filePath("x.png"), w.csvFolder() + "/link.png"));
    auto controller = w.attach("@photo\nlink.png\n");
    controller->reloadAndPreviewDataMerge();
    EXPECT_EQ(w.alerts.seen.size(), 1u);
    EXPECT_EQ(w.photo->opaqueFrame(), QRectF(30, 40, 20, 20));
}

// ---- Export ----

TEST(GVDataMerge, TheExportWritesOneFilePerRowAsPreviewedAndLeavesTheDocumentAsItWas) {
    MergeWindow w;
    auto controller = w.attach(badges);
    controller->reloadAndPreviewDataMerge();
    // The export starts from the middle row, so a restore that simply returned to the first or
    // last row would be noticed.
    controller->pageNext();
    w.spin();
    w.document->undoManager()->removeAllActions();
    const QImage before = w.composite();
    std::vector<QImage> previews;
    // The expected pictures come from the preview itself, which ties the exported files to what
    // the user sees for each row.
    for (qint64 row = 0; row < 3; ++row) {
        controller->previewRow(row);
        previews.push_back(w.composite());
    }
    w.document->undoManager()->undo();
    // Returns the document to the row that was showing when the "before" picture was taken,
    // whatever the undo brought back.
    controller->previewRow(1);
    w.spin();
    w.document->undoManager()->removeAllActions();
    const int undoSteps = w.document->undoManager()->undoCount();

    QTemporaryDir out;
    const auto summary = w.exportInto(*controller, out.path());
    ASSERT_EQ(summary.writtenFiles.size(), 3);
    const QStringList names = {"badge-jo.png", "badge-al.png", "badge-bo.png"};
    for (int row = 0; row < 3; ++row) {
        const QImage written(out.filePath(names[row]));
        ASSERT_FALSE(written.isNull()) << names[row].toStdString();
        // A difference of 1 is tolerated because PNG stores colour without premultiplied alpha,
        // and converting there and back can round a channel by one step.
        EXPECT_LE(largestDifference(written, previews[size_t(row)]), 1) << names[row].toStdString();
    }
    EXPECT_TRUE(w.alerts.seen.empty());
    EXPECT_EQ(w.document->undoManager()->undoCount(), undoSteps);
    EXPECT_EQ(controller->currentRowIndex(), 1);
    EXPECT_EQ(w.box->textString(), QStringLiteral("Al\nBert"));
    // No file lies between these two pictures, so they have to match exactly.
    EXPECT_LE(largestDifference(w.composite(), before), 0);
}

TEST(GVDataMerge, ACancelledExportKeepsItsFilesAndStillRestoresTheDocument) {
    MergeWindow w;
    auto controller = w.attach(badges);
    controller->reloadAndPreviewDataMerge();
    w.spin();
    w.document->undoManager()->removeAllActions();
    const QImage before = w.composite();
    // Cancelling while row 1 is in progress does not discard that row: the files for rows 0 and 1
    // exist afterwards, and row 2 is never written.
    controller->exportRowHook = [&](qint64 row) {
        if (row == 1) controller->cancelExport();
    };
    QTemporaryDir out;
    const auto summary = w.exportInto(*controller, out.path());
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);
    // The history was emptied before the export, so any step left by its previews would show up
    // here.
    EXPECT_EQ(w.document->undoManager()->undoCount(), 0);
    EXPECT_EQ(controller->currentRowIndex(), 0);
    EXPECT_EQ(w.box->textString(), QStringLiteral("Smith, Jo"));
    EXPECT_LE(largestDifference(w.composite(), before), 0);
}

TEST(GVDataMerge, AfterAnExportTheUndoAndRedoStepsAreThoseFromBefore) {
    MergeWindow w;
    auto controller = w.attach(badges);
    controller->reloadAndPreviewDataMerge();
    // Running the event loop between the two previews makes them separate undo steps, so the undo
    // below goes back by one row only.
    w.spin();
    controller->pageNext();
    w.spin();
    auto *undo = w.document->undoManager();
    undo->undo();
    w.spin();
    ASSERT_EQ(w.box->textString(), QStringLiteral("Smith, Jo"));
    const int undoSteps = undo->undoCount(), redoSteps = undo->redoCount();
    // Without a redo step the comparison after the export would prove nothing. Redo is the
    // delicate side, since a new undoable edit commonly discards it, and an export previews every
    // row.
    ASSERT_GE(redoSteps, 1);
    const int changes = w.document->changeCount();

    QTemporaryDir out;
    ASSERT_EQ(w.exportInto(*controller, out.path()).writtenFiles.size(), 3);
    w.spin();
    EXPECT_EQ(undo->undoCount(), undoSteps);
    EXPECT_EQ(undo->redoCount(), redoSteps);
    // The previews must not make the document count as edited either.
    EXPECT_EQ(w.document->changeCount(), changes);
    EXPECT_EQ(w.box->textString(), QStringLiteral("Smith, Jo"));
    // The redo step from before the export is still the one that pages to the second row.
    undo->redo();
    w.spin();
    EXPECT_EQ(w.box->textString(), QStringLiteral("Al\nBert"));
}

TEST(GVDataMerge, AnExportThatChangedNothingTakesNoEarlierStepBack) {
    MergeWindow w;
    // Every row has one field where the header has two: the export previews nothing.
    auto controller = w.attach("Name,#Filename\nA\nB\n");
    bool undone = false;
    // An earlier step that reveals when it is undone. If the export always took back one step at
    // its end, even after previewing nothing, it would run this one and set the flag.
    w.document->undoManager()->registerUndoWithTarget(&undone, [&] { undone = true; });
    w.spin();
    ASSERT_EQ(w.document->undoManager()->undoCount(), 1);
    QTemporaryDir out;
    const auto summary = w.exportInto(*controller, out.path());
    EXPECT_EQ(summary.skippedRows.size(), 2);
    EXPECT_FALSE(undone);
    EXPECT_EQ(w.document->undoManager()->undoCount(), 1);
}

TEST(GVDataMerge, WithoutAFilenameColumnTheFilesAreNamedAfterTheDocument) {
    MergeWindow w;
    // Saving gives the document the display name "Card", the stem of the default file names. It
    // happens before the CSV is attached, so the reference can be stored relative to the document.
    const QString card = w.folder.filePath("Card.orvia");
    ns::Error error;
    ASSERT_TRUE(
        w.document->saveToFile(card, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs, &error));
    auto controller = w.attach("Name\nA\nB\n");
    QTemporaryDir out;
    w.exportInto(*controller, out.path());
    // The default names count data rows from 0, so two rows give the numbers 0 and 1.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files),
              QStringList({"Card-DataMerge-0.png", "Card-DataMerge-1.png"}));
}

TEST(GVDataMerge, AHeaderOnlyFileExportsNothingAndShowsNoSheet) {
    MergeWindow w;
    auto controller = w.attach("Name,#Filename\n");
    QStringList console;
    // The message goes to the console handler and not to the log sink, so it is caught here. The
    // handler refers to a local list and is put back right after the export, before any check can
    // end the test.
    auto previous = GVSetLogConsoleHandler([&](const QString &text, bool) { console << text; });
    QTemporaryDir out;
    const auto summary = w.exportInto(*controller, out.path());
    GVSetLogConsoleHandler(previous);
    // The completion is called even though no export begins, which is why the wait in the helper
    // ends. This flag is what tells such a run from one that started.
    EXPECT_FALSE(summary.started);
    // This compares whole entries of the list, so the text has to match exactly.
    EXPECT_TRUE(console.contains(QStringLiteral("Unable to export because there are no rows to merge")));
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ns::attachedSheet(w.window), nullptr);
}

TEST(GVDataMerge, NamesFromTheFileStayInsideTheFolderAndNeverOverwriteEachOther) {
    MergeWindow w;
    // By row index: 0 and 1 have their slashes turned into hyphens and the leading dots dropped
    // ("../x" becomes "-x"), 2 keeps "same", and 3 becomes "same 2". An empty name in 4 and a name
    // of only dots in 6 fall back to the document's name. Index 5 has one field too few and is
    // skipped, yet it still uses up its number.
    auto controller = w.attach("Name,#Filename\n"
                               "a,../x\n"
                               "b,/etc/y\n"
                               "c,same\n"
                               "d,same\n"
                               "e,\"\"\n"
                               "f\n"
                               "g,..\n");
    QTemporaryDir out;
    const auto summary = w.exportInto(*controller, out.path());
    const QString base = w.document->displayName();
    QStringList expected = {"-x.png",
                            "-etc-y.png",
                            "same.png",
                            "same 2.png",
                            base + "-DataMerge-4.png",
                            base + "-DataMerge-6.png"};
    // The document's display name decides where its files fall in the order, so the expected list
    // is sorted to match the folder listing.
    expected.sort();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_EQ(summary.skippedRows, QList<qint64>({5}));
    // Rows 0, 1, 3, 4 and 6 count as renamed, because their files do not carry the name given in
    // the CSV. Only "same" in row 2 is used as written.
    EXPECT_EQ(summary.renamedRows.size(), 5);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(out.path()).absolutePath() + "/x.png"));
    ASSERT_EQ(w.alerts.seen.size(), 1u);
    EXPECT_EQ(w.alerts.lastMessage(), QStringLiteral("Data Merge Export finished"));
    // The alert counts rows from 1 for the user, so index 5 in the summary appears as row 6.
    EXPECT_TRUE(w.alerts.lastInformative().contains(QStringLiteral("Row 6 was skipped")));
    EXPECT_TRUE(w.alerts.lastInformative().contains(QStringLiteral("same 2")));
}

TEST(GVDataMerge, AWriteThatFailsEndsWithTheErrorAlert) {
    MergeWindow w;
    auto controller = w.attach(badges);
    // A folder that cannot take files: its path runs through a regular file.
    const QString blocker = w.folder.filePath("blocker");
    writeText(blocker, "not a folder");
    const auto summary = w.exportInto(*controller, blocker + "/out");
    // One error per row: a failed write does not stop the rows after it, and all failures are
    // gathered into a single alert.
    EXPECT_EQ(summary.errors.size(), 3);
    ASSERT_EQ(w.alerts.seen.size(), 1u);
    EXPECT_EQ(w.alerts.lastMessage(), QStringLiteral("Data Merge Export finished with 3 errors"));
    // No row was previewed before this export, so the original text has to come back, not that of
    // the first row.
    EXPECT_EQ(w.box->textString(), QStringLiteral("Old"));
}

// ---- The native file ----

TEST(GVDataMerge, TheNativeFileRemembersItsCSVAlsoWhenBothMoveTogether) {
    QTemporaryDir moved;
    QString saved;
    {
        MergeWindow w;
        auto controller = w.attach(badges);
        // The document is saved right beside its CSV, so the stored reference is only the file
        // name.
        saved = w.csvFolder() + "/Card.orvia";
        ns::Error error;
        ASSERT_TRUE(w.document->saveToFile(saved, GVOrviaTypeIdentifier,
                                           ns::Document::SaveOperationType::SaveAs, &error))
            << error.description().toStdString();
        auto reopened = GVDocument::create();
        ASSERT_TRUE(reopened->initWithContentsOfFile(saved, GVOrviaTypeIdentifier, &error));
        auto again = std::dynamic_pointer_cast<GVDataMergeController>(reopened->dataMergeController());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->dataMergeURLData(), QByteArray("rows.csv")) << "stored relative to the document";
        EXPECT_EQ(again->resolvedDataMergeURL(), QUrl::fromLocalFile(w.csvFolder() + "/rows.csv"));
        reopened->close();
        // The document and its CSV move together.
        ASSERT_TRUE(QDir().rename(w.csvFolder(), moved.filePath("data")));
    }
    auto reopened = GVDocument::create();
    ns::Error error;
    ASSERT_TRUE(
        reopened->initWithContentsOfFile(moved.filePath("data/Card.orvia"), GVOrviaTypeIdentifier, &error));
    auto controller = std::dynamic_pointer_cast<GVDataMergeController>(reopened->dataMergeController());
    ASSERT_TRUE(controller);
    // The rows are loaded explicitly before they are counted, so the check covers reading the
    // moved CSV and not just the stored reference.
    controller->loadDataMergeData();
    EXPECT_EQ(controller->countOfRows(), 3u);
    reopened->close();
}

TEST(GVDataMerge, ACSVOutsideTheDocumentsFolderIsStoredAbsolute) {
    MergeWindow w;
    // "docs" and "data" are siblings, so a relative reference would have to climb out of the
    // document's folder; the absolute path is stored instead. A document one level higher has the
    // CSV beneath it and gets "data/rows.csv". The CSV is never written here, so the result
    // depends on the paths alone.
    const QString doc = w.folder.filePath("docs/Card.orvia");
    QDir().mkpath(QFileInfo(doc).absolutePath());
    const QString csv = w.csvFolder() + "/rows.csv";
    EXPECT_EQ(GVDataMergeController::bookmarkDataForURL(QUrl::fromLocalFile(csv), doc), csv.toUtf8());
    EXPECT_EQ(GVDataMergeController::bookmarkDataForURL(QUrl::fromLocalFile(csv), QString()), csv.toUtf8());
    EXPECT_EQ(
        GVDataMergeController::bookmarkDataForURL(QUrl::fromLocalFile(csv), w.folder.filePath("Card.orvia")),
        QByteArray("data/rows.csv"));
}

// ---- The script merge ----

TEST(GVDataMerge, TheScriptMergeWritesOnePNGPerMerchantInsideTheFolder) {
    MergeWindow w;
    QTemporaryDir out;
    LogLines log;
    QStringList console;
    auto previous = GVSetLogConsoleHandler([&](const QString &text, bool) { console << text; });
    // The Merchant column supplies the file names, cleaned as in the export: "../shop" becomes
    // "-shop" and so does not collide with "shop". Di has an empty merchant and takes the
    // document's name with data row index 3. Bob's row lacks a field and writes no file, leaving
    // three files.
    const int files = w.document->parseCSVString(QStringLiteral("Name,Merchant\n"
                                                                "\"Ann\",../shop\n"
                                                                "Bob\n"
                                                                "Cy,shop\n"
                                                                "Di,\n"),
                                                 out.path());
    GVSetLogConsoleHandler(previous);
    EXPECT_EQ(files, 3);
    const QString base = w.document->displayName();
    QStringList expected = {"-shop.png", "shop.png", base + "-DataMerge-3.png"};
    expected.sort();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), expected);
    // This message counts lines from 1 with the header included, so Bob, at data index 1, is on
    // row 3.
    EXPECT_TRUE(
        console.contains(QStringLiteral("DataMerge: Wrong number of columns in row 3. Expected 2 got 1")));
    // Unlike the batch export, this merge does not put the earlier contents back.
    EXPECT_EQ(w.box->textString(), QStringLiteral("Di")) << "the document keeps the last row";
}

// ---- The palette ----

struct PaletteWindow : MergeWindow {
    // Opens the palette as a canvas accessory and runs the event loop so that it is in place. The
    // result is null if the canvas shows no accessory of this type.
    std::shared_ptr<GVDataMergeAccessory> open() {
        canvas->showDataMergePalette();
        spin();
        return std::dynamic_pointer_cast<GVDataMergeAccessory>(canvas->currentAccessory());
    }
    // Puts the path into the control and then triggers its action by hand, which gives the effect
    // of picking a file without opening a panel.
    void choose(GVDataMergeAccessory &palette, const QString &path) {
        palette.pathControl()->setURL(QUrl::fromLocalFile(path));
        palette.pathControlAction();
        spin();
    }
};

// A copy of the palette's state at one moment. It does not follow later changes, so it has to be
// taken again after each click.
struct Buttons {
    bool start, previous, next, end, exporting;
    QString info;
};

Buttons buttonsOf(const GVDataMergeAccessory &palette) {
    // The values are assigned by position and must stay in the order in which the struct declares
    // its fields.
    return {palette.startButton()->isEnabled(),  palette.previousButton()->isEnabled(),
            palette.nextButton()->isEnabled(),   palette.endButton()->isEnabled(),
            palette.exportButton()->isEnabled(), palette.infoLabel()->text()};
}

TEST(GVDataMergePalette, PagesThroughTheRowsOfTheChosenFile) {
    PaletteWindow w;
    auto palette = w.open();
    ASSERT_TRUE(palette);
    EXPECT_EQ(w.palette->currentPaletteView(), palette->paletteView());
    Buttons b = buttonsOf(*palette);
    EXPECT_FALSE(b.start || b.previous || b.next || b.end || b.exporting) << "no file yet";
    writeText(w.csvFolder() + "/rows.csv", badges);
    w.choose(*palette, w.csvFolder() + "/rows.csv");
    EXPECT_EQ(palette->columnNamesLabel()->text(), QStringLiteral("Columns: Name, @photo, #Filename"));
    b = buttonsOf(*palette);
    // On the first of three rows only the forward buttons and the export make sense; on the last
    // row it is the other way round for the paging buttons.
    EXPECT_TRUE(b.next && b.end && b.exporting);
    EXPECT_FALSE(b.start || b.previous);
    // The label counts from 1, while the controller's row index starts at 0.
    EXPECT_EQ(b.info, QStringLiteral("1 of 3 rows"));
    EXPECT_EQ(w.box->textString(), QStringLiteral("Smith, Jo"));

    QTest::mouseClick(palette->endButton(), Qt::LeftButton);
    b = buttonsOf(*palette);
    EXPECT_FALSE(b.next || b.end);
    EXPECT_TRUE(b.start && b.previous);
    EXPECT_EQ(b.info, QStringLiteral("3 of 3 rows"));
    EXPECT_EQ(w.box->textString(), QStringLiteral("Bo \"\"B\"\""));
    QTest::mouseClick(palette->previousButton(), Qt::LeftButton);
    EXPECT_EQ(buttonsOf(*palette).info, QStringLiteral("2 of 3 rows"));
}

TEST(GVDataMergePalette, AfterAnExportItShowsTheRowTheDocumentShows) {
    PaletteWindow w;
    auto palette = w.open();
    writeText(w.csvFolder() + "/rows.csv", badges);
    w.choose(*palette, w.csvFolder() + "/rows.csv");
    // Moves to the second row before exporting. The export runs through all three rows, so a
    // palette that merely followed it would end up at "3 of 3 rows".
    palette->nextCSVRow();
    QTemporaryDir out;
    w.exportInto(*palette->dataMergeController(), out.path());
    EXPECT_EQ(buttonsOf(*palette).info, QStringLiteral("2 of 3 rows"));
    EXPECT_TRUE(palette->nextButton()->isEnabled());
}

TEST(GVDataMergePalette, ReopeningKeepsTheRowShown) {
    PaletteWindow w;
    auto palette = w.open();
    writeText(w.csvFolder() + "/rows.csv", badges);
    w.choose(*palette, w.csvFolder() + "/rows.csv");
    palette->nextCSVRow();
    w.canvas->showDataMergePalette();
    EXPECT_EQ(w.canvas->currentAccessory(), palette) << "asked again while shown: nothing happens";
    palette->cancelOperation(w.canvas);
    w.spin();
    EXPECT_EQ(w.canvas->currentAccessory(), nullptr);
    // Lets go of the test's own reference to the closed palette. The row and path shown after
    // reopening then have to come from what the document keeps.
    palette.reset();
    auto again = w.open();
    ASSERT_TRUE(again);
    EXPECT_EQ(buttonsOf(*again).info, QStringLiteral("2 of 3 rows"));
    EXPECT_EQ(w.box->textString(), QStringLiteral("Al\nBert"));
    EXPECT_EQ(again->pathControl()->URL(), QUrl::fromLocalFile(w.csvFolder() + "/rows.csv"));
}

TEST(GVDataMergePalette, SavingOrSwitchingToolsNeitherAsksNorClosesIt) {
    PaletteWindow w;
    int asked = 0;
    // Replaces the question dialog for all accessories and counts each time one would appear, so
    // the test can show that none did.
    GVCanvasAccessoryBase::alertRunner() = [&](const QString &, const QString &, const QStringList &) {
        ++asked;
        return 1000;
    };
    auto palette = w.open();
    // Starts as false so that the check below passes only if the call itself allows the save to go
    // on.
    bool goOn = false;
    EXPECT_TRUE(w.canvas->endCurrentAccessoryWidgetForAction(QStringLiteral("saveDocument:"), &goOn));
    EXPECT_TRUE(goOn);
    EXPECT_FALSE(palette->needsToFinish());
    // Picks whichever of the two tools is not selected now, so that this is a real switch: 20
    // changes to 1, and anything else changes to 20.
    w.palette->setSelectedToolTag(w.palette->selectedToolTag() == 20 ? 1 : 20);
    w.spin();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(w.canvas->currentAccessory(), palette);
    // Clicks on the canvas are not claimed by this accessory, so it can stay open while other
    // tools are used.
    EXPECT_FALSE(palette->acceptsMouseDownInCanvas(w.canvas));
}

TEST(GVDataMergePalette, TakesADroppedFileAndRefusesADropOfText) {
    PaletteWindow w;
    auto palette = w.open();
    writeText(w.csvFolder() + "/rows.csv", badges);
    QMimeData text;
    // The text looks like CSV content on purpose: only a file may be dropped, however plausible
    // the text is.
    text.setText(QStringLiteral("Name\nnot a file\n"));
    QDropEvent textDrop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The event is handed over through the QObject base because QWidget declares its own event
    // function as protected.
    static_cast<QObject *>(palette->pathControl())->event(&textDrop);
    EXPECT_FALSE(textDrop.isAccepted());
    // Refusing the drop must also leave the document without a merge controller, not just with an
    // empty one.
    EXPECT_EQ(w.document->dataMergeController(), nullptr);

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(w.csvFolder() + "/rows.csv")});
    QDropEvent fileDrop(QPointF(5, 5), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject *>(palette->pathControl())->event(&fileDrop);
    EXPECT_TRUE(fileDrop.isAccepted());
    EXPECT_EQ(buttonsOf(*palette).info, QStringLiteral("1 of 3 rows"));
    ns::MenuItem item(QStringLiteral("Export with Data Merge…"), QStringLiteral("dataMergeExportAction:"));
    // Once a file with rows is attached through the palette, the document enables its own export
    // menu item too.
    EXPECT_TRUE(w.document->validateMenuItem(&item));
}

TEST(GVDataMergePalette, TheChooseButtonOpensTheFilePanel) {
    PaletteWindow w;
    auto palette = w.open();
    writeText(w.csvFolder() + "/rows.csv", badges);
    int panels = 0;
    // Replaces the file panel, which would otherwise wait for a user, and returns the path at
    // once.
    GVDataMergePathControl::openPanelRunner() = [&](QWidget *) {
        ++panels;
        return w.csvFolder() + "/rows.csv";
    };
    QTest::mouseClick(palette->pathControl()->chooseButton(), Qt::LeftButton);
    // The runner is shared by all path controls and refers to locals of this test, so it is
    // removed before they go out of scope.
    GVDataMergePathControl::openPanelRunner() = nullptr;
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(buttonsOf(*palette).info, QStringLiteral("1 of 3 rows"));
}

} // namespace
