// Every item of every menu of the menu bar of a document window, with an image open, against the table
// of what it should be: enabled, or disabled for a stated reason.

#include "../platform/ns/tests/TextTestSupport.h"
#include "GVProgramTestSupport.h"
#include "dialogs/GVCameraCaptureDisplayView.h"
#include "document/GVPasteboardHelper.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"

#include "ns/FontManager.h"
#include "ns/Menu.h"
#include "ns/Pasteboard.h"
#include "ns/Responder.h"
#include "ns/Sheet.h"
#include "ns/UndoManager.h"
#include "shell/GVMainMenu.h"
#include "shell/GVStartWindow.h"
#include "text/GVTextArea.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>

namespace {

struct Expected {
    bool enabled;
    // Why the item is disabled with this document (empty for enabled items).
    const char *reason = "";
};

// Items by "Menu > Submenu > Title" path. A one-layer untitled 64 × 48 image with its change, no
// selection, at 100 %, with nothing on the clipboard, no filter applied yet and no recent documents.
// The filters of the Filter menu's categories (as many as are registered) stand as one entry, and so do
// the shape processors of the Process menu.
const QMap<QString, Expected> &expectedStates() {
    static const QMap<QString, Expected> table = {
        {"Edit > Copy", {true}},
        {"Edit > Copy Merged", {true}},
        {"Edit > Cut", {true}},
        {"Edit > Delete", {true}},
        {"Edit > Fill…", {true}},
        {"Edit > Paste", {true}},
        {"Edit > Paste Into Selection", {false, "no canvas selection"}},
        {"Edit > Redo", {false, "nothing to redo"}},
        {"Edit > Select All", {true}},
        {"Edit > Undo", {false, "nothing to undo"}},
        {"File > Close", {true}},
        {"File > Data Merge…", {true}},
        {"File > Export (Web & Other)…", {true}},
        {"File > Export with Data Merge…", {false, "no CSV file attached"}},
        {"File > Export Layer…", {true}},
        {"File > Export All Layers…", {true}},
        {"File > Smart Layer Export…", {false, "no smart layer"}},
        {"File > Smart Export Setup…", {true}},
        {"File > New Image from Camera…", {false, "no camera found"}},
        {"File > New Image from Clipboard", {false, "no image on the clipboard"}},
        {"File > New…", {true}},
        {"File > Open Recent > Clear Menu", {false, "no recent documents to clear"}},
        {"File > Open…", {true}},
        {"File > Print…", {true}},
        {"File > Revert to Saved", {false, "the image has no file"}},
        {"File > Save", {true}},
        {"File > Save As…", {true}},
        {"File > Show Start Window", {true}},
        {"Filter > Last Filter", {false, "no filter applied yet"}},
        {"Filter > every filter of every category", {true}},
        {"Filter > Show Layer Filters", {true}},
        {"Help > Acknowledgements", {true}},
        {"Help > Blog", {true}},
        {"Help > Forums", {true}},
        {"Help > Keyboard Shortcuts", {true}},
        {"Help > Orvia Help", {true}},
        {"Help > Orvia Website", {true}},
        {"Help > Release Notes", {true}},
        {"Help > Report a Bug…", {true}},
        {"Help > Smart Layer Export", {true}},
        {"Help > Tutorials", {true}},
        {"Image > Auto Enhance", {true}},
        {"Image > Auto Level", {true}},
        {"Image > Canvas Size…", {true}},
        {"Image > Color Profile…", {true}},
        {"Image > Image Metadata…", {true}},
        {"Image > Crop to Selection", {false, "no canvas selection"}},
        {"Image > Draw Shape Vectors", {false, "no shape layer"}},
        {"Image > Duplicate Image", {true}},
        {"Image > Expand Canvas to Layers", {false, "the layer lies within the canvas"}},
        {"Image > Flatten Image", {false, "a single layer"}},
        {"Image > Flip Horizontal", {true}},
        {"Image > Flip Vertical", {true}},
        {"Image > Image Size…", {true}},
        {"Image > Merge Visible", {false, "a single visible layer"}},
        {"Image > Rotate Left", {true}},
        {"Image > Rotate Right", {true}},
        {"Image > Free Rotate…", {true}},
        {"Image > Trim Out Selection", {false, "no canvas selection"}},
        {"Image > Trim to Edges", {true}},
        {"Layer > Add Layer Mask", {true}},
        {"Layer > Bring Forward", {false, "the layer is at the top"}},
        {"Layer > Bring to Front", {false, "the layer is at the top"}},
        {"Layer > Delete Layer “Background”", {true}},
        {"Layer > Duplicate Layer “Background”", {true}},
        {"Layer > Eject Layer Mask", {false, "the layer has no mask"}},
        {"Layer > Enable Layer Mask", {false, "the layer has no mask"}},
        {"Layer > Hide Layer “Background”", {true}},
        {"Layer > Lock Layer “Background”", {true}},
        {"Layer > Merge Down", {false, "no layer below"}},
        {"Layer > New Group Layer", {true}},
        {"Layer > New Layer", {true}},
        {"Layer > New Layer from Selection", {true}},
        {"Layer > New Layer from Camera…", {false, "no camera found"}},
        {"Layer > New Shape Layer", {true}},
        {"Layer > Offset and Wrap Layer", {true}},
        {"Layer > Perspective Transform", {true}},
        {"Layer > Rasterize Shape Layer", {false, "no shape layer"}},
        {"Layer > Scale and Rotate", {true}},
        {"Layer > Send Backward", {false, "the layer is at the bottom"}},
        {"Layer > Send to Back", {false, "the layer is at the bottom"}},
        {"Layer > Stroke Selection", {false, "no canvas selection"}},
        {"Layer > Ungroup", {false, "no group selected"}},
        {"Orvia > About Orvia", {true}},
        {"Orvia > Preferences…", {true}},
        {"Orvia > Quit Orvia", {true}},
        {"Tools > Brush", {true}},
        {"Tools > Move", {true}},
        {"Tools > Retouch", {true}},
        {"View > 200%", {true}},
        {"View > 50%", {true}},
        {"View > 800%", {true}},
        {"View > Actual Size", {false, "the canvas is at 100 %"}},
        {"View > Clear Guides", {true}},
        {"View > Enter Full Screen", {true}},
        {"View > Grid Settings…", {true}},
        {"View > Hide Guides", {true}},
        {"View > Lock Guides", {true}},
        {"View > New Guide…", {true}},
        {"View > Show Grid", {true}},
        {"View > Show Rulers", {true}},
        {"View > Snap to Grid", {true}},
        {"View > Snap to Guides", {true}},
        {"View > Snapping > Disable Snapping", {true}},
        {"View > Snapping > Snap to Canvas Bounds", {true}},
        {"View > Snapping > Snap to Canvas Rulers", {true}},
        {"View > Snapping > Snap to Layer Bounds", {true}},
        {"View > Snapping > Snap to Selection", {true}},
        {"View > Snapping > Snap to Shapes", {true}},
        {"View > Zoom In", {true}},
        {"View > Zoom Out", {true}},
        {"View > Zoom to Fit", {true}},
        {"Window > Brush Designer", {true}},
        {"Window > Colors", {true}},
        {"Process > every shape processor", {false, "no shape layer"}},
        {"Process > Flatten Shape Processors", {false, "no shape layer with processors"}},
        {"Process > Show Shape Processors", {true}},
        {"Shape > Align and Size > Align Left Edges", {false, "no shape layer"}},
        {"Shape > Align and Size > Align Right Edges", {false, "no shape layer"}},
        {"Shape > Align and Size > Align Top Edges", {false, "no shape layer"}},
        {"Shape > Align and Size > Align Bottom Edges", {false, "no shape layer"}},
        {"Shape > Align and Size > Align Horizontal Centers", {false, "no shape layer"}},
        {"Shape > Align and Size > Align Vertical Centers", {false, "no shape layer"}},
        {"Shape > Align and Size > Distribute Horizontally", {false, "no shape layer"}},
        {"Shape > Align and Size > Distribute Vertically", {false, "no shape layer"}},
        {"Shape > Align and Size > Make Same Width", {false, "no shape layer"}},
        {"Shape > Align and Size > Make Same Height", {false, "no shape layer"}},
        {"Shape > Align and Size > Make Natural Size", {false, "no shape layer"}},
        {"Shape > Align and Size > Add Guides at Shape Centers", {false, "no shape layer"}},
        {"Shape > Align and Size > Add Border Around Canvas", {false, "no shape layer"}},
        {"Shape > Combine > Union", {false, "no shape layer"}},
        {"Shape > Combine > Intersect", {false, "no shape layer"}},
        {"Shape > Combine > Difference", {false, "no shape layer"}},
        {"Shape > Combine > Exclude", {false, "no shape layer"}},
        {"Shape > Combine > Divide", {false, "no shape layer"}},
        {"Shape > Bring Forward", {false, "no shape layer"}},
        {"Shape > Bring to Front", {false, "no shape layer"}},
        {"Shape > Duplicate", {false, "no shape layer"}},
        {"Shape > Convert to Path Text", {false, "no shape layer"}},
        {"Shape > Convert to Circle Text", {false, "no shape layer"}},
        {"Shape > Invert Circle Text", {false, "no shape layer"}},
        {"Shape > Quick Process…", {false, "no shape layer"}},
        {"Shape > Path > Convert to Bezier Path", {false, "no shape layer"}},
        {"Shape > Path > Reverse Path", {false, "no shape layer"}},
        {"Shape > Path > Simplify Path", {false, "no shape layer"}},
        {"Shape > Path > Smooth Path", {false, "no shape layer"}},
        {"Shape > Path > Outline Stroke", {false, "no shape layer"}},
        {"Shape > Path > Close Path", {false, "no shape layer"}},
        {"Shape > Path > Open Path", {false, "no shape layer"}},
        {"Shape > Path > Add Anchors", {false, "no shape layer"}},
        {"Shape > Path > Reset Anchors", {false, "no shape layer"}},
        {"Shape > Path > Align All Anchors to Pixels", {false, "no shape layer"}},
        {"Shape > Path > Align All Anchors to Half Pixels", {false, "no shape layer"}},
        {"Shape > Send Backward", {false, "no shape layer"}},
        {"Shape > Send to Back", {false, "no shape layer"}},
        {"Window > Command Bar", {true}},
        {"Window > Compare Two Front Windows", {false, "one image document is open"}},
        {"Window > Inspector", {true}},
        {"Window > JavaScript Console", {true}},
        {"Window > Move Palettes to Default Locations", {true}},
        {"Window > Pick Color", {true}},
        {"Window > Render Farm", {true}},
        {"Window > Tools", {true}},
    };
    return table;
}

// Walks the menu and its submenus: each item validated as its menu opens, listed by path.
void walk(ns::Menu *menu, const QString &path, QMap<QString, bool> &states) {
    menu->updateItems();
    for (ns::MenuItem *item : menu->items()) {
        if (item->isSeparatorItem() || item->isHidden()) continue;
        const QString itemPath =
            path.isEmpty() ? item->title() : path + QStringLiteral(" > ") + item->title();
        if (ns::Menu *sub = item->submenu()) {
            walk(sub, itemPath, states);
            continue;
        }
        if (item->actionName() == QLatin1String("zaredaFilterSelected:")) {
            const QString filters = QStringLiteral("Filter > every filter of every category");
            states.insert(filters, states.value(filters, true) && item->isEnabled());
            continue;
        }
        // The layer-style presets the user has (none in a fresh home) apply to the current layer.
        if (item->actionName() == QLatin1String("zaredaPresetSelected:")) {
            EXPECT_TRUE(item->isEnabled()) << itemPath.toStdString();
            continue;
        }
        if (item->actionName() == QLatin1String("callProcessFilter:")) {
            const QString processors = QStringLiteral("Process > every shape processor");
            // Disabled when any is: the entry is enabled only when every processor item is.
            states.insert(processors, states.value(processors, true) && item->isEnabled());
            continue;
        }
        states.insert(itemPath, item->isEnabled());
    }
}

class MenuBarTest : public ProgramTest {
protected:
    // Layer > New Shape Layer in the document's window: the new current layer.
    std::shared_ptr<GVShapeLayer> newShapeLayerFromTheMenu(const std::shared_ptr<GVDocument> &document) {
        if (!menuItem(QStringLiteral("addNewShapeLayer:"))->sendAction()) return nullptr;
        spinEvents(10);
        return std::dynamic_pointer_cast<GVShapeLayer>(document->currentLayer());
    }
};

TEST_F(MenuBarTest, EveryItemOfADocumentWindowIsEnabledOrDisabledForItsReason) {
    GVStartWindow::clearRecentDocuments();
    // Whatever cameras the machine has: none here.
    struct NoCamera {
        NoCamera() {
            GVSetVideoCameraProbeForTesting([] { return false; });
        }
        ~NoCamera() { GVSetVideoCameraProbeForTesting(nullptr); }
    } noCamera;
    auto document = openUntitled(QSizeF(64, 48));
    ASSERT_TRUE(document);
    QMap<QString, bool> states;
    for (ns::MenuItem *top : ns::Menu::mainMenu()->items())
        if (ns::Menu *menu = top->submenu()) walk(menu, top->title(), states);
    ASSERT_FALSE(states.isEmpty());

    QStringList wrong;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const auto expected = expectedStates().constFind(it.key());
        if (expected == expectedStates().cend()) {
            wrong << QStringLiteral("not in the table: {\"%1\", {%2}},")
                         .arg(it.key(), it.value() ? "true" : "false");
            continue;
        }
        if (expected->enabled != it.value())
            wrong << QStringLiteral("%1: %2, expected %3 %4")
                         .arg(it.key(), it.value() ? "enabled" : "disabled",
                              expected->enabled ? "enabled" : "disabled",
                              QString::fromUtf8(expected->reason));
    }
    for (auto it = expectedStates().cbegin(); it != expectedStates().cend(); ++it)
        if (!states.contains(it.key())) wrong << QStringLiteral("missing from the menus: %1").arg(it.key());
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

// File > Export Presets in a document window: a preset's item is enabled and exports the front
// document with the preset's settings to the file chosen in the save panel.
TEST_F(MenuBarTest, AnExportPresetOfTheFileMenuExportsTheFrontDocument) {
    auto &source = GVAppDelegate::exportPresetSource();
    const GVAppDelegate::ExportPresetSource kept = source;
    source.orderedWebExportPresetNames = [] { return QStringList{"Plain PNG"}; };
    source.presetSettingsWithName = [](const QString &) { return QVariantMap{{"uti", "public.png"}}; };
    delegate->loadExportPresets();
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.png");
    QStringList asked;
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &request) {
        asked << request.proposedName;
        return path;
    });
    auto document = openUntitled(QSizeF(64, 48));
    ASSERT_TRUE(document);
    ns::MenuItem *item = menuItem(QStringLiteral("exportWithEncoderAction:"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title(), QStringLiteral("Plain PNG…"));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->sendAction());
    EXPECT_EQ(asked, QStringList{"Untitled.png"});
    QElapsedTimer waited;
    waited.start();
    while (QImage(path).size() != QSize(64, 48) && waited.elapsed() < 10000)
        spinEvents(20);
    EXPECT_EQ(QImage(path).size(), QSize(64, 48));
    GVDocument::setSavePanelRunner({});
    source = kept;
    delegate->loadExportPresets();
}

} // namespace

