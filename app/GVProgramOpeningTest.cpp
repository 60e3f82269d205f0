// Opening files from File > Open… (Ctrl+O) and from outside: the failures each show an alert naming
// the file and the reason, and nothing else changes; the window's title is the document's file name
// and follows Save As.

#include "GVProgramTestSupport.h"
#include "database/KLDatabase.h"

#include "document/GVMiscDocument.h"
#include "io/ImageTypes.h"
#include "layers/GVGroupLayer.h"
#include "ns/Menu.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"
#include "ns/tests/LogTestSupport.h"
#include "shell/GVMainMenu.h"
#include "shell/GVStartWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyCombination>
#include <QTemporaryDir>

namespace {

class OpeningTest : public ProgramTest {
protected:
    QTemporaryDir folder;
    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A real JPEG of a small image, written by an untitled document.
    QByteArray jpegBytes() {
        auto document = openUntitled(QSizeF(64, 48), false);
        const QByteArray data = document->bitmapUsingType(io::kTypeJPEG, {});
        GVApplication::sharedApplication()->closeAllDocuments(GVApplication::UnsavedChanges::Discard);
        return data;
    }
};

TEST_F(OpeningTest, EveryFailedOpenShowsTheFileAndAReason) {
    const QByteArray jpeg = jpegBytes();
    ASSERT_GT(jpeg.size(), 100);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cut.jpg", jpeg.left(jpeg.size() / 2)},
        {"garbage.png", QByteArray(300, '\x5a')},
        {"noise.jpg", QByteArray("not a picture at all, only text")},
        {"drawing.svg", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                                   "<rect width=\"10\" height=\"10\"")},
        {"empty.tiff", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        const size_t before = GVDocumentController::gvshared().documents().size();
        LogCapture log;
        AlertAnswers alerts;
        delegate->openFiles({path});
        EXPECT_EQ(GVDocumentController::gvshared().documents().size(), before) << "nothing opened";
        ASSERT_EQ(alerts.asked.size(), 1);
        EXPECT_TRUE(alerts.asked[0].messageText.contains(QString::fromLatin1(c.name)));
        EXPECT_FALSE(alerts.asked[0].informativeText.trimmed().isEmpty());
        // The decoder's own words reach the user.
        if (QByteArray(c.name) == "cut.jpg") {
            EXPECT_TRUE(alerts.asked[0].informativeText.contains(QStringLiteral("JPEG")))
                << alerts.asked[0].informativeText.toStdString();
        }
        for (const QString &line : log.lines) {
            if (line.contains(QStringLiteral("Could not open"))) {
                EXPECT_FALSE(line.trimmed().endsWith(':')) << line.toStdString();
            }
        }
    }
}

TEST_F(OpeningTest, AnSVGFileOpensAsADocumentOfOneShapeLayer) {
    const QString path = write(QStringLiteral("drawing.svg"),
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\">"
                               "<rect width=\"2\" height=\"2\" fill=\"red\"/></svg>");
    // Without the import window: at the file's size, 72 dpi.
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("skipSVGOptionsOnOpen"));
    const size_t before = GVDocumentController::gvshared().documents().size();
    AlertAnswers alerts;
    delegate->openFiles({path});
    defaults.setBool(false, QStringLiteral("skipSVGOptionsOnOpen"));
    EXPECT_TRUE(alerts.asked.empty());
    const auto &documents = GVDocumentController::gvshared().documents();
    ASSERT_EQ(documents.size(), before + 1);
    const auto document = documents.back();
    EXPECT_EQ(document->canvasSize(), QSizeF(4, 3));
    ASSERT_EQ(document->baseGroup()->layers().size(), 1u);
    EXPECT_EQ(document->baseGroup()->layers().front()->layerName(), QStringLiteral("drawing"));
}

