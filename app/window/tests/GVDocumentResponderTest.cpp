/*
 * Sends menu commands through the responder chain to a document in a window and checks what
 * reaches it: undo and redo, saving, the modified mark, item validation, merging and opening a
 * second view. Each test builds a DocumentWindow, whose window is made the key window so that the
 * chain starts there. Commands mostly go through its send, which also lets the event end so that
 * each command closes its own undo step. Validation is tested by building a menu item with an
 * action name and asking the chain about it, which may also rename the item. Hooks and alert
 * responders are global, so the tests that install them take them out again.
 */
#include "WindowTestSupport.h"

#include "document/GVDocumentActions.h"
#include "foundation/KLAlert.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "ns/Menu.h"
#include "ns/Responder.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "window/GVDocumentResponder.h"
#include "window/GVWindowController.h"
#include "window/GVWindowDocumentActions.h"

#include <QApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A document in its window over a fake canvas, the window being the key window of the chain.
struct DocumentWindow {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVWindowController> controller;

    DocumentWindow() {
        resetWindowTestState();
        GVRegisterWindowClasses();
        // The factory has to be in place before makeWindowControllers runs below, because the
        // window gets its canvas from it.
        GVWindowController::setCanvasFactory([](GVWindowController *, QWidget *parent) {
            return GVWindowCanvas{new QWidget(parent), std::make_shared<FakeCanvas>(), {}, {}};
        });
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(200, 100));
        auto layer = GVBitmapLayer::layerWithSize(QSizeF(200, 100), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        // Offscreen no window becomes key by itself, so the chain is told which one to start from.
        ns::setKeyWindowOverride(controller->window());
    }
    ~DocumentWindow() {
        // The override goes first, so that the chain no longer points at the window while it
        // closes.
        ns::setKeyWindowOverride(nullptr);
        closeTestDocumentWindow(controller, document);
    }
    // Sends the action as a menu item would, then lets the event end (undo steps close with it).
    bool send(const QString &action) {
        // The result tells only that something in the chain took the action, not that the command
        // did its work: a disabled crop and a failed save both return true in the tests below.
        const bool sent = ns::sendActionThroughChain(action, nullptr, nullptr);
        QCoreApplication::processEvents();
        return sent;
    }
};

TEST(GVDocumentResponder, UndoAndRedoReachTheDocumentThroughTheWindowAndNameTheStep) {
    DocumentWindow w;
    ns::MenuItem undo(QStringLiteral("Undo"), QStringLiteral("undo:"));
    ns::MenuItem redo(QStringLiteral("Redo"), QStringLiteral("redo:"));
    EXPECT_FALSE(ns::validateItem(&undo)) << "nothing to undo yet";

    ASSERT_TRUE(w.send(QStringLiteral("rotateImageLeft:")));
    // A quarter turn swaps 200 x 100 to 100 x 200, so the canvas size alone shows whether the
    // turn, its undo and its redo took effect.
    EXPECT_EQ(w.document->canvasSize(), QSizeF(100, 200));
    EXPECT_TRUE(ns::validateItem(&undo));
    // Validation also rewrites the title to name the step. Only the start is checked, since the
    // rest depends on the step's name.
    EXPECT_TRUE(undo.title().startsWith(QStringLiteral("Undo"))) << undo.title().toStdString();
    EXPECT_FALSE(ns::validateItem(&redo));

    ASSERT_TRUE(w.send(QStringLiteral("undo:")));
    EXPECT_EQ(w.document->canvasSize(), QSizeF(200, 100));
    EXPECT_TRUE(ns::validateItem(&redo));
    ASSERT_TRUE(w.send(QStringLiteral("redo:")));
    EXPECT_EQ(w.document->canvasSize(), QSizeF(100, 200));
}

TEST(GVDocumentResponder, SaveWritesTheFileAndAFailedSaveIsShownAndKeepsTheChanges) {
    DocumentWindow w;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.orvia"));
    // The document needs a file of its own first, so that saveDocument: writes to that path
    // without asking for one.
    ASSERT_TRUE(w.document->saveToFile(path, QStringLiteral("com.kestrelloom.orvia"),
                                       ns::Document::SaveOperationType::SaveAs));
    ASSERT_TRUE(w.send(QStringLiteral("rotateImageLeft:")));
    ASSERT_TRUE(w.document->isDocumentEdited());

    ASSERT_TRUE(w.send(QStringLiteral("saveDocument:")));
    EXPECT_FALSE(w.document->isDocumentEdited());
    EXPECT_GT(QFileInfo(path).size(), 0);

    // The folder goes: the next save fails, says so, and the document keeps its changes.
    ASSERT_TRUE(w.send(QStringLiteral("rotateImageRight:")));
    // With its folder gone the path cannot be written, which makes the save fail without a special
    // test hook.
    ASSERT_TRUE(folder.remove());
    QStringList alerts;
    // The responder answers alerts in place of a person and records their text. It holds a
    // reference to the local list, so the previous responder is put back as soon as the save has
    // run.
    auto previous = KLAlert::setAutomaticResponder([&alerts](const KLAlert::Request &request) {
        alerts << request.messageText;
        return KLAlert::Response{};
    });
    ASSERT_TRUE(w.send(QStringLiteral("saveDocument:")));
    KLAlert::setAutomaticResponder(previous);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("The document could not be saved.")});
    // A failed save must not clear the edited state, or the window could close without a warning
    // and lose the turn.
    EXPECT_TRUE(w.document->isDocumentEdited());
}

