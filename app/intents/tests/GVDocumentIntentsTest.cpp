// The intents that export, overlay, change text, compare and close: each on small files.

#include "IntentTestSupport.h"
#include "dialogs/GVImageDiffWindowController.h"
#include "document/GVNativeFormat.h"
#include "export/GVWebExportController.h"
#include "graphics/GVShapeLayer.h"
#include "intents/GVAutoAdjustImage.h"
#include "intents/GVCallActionBarEntry.h"
#include "intents/GVCloseImage.h"
#include "intents/GVCompareImages.h"
#include "intents/GVExportImageWithPreset.h"
#include "intents/GVOverlayImage.h"
#include "intents/GVReplaceText.h"
#include "intents/GVSetTextWithID.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"
#include "ns/tests/LogTestSupport.h"
#include "text/GVTextArea.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

using Returning = GVExportImageReturningAppEnum;

// Gives the export tests two stored presets: "Plain" with no settings, and "Photo" as JPEG with a
// compression amount of 0.8.
class ExportTest : public IntentTest {
protected:
    // A destination apart from the source images, so that an exported picture.png cannot land on
    // the picture.png it came from. The folder is deleted with the fixture.
    QTemporaryDir out;
    void SetUp() override {
        IntentTest::SetUp();
        // A fatal failure here keeps the test body from running, so no test goes on without its
        // presets.
        ASSERT_TRUE(GVWebExportController::storeWebExportPresets(
            {{QStringLiteral("Plain"), QVariantMap{}},
             {QStringLiteral("Photo"), QVariantMap{{QStringLiteral("uti"), QStringLiteral("public.jpeg")},
                                                   {QStringLiteral("compressionAmount"), 0.8}}}}));
    }
};

// The preset is looked up before any image is opened. Both the missing and the unknown name must
// leave the open count at 0, which is checked once after the two runs.
TEST_F(ExportTest, NoPresetOrAnUnknownOneGivesNothingAndOpensNothing) {
    const QString file = writePNG(QStringLiteral("a.png"), QSize(20, 10), Qt::red);
    GVExportImageWithPreset intent;
    intent.inputImages = {file};
    EXPECT_TRUE(intent.perform().files.isEmpty());
    intent.inputExportPresetType = QStringLiteral("Gone");
    EXPECT_TRUE(intent.perform().files.isEmpty());
    EXPECT_EQ(openCount(), 0u);
    EXPECT_TRUE(GVExportImageWithPreset::suggestedPresetNames().contains(QStringLiteral("Photo")));
}

// One intent object is run three times with changed settings, so the destination folder set first
// applies to the later runs too.
TEST_F(ExportTest, ThePresetsTypeIsWrittenIntoTheFolderAndTheResultIsAsAsked) {
    const QString file = writePNG(QStringLiteral("picture.png"), QSize(20, 10), Qt::red);
    GVExportImageWithPreset intent;
    intent.inputImages = {file};
    intent.inputExportPresetType = QStringLiteral("Photo");
    intent.inputDestinationPath = out.path();
    intent.inputImageReturning = Returning::exported;
    const GVIntentResult exported = intent.perform();
    ASSERT_EQ(exported.files.size(), 1);
    // Only the folder and base name are compared, leaving the extension open. The next check asks
    // the image reader for the format instead.
    EXPECT_TRUE(exported.files[0].startsWith(out.path() + QStringLiteral("/picture.")));
    EXPECT_EQ(QImageReader(exported.files[0]).format(), QByteArray("jpeg"));
    EXPECT_EQ(QImage(exported.files[0]).size(), QSize(20, 10));
    // The document is still open because closing after export was not requested. Its clean state
    // shows that exporting is not counted as an edit.
    EXPECT_FALSE(openDocument(file)->isDocumentEdited()) << "the document is not changed";

    // Without a type the preset writes PNG; with original the result is the source file.
    intent.inputExportPresetType = QStringLiteral("Plain");
    // This setting changes only what is returned. The export is still written, as the check for
    // picture.png in the destination shows.
    intent.inputImageReturning = Returning::original;
    EXPECT_EQ(intent.perform().files, QStringList{file});
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("picture.png"))));
    // With no choice of what to return, the result is empty although the export itself has a valid
    // preset and folder.
    intent.inputImageReturning = std::nullopt;
    EXPECT_TRUE(intent.perform().files.isEmpty());
}

