/*
 * Builds the application's menu bar from tables of titles, action names, keys and tags, and finds
 * menus in it again. build() makes the top menus in order, gives some of them object names,
 * installs the bar and then lets the plug-in builder add to it, so that builder has to be set
 * beforehand. Items carry an action by name, with a tag or a represented object where the name
 * alone does not say what is meant. Open Recent is refilled later by its delegate, and Help gains
 * topics as its search field is typed in.
 */
#include "shell/GVMainMenu.h"

#include "ns/Menu.h"
#include "ns/Responder.h"
#include "shell/GVHelpController.h"
#include "shell/GVStartWindow.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidgetAction>
#include <algorithm>

namespace GVMainMenu {

namespace {

// One row of a menu table, filled by position. A row that needs a tag must therefore spell out the
// key and mask before it, even when they are the defaults. An empty title makes a separator, and
// the other fields are then ignored.
struct ItemEntry {
    const char *title;
    const char *action;
    const char *key = "";
    quint64 mask = ns::MenuItem::CommandKeyMask;
    qint64 tag = 0;
};

// The title goes to both the menu and the item that holds it; submenuWithTitle searches by the
// item's. The menu comes back empty, for the caller to fill or name.
ns::Menu *addSubmenu(ns::Menu *parent, const QString &title) {
    auto *menu = new ns::Menu(title);
    parent->addItemWithTitle(title)->setSubmenu(menu);
    return menu;
}

// Rows are appended at the end, so the order of the calls is the order on screen: a menu with a
// submenu in its middle is built by one call before addSubmenu and another after it.
void addItems(ns::Menu *menu, std::initializer_list<ItemEntry> entries) {
    for (const ItemEntry &entry : entries) {
        if (!*entry.title) {
            menu->addItem(ns::MenuItem::separatorItem());
            continue;
        }
        // Titles are read as UTF-8 because some hold an ellipsis character; action names and keys
        // are plain ASCII, so Latin-1 is enough. The case of a key is kept: n and N belong to
        // different commands in the File menu.
        ns::MenuItem *item =
            menu->addItemWithTitle(QString::fromUtf8(entry.title), QString::fromLatin1(entry.action),
                                   QString::fromLatin1(entry.key));
        item->setKeyEquivalentModifierMask(entry.mask);
        item->setTag(entry.tag);
    }
}

// File > Open Recent: the recent documents (newest first, each by its file name, its path as the tip),
// then Clear Menu; rebuilt each time the menu opens or is validated.
class RecentDocumentsMenu : public ns::MenuDelegate {
public:
    void menuNeedsUpdate(ns::Menu *menu) override {
        // An item may be the sender of the action that is running: it goes once that is over.
        for (ns::MenuItem *item : menu->items()) {
            menu->removeItem(item);
            item->deleteLater();
        }
        for (const QString &path : GVStartWindow::recentDocumentPaths()) {
            ns::MenuItem *item = menu->addItemWithTitle(QFileInfo(path).fileName(),
                                                        QStringLiteral("openRecentDocument:"), QString());
            // The title shows the file name alone, so two files called a.png in different folders
            // look alike; the full path kept here is what tells the action which one to open.
            item->setRepresentedObject(path);
            item->setToolTip(path);
        }
        // The old items are gone by now, so a count above zero means that at least one document
        // was listed. Without any, the menu holds Clear Menu alone, with no separator above it.
        if (menu->numberOfItems() > 0) menu->addItem(ns::MenuItem::separatorItem());
        addItems(menu, {{"Clear Menu", "clearRecentDocuments:"}});
    }
};

// The search field at the top of the Help menu: the matching topics are listed right below it.
void addHelpSearchField(ns::Menu *help) {
    // The field has no parent at first: the widget action takes ownership of it, and the menu owns
    // the action, so deleting the Help menu deletes both.
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("helpSearchField"));
    field->setPlaceholderText(QStringLiteral("Search Help"));
    field->setClearButtonEnabled(true);
    auto *action = new QWidgetAction(help);
    action->setDefaultWidget(field);
    help->addAction(action);
    // Opening the menu puts the keyboard in the field, so that what is typed next searches.
    QObject::connect(help, &QMenu::aboutToShow, field, [help, action, field] {
        // aboutToShow comes before the menu is on screen, so the focus is set one turn of the
        // event loop later. With the field as context, the call is dropped if the field is deleted
        // meanwhile; the visibility test covers a menu that was closed again.
        QTimer::singleShot(0, field, [help, action, field] {
            if (!help->isVisible()) return;
            help->setActiveAction(action);
            field->setFocus(Qt::PopupFocusReason);
        });
    });
    QObject::connect(field, &QLineEdit::textChanged, help, [help](const QString &text) {
        // Topics of the previous text go first, known by their object name, so the fixed help
        // items stay. As this runs before the test for blank text, clearing the field also clears
        // the list.
        for (ns::MenuItem *item : help->items())
            if (item->objectName() == QLatin1String("helpSearchResult")) {
                help->removeItem(item);
                item->deleteLater();
            }
        if (text.trimmed().isEmpty()) return;
        // The handler runs on the index's queue: the items are made here, on the main thread.
        QList<QVariantMap> found;
        // The handler writes to a local variable by reference and the loop below reads it straight
        // away, so the search must have finished when this call returns. An invalid query or a
        // missing index gives an empty list, and no topics are shown.
        GVHelpController::setupHelpIndex()->searchForItemsWithSearchString(
            text, 10, [&found](const QList<QVariantMap> &items) { found = items; });
        int index = 0;
        for (const QVariantMap &topic : found) {
            auto *item = new ns::MenuItem(topic.value(QStringLiteral("subject")).toString(),
                                          QStringLiteral("openHelpTopic:"));
            item->setObjectName(QStringLiteral("helpSearchResult"));
            item->setRepresentedObject(topic);
            // Counting up from 0 keeps the topics in the order they were found and puts them ahead
            // of the fixed items.
            help->insertItem(item, index++);
        }
    });
}

// Short names for the tables below. Cmd equals the default mask of a row and is written out where
// a tag has to follow it.
constexpr quint64 Cmd = ns::MenuItem::CommandKeyMask;
constexpr quint64 CmdOpt = ns::MenuItem::CommandKeyMask | ns::MenuItem::OptionKeyMask;

GVMainMenu::PluginMenusBuilder &pluginMenusBuilder() {
    static GVMainMenu::PluginMenusBuilder builder;
    return builder;
}

} // namespace