namespace {

// The grid and guides commands of the View menu, each validated (titled, checked) and undoable as the
// document's settings are.
TEST_F(MenuBarTest, TheGridAndGuidesCommandsWorkFromTheViewMenu) {
    auto document = openUntitled(QSizeF(64, 48), false);
    ASSERT_TRUE(document);
    ns::UndoManager *undo = document->undoManager();

    ns::MenuItem *grid = menuItem(QStringLiteral("toggleShowGrid:"));
    ASSERT_TRUE(grid);
    const bool gridShown = document->showsGrid();
    EXPECT_EQ(grid->title(), gridShown ? QStringLiteral("Hide Grid") : QStringLiteral("Show Grid"));
    EXPECT_TRUE(grid->sendAction());
    spinEvents(10);
    EXPECT_EQ(document->showsGrid(), !gridShown);
    EXPECT_EQ(menuItem(QStringLiteral("toggleShowGrid:"))->title(),
              gridShown ? QStringLiteral("Show Grid") : QStringLiteral("Hide Grid"));
    undo->undo();
    EXPECT_EQ(document->showsGrid(), gridShown);

    const bool snaps = document->snapsToGrid();
    ns::MenuItem *snap = menuItem(QStringLiteral("toggleSnapsToGridMenuAction:"));
    EXPECT_EQ(snap->state(), snaps ? ns::MenuItem::OnState : ns::MenuItem::OffState);
    EXPECT_TRUE(snap->sendAction());
    EXPECT_EQ(document->snapsToGrid(), !snaps);
    EXPECT_EQ(menuItem(QStringLiteral("toggleSnapsToGridMenuAction:"))->state(),
              snaps ? ns::MenuItem::OffState : ns::MenuItem::OnState);

    EXPECT_EQ(menuItem(QStringLiteral("toggleGuidesAction:"))->title(), QStringLiteral("Hide Guides"));
    EXPECT_TRUE(menuItem(QStringLiteral("toggleGuidesAction:"))->sendAction());
    spinEvents(10);
    EXPECT_FALSE(document->showGuides());
    undo->undo();
    EXPECT_TRUE(document->showGuides());

    EXPECT_TRUE(menuItem(QStringLiteral("lockGuidesAction:"))->sendAction());
    EXPECT_TRUE(document->lockGuides());
    EXPECT_EQ(menuItem(QStringLiteral("lockGuidesAction:"))->title(), QStringLiteral("Unlock Guides"));

    document->addGuideAtLocation(10, true);
    document->addGuideAtLocation(20, false);
    // Each event is its own undo step.
    spinEvents(10);
    EXPECT_TRUE(menuItem(QStringLiteral("removeGuidesAction:"))->sendAction());
    spinEvents(10);
    EXPECT_TRUE(document->guides().empty());
    undo->undo();
    EXPECT_EQ(document->guides().size(), 2u);

    // The two sheets open on the document's window.
    for (const auto &[action, sheetName] :
         {std::pair{"addGuideAction:", "NewGuideController"}, std::pair{"showGridSheet:", "GridPanel"}}) {
        SCOPED_TRACE(action);
        EXPECT_TRUE(menuItem(QString::fromLatin1(action))->sendAction());
        QWidget *sheet = ns::attachedSheet(windowOf(document));
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->objectName(), QString::fromLatin1(sheetName));
        ns::endSheet(sheet, ns::ModalResponseAbort);
        spinEvents(10);
    }
}

} // namespace