TEST_F(OpeningTest, CtrlOOpensTheChosenFilesInADocumentWindow) {
    const QString path = write(QStringLiteral("Photo.jpg"), jpegBytes());
    auto front = openUntitled(QSizeF(20, 20), false);
    int panels = 0;
    GVAppDelegate::commandHooks().runOpenPanel = [&] {
        ++panels;
        return QStringList{path};
    };
    EXPECT_TRUE(ns::Menu::mainMenu()->performKeyEquivalent(QKeyCombination(Qt::ControlModifier, Qt::Key_O)));
    EXPECT_EQ(panels, 1);
    auto opened = GVDocumentController::gvshared().documentForPath(path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(shownTitleOf(opened), QStringLiteral("Photo.jpg"));
}

TEST_F(OpeningTest, TheTitleIsTheFileNameAndFollowsSaveAs) {
    auto document = openUntitled(QSizeF(30, 20));
    // A new image is a change of its own until it is saved.
    EXPECT_EQ(shownTitleOf(document), QStringLiteral("Untitled*"));
    const QString psd = folder.filePath(QStringLiteral("Layered.psd"));
    ASSERT_TRUE(document->saveToFile(psd, QStringLiteral("com.adobe.photoshop-image"),
                                     ns::Document::SaveOperationType::SaveTo));
    GVApplication::sharedApplication()->closeAllDocuments(GVApplication::UnsavedChanges::Discard);

    AlertAnswers alerts;
    delegate->openFiles({psd});
    ASSERT_TRUE(alerts.asked.isEmpty()) << alerts.messages().join('\n').toStdString();
    ASSERT_EQ(GVDocumentController::gvshared().documents().size(), 1u);
    auto opened = GVDocumentController::gvshared().documents().front();
    // Read into a new image named after the file, which is not saved back to it: changed until saved.
    EXPECT_EQ(shownTitleOf(opened), QStringLiteral("Layered.psd*"));

    const QString saved = folder.filePath(QStringLiteral("Renamed.orvia"));
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &request) {
        EXPECT_EQ(request.proposedName, QStringLiteral("Layered"));
        return saved;
    });
    show(opened);
    ASSERT_TRUE(menuItem(QStringLiteral("saveDocumentAs:"))->sendAction());
    EXPECT_EQ(opened->filePath(), saved);
    EXPECT_EQ(shownTitleOf(opened), QStringLiteral("Renamed.orvia"));
}

// File > Open Recent lists the files opened, newest first, by name; choosing one opens it again, and
// Clear Menu empties the list, also for later runs.
TEST_F(OpeningTest, OpenRecentListsTheOpenedFilesAndClearMenuEmptiesIt) {
    GVStartWindow::clearRecentDocuments();
    const QByteArray jpeg = jpegBytes();
    const QString first = write(QStringLiteral("First.jpg"), jpeg);
    const QString second = write(QStringLiteral("Second.jpg"), jpeg);
    AlertAnswers alerts;
    delegate->openFiles({first});
    delegate->openFiles({second});
    GVApplication::sharedApplication()->closeAllDocuments(GVApplication::UnsavedChanges::Discard);
    ASSERT_TRUE(alerts.asked.isEmpty()) << alerts.messages().join('\n').toStdString();

    ns::Menu *recent = GVMainMenu::submenuNamed(QStringLiteral("recentItemsMenu"));
    ASSERT_TRUE(recent);
    auto listed = [&] {
        recent->updateItems();
        QStringList titles;
        for (ns::MenuItem *item : recent->items())
            titles << (item->isSeparatorItem() ? QStringLiteral("-")
                                               : item->title() + (item->isEnabled() ? "" : " (disabled)"));
        return titles;
    };
    EXPECT_EQ(listed(), QStringList({"Second.jpg", "First.jpg", "-", "Clear Menu"}));
    // Kept for the next run.
    GVStartWindow::saveRecentDocuments();
    GVDocumentController::gvshared().clearRecentDocuments();
    EXPECT_EQ(listed(), QStringList({"Second.jpg", "First.jpg", "-", "Clear Menu"}));

    ASSERT_TRUE(recent->itemAtIndex(1)->sendAction());
    auto opened = GVDocumentController::gvshared().documentForPath(first);
    ASSERT_TRUE(opened);
    EXPECT_EQ(shownTitleOf(opened), QStringLiteral("First.jpg"));
    EXPECT_EQ(listed(), QStringList({"First.jpg", "Second.jpg", "-", "Clear Menu"}));

    ASSERT_TRUE(recent->itemAtIndex(3)->sendAction());
    EXPECT_EQ(listed(), QStringList({"Clear Menu (disabled)"}));
    EXPECT_TRUE(GVStartWindow::recentDocumentPaths().isEmpty());
}