TEST_F(ExportTest, TheSameFileTwiceIsExportedTwiceAndCloseAfterExportClosesIt) {
    const QString file = writePNG(QStringLiteral("twice.png"), QSize(8, 8), Qt::blue);
    GVExportImageWithPreset intent;
    // The list is not reduced to distinct files: two entries give two results. Both name the same
    // path, so the second export does not get a numbered name, and the document opened for the
    // first entry serves the second.
    intent.inputImages = {file, file};
    intent.inputExportPresetType = QStringLiteral("Plain");
    intent.inputDestinationPath = out.path();
    intent.inputImageReturning = Returning::exported;
    const QString written = out.filePath(QStringLiteral("twice.png"));
    EXPECT_EQ(intent.perform().files, (QStringList{written, written}));
    EXPECT_EQ(openCount(), 1u) << "opened once";
    intent.inputImages = {file};
    // The document is still open from the run before, so this also covers closing a document that
    // the run did not open itself.
    intent.inputCloseAfterExport = true;
    EXPECT_EQ(intent.perform().files, QStringList{written});
    EXPECT_FALSE(openDocument(file)) << "closed";
}

TEST_F(ExportTest, AFolderThatCannotBeWrittenCostsALineAndReturnsNothing) {
    const QString file = writePNG(QStringLiteral("a.png"), QSize(8, 8), Qt::blue);
    GVExportImageWithPreset intent;
    intent.inputImages = {file};
    intent.inputExportPresetType = QStringLiteral("Plain");
    // None of the three nested folders exists, and the intent is expected to fail on them instead
    // of creating them.
    intent.inputDestinationPath = out.filePath(QStringLiteral("no/such/folder"));
    intent.inputImageReturning = Returning::exported;
    EXPECT_TRUE(intent.perform().files.isEmpty());
    // One image that cannot be written gives exactly one log line. Only its beginning is compared,
    // as the rest depends on the error.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("An unexpected error occurred: ")))
        << lines[0].toStdString();
}

// Runs the overlay intent four times on the same target and checks the newest top layer after each
// run.
TEST_F(IntentTest, OverlayStacksTheImageOnTopAtItsPlace) {
    const QString target = writePNG(QStringLiteral("target.png"), QSize(101, 60), Qt::white);
    const QString overlay = writePNG(QStringLiteral("mark.png"), QSize(50, 20), Qt::red);
    struct Case {
        GVCropPositionTypeAppEnum position;
        qint64 x, y;
        QPointF origin;
    };
    // With a 101 × 60 target and a 50 × 20 overlay, the centre is (101 - 50) / 2 = 25.5, expected
    // as 25, and (60 - 20) / 2 = 20. The offsets of 7 must be ignored there. The top right is 101
    // - 50 = 51 and 60 - 20 = 40, with y counted from the bottom. Only the custom position uses
    // the offsets, and they may be negative.
    const Case cases[] = {
        {GVCropPositionTypeAppEnum::center, 7, 7, {25, 20}},
        {GVCropPositionTypeAppEnum::topRight, 0, 0, {51, 40}},
        {GVCropPositionTypeAppEnum::custom, 0, 0, {0, 0}},
        {GVCropPositionTypeAppEnum::custom, -5, 12, {-5, 12}},
    };
    AlertAnswers answers;
    for (const Case &c : cases) {
        SCOPED_TRACE(GVCropPositionTypes().rawValue(c.position).toStdString());
        GVOverlayImage intent;
        intent.inputImages = {target};
        intent.inputOverlayImage = overlay;
        intent.inputOpacity = 50;
        intent.inputPosition = c.position;
        intent.inputX = c.x;
        intent.inputY = c.y;
        ASSERT_TRUE(intent.perform().succeeded());
        const auto base = openDocument(target)->baseGroup();
        // The last layer in the list is the topmost, so this is the one the current run added.
        const auto top = std::dynamic_pointer_cast<GVBitmapLayer>(base->layers().back());
        ASSERT_TRUE(top);
        EXPECT_EQ(top->layerName(), QStringLiteral("mark.png"));
        EXPECT_EQ(top->drawDelta(), c.origin);
        EXPECT_FLOAT_EQ(top->opacity(), 0.5f);
    }
    // The document stays open between the runs, so the layers add up: one from the PNG and four
    // overlays make 5.
    EXPECT_EQ(openDocument(target)->baseGroup()->layers().size(), 5u);
}