namespace {

// The Shape menu and Edit's Copy and Paste over a shape layer's selected graphics: each item enabled
// by the selection, sent through the responder chain to the layer, and undoable.
TEST_F(MenuBarTest, TheShapeMenuArrangesAndDuplicatesTheSelectedGraphics) {
    auto document = openUntitled(QSizeF(64, 48), false);
    ASSERT_TRUE(document);
    const std::shared_ptr<GVShapeLayer> layer = newShapeLayerFromTheMenu(document);
    ASSERT_TRUE(layer);
    auto front = std::make_shared<GVRectangle>();
    front->setBounds(QRectF(4, 4, 10, 10));
    auto back = std::make_shared<GVRectangle>();
    back->setBounds(QRectF(20, 20, 10, 10));
    layer->setGraphicsIgnoringUndo({front, back});
    const QStringList actions{QStringLiteral("bringToFront:"), QStringLiteral("bringForward:"),
                              QStringLiteral("sendBackwards:"), QStringLiteral("sendToBack:"),
                              QStringLiteral("duplicateSelectedShapes:")};
    for (const QString &action : actions)
        EXPECT_FALSE(menuItem(action)->isEnabled()) << "nothing selected: " << action.toStdString();
    layer->selectGraphic(back);
    spinEvents(10);
    for (const QString &action : actions)
        EXPECT_TRUE(menuItem(action)->isEnabled()) << action.toStdString();

    ns::UndoManager *undo = document->undoManager();
    ASSERT_TRUE(menuItem(QStringLiteral("bringToFront:"))->sendAction());
    spinEvents(10);
    EXPECT_EQ(layer->graphics().front(), back);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Bring to Front"));
    undo->undo();
    EXPECT_EQ(layer->graphics().front(), front);

    ASSERT_TRUE(menuItem(QStringLiteral("duplicateSelectedShapes:"))->sendAction());
    spinEvents(10);
    ASSERT_EQ(layer->graphics().size(), 3u);
    EXPECT_EQ(layer->graphics()[1]->bounds(), QRectF(30, 10, 10, 10));

    // Edit > Copy then Edit > Paste: the copy lands on its source, at the front, selected.
    ASSERT_TRUE(menuItem(QStringLiteral("copy:"))->sendAction());
    ASSERT_TRUE(menuItem(QStringLiteral("paste:"))->sendAction());
    spinEvents(10);
    ASSERT_EQ(layer->graphics().size(), 4u);
    EXPECT_EQ(layer->graphics().front()->bounds(), QRectF(30, 10, 10, 10));
    EXPECT_EQ(layer->selectedGraphic(), layer->graphics().front());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Paste"));
}

} // namespace