// Stores the builder without running it: a bar that already stands is unchanged until the next
// build(). An empty builder is allowed and means that no plug-in menus are added.
void setPluginMenusBuilder(PluginMenusBuilder builder) {
    pluginMenusBuilder() = std::move(builder);
}

// Makes a complete new bar at each call and puts it in place of the old one. Pointers into the
// previous bar, including those from submenuWithTitle and submenuNamed, must not be kept across a
// call, because that bar is scheduled for deletion.
ns::Menu *build() {
    auto *main = new ns::Menu(QStringLiteral("Main Menu"));

    ns::Menu *app = addSubmenu(main, ApplicationMenuTitle);
    addItems(app, {
                      {"About Orvia", "orderFrontStandardAboutPanel:"},
                      {"", ""},
                      {"Preferences…", "showPreferences:", ","},
                      {"", ""},
                      {"Quit Orvia", "terminate:", "q"},
                  });

    ns::Menu *file = addSubmenu(main, FileMenuTitle);
    addItems(file, {
                       {"New…", "newDocument:", "n"},
                       {"New Image from Clipboard", "newDocumentFromClipboard:", "N"},
                       {"New Image from Camera…", "newImageFromCamera:"},
                       {"Show Start Window", "openWelcomeWindow:", "0", CmdOpt},
                       {"Open…", "openDocument:", "o"},
                   });
    ns::Menu *recent = addSubmenu(file, QStringLiteral("Open Recent"));
    recent->setObjectName(QStringLiteral("recentItemsMenu"));
    // The menu refers to its delegate by address, so the delegate must outlive it. It keeps no
    // state of its own, so one static object serves the menu of each build.
    static RecentDocumentsMenu recentDocuments;
    recent->setDelegate(&recentDocuments);
    // Filled once by hand, so the list is there even before the menu is first opened.
    recentDocuments.menuNeedsUpdate(recent);
    addItems(file, {
                       {"", ""},
                       {"Close", "performClose:", "w"},
                       {"Save", "saveDocument:", "s"},
                       {"Save As…", "saveDocumentAs:", "S"},
                       {"Export…", "exportAction:", "E"},
                       {"Data Merge…", "showDataMergePalette:"},
                       {"Export with Data Merge…", "dataMergeExportAction:"},
                       {"Export Layer…", "layerExportAction:"},
                       {"Export All Layers…", "exportAllLayersAction:"},
                       {"Smart Layer Export…", "smartLayerExportAction:"},
                       {"Smart Export Setup…", "beginSmartLayerExportSetupAction:"},
                       {"Revert to Saved", "revertDocumentToSaved:"},
                       {"Print…", "printDocument:", "p"},
                       {"", ""},
                   });
    // These four start empty and are found by object name, which need not resemble the title: File
    // Actions is legacyActionsMenu, while Actions is actionsMenu. Changing a name breaks each
    // lookup by it, whatever the title says.
    addSubmenu(file, QStringLiteral("Export Presets"))->setObjectName(QStringLiteral("exportPresetsMenu"));
    addSubmenu(file, QStringLiteral("Share"))->setObjectName(QStringLiteral("shareMenu"));
    addSubmenu(file, QStringLiteral("File Actions"))->setObjectName(QStringLiteral("legacyActionsMenu"));
    addSubmenu(file, QStringLiteral("Actions"))->setObjectName(QStringLiteral("actionsMenu"));

    ns::Menu *edit = addSubmenu(main, EditMenuTitle);
    addItems(edit, {
                       {"Undo", "undo:", "z"},
                       {"Redo", "redo:", "Z"},
                       {"", ""},
                       {"Cut", "cut:", "x"},
                       {"Copy", "copy:", "c"},
                       {"Paste", "paste:", "v"},
                       {"Paste Into Selection", "pasteInto:", "V"},
                       {"Copy Merged", "copyMerged:"},
                       {"Delete", "delete:"},
                       {"Select All", "selectAll:", "a"},
                   });
    addSubmenu(edit, QStringLiteral("Text Styles"))->setObjectName(QStringLiteral("textStylesMenu"));
    // The fill window over the current bitmap layer (the document answers it).
    addItems(edit, {{"Fill…", "fillAction:"}});

    // The document's commands over the whole image; the document answers them in the responder chain.
    ns::Menu *image = addSubmenu(main, QStringLiteral("Image"));
    addItems(image, {
                        {"Image Size…", "scaleImage:", "i", CmdOpt},
                        {"Canvas Size…", "resizeCanvas:", "c", CmdOpt},
                        {"Color Profile…", "showColorProfileSheetAction:"},
                        {"Image Metadata…", "showExifWindow:"},
                        {"", ""},
                        {"Crop to Selection", "cropImage:"},
                        {"Trim to Edges", "trimToEdges:"},
                        {"Trim Out Selection", "trimOutSelection:"},
                        {"Expand Canvas to Layers", "expandCanvasToLayers:"},
                        {"", ""},
                        {"Rotate Left", "rotateImageLeft:"},
                        {"Rotate Right", "rotateImageRight:"},
                        {"Free Rotate…", "performFreeRotate:"},
                        {"Flip Horizontal", "flipCanvasHorizontalAction:"},
                        {"Flip Vertical", "flipCanvasVerticalAction:"},
                        {"", ""},
                        {"Auto Enhance", "autoEnhanceLayerAction:"},
                        {"Auto Level", "autoLevelLayerAction:"},
                        {"Draw Shape Vectors", "toggleViewShapeOutlines:"},
                        {"", ""},
                        {"Merge Visible", "mergeVisibleLayers:"},
                        {"Flatten Image", "flattenImage:"},
                        {"Duplicate Image", "duplicateImage:"},
                    });

    // The layer commands of the document window, answered in its responder chain; each item is
    // titled after what it will act on before the menu opens.
    ns::Menu *layer = addSubmenu(main, LayerMenuTitle);
    layer->setObjectName(QStringLiteral("layerMenu"));
    // Scale and Rotate and Perspective Transform send the same action, transformSelection:, and
    // differ by tag alone, 2 and 1. A copy of either row must keep its tag, or it falls back to 0.
    // New Layer adds Option to n, which with Command alone makes a new document.
    addItems(layer, {
                        {"New Layer", "addNewLayer:", "n", CmdOpt},
                        {"New Group Layer", "addNewGroupLayer:"},
                        {"New Shape Layer", "addNewShapeLayer:"},
                        {"New Layer from Selection", "newLayerFromSelection:"},
                        {"New Layer from Camera…", "newLayerFromCameraAction:"},
                        {"", ""},
                        {"Duplicate Layer", "duplicateLayer:", "d"},
                        {"Delete Layer", "removeSelectedLayers:"},
                        {"", ""},
                        {"Add Layer Mask", "toggleLayerMaskAction:"},
                        {"Disable Layer Mask", "toggleLayerMaskEnabledAction:"},
                        {"Eject Layer Mask", "ejectLayerMaskAction:"},
                        {"", ""},
                        {"Lock Layer", "toggleLockLayer:"},
                        {"Hide Layer", "toggleLayerVisibility:"},
                        {"Ungroup", "ungroupSelectedLayers:"},
                        {"Rasterize Shape Layer", "rasterizeShapeLayer:"},
                        {"", ""},
                        {"Merge Down", "mergeCurrentLayerDown:", "e"},
                        {"Bring to Front", "bringLayerToFront:"},
                        {"Bring Forward", "bringLayerForward:"},
                        {"Send Backward", "sendLayerBackward:"},
                        {"Send to Back", "sendLayerToBack:"},
                        {"", ""},
                        {"Scale and Rotate", "transformSelection:", "t", ns::MenuItem::CommandKeyMask, 2},
                        {"Perspective Transform", "transformSelection:", "", ns::MenuItem::CommandKeyMask, 1},
                        {"Offset and Wrap Layer", "beginLayerOffset:"},
                        {"Stroke Selection", "strokeSelection:"},
                    });

    // The current shape layer's commands over its selected graphics, relayed by the canvas; each is
    // enabled while the layer has the graphics it acts on.
    ns::Menu *shape = addSubmenu(main, QStringLiteral("Shape"));
    shape->setObjectName(QStringLiteral("shapeMenu"));
    // Four titles here also stand in the Layer menu, with other actions: Bring to Front is
    // bringToFront: for shapes and bringLayerToFront: for layers. Code that looks for such an item
    // across the bar should go by action, not by title.
    addItems(shape, {
                        {"Bring to Front", "bringToFront:"},
                        {"Bring Forward", "bringForward:"},
                        {"Send Backward", "sendBackwards:"},
                        {"Send to Back", "sendToBack:"},
                        {"", ""},
                        {"Duplicate", "duplicateSelectedShapes:"},
                        {"Convert to Path Text", "convertSelectedShapeToBezierText:"},
                        // Retitled by the selection: "Convert To Boxed Text" over a circle text.
                        {"Convert to Circle Text", "toggleCircleBoxedText:"},
                        // Checked while the selected circle text runs inside its circle.
                        {"Invert Circle Text", "toggleCircleTextInverted:"},
                        {"", ""},
                        {"Quick Process…", "showQuickProcessPanel:"},
                    });
    // The selected shapes' outlines as bezier paths, and their anchors; the two alignments are
    // retitled for the selected anchors alone when only those are aligned.
    ns::Menu *path = addSubmenu(shape, QStringLiteral("Path"));
    path->setObjectName(QStringLiteral("shapePathMenu"));
    addItems(path, {
                       {"Convert to Bezier Path", "convertSelectedShapeToBezier:"},
                       {"Reverse Path", "reversePathsForSelectedShapes:"},
                       {"Simplify Path", "simplifyPathsForSelectedShapes:"},
                       {"Smooth Path", "smoothPathsForSelectedShapes:"},
                       {"Outline Stroke", "outlinePathsForSelectedShapes:"},
                       {"Close Path", "closePathAction:"},
                       {"Open Path", "openPathAction:"},
                       {"", ""},
                       {"Add Anchors", "addAnchorsAction:"},
                       {"Reset Anchors", "resetAllBezierAnchors:"},
                       {"Align All Anchors to Pixels", "pixelAlignAllBezierAnchors:"},
                       {"Align All Anchors to Half Pixels", "halfPixelAlignAllBezierAnchors:"},
                   });
    // Aligning and combining the selected graphics, as the shape palette's Align & Combine buttons do:
    // aligns and sizes need two graphics, distributions three, the booleans two (divide exactly two).
    ns::Menu *alignAndSize = addSubmenu(shape, QStringLiteral("Align and Size"));
    alignAndSize->setObjectName(QStringLiteral("shapeAlignAndSizeMenu"));
    addItems(alignAndSize, {
                               {"Align Left Edges", "alignLeftEdges:"},
                               {"Align Right Edges", "alignRightEdges:"},
                               {"Align Top Edges", "alignTopEdges:"},
                               {"Align Bottom Edges", "alignBottomEdges:"},
                               {"Align Horizontal Centers", "alignHorizontalCenters:"},
                               {"Align Vertical Centers", "alignVerticalCenters:"},
                               {"", ""},
                               {"Distribute Horizontally", "horizontalDistributeBounds:"},
                               {"Distribute Vertically", "verticalDistributeBounds:"},
                               {"", ""},
                               {"Make Same Width", "makeSameWidth:"},
                               {"Make Same Height", "makeSameHeight:"},
                               {"Make Natural Size", "makeNaturalSize:"},
                               {"", ""},
                               {"Add Guides at Shape Centers", "addRulersAtShapeMidpoints:"},
                               {"Add Border Around Canvas", "applyBorderAroundCanvas:"},
                           });
    ns::Menu *combine = addSubmenu(shape, QStringLiteral("Combine"));
    combine->setObjectName(QStringLiteral("shapeCombineMenu"));
    addItems(combine, {
                          {"Union", "unionSelectedShapesAction:"},
                          {"Intersect", "intersectSelectedShapesAction:"},
                          {"Difference", "differenceSelectedShapesAction:"},
                          {"Exclude", "xorSelectedShapesAction:"},
                          {"Divide", "divideSelectedShapesAction:"},
                      });

    // The document window's zoom, ruler, grid, guide and full-screen commands.
    ns::Menu *view = addSubmenu(main, ViewMenuTitle);
    view->setObjectName(QStringLiteral("viewMenu"));
    // The tags of scaleToTag: are not in one unit: 50% carries 50, while 200% and 800% carry the
    // factors 2 and 8, so the receiver has to tell the two kinds apart. Actual Size uses 0 with
    // Command; Show Start Window has the same key with Option added.
    addItems(view, {
                       {"Zoom In", "zoomIn:", "+"},
                       {"Zoom Out", "zoomOut:", "-"},
                       {"Actual Size", "scaleToActualSize:", "0"},
                       {"Zoom to Fit", "zoomToFit:"},
                       {"50%", "scaleToTag:", "", Cmd, 50},
                       {"200%", "scaleToTag:", "", Cmd, 2},
                       {"800%", "scaleToTag:", "", Cmd, 8},
                       {"", ""},
                       // The canvas's rulers, the document's grid and guides; validation titles and
                       // checks them.
                       {"Show Rulers", "toggleRuler:", "r"},
                       {"Show Grid", "toggleShowGrid:", "'"},
                       {"Grid Settings…", "showGridSheet:"},
                       {"Snap to Grid", "toggleSnapsToGridMenuAction:"},
                       {"", ""},
                       {"Show Guides", "toggleGuidesAction:", ";"},
                       {"Lock Guides", "lockGuidesAction:"},
                       {"New Guide…", "addGuideAction:"},
                       {"Clear Guides", "removeGuidesAction:"},
                       {"Snap to Guides", "toggleSnapToGuides:"},
                   });
    ns::Menu *snapping = addSubmenu(view, QStringLiteral("Snapping"));
    snapping->setObjectName(QStringLiteral("snappingMenu"));
    addItems(snapping, {
                           {"Snap to Canvas Bounds", "toggleSnapToCanvasBounds:"},
                           {"Snap to Layer Bounds", "toggleSnapToLayers:"},
                           {"Snap to Shapes", "toggleSnapToShapes:"},
                           {"Snap to Selection", "toggleSnapToSelection:"},
                           {"Snap to Canvas Rulers", "toggleSnapToCanvasRulers:"},
                           {"", ""},
                           {"Disable Snapping", "toggleDisableSnapping:"},
                       });
    addItems(view, {
                       {"", ""},
                       {"Enter Full Screen", "gvtoggleFullScreen:"},
                   });

    // The three rows share one action, so the tag alone says which tool is chosen: 1, 9 or 27.
    // They have no key here, hence the empty string before the mask.
    ns::Menu *tools = addSubmenu(main, QStringLiteral("Tools"));
    // Tags are the tool tags; the retouching item cycles smudge, dodge, burn and clone.
    addItems(tools, {
                        {"Move", "selectToolWithShortcut:", "", Cmd, 1},
                        {"Brush", "selectToolWithShortcut:", "", Cmd, 9},
                        {"Retouch", "selectToolWithShortcut:", "", Cmd, 27},
                    });
    // Filled by the plug-in manager (the builder below).
    addSubmenu(main, FilterMenuTitle)->setObjectName(QStringLiteral("filterMenu"));
    addSubmenu(main, QStringLiteral("Process"))->setObjectName(QStringLiteral("processMenu"));

    ns::Menu *window = addSubmenu(main, WindowMenuTitle);
    addItems(window, {
                         {"Tools", "showToolsPalette:", "1", CmdOpt},
                         {"Inspector", "showInspectorPalette:", "2", CmdOpt},
                         {"Brush Designer", "showBrushDesigner:"},
                         {"Colors", "showColorPaletteForActiveWell:", "C", Cmd},
                         {"Pick Color", "pickColorAction:"},
                         {"Dock Palettes", "autoDockPalettes:"},
                         {"Move Palettes to Default Locations", "movePalettesToDefaultLocations:"},
                         {"Command Bar", "openAwesomeBarAction:", "k"},
                         {"JavaScript Console", "showJSConsole:"},
                         {"Compare Two Front Windows", "compareTwoFrontWindows:"},
                         {"", ""},
                         {"Render Farm", "toggleRenderFarm:"},
                     });
    // The result is used without a null test, so the action name here and the one in the Dock
    // Palettes row must be changed together.
    window->itemWithAction(QStringLiteral("autoDockPalettes:"))
        ->setObjectName(QStringLiteral("autoDockPalettes"));

    ns::Menu *help = addSubmenu(main, HelpMenuTitle);
    // Comes before the fixed rows, so that the field is at the top of the menu.
    addHelpSearchField(help);
    addItems(help, {
                       {"Orvia Help", "openOnlineHelp:", "?"},
                       {"Tutorials", "openOrviaTutorials:"},
                       {"Keyboard Shortcuts", "openOrviaKeyboardShortcuts:"},
                       {"Smart Layer Export", "openSmartLayerExportHelp:"},
                       {"", ""},
                       {"Release Notes", "openOnlineReleaseNotes:"},
                       {"Acknowledgements", "openAcknowledgements:"},
                       {"Orvia Website", "openKLWebsite:"},
                       {"Blog", "openBlog:"},
                       {"Forums", "openForums:"},
                       {"", ""},
                       {"Report a Bug…", "reportABug:"},
                   });

    ns::Menu *debug = addSubmenu(main, DebugMenuTitle);
    debug->setObjectName(QStringLiteral("sanityMenu"));
    addItems(debug, {
                        {"Take Layered Screenshot", "fsdebug:"},
                        {"Run Fill Benchmark", "performPerfTestsAction:"},
                        {"", ""},
                        {"Hide Debug Menu", "hideDebugMenu:"},
                    });

    // The old bar has to be read before the new one replaces it. Its deletion is put off until
    // control is back in the event loop, so build() can be called from one of the old bar's own
    // items while that item is still in use.
    if (ns::Menu *old = ns::Menu::mainMenu(); old && old != main) old->deleteLater();
    ns::Menu::setMainMenu(main);
    // Runs last, when the new bar is installed: the builder can already use submenuNamed or
    // submenuWithTitle, and it finds the new menus, not the old.
    if (pluginMenusBuilder()) pluginMenusBuilder()(main);
    return main;
}