// Covers both overlay failures, a missing path and a file that is no image, and the angle limit
// that applies before either of them.
TEST_F(IntentTest, OverlayLimitsTheRotationAndFailsWithoutAReadableOverlay) {
    const QString target = writePNG(QStringLiteral("target.png"), QSize(40, 40), Qt::white);
    // The name ends in .png but the content is plain text, so the path is accepted and the
    // decoding fails.
    const QString text = writeBytes(QStringLiteral("notes.png"), "no image");
    GVOverlayImage intent;
    intent.inputImages = {target};
    intent.inputAngle = 400;
    GVIntentResult result = intent.perform();
    // The overlay path is still unset, so this run fails, yet the field already holds the limited
    // angle.
    EXPECT_EQ(intent.inputAngle, 360);
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error->localizedText(), QStringLiteral("Error: Could not find overlay image URL."));
    intent.inputOverlayImage = text;
    intent.inputAngle = -400;
    result = intent.perform();
    EXPECT_EQ(intent.inputAngle, -360);
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error->localizedText(), QStringLiteral("Error: Could not read overlay image."));
    EXPECT_EQ(openCount(), 0u) << "nothing opened";
}

// A native document holding one shape layer with text boxes, saved to the folder and left open.
class TextTest : public IntentTest {
protected:
    std::shared_ptr<GVDocument> document;
    // In the order given to `makeDocument()`. The layer shares these objects, so the tests can
    // read the changed text here without searching the document.
    std::vector<std::shared_ptr<GVTextArea>> boxes;
    QString file;

    // The assertions in here only end this helper, not the calling test. Identifiers may repeat,
    // which lets one text go to several boxes.
    void makeDocument(const std::vector<std::pair<QString, QString>> &idsAndTexts) {
        document = openUntitled(QSizeF(200, 100), false);
        ASSERT_TRUE(document);
        const auto layer = GVShapeLayer::layerWithSize(QSizeF(200, 100), document);
        std::vector<GVGraphicPtr> graphics;
        for (const auto &[id, text] : idsAndTexts) {
            auto box = std::make_shared<GVTextArea>();
            box->setBounds(QRectF(10, 10, 150, 40));
            box->setString(text);
            // This is the identifier that the set text intent matches with its script ID.
            box->setMetadataIdentifier(id);
            boxes.push_back(box);
            graphics.push_back(box);
        }
        // The boxes go in without an undo step of their own, so that setup does not add to the
        // history the tests look at.
        layer->setGraphicsIgnoringUndo(graphics);
        document->baseGroup()->addLayer(layer);
        file = path(QStringLiteral("text.orvia"));
        ASSERT_TRUE(
            document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
        // The intents must find this very document as the open one for the path. If they loaded a
        // second copy, `boxes` would keep the old text and the tests would look at the wrong
        // objects.
        ASSERT_EQ(openDocument(file), document);
    }
};

// Boxes 0 and 2 share the identifier and must both change, while box 1 has another one and must
// keep its text.
TEST_F(TextTest, SetTextReachesEveryBoxOfTheIdentifierAndNamesTheStep) {
    makeDocument({{QStringLiteral("headline"), QStringLiteral("old")},
                  {QStringLiteral("other"), QStringLiteral("keep")},
                  {QStringLiteral("headline"), QStringLiteral("old too")}});
    GVSetTextWithID intent;
    intent.inputImages = {file};
    intent.inputScriptID = QStringLiteral("headline");
    intent.inputText = QStringLiteral("New words");
    const GVIntentResult result = intent.perform();
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.files, QStringList{file});
    EXPECT_EQ(boxes[0]->plainText(), QStringLiteral("New words"));
    EXPECT_EQ(boxes[1]->plainText(), QStringLiteral("keep"));
    EXPECT_EQ(boxes[2]->plainText(), QStringLiteral("New words"));
    // The event loop gets a turn before the undo name is read.
    spinEvents(10);
    EXPECT_EQ(document->undoManager()->undoActionName(),
              QStringLiteral("Set Text for Scripting ID 'headline'"));
    EXPECT_FALSE(document->isDocumentEdited()) << "saved";
}