// A document saved under a new name is a recent document at once, ahead of the file it came from,
// and the list on disk has it before the program quits (a session that ends without quitting keeps
// it); a copy saved elsewhere (Save To) is not the document's file and is not listed.
TEST_F(OpeningTest, ADocumentSavedUnderANewNameJoinsTheRecentFilesOnDiskAtOnce) {
    GVStartWindow::clearRecentDocuments();
    const QString photo = write(QStringLiteral("Photo.jpg"), jpegBytes());
    AlertAnswers alerts;
    delegate->openFiles({photo});
    auto document = GVDocumentController::gvshared().documentForPath(photo);
    ASSERT_TRUE(document);
    const QString saved = QFileInfo(photo).absolutePath() + QStringLiteral("/Saved.orvia");
    const QString copy = QFileInfo(photo).absolutePath() + QStringLiteral("/Copy.orvia");
    ns::Error error;
    ASSERT_TRUE(document->saveToFile(copy, QStringLiteral("com.kestrelloom.orvia"),
                                     ns::Document::SaveOperationType::SaveTo, &error))
        << error.localizedDescription().toStdString();
    ASSERT_TRUE(document->saveToFile(saved, QStringLiteral("com.kestrelloom.orvia"),
                                     ns::Document::SaveOperationType::SaveAs, &error))
        << error.localizedDescription().toStdString();
    const QVariant onDisk =
        ns::PropertyList::propertyListWithContentsOfFile(GVStartWindow::recentDocumentsFilePath());
    EXPECT_EQ(onDisk.toStringList(), QStringList({saved, photo}));
    GVApplication::sharedApplication()->closeAllDocuments(GVApplication::UnsavedChanges::Discard);
    EXPECT_TRUE(alerts.asked.isEmpty()) << alerts.messages().join('\n').toStdString();
}

// An Orvia image whose shape layer cannot be read opens with that layer empty and kept as stored, and
// the user is told, naming the layer and the file, as for a bitmap layer.
TEST_F(OpeningTest, AShapeLayerThatCannotBeReadIsTold) {
    const QString drawing = write(QStringLiteral("drawing.svg"),
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\">"
                                  "<rect width=\"2\" height=\"2\" fill=\"red\"/></svg>");
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("skipSVGOptionsOnOpen"));
    AlertAnswers alerts;
    delegate->openFiles({drawing});
    defaults.setBool(false, QStringLiteral("skipSVGOptionsOnOpen"));
    ASSERT_FALSE(GVDocumentController::gvshared().documents().empty());
    const QString saved = folder.filePath(QStringLiteral("Sketch.orvia"));
    ns::Error error;
    ASSERT_TRUE(GVDocumentController::gvshared().documents().back()->saveToFile(
        saved, QStringLiteral("com.kestrelloom.orvia"), ns::Document::SaveOperationType::SaveAs, &error))
        << error.localizedDescription().toStdString();
    GVApplication::sharedApplication()->closeAllDocuments(GVApplication::UnsavedChanges::Discard);
    {
        auto db = KLDatabase::databaseWithPath(saved);
        ASSERT_TRUE(db->open());
        ASSERT_TRUE(db->executeUpdate(
            QStringLiteral("update layers set data = substr(data, 1, 40) where name = 'drawing'")));
        db->close();
    }
    ASSERT_TRUE(alerts.asked.isEmpty()) << alerts.messages().join('\n').toStdString();

    delegate->openFiles({saved});
    auto reopened = GVDocumentController::gvshared().documentForPath(saved);
    ASSERT_TRUE(reopened);
    QElapsedTimer waited;
    waited.start();
    while (alerts.asked.isEmpty() && waited.elapsed() < 5000)
        spinEvents(20);
    ASSERT_EQ(alerts.asked.size(), 1);
    const QString text = alerts.asked[0].informativeText;
    EXPECT_TRUE(text.contains(QStringLiteral("“Sketch.orvia”"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("“drawing”"))) << text.toStdString();
    ASSERT_EQ(reopened->baseGroup()->layers().size(), 1u);
    EXPECT_TRUE(reopened->baseGroup()->layers().front()->locked());
    GVApplication::sharedApplication()->closeAllDocuments(GVApplication::UnsavedChanges::Discard);
}

// Opening an SVG with Alt held rasterises it: the program's renderer makes a bitmap document of the
// SVG's rendered size, shown in its own window.
TEST_F(OpeningTest, AnSVGOpenedRasterisedBecomesABitmapDocumentOfItsRenderedSize) {
    ASSERT_TRUE(GVMiscDocument::services().renderSVGData) << "the program installs its SVG renderer";
    const size_t before = GVDocumentController::gvshared().documents().size();
    auto misc = GVMiscDocument::create();
    AlertAnswers alerts;
    misc->makeUntitledRasteredSVGDocumentFromData(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"37\" height=\"23\">"
        "<rect width=\"37\" height=\"23\" fill=\"#ff0000\"/></svg>");
    // The rendering runs in the background and hands its picture back to the main thread.
    QElapsedTimer waited;
    waited.start();
    while (GVDocumentController::gvshared().documents().size() == before && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(GVDocumentController::gvshared().documents().size(), before + 1);
    EXPECT_TRUE(alerts.asked.isEmpty()) << alerts.messages().join('\n').toStdString();
    auto opened = GVDocumentController::gvshared().documents().back();
    EXPECT_EQ(opened->canvasSize(), QSizeF(37, 23));
    EXPECT_TRUE(windowOf(opened));
}

} // namespace