// Searches the current bar by the title of an item, as addSubmenu set it. The answer is null
// before the first build() or when no item has this title.
ns::Menu *submenuWithTitle(const QString &title) {
    ns::Menu *main = ns::Menu::mainMenu();
    if (!main) return nullptr;
    ns::MenuItem *item = main->itemWithTitle(title);
    return item ? item->submenu() : nullptr;
}

// Searches the items that allItems() gives and answers the first submenu with this object name, so
// a name should be used once in the bar. Unlike a title, it is not shown to the user and can stay
// the same when the wording changes.
ns::Menu *submenuNamed(const QString &objectName) {
    ns::Menu *main = ns::Menu::mainMenu();
    if (!main) return nullptr;
    for (ns::MenuItem *item : main->allItems())
        if (ns::Menu *sub = item->submenu(); sub && sub->objectName() == objectName) return sub;
    return nullptr;
}

// Makes a new menu at each call, with no parent and no link to the main bar, so the caller has to
// take charge of it.
ns::Menu *buildDockMenu() {
    auto *menu = new ns::Menu;
    addItems(menu, {
                       {"New Image…", "newDocument:"},
                       {"New Image from Clipboard", "newDocumentFromClipboard:"},
                       {"Show Start Window", "openWelcomeWindow:"},
                   });
    // The rows above give no keys, and this loop keeps it that way if one is added: the same
    // commands already have their keys in the File menu.
    for (ns::MenuItem *item : menu->items())
        item->setKeyEquivalent({});
    return menu;
}

// Must list the same actions as the rows of buildDockMenu(); a row added there without a line here
// answers false. The File menu sends these actions too, so true does not prove that the dock menu
// was used.
bool isDockMenuAction(const QString &actionName) {
    return actionName == QLatin1String("newDocument:") ||
           actionName == QLatin1String("newDocumentFromClipboard:") ||
           actionName == QLatin1String("openWelcomeWindow:");
}

} // namespace GVMainMenu