// An intent with its default values has no identifier and no images, which is enough to reach the
// first failure.
TEST_F(TextTest, SetTextNeedsAnIdentifierAndPassesTheFormatInLowerCase) {
    GVSetTextWithID intent;
    const GVIntentResult result = intent.perform();
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error->localizedText(), QStringLiteral("Error: The Script ID is missing."));
    EXPECT_EQ(GVSetTextWithID::formatString(GVSetTextFormatTypeAppEnum::HTML), QStringLiteral("html"));
    EXPECT_EQ(GVSetTextWithID::formatString(GVSetTextFormatTypeAppEnum::markdown),
              QStringLiteral("markdown"));
    EXPECT_EQ(GVSetTextWithID::formatString(std::nullopt), QStringLiteral("plain"));
    // The raw value is in capitals, unlike the "html" passed to the text boxes. The two spellings
    // must not be mixed up.
    EXPECT_EQ(GVSetTextWithID::formats().fromRawValue(QStringLiteral("HTML")),
              GVSetTextFormatTypeAppEnum::HTML);
}

// The runs build on each other: the second works on the text that the first one left.
TEST_F(TextTest, ReplaceTextReplacesLiterallyWithCaseAndNeverInInsertedText) {
    makeDocument(
        {{QStringLiteral("a"), QStringLiteral("banana")}, {QStringLiteral("b"), QStringLiteral("Cat cat")}});
    GVReplaceText intent;
    intent.inputImages = {file};
    // No replacement is set yet, so "Cat cat" loses its first word and keeps the space. The
    // lower-case "cat" must not match.
    intent.inputSearchText = QStringLiteral("Cat");
    ASSERT_TRUE(intent.perform().succeeded());
    EXPECT_EQ(boxes[1]->plainText(), QStringLiteral(" cat")) << "no replacement deletes, with case";
    intent.inputSearchText = QStringLiteral("a");
    // The replacement contains the search text. Each of the three letters in "banana" is doubled
    // once, giving "baanaanaa"; searching the inserted text again would make it grow further.
    intent.inputReplaceText = QStringLiteral("aa");
    ASSERT_TRUE(intent.perform().succeeded());
    EXPECT_EQ(boxes[0]->plainText(), QStringLiteral("baanaanaa"));
    EXPECT_EQ(boxes[1]->plainText(), QStringLiteral(" caat"));
    spinEvents(10);
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Replace text"));

    // The replacement from the run before is still set, so the empty search text alone causes the
    // failure.
    intent.inputSearchText.clear();
    const GVIntentResult failed = intent.perform();
    ASSERT_FALSE(failed.succeeded());
    EXPECT_EQ(failed.error->localizedText(), QStringLiteral("Error: The Search Text is missing."));
}