namespace {

// Layer > New Layer from Selection on a shape layer with selected graphics: a new shape layer above it
// holds copies of them where they were, the source keeps its graphics and the clipboard is untouched.
TEST_F(MenuBarTest, NewLayerFromSelectionCopiesTheSelectedGraphicsIntoANewShapeLayer) {
    auto document = openUntitled(QSizeF(64, 48), false);
    ASSERT_TRUE(document);
    const std::shared_ptr<GVShapeLayer> source = newShapeLayerFromTheMenu(document);
    ASSERT_TRUE(source);
    auto kept = std::make_shared<GVRectangle>();
    kept->setBounds(QRectF(4, 4, 10, 10));
    auto taken = std::make_shared<GVRectangle>();
    taken->setBounds(QRectF(20, 20, 12, 8));
    source->setGraphicsIgnoringUndo({kept, taken});
    source->selectGraphic(taken);
    ns::Pasteboard::generalPasteboard().declareTypes({QStringLiteral("public.utf8-plain-text")});
    ns::Pasteboard::generalPasteboard().setString(QStringLiteral("untouched"),
                                                  QStringLiteral("public.utf8-plain-text"));
    spinEvents(10);
    const size_t layersBefore = document->layers().size();
    ASSERT_TRUE(menuItem(QStringLiteral("newLayerFromSelection:"))->sendAction());
    spinEvents(10);
    ASSERT_EQ(document->layers().size(), layersBefore + 1);
    auto made = std::dynamic_pointer_cast<GVShapeLayer>(document->currentLayer());
    ASSERT_TRUE(made && made != source) << "the new shape layer is the current one";
    EXPECT_EQ(made->indexInGroup(), source->indexInGroup() + 1) << "right above its source";
    ASSERT_EQ(made->graphics().size(), 1u);
    EXPECT_EQ(made->graphics().front()->bounds(), QRectF(20, 20, 12, 8)) << "where it was";
    EXPECT_EQ(source->graphics().size(), 2u) << "copied, not cut";
    EXPECT_TRUE(source->selectedGraphics().empty()) << "the source drops its selection";
    EXPECT_EQ(ns::Pasteboard::generalPasteboard().stringForType(QStringLiteral("public.utf8-plain-text")),
              QStringLiteral("untouched"));

    // With cut the selected graphic leaves the source.
    document->selectLayer(source);
    spinEvents(10);
    source->selectGraphic(kept);
    ASSERT_TRUE(document->newShapeLayerFromSelectionShouldCut(true));
    spinEvents(10);
    ASSERT_EQ(source->graphics().size(), 1u);
    EXPECT_EQ(source->graphics().front(), taken);
}

// New from Clipboard with copied shape graphics: a document with one shape layer holding them where
// they were, its canvas fitted to them, nothing to undo.
// File > New Image from Clipboard (and Paste with no document in front): the clipboard's image becomes
// a new document in its own window; a clipboard holding nothing that makes an image makes none and
// beeps.
TEST_F(MenuBarTest, NewImageFromClipboardMakesADocumentOfTheImageOrBeeps) {
    int beeps = 0;
    GVPasteboardHelper::setBeep([&beeps] { ++beeps; });
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    auto &controller = GVDocumentController::gvshared();
    const size_t before = controller.documents().size();
    ns::MenuItem *item = menuItem(QStringLiteral("newDocumentFromClipboard:"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->sendAction());
    spinEvents(10);
    ASSERT_EQ(controller.documents().size(), before + 1);
    const auto made = controller.documents().back();
    EXPECT_EQ(made->canvasSize(), QSizeF(20, 10));
    ASSERT_TRUE(windowOf(made));
    EXPECT_TRUE(windowOf(made)->isVisible());
    EXPECT_EQ(beeps, 0);

    // What Edit > Copy Merged puts on the clipboard makes a new image too.
    show(made);
    ASSERT_TRUE(menuItem(QStringLiteral("copyMerged:"))->sendAction());
    spinEvents(10);
    item = menuItem(QStringLiteral("newDocumentFromClipboard:"));
    EXPECT_TRUE(item->isEnabled()) << "the program's own copy offers a new image";
    ASSERT_TRUE(item->sendAction());
    spinEvents(10);
    ASSERT_EQ(controller.documents().size(), before + 2);
    EXPECT_EQ(controller.documents().back()->canvasSize(), QSizeF(20, 10));

    QGuiApplication::clipboard()->setText(QStringLiteral("only words"));
    EXPECT_FALSE(menuItem(QStringLiteral("newDocumentFromClipboard:"))->isEnabled());
    delegate->newDocumentFromClipboard(nullptr);
    ns::sendActionThroughChain(QStringLiteral("paste:"), delegate, nullptr);
    spinEvents(10);
    EXPECT_EQ(controller.documents().size(), before + 2);
    EXPECT_EQ(beeps, 2);
    GVPasteboardHelper::setBeep({});
    QGuiApplication::clipboard()->clear();
}

TEST_F(MenuBarTest, NewFromClipboardWithCopiedGraphicsMakesADocumentOfThem) {
    auto document = openUntitled(QSizeF(200, 150), false);
    ASSERT_TRUE(document);
    const std::shared_ptr<GVShapeLayer> layer = newShapeLayerFromTheMenu(document);
    ASSERT_TRUE(layer);
    auto first = std::make_shared<GVRectangle>();
    first->setBounds(QRectF(10, 10, 30, 20));
    auto second = std::make_shared<GVRectangle>();
    second->setBounds(QRectF(60, 40, 20, 20));
    layer->setGraphicsIgnoringUndo({first, second});
    layer->selectGraphic(first);
    layer->selectGraphic(second);
    spinEvents(10);
    ASSERT_TRUE(menuItem(QStringLiteral("copy:"))->sendAction());
    spinEvents(10);
    const auto made = GVPasteboardHelper::makeNewDocumentFromClipboard();
    ASSERT_TRUE(made);
    spinEvents(10);
    ASSERT_EQ(made->layers().size(), 1u) << "the untitled document's own layer is gone";
    auto shapes = std::dynamic_pointer_cast<GVShapeLayer>(made->layers().front());
    ASSERT_TRUE(shapes);
    ASSERT_EQ(shapes->graphics().size(), 2u);
    // The canvas fits the two graphics; they keep their places relative to each other.
    const QRectF a = shapes->graphics()[0]->bounds(), b = shapes->graphics()[1]->bounds();
    EXPECT_EQ(b.topLeft() - a.topLeft(), QPointF(50, 30)) << "relative places kept";
    EXPECT_GE(made->canvasSize().width(), 70);
    EXPECT_GE(made->canvasSize().height(), 50);
    EXPECT_LE(made->canvasSize().width(), 200);
    EXPECT_FALSE(made->undoManager()->canUndo());
}

// Layer > Merge Down of a shape layer onto a shape layer: the upper layer's graphics, as its processors
// show them, stand in front of the lower layer's; one Undo brings both layers back.
TEST_F(MenuBarTest, MergingAShapeLayerDownBringsItsProcessedGraphicsInFront) {
    auto document = openUntitled(QSizeF(64, 48), false);
    ASSERT_TRUE(document);
    const std::shared_ptr<GVShapeLayer> lower = newShapeLayerFromTheMenu(document);
    ASSERT_TRUE(lower);
    auto own = std::make_shared<GVRectangle>();
    own->setBounds(QRectF(2, 2, 5, 5));
    lower->setGraphicsIgnoringUndo({own});
    const std::shared_ptr<GVShapeLayer> upper = newShapeLayerFromTheMenu(document);
    ASSERT_TRUE(upper && upper != lower);
    auto front = std::make_shared<GVRectangle>();
    front->setBounds(QRectF(10, 10, 5, 5));
    auto back = std::make_shared<GVRectangle>();
    back->setBounds(QRectF(20, 20, 5, 5));
    upper->setGraphicsIgnoringUndo({front, back});
    // A processor that reverses the stacking order: the merge brings the reversed order.
    ASSERT_TRUE(upper->callProcessFilter(QStringLiteral("GVShapeOrderFlipProcessor")));
    spinEvents(10);
    const size_t layersBefore = document->layers().size();
    ASSERT_TRUE(menuItem(QStringLiteral("mergeCurrentLayerDown:"))->sendAction());
    spinEvents(10);
    ASSERT_EQ(document->layers().size(), layersBefore - 1);
    ASSERT_EQ(lower->graphics().size(), 3u);
    EXPECT_EQ(lower->graphics()[0]->bounds(), QRectF(20, 20, 5, 5)) << "the processed order";
    EXPECT_EQ(lower->graphics()[1]->bounds(), QRectF(10, 10, 5, 5));
    EXPECT_EQ(lower->graphics()[2], own) << "the lower layer's own graphic at the back";
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Merge"));
    document->undoManager()->undo();
    spinEvents(10);
    EXPECT_EQ(document->layers().size(), layersBefore);
    EXPECT_EQ(lower->graphics().size(), 1u);
}

// The Shape menu's Align and Size and Combine items: enabled by the size of the selection as the shape
// palette's buttons are (dividing takes exactly two), sent to the layer, each one undo step.
TEST_F(MenuBarTest, TheShapeMenuAlignsAndCombinesTheSelectedGraphicsLikeThePalettesButtons) {
    auto document = openUntitled(QSizeF(64, 48), false);
    ASSERT_TRUE(document);
    const std::shared_ptr<GVShapeLayer> layer = newShapeLayerFromTheMenu(document);
    ASSERT_TRUE(layer);
    std::vector<GVGraphicPtr> rectangles;
    for (const QRectF &bounds : {QRectF(4, 4, 10, 10), QRectF(10, 8, 10, 10), QRectF(40, 20, 10, 10)}) {
        auto rectangle = std::make_shared<GVRectangle>();
        rectangle->setBounds(bounds);
        rectangles.push_back(rectangle);
    }
    layer->setGraphicsIgnoringUndo(rectangles);
    struct Item {
        const char *action;
        size_t fewest, most; // the selection sizes it is enabled for
    };
    const Item items[] = {
        {"alignLeftEdges:", 2, 3},
        {"alignRightEdges:", 2, 3},
        {"alignTopEdges:", 2, 3},
        {"alignBottomEdges:", 2, 3},
        {"alignHorizontalCenters:", 2, 3},
        {"alignVerticalCenters:", 2, 3},
        {"horizontalDistributeBounds:", 3, 3},
        {"verticalDistributeBounds:", 3, 3},
        {"makeSameWidth:", 2, 3},
        {"makeSameHeight:", 2, 3},
        {"makeNaturalSize:", 1, 3},
        {"addRulersAtShapeMidpoints:", 1, 3},
        {"applyBorderAroundCanvas:", 0, 3},
        {"unionSelectedShapesAction:", 2, 3},
        {"intersectSelectedShapesAction:", 2, 3},
        {"differenceSelectedShapesAction:", 2, 3},
        {"xorSelectedShapesAction:", 2, 3},
        {"divideSelectedShapesAction:", 2, 2},
        {"convertSelectedShapeToBezierText:", 1, 3},
    };
    for (size_t count = 0; count <= 3; ++count) {
        layer->clearSelection();
        for (size_t i = 0; i < count; ++i)
            layer->appendGraphicsToSelection({rectangles[i]});
        spinEvents(10);
        for (const Item &item : items) {
            ns::MenuItem *menu = menuItem(QString::fromLatin1(item.action));
            ASSERT_TRUE(menu) << item.action;
            EXPECT_EQ(menu->isEnabled(), count >= item.fewest && count <= item.most)
                << item.action << " with " << count << " selected";
        }
    }

    // Two selected: Align Left Edges lines the second up with the first, one undo step.
    layer->clearSelection();
    layer->appendGraphicsToSelection({rectangles[0], rectangles[1]});
    spinEvents(10);
    ns::UndoManager *undo = document->undoManager();
    ASSERT_TRUE(menuItem(QStringLiteral("alignLeftEdges:"))->sendAction());
    spinEvents(10);
    EXPECT_DOUBLE_EQ(rectangles[1]->bounds().x(), 4);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Align Left Edges"));
    undo->undo();
    EXPECT_DOUBLE_EQ(rectangles[1]->bounds().x(), 10);

    // Union of the two overlapping squares: one shape in their place.
    layer->clearSelection();
    layer->appendGraphicsToSelection({rectangles[0], rectangles[1]});
    spinEvents(10);
    ASSERT_TRUE(menuItem(QStringLiteral("unionSelectedShapesAction:"))->sendAction());
    spinEvents(10);
    ASSERT_EQ(layer->graphics().size(), 2u);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Shape Union"));
    const QRectF united = layer->selectedGraphic() ? layer->selectedGraphic()->bounds() : QRectF();
    EXPECT_NEAR(united.left(), 4, 1e-6);
    EXPECT_NEAR(united.right(), 20, 1e-6);
    undo->undo();
    EXPECT_EQ(layer->graphics().size(), 3u);
}

} // namespace

namespace {

// The font manager's trait request and the underline action sent to a document window reach the
// shape layer's selected text through the window's chain (the document relays them to the canvas's
// layer).
TEST_F(MenuBarTest, TheFontManagersBoldAndUnderlineReachTheSelectedTextThroughTheWindow) {
    auto document = openUntitled(QSizeF(200, 100), false);
    ASSERT_TRUE(document);
    const std::shared_ptr<GVShapeLayer> layer = newShapeLayerFromTheMenu(document);
    ASSERT_TRUE(layer);
    const ns::Font font = ns::testing::dejaVuSans(20); // the bold face comes with the test fonts
    auto text = std::make_shared<GVTextArea>();
    text->setDocument(document);
    text->setBounds(QRectF(10, 10, 150, 40));
    text->setContents(
        ns::AttributedString(QStringLiteral("word"), {{ns::FontAttributeName, QVariant::fromValue(font)}}));
    layer->addInGraphics(text);
    layer->selectGraphic(text);
    spinEvents(10);
    auto fontAt = [&](qsizetype i) {
        return text->contents().attributeValue<ns::Font>(ns::FontAttributeName, i);
    };
    ASSERT_TRUE(ns::FontManager::sharedFontManager().addFontTrait(ns::BoldFontMask, windowOf(document)));
    EXPECT_TRUE(fontAt(0).traits() & ns::BoldFontMask);
    EXPECT_TRUE(fontAt(3).traits() & ns::BoldFontMask);
    ASSERT_TRUE(ns::sendActionThroughChain(QStringLiteral("underline:"), nullptr, nullptr));
    EXPECT_EQ(text->contents().attribute(ns::UnderlineStyleAttributeName, 3).toInt(), 1);
}

} // namespace

// A processor chain copied from one shape layer (the processor palette's cog menu copies it) pastes
// onto the selected shape layer, after the processors it already has; a bitmap layer takes none.
TEST_F(MenuBarTest, APastedProcessorChainGoesOntoTheSelectedShapeLayer) {
    auto document = openUntitled(QSizeF(64, 48), false);
    ASSERT_TRUE(document);
    const std::shared_ptr<GVShapeLayer> from = newShapeLayerFromTheMenu(document);
    ASSERT_TRUE(from);
    ASSERT_TRUE(from->callProcessFilter(QStringLiteral("GVShapeOrderFlipProcessor")));
    ASSERT_TRUE(from->callProcessFilter(QStringLiteral("GVShapeTranslateProcessor")));
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    ASSERT_TRUE(from->copyShapeProcessorsToPasteboard(*pasteboard));
    const std::shared_ptr<GVShapeLayer> onto = newShapeLayerFromTheMenu(document);
    ASSERT_TRUE(onto && onto != from);
    ASSERT_TRUE(onto->callProcessFilter(QStringLiteral("GVShapeScaleProcessor")));
    document->selectLayer(onto);
    spinEvents(5);
    const size_t layers = document->layers().size();
    document->pasteReturningLayer(*pasteboard);
    spinEvents(5);
    QStringList chain;
    for (const auto &processor : onto->processors())
        chain << processor->className();
    EXPECT_EQ(chain, (QStringList{"GVShapeScaleProcessor", "GVShapeOrderFlipProcessor",
                                  "GVShapeTranslateProcessor"}));
    EXPECT_EQ(document->layers().size(), layers) << "no layer is made";
    EXPECT_EQ(from->processors().size(), 2u);
    pasteboard->releaseGlobally();
}

// A field of the window's palettes or status bar holding the focus keeps the actions it answers
// itself, and the commands of the canvas still reach the canvas: Process > Rotate adds its processor
// to the current shape layer, Edit > Select All selects the field's text and no graphic.
TEST_F(MenuBarTest, CanvasCommandsReachTheCanvasWhileAFieldOfTheWindowHasTheFocus) {
    auto document = openUntitled(QSizeF(64, 48), false);
    ASSERT_TRUE(document);
    const std::shared_ptr<GVShapeLayer> layer = newShapeLayerFromTheMenu(document);
    ASSERT_TRUE(layer);
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(QRectF(10, 10, 30, 20));
    layer->setGraphicsIgnoringUndo({rectangle});
    spinEvents(10);

    QWidget *window = windowOf(document);
    ASSERT_TRUE(window);
    // A field of the window as the palettes' number fields are (the test window shows no palette).
    auto *field = new QLineEdit(window);
    field->setText(QStringLiteral("12"));
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    spinEvents(5);
    ASSERT_EQ(window->focusWidget(), field);

    ns::MenuItem *rotate = nullptr;
    for (ns::MenuItem *item : ns::Menu::mainMenu()->allItems())
        if (item->actionName() == QLatin1String("callProcessFilter:") &&
            item->representedObject().toString() == QLatin1String("GVShapeAttributeProcessor"))
            rotate = item;
    ASSERT_TRUE(rotate);
    if (ns::Menu *menu = rotate->menu()) menu->updateItems();
    EXPECT_TRUE(rotate->isEnabled());
    EXPECT_TRUE(rotate->sendAction());
    spinEvents(10);
    ASSERT_EQ(layer->processors().size(), 1u) << "Process > Rotate did not reach the canvas";

    ASSERT_TRUE(menuItem(QStringLiteral("selectAll:"))->sendAction());
    spinEvents(5);
    EXPECT_TRUE(layer->selectedGraphics().empty()) << "Select All belongs to the field with the focus";
    EXPECT_EQ(field->selectedText(), QStringLiteral("12"));
    delete field;
}