// The window is marked modified while the document has unsaved changes, through the window's own
// commands: a change, Undo back to the saved state, Redo, Save, Revert.
TEST(GVDocumentResponder, TheWindowIsMarkedModifiedWhileTheDocumentHasUnsavedChanges) {
    DocumentWindow w;
    QWidget *window = w.controller->window();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.orvia"));
    ASSERT_TRUE(w.document->saveToFile(path, QStringLiteral("com.kestrelloom.orvia"),
                                       ns::Document::SaveOperationType::SaveAs));
    EXPECT_FALSE(window->isWindowModified());
    // Qt keeps the [*] marker in the title text and shows an asterisk in its place only while the
    // window is modified.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("picture.orvia[*]"));
    const struct {
        const char *action;
        bool modified;
    } steps[] = {{"rotateImageLeft:", true},
                 {"undo:", false},
                 {"redo:", true},
                 {"saveDocument:", false},
                 {"rotateImageRight:", true},
                 {"revertDocumentToSaved:", false}};
    for (const auto &step : steps) {
        ASSERT_TRUE(w.send(QString::fromLatin1(step.action))) << step.action;
        EXPECT_EQ(window->isWindowModified(), step.modified) << step.action;
        EXPECT_EQ(w.document->isDocumentEdited(), step.modified) << step.action;
    }
}

TEST(GVDocumentResponder, CommandsThatNeedASelectionOrChangesAreDisabledWithout) {
    DocumentWindow w;
    // The document has a layer but no selection area and no changes, so each of these commands
    // lacks something it needs.
    for (const char *action : {"pasteInto:", "cropImage:", "trimOutSelection:", "revertDocumentToSaved:"}) {
        ns::MenuItem item(QStringLiteral("x"), QString::fromLatin1(action));
        EXPECT_FALSE(ns::validateItem(&item)) << action;
    }
    ns::MenuItem flatten(QStringLiteral("Flatten Image"), QStringLiteral("flattenImage:"));
    EXPECT_FALSE(ns::validateItem(&flatten)) << "one bitmap layer has nothing to flatten";
    ns::MenuItem imageSize(QStringLiteral("Image Size…"), QStringLiteral("scaleImage:"));
    EXPECT_TRUE(ns::validateItem(&imageSize));
    // A shortcut that fires while its command is disabled changes nothing.
    EXPECT_TRUE(w.send(QStringLiteral("cropImage:")));
    EXPECT_EQ(w.document->canvasSize(), QSizeF(200, 100));
}

TEST(GVDocumentResponder, ImageSizeOpensTheInstalledSheet) {
    DocumentWindow w;
    int opened = 0;
    // The hook replaces the sheet with a counter. It captures a local by reference and is static,
    // so it is cleared before the test ends.
    GVDocument::setScaleImageSheetHook([&opened](GVDocument &) { ++opened; });
    EXPECT_TRUE(w.send(QStringLiteral("scaleImage:")));
    GVDocument::setScaleImageSheetHook(nullptr);
    EXPECT_EQ(opened, 1);
}