// The two paths are handed on in order even when no comparison can be shown, so later steps still
// get them.
TEST_F(IntentTest, CompareOpensTheWindowForTwoImagesAndHandsBothOnWhatever) {
    const QString a = writePNG(QStringLiteral("a.png"), QSize(10, 10), Qt::red);
    const QString b = writePNG(QStringLiteral("b.png"), QSize(10, 10), Qt::blue);
    GVCompareImages intent;
    intent.inputImage1 = a;
    intent.inputImage2 = b;
    EXPECT_EQ(intent.perform().files, (QStringList{a, b}));
    EXPECT_TRUE(intent.openedWindow());
    // The window outlives `perform()`, so the test disposes of it. The deletion waits for the
    // event loop.
    if (auto *window = intent.openedWindow()) window->deleteLater();

    intent.inputImage2 = path(QStringLiteral("missing.png"));
    LogCapture log;
    EXPECT_EQ(intent.perform().files, (QStringList{a, intent.inputImage2}));
    // The same intent object opened a window before, so each run must reset this pointer and not
    // keep the earlier one.
    EXPECT_FALSE(intent.openedWindow());
    intent.inputImage1.clear();
    // An empty path keeps its place in the result, which therefore still has two entries.
    EXPECT_EQ(intent.perform().files, (QStringList{QString(), intent.inputImage2}));
}

// First closes by folder, then closes everything, and checks that the two intents differ in what
// they return.
TEST_F(IntentTest, CloseImageClosesTheOpenDocumentsOfAFolderWithoutSaving) {
    const QString a = writePNG(QStringLiteral("a.png"), QSize(10, 10), Qt::red);
    const QString b = writePNG(QStringLiteral("b.png"), QSize(10, 10), Qt::blue);
    const auto document = GVDocumentController::gvshared().klOpenDocAtURL(a);
    ASSERT_TRUE(document);
    // Marks the document as edited, so closing it has unsaved changes to drop.
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    LogCapture log;
    GVCloseImage close;
    close.inputImages = {folder.path()};
    EXPECT_TRUE(close.perform().files.isEmpty());
    EXPECT_FALSE(openDocument(a));
    // Image b was never opened here, but the folder contains it. The log line is thus written for
    // each file found, not just for open documents.
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Closing: ") + b)) << log.lines.join(u'\n').toStdString();

    GVDocumentController::gvshared().klOpenDocAtURL(b);
    GVCloseAllImages all;
    // The input names a while the open document is b. Closing everything ignores the input for the
    // choice of documents and only passes it on as the result.
    all.inputImages = {a};
    EXPECT_EQ(all.perform().files, QStringList{a});
    EXPECT_EQ(openCount(), 0u);
}

// An entry that is not found must be reported with its title and must leave the image file
// unwritten.
TEST_F(IntentTest, UseCommandBarFailsNamingTheTitleWhenTheLastImageFoundNothing) {
    const QString file = writePNG(QStringLiteral("a.png"), QSize(10, 10), Qt::red);
    const QDateTime before = modified(file);
    GVCallActionBarEntry intent;
    intent.inputImages = {file};
    intent.inputActionTitle = QStringLiteral("Qwxz Nothing Like This");
    GVIntentResult result = intent.perform();
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error->localizedText(),
              QStringLiteral("Error: Could not find the Command Bar entry Qwxz Nothing Like This."));
    // The unchanged modification time shows that the failed run did not save.
    EXPECT_EQ(modified(file), before);
    // Without images the loop never looks for an entry, and that counts as not found whatever the
    // title is.
    intent.inputImages.clear();
    intent.inputActionTitle = QStringLiteral("Flip Canvas Vertical");
    EXPECT_FALSE(intent.perform().succeeded()) << "nothing opened, nothing found";
}

// The picture has two close tones, (100, 100, 100) and (120, 110, 100). The test checks that the
// document ends up open and saved, not which colours result.
TEST_F(IntentTest, AutoEnhanceSavesEachImage) {
    const QString file = writePNG(QStringLiteral("dull.png"), QSize(16, 16), QColor(100, 100, 100),
                                  QRect(0, 0, 8, 16), QColor(120, 110, 100));
    GVAutoAdjustImage intent;
    intent.inputImages = {file};
    EXPECT_EQ(intent.perform().files, QStringList{file});
    ASSERT_TRUE(openDocument(file));
    EXPECT_FALSE(openDocument(file)->isDocumentEdited());
    // An intent without images has nothing to process and returns an empty list.
    GVAutoAdjustImage none;
    EXPECT_TRUE(none.perform().files.isEmpty());
}

} // namespace