TEST(GVDocumentResponder, TheDocumentsOwnValidationAndCommandsAnswerThroughTheChain) {
    DocumentWindow w;
    ns::MenuItem merge(QStringLiteral("x"), QStringLiteral("mergeCurrentLayerDown:"));
    EXPECT_FALSE(ns::validateItem(&merge)) << "a single layer has nothing below it";
    // The item was made with the title x, so the name shows that the document's own validation ran
    // and set it.
    EXPECT_EQ(merge.title(), QStringLiteral("Merge Down"));
    ns::MenuItem camera(QStringLiteral("x"), QStringLiteral("newLayerFromCameraAction:"));
    EXPECT_FALSE(ns::validateItem(&camera));
    ns::MenuItem enhance(QStringLiteral("x"), QStringLiteral("autoEnhanceLayerAction:"));
    EXPECT_TRUE(ns::validateItem(&enhance));
    // A refused command does nothing; an enabled one reaches the document.
    EXPECT_TRUE(w.send(QStringLiteral("toggleViewShapeOutlines:")));
    EXPECT_EQ(w.document->drawMode(), 0) << "no shape layers";
    // The preference's present value is read first, so the test checks that the command flips it
    // and does not depend on the default.
    const bool ants =
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("drawMarchingAntsSelection"));
    EXPECT_TRUE(w.send(QStringLiteral("toggleMarchingAntsSelection:")));
    EXPECT_NE(
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("drawMarchingAntsSelection")),
        ants);
    // Removing the key, rather than storing the old value, leaves the default in force for later
    // tests.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("drawMarchingAntsSelection"));
}

TEST(GVDocumentResponder, MergingABitmapLayerDownOntoAShapeLayerRasterizesItFirstAsOneStep) {
    DocumentWindow w;
    GVRegisterShapeLayer();
    auto shape = GVShapeLayer::layerWithSize(QSizeF(200, 100), w.document);
    auto red = std::make_shared<GVRectangle>();
    // The rectangle covers x 0 to 100 and the blue pixels below x 120 to 200, leaving a clear
    // strip between them. Both span the full height, so the direction of the y axis does not
    // matter to the checks.
    red->setBounds(QRectF(0, 0, 100, 100));
    red->setFillColor(cg::Color::rgb(1, 0, 0));
    shape->insertGraphic(red, 0);
    w.document->baseGroup()->addLayer(shape);
    QImage blue(200, 100, QImage::Format_ARGB32_Premultiplied);
    blue.fill(Qt::transparent);
    for (int y = 0; y < 100; ++y)
        for (int x = 120; x < 200; ++x)
            blue.setPixel(x, y, qRgba(0, 0, 255, 255));
    auto top = GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(blue), QPointF(), w.document);
    ASSERT_TRUE(top);
    w.document->baseGroup()->addLayer(top);
    w.document->selectLayer(top);
    // Ending the event closes the undo step of the added layers. Otherwise the merge could join
    // that step, and one undo would take the layers away too.
    QCoreApplication::processEvents();
    const size_t before = w.document->baseGroup()->layers().size();

    w.document->mergeCurrentLayerDown();
    QCoreApplication::processEvents();
    const auto &layers = w.document->baseGroup()->layers();
    // Two layers become one, so the count drops by exactly one and the result is the last in the
    // list.
    ASSERT_EQ(layers.size(), before - 1);
    auto merged = std::dynamic_pointer_cast<GVBitmapLayer>(layers.back());
    ASSERT_TRUE(merged) << "the shape layer became a bitmap layer that took the pixels";
    const QImage pixels = merged->newCGImageRefWithOptions({})->toQImage();
    ASSERT_EQ(pixels.size(), QSize(200, 100));
    // The red at x 50 can only come from the shape and the blue at x 160 only from the upper
    // layer, so each proves that one source survived. The gap at x 110 must stay transparent.
    EXPECT_GT(qRed(pixels.pixel(50, 50)), 240) << "the rectangle's pixels";
    EXPECT_LT(qBlue(pixels.pixel(50, 50)), 15);
    EXPECT_GT(qBlue(pixels.pixel(160, 50)), 240) << "the upper layer's pixels";
    EXPECT_EQ(qAlpha(pixels.pixel(110, 50)), 0);
    EXPECT_EQ(w.document->undoManager()->undoActionName(), QStringLiteral("Merge"));

    w.document->undoManager()->undo();
    QCoreApplication::processEvents();
    ASSERT_EQ(w.document->baseGroup()->layers().size(), before);
    // Pointers are compared, so undo has to bring back the very same layer objects and not equal
    // copies, with the shape in its place below the bitmap.
    EXPECT_EQ(w.document->baseGroup()->layers().at(before - 2), shape) << "one step brings both back";
    EXPECT_EQ(w.document->baseGroup()->layers().back(), top);
}

TEST(GVDocumentResponder, NewViewOpensAnotherWindowOnTheDocument) {
    DocumentWindow w;
    GVInstallWindowDocumentActions();
    const auto before = QApplication::topLevelWidgets().size();
    EXPECT_TRUE(w.send(QStringLiteral("openNewViewAction:")));
    // A new view may bring further top-level widgets with it, so the test asks only for more than
    // before.
    EXPECT_GT(QApplication::topLevelWidgets().size(), before);
    // The installed action lives in a shared object that outlasts the test, so it is taken out
    // here.
    GVDocumentActionHooks::shared().openNewView = nullptr;
}

} // namespace
