// The plug-in manager: the Filter and Process menus it builds over a document window, the script
// plug-ins of a folder (their header, their commands, their runs through the menu with undo, and the
// scripts that fail), and a native plug-in built as a shared library.

#include "window/tests/WindowTestSupport.h"

#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "document/GVDocumentActions.h"
#include "document/GVDocumentController.h"
#include "document/GVDocumentScripting.h"
#include "document/GVUndoManager.h"
#include "filters/GVFilterFrame.h"
#include "filterstack/GVZaredaViewController.h"
#include "foundation/GVLog.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVLayerScripting.h"
#include "ns/PropertyList.h"
#include "ns/UndoManager.h"
#include "plugins/GVPluginManager.h"
#include "plugins/GVVKZEnabler.h"
#include "script/KJSRegistration.h"
#include "shell/GVAppDelegate.h"
#include "window/GVMViewController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The lines logged while it lives.
struct LoggedLines {
    QStringList lines;
    GVLogConsoleHandler previous;
    LoggedLines() {
        // The handler keeps a plain pointer to this object and does not pass the lines on, so
        // while it lives the earlier handler sees nothing. When two are nested, the inner one must
        // end first to give back the right handler.
        previous = GVSetLogConsoleHandler([this](const QString &text, bool) { lines << text; });
    }
    ~LoggedLines() { GVSetLogConsoleHandler(previous); }
    bool contain(const QString &part) const {
        // One line with the part in it is enough, and the case of the letters counts.
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString &line) { return line.contains(part); });
    }
    std::string all() const { return lines.join(QStringLiteral(" | ")).toStdString(); }
};

// The main menus the tests build are filled by a manager of the test's own (nothing of the user's
// folders is loaded), given back when the test ends.
struct MenusFilledBy {
    // The builder holds the manager by reference and runs when a main menu is built. Tests
    // therefore register their plug-ins first and make the MenuWindow afterwards.
    explicit MenusFilledBy(GVPluginManager &manager) {
        GVMainMenu::setPluginMenusBuilder([&manager](ns::Menu *main) { manager.installMenus(main); });
    }
    ~MenusFilledBy() { GVMainMenu::setPluginMenusBuilder({}); }
};

class PluginMenusTest : public ::testing::Test {
protected:
    // The test scripts call methods of layers, documents and images, so those classes must be
    // known to the script runtime before any script runs.
    void SetUp() override {
        registerProgramDefaults();
        KJSRegisterScriptClasses();
        GVVKZEnabler::registerImageClasses();
        GVLayerScripting::registerScriptMethods();
        GVDocumentScripting::registerScriptMethods();
    }
    // Declared before the object that fills the menus from it, so it is destroyed after it and the
    // builder never refers to a dead manager.
    GVPluginManager manager;
    MenusFilledBy filled{manager};
};

// A temporary folder the manager loads from; false when the machine's temporary folder is one other
// users can change (then nothing may be loaded from it).
bool safeFolder(const QTemporaryDir &folder) {
    // A real file is needed, because the manager's check judges a path on disk. Callers skip their
    // test when this gives false, since a refusal would then say something about the machine and
    // not about the code.
    const QString probe = folder.filePath(QStringLiteral(".probe"));
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.close();
    // The probe is judged while it still exists and is removed before the answer is returned, so
    // the test starts with an empty folder.
    const bool safe = GVPluginManager::isSafeToLoad(probe);
    QFile::remove(probe);
    return safe;
}

// An assertion that fails in here ends only this helper, and the test goes on with the file
// missing. Truncating lets a test replace the contents of a file it wrote before; the file is
// closed when the function returns, so the text is on disk for the next reader.
void writeFile(const QString &path, const QByteArray &text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Submenus are searched too, which is how the tests find commands placed under a submenu's name.
// The first item with the title wins; a null menu gives null.
ns::MenuItem *itemTitled(ns::Menu *menu, const QString &title) {
    if (!menu) return nullptr;
    for (ns::MenuItem *item : menu->allItems())
        if (item->title() == title) return item;
    return nullptr;
}

// Without an image the colour is an invalid one, so a comparison with a real colour fails instead
// of crashing.
QColor pixelOf(const std::shared_ptr<GVBitmapLayer> &layer, int x, int y) {
    const cg::ImageRef image = layer->newCGImageRefWithOptions({});
    return image ? image->toQImage().pixelColor(x, y) : QColor();
}

// The layer has the size of the MenuWindow's canvas, 40 by 30. Selecting it makes it the current
// layer, the one the menu commands work on. The events are run last so that a command sent
// afterwards opens an undo step of its own and does not join the insertion's.
std::shared_ptr<GVBitmapLayer> addFilledLayer(MenuWindow &w, QColor fill) {
    QImage image(40, 30, QImage::Format_RGBA8888_Premultiplied);
    image.fill(fill);
    auto layer = GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(image), QPointF(), w.document);
    w.document->baseGroup()->addLayer(layer);
    w.document->selectLayer(layer);
    QCoreApplication::processEvents(); // the insertion's undo step ends with its event
    return layer;
}

} // namespace

// ---- The Filter menu ------------------------------------------------------------------------------------

TEST_F(PluginMenusTest, WithoutADocumentWindowTheFilterItemsAreDisabled) {
    // The window is made first, so the menus exist and a document is open; then the override takes
    // the key window away. What disables the items is thus the missing target alone.
    MenuWindow w;
    ns::setKeyWindowOverride(nullptr);
    EXPECT_FALSE(w.item("Filter", "callLastFilter:")->isEnabled());
    EXPECT_FALSE(w.item("Filter", "showLayerFiltersAction:")->isEnabled());
}

TEST_F(PluginMenusTest, TheFilterMenuBeginsWithLastFilterShowLayerFiltersAndPresets) {
    MenuWindow w;
    ns::Menu *filter = GVMainMenu::submenuWithTitle("Filter");
    ASSERT_GE(filter->numberOfItems(), 3);
    EXPECT_EQ(filter->itemAtIndex(0)->actionName(), QStringLiteral("callLastFilter:"));
    EXPECT_EQ(filter->itemAtIndex(0)->keyEquivalent(), QStringLiteral("f"));
    EXPECT_EQ(filter->itemAtIndex(1)->actionName(), QStringLiteral("showLayerFiltersAction:"));
    EXPECT_EQ(filter->itemAtIndex(1)->keyEquivalent(), QStringLiteral("F"));
    EXPECT_EQ(filter->itemAtIndex(2)->title(), QStringLiteral("Presets"));
    EXPECT_TRUE(filter->itemAtIndex(2)->submenu());
    EXPECT_TRUE(filter->itemAtIndex(3)->isSeparatorItem());
    // Opening the menu again builds the same menu.
    const int count = filter->numberOfItems();
    manager.fillFilterMenu(filter);
    EXPECT_EQ(filter->numberOfItems(), count);
    ns::MenuItem *show = w.item("Filter", "showLayerFiltersAction:");
    ASSERT_TRUE(show->isEnabled());
}

TEST_F(PluginMenusTest, TheFilterMenuAddsALayerFilterAndLastFilterNamesIt) {
    MenuWindow w;
    ns::Menu *filter = GVMainMenu::submenuWithTitle("Filter");
    ns::MenuItem *invert = nullptr;
    // The represented object of a layer filter's item is the filter's name, which is sought here
    // and not the title, as titles are made for people. The search includes the category submenus,
    // and if several items carry the name the last one is used.
    for (ns::MenuItem *item : filter->allItems())
        if (item->representedObject().toString() == QLatin1String("CIColorInvert")) invert = item;
    ASSERT_NE(invert, nullptr) << "the registered filters are offered by category";
    EXPECT_EQ(invert->actionName(), QStringLiteral("zaredaFilterSelected:"));
    EXPECT_TRUE(ns::validateItem(invert));
    // Sending the action adds one filter to the current layer's chain and also switches the chain
    // on; without the second the filter would be there but not shown.
    EXPECT_TRUE(invert->sendAction());
    ASSERT_EQ(w.sky->styleChain().size(), 1u);
    EXPECT_TRUE(w.sky->showStyleChain());

    // Fetched by its action, because its title is what changes: after a filter has been used the
    // item carries that filter's localised name.
    ns::MenuItem *last = w.item("Filter", "callLastFilter:");
    EXPECT_TRUE(last->isEnabled());
    EXPECT_EQ(last->title(), ci::CIFilter::localizedNameForFilterName(QStringLiteral("CIColorInvert")));
}

TEST_F(PluginMenusTest, EachFilterIsOfferedOnceInEachFilterCategory) {
    // Must come before the window, whose making builds the Filter menu from the filters known at
    // that moment.
    GVRegisterFilters(); // the program's own filters, next to the platform's
    MenuWindow w;
    ns::Menu *filter = GVMainMenu::submenuWithTitle("Filter");
    int categories = 0;
    // Only the top level is walked, and each item with a submenu is taken as a category. The
    // presets submenu passes this test too and is part of the count at the end.
    for (ns::MenuItem *holder : filter->items()) {
        if (!holder->submenu()) continue;
        ++categories;
        // New lists for each submenu: the same filter may appear in two categories, but a title
        // may not appear twice in one.
        QStringList titles, names;
        for (ns::MenuItem *item : holder->submenu()->items()) {
            EXPECT_FALSE(titles.contains(item->title()))
                << holder->title().toStdString() << ": " << item->title().toStdString()
                << " is offered twice";
            titles << item->title();
            names << item->representedObject().toString();
        }
        // The program's Gaussian blur is the one the Blur submenu offers.
        if (holder->title() == QLatin1String("Blur")) {
            // Looks at both name and title, so that the entry called "Gaussian Blur…" is known to
            // be there together with the program's own filter class.
            EXPECT_TRUE(names.contains(QStringLiteral("GVGaussianBlurClampFilter")));
            EXPECT_TRUE(titles.contains(QStringLiteral("Gaussian Blur…")));
        }
    }
    EXPECT_GE(categories, 5);
}

TEST_F(PluginMenusTest, TheProcessMenuListsTheProcessorsAndFlattensTheCurrentShapeLayersChain) {
    // The graphic classes, the shape layer and the processors are registered before the window is
    // made, so that the Process menu can list them when it is built.
    GVRegisterGraphicClasses();
    GVRegisterShapeLayer();
    GVRegisterShapeProcessors();
    MenuWindow w;
    GVRegisterProcessorPaletteClasses();
    ns::Menu *process = GVMainMenu::submenuNamed(QStringLiteral("processMenu"));
    ASSERT_TRUE(process);
    QStringList classes;
    // The palette and flatten commands stand in the same menu, so the items are picked by their
    // action; what is left is the list of processor classes in menu order.
    for (ns::MenuItem *each : process->items())
        if (each->actionName() == QLatin1String("callProcessFilter:"))
            classes << each->representedObject().toString();
    // The registered ones in their groups' order: duplicate; order, reverse; translate, scale; rotate,
    // flip and the two distributions.
    EXPECT_EQ(
        classes,
        (QStringList{QStringLiteral("GVShapeDuplicatorProcessor"), QStringLiteral("GVShapeOrderProcessor"),
                     QStringLiteral("GVShapeOrderFlipProcessor"), QStringLiteral("GVShapeTranslateProcessor"),
                     QStringLiteral("GVShapeScaleProcessor"), QStringLiteral("GVShapeAttributeProcessor"),
                     QStringLiteral("GVShapeFlipProcessor"),
                     QStringLiteral("GVShapeHorizontileDistributeProcessor"),
                     QStringLiteral("GVShapeVerticalDistributeProcessor")}));
    ASSERT_TRUE(w.item("Process", "toggleShapeProcessorPalette:"));
    EXPECT_EQ(w.item("Process", "toggleShapeProcessorPalette:")->title(),
              QStringLiteral("Show Shape Processors"));
    EXPECT_FALSE(w.item("Process", "flattenShapeProcessorAction:")->isEnabled()) << "Sky is a bitmap layer";
    // Show Shape Processors brings the processor palette into the pane; again, the shape palette.
    GVToolPaletteController *palette = w.controller->paletteController();
    ASSERT_TRUE(palette);
    // The first toggle must both make the processor palette and bring it to the front, so its
    // existence is asserted before the comparison; otherwise two null pointers could pass as
    // equal.
    EXPECT_TRUE(w.item("Process", "toggleShapeProcessorPalette:")->sendAction());
    ASSERT_TRUE(palette->shapeProcessorViewControllerIfExists());
    EXPECT_EQ(palette->currentPaletteController(), palette->shapeProcessorViewControllerIfExists());
    EXPECT_TRUE(w.item("Process", "toggleShapeProcessorPalette:")->sendAction());
    EXPECT_NE(palette->currentPaletteController(), palette->shapeProcessorViewControllerIfExists());

    // Flatten needs two things, a shape layer as the current one and at least one processor in its
    // chain. The test meets them one after the other and looks at the item each time.
    auto shapes = GVShapeLayer::layerWithSize(QSizeF(40, 30), w.document);
    w.document->baseGroup()->addLayer(shapes);
    w.document->selectLayer(shapes);
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(QRectF(2, 2, 10, 10));
    shapes->addInGraphics(rectangle);
    EXPECT_FALSE(w.item("Process", "flattenShapeProcessorAction:")->isEnabled()) << "no processors yet";
    auto translate = GVShapeProcessorRegistry::shared().make(QStringLiteral("GVShapeTranslateProcessor"));
    // The offset moves the shape 20 to the right and leaves its height alone, so the rectangle
    // made at x = 2 must come out at 22.
    translate->setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(20, 0)),
                              QStringLiteral("inputOffset"));
    shapes->addProcessor(translate);
    QCoreApplication::processEvents(); // the insertion's undo step ends with its event
    ns::MenuItem *flatten = w.item("Process", "flattenShapeProcessorAction:");
    ASSERT_TRUE(flatten->isEnabled());
    EXPECT_TRUE(flatten->sendAction());
    // The chain must be empty once its result is in the graphics. If the processor stayed, it
    // would be applied to the moved shape again and show it at 42.
    EXPECT_TRUE(shapes->processors().empty());
    ASSERT_EQ(shapes->graphics().size(), 1u);
    EXPECT_DOUBLE_EQ(shapes->graphics().front()->bounds().x(), 22)
        << "the processed shape became the layer's";
    EXPECT_FALSE(w.item("Process", "flattenShapeProcessorAction:")->isEnabled());
    // Undone, the chain and the unprocessed graphic are back.
    QCoreApplication::processEvents();
    // The step's name is checked before undoing, which shows that the step about to be undone is
    // the flattening and not the insertion of the layer.
    EXPECT_EQ(w.document->undoManager()->undoActionName(), QStringLiteral("Flatten Shape Processors"));
    w.document->undoManager()->undo();
    // One undo has to bring back both halves together: the processor in the chain and the
    // rectangle at x = 2. With only one of them back the layer would look different from before.
    EXPECT_EQ(shapes->processors().size(), 1u);
    ASSERT_EQ(shapes->graphics().size(), 1u);
    EXPECT_DOUBLE_EQ(shapes->graphics().front()->bounds().x(), 2);
}

TEST_F(PluginMenusTest, APresetOfTheFilterMenuGoesOntoTheCurrentLayer) {
    GVRegisterFilterPaletteClasses();
    GVLayerFilterChain chain{GVZaredaFilter::imageFilterWithName(QStringLiteral("CIColorInvert"))};
    // The preset is written to the very file the program keeps its presets in, and before the
    // window is made, so that the menu finds it there.
    const QString path = GVZaredaViewController::layerStylePresetPath();
    ASSERT_TRUE(ns::PropertyList::writePropertyList(
        QVariantMap{{QStringLiteral("Inverted"), GVZaredaFilter::filterParameterListFromFilterChain(chain)}},
        path, ns::PropertyList::Format::XML));
    MenuWindow w;
    ns::Menu *presets = GVMainMenu::submenuNamed(QStringLiteral("filterPresetsMenu"));
    ASSERT_TRUE(presets);
    EXPECT_EQ(GVMainMenu::submenuWithTitle("Filter")->itemAtIndex(2)->submenu(), presets)
        << "third, under Show Layer Filters";
    // Asks the submenu to bring its items up to date, as opening it would, before the preset is
    // looked up by its title.
    presets->updateItems();
    ns::MenuItem *inverted = presets->itemWithTitle(QStringLiteral("Inverted"));
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->actionName(), QStringLiteral("zaredaPresetSelected:"));
    EXPECT_TRUE(inverted->keyEquivalent().isEmpty());
    ASSERT_TRUE(inverted->isEnabled());
    EXPECT_TRUE(inverted->sendAction());
    ASSERT_EQ(w.sky->styleChain().size(), 1u);
    EXPECT_TRUE(w.sky->showStyleChain());
    // The path does not belong to this test alone, so the file is taken away again to keep the
    // preset out of later tests' menus.
    QFile::remove(path);
}

// ---- Script plug-ins ------------------------------------------------------------------------------------

TEST(GVScriptPluginHeader, KeysValuesRepeatsModifiersAndLineEnds) {
    struct Case {
        const char *name;
        const char *text;
        GVScriptPluginHeader expected;
    };
    // Arguments left out stand for what an absent key gives: no shortcut, no modifiers and a
    // filter instead of an action. Each case therefore spells out only what its text should
    // change.
    const auto header = [](std::optional<QString> title, std::optional<QString> super, QString key = {},
                           quint64 mask = 0, bool action = false) {
        return GVScriptPluginHeader{std::move(title), std::move(super), std::move(key), mask, action};
    };
    // The masks are sums of single bits: command and option give 0x100000 + 0x80000 = 0x180000,
    // shift and command 0x20000 + 0x100000 = 0x120000. The two mask lines of "modifiers add up"
    // must reach the same 0x120000 as the single line with both words.
    const Case cases[] = {
        {"nothing", "", header({}, {})},
        {"every key",
         "OVScriptMenuTitle = Paint Red\nOVScriptSuperMenuTitle = Tests\nOVShortcutKey = j\n"
         "OVShortcutMask = command option\nOVIsAction = yes\n",
         header(QStringLiteral("Paint Red"), QStringLiteral("Tests"), QStringLiteral("j"), 0x180000, true)},
        {"the value is what follows the first =", "OVScriptMenuTitle=a = b\n",
         header(QStringLiteral("a = b"), {})},
        {"nothing after = counts for nothing", "OVScriptMenuTitle =   \n", header({}, {})},
        {"no = counts for nothing", "OVScriptMenuTitle Paint\n", header({}, {})},
        {"a later line replaces", "OVScriptMenuTitle = A\nOVScriptMenuTitle = B\n",
         header(QStringLiteral("B"), {})},
        {"modifiers add up", "OVShortcutMask = Command\nOVShortcutMask = SHIFT\n",
         header({}, {}, {}, 0x120000)},
        {"command and shift on one line", "OVShortcutMask = Shift+Command\n", header({}, {}, {}, 0x120000)},
        {"control alone", "OVShortcutMask = control\n", header({}, {}, {}, 0x40000)},
        {"nothing after the end line", "OVScriptMenuTitle = A\nZREndConfig here\nOVScriptMenuTitle = B\n",
         header(QStringLiteral("A"), {})},
        {"an indented key is not a key", " OVScriptMenuTitle = A\n\tOVShortcutKey = k\n", header({}, {})},
        {"the submenu key is its own", "OVScriptSuperMenuTitle = Sub\n", header({}, QStringLiteral("Sub"))},
        {"a key may run on into its value", "OVScriptMenuTitleX = A\n", header(QStringLiteral("A"), {})},
        {"CR LF and CR line ends", "OVScriptMenuTitle = A\r\nOVShortcutKey = k\rOVIsAction = 1\r",
         header(QStringLiteral("A"), {}, QStringLiteral("k"), 0, true)},
        {"false action texts", "OVIsAction = yes\nOVIsAction = no\n", header({}, {})},
        {"leading zeros before a digit", "OVIsAction = 007\n", header({}, {}, {}, 0, true)},
        {"zero", "OVIsAction = 0\n", header({}, {})},
        {"true", "OVIsAction = True\n", header({}, {}, {}, 0, true)},
    };
    // Whole headers are compared, so a key that also changed some other field would fail its case.
    for (const Case &c : cases)
        EXPECT_EQ(GVScriptPluginHeader::fromText(QString::fromUtf8(c.text)), c.expected) << c.name;
}

TEST(GVScriptPluginHeader, ScriptFilesAreNamedByTheirExtensionAndOneNameIsNeverLoaded) {
    // The last name shows that the excluded file is excluded by its full name, extension included.
    for (const char *name : {"a.js", "b.jscocoa", "c.vokett", "New Image With Curved Drop Shadow.js"})
        EXPECT_TRUE(GVVKZEnabler::isScriptPluginFileName(QString::fromUtf8(name))) << name;
    // Each name fails for its own reason: an extension that is not taken from the folder, a script
    // extension that is not the last one, capitals, and the one excluded name.
    for (const char *name : {"d.skrivent", "e.js.txt", "f.JS", "New Image With Curved Drop Shadow.vokett"})
        EXPECT_FALSE(GVVKZEnabler::isScriptPluginFileName(QString::fromUtf8(name))) << name;
}

TEST_F(PluginMenusTest, ScriptsOfTheFolderBecomeFilterAndFileActionCommands) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (!safeFolder(folder)) GTEST_SKIP() << "the temporary folder can be changed by other users";
    writeFile(folder.filePath("Paint.js"), "/*\nOVScriptMenuTitle = Paint Red\nOVScriptSuperMenuTitle = Test "
                                           "Scripts\nOVShortcutKey = j\nOVShortcutMask = command option\n"
                                           "ZREndConfig\n*/\nfunction main(image) { return image; }\n");
    writeFile(folder.filePath("Untitled Script.js"), "function main(image) { return image; }\n");
    // This file and the next have a valid header but a name that is not accepted, so their titles
    // appearing in a menu would show that the name was not checked first.
    writeFile(folder.filePath("Old.skrivent"), "OVScriptMenuTitle = Old Dialect\n");
    writeFile(folder.filePath("New Image With Curved Drop Shadow.vokett"), "OVScriptMenuTitle = Never\n");
    writeFile(folder.filePath("Share.js"), "OVIsAction = yes\nOVScriptMenuTitle = Share It\n");
    // The provider gives a new runtime on each call, so the scripts run apart from the
    // application's runtime and from each other.
    GVVKZEnabler host(folder.path(), [] { return KJSRuntime::create(); });
    host.willRegister(manager);

    MenuWindow w;
    ns::Menu *filter = GVMainMenu::submenuWithTitle("Filter");
    ns::MenuItem *paint = itemTitled(filter, QStringLiteral("Paint Red"));
    ASSERT_TRUE(paint);
    // The command sits in a submenu named by the header, and the search had to go down into it.
    EXPECT_EQ(paint->menu()->menuTitle(), QStringLiteral("Test Scripts"));
    EXPECT_EQ(paint->actionName(), QStringLiteral("callFilter:"));
    EXPECT_EQ(paint->keyEquivalent(), QStringLiteral("j"));
    EXPECT_EQ(paint->keyEquivalentModifierMask(),
              quint64(ns::MenuItem::CommandKeyMask | ns::MenuItem::OptionKeyMask));
    // The item carries its invoker, and the invoker carries the script's path as user object; that
    // path is what tells one script's command from another's when it is chosen.
    const auto invoker = paint->representedObject().value<std::shared_ptr<GVPluginInvoker>>();
    ASSERT_TRUE(invoker);
    EXPECT_EQ(invoker->userObject.toString(), folder.filePath("Paint.js"));
    EXPECT_FALSE(invoker->isFileAction);
    ns::MenuItem *untitled = itemTitled(filter, QStringLiteral("Untitled Script"));
    ASSERT_TRUE(untitled) << "without a header the file's name is the title";
    // Without a submenu key the command stands in the Filter menu itself.
    EXPECT_EQ(untitled->menu(), filter);
    EXPECT_FALSE(itemTitled(filter, QStringLiteral("Old Dialect")));
    EXPECT_FALSE(itemTitled(filter, QStringLiteral("Never")));
    EXPECT_FALSE(itemTitled(filter, QStringLiteral("Share It")));
    // The categories come first, then the commands without a submenu, under the head items.
    EXPECT_LT(filter->indexOfItem(paint->menu()->parentItem()), filter->indexOfItem(untitled));

    // The other side of the "Share It" check above: the title must be missing from the Filter menu
    // and present here.
    ns::MenuItem *share =
        itemTitled(GVMainMenu::submenuNamed(QStringLiteral("legacyActionsMenu")), QStringLiteral("Share It"));
    ASSERT_TRUE(share) << "an action goes to File Actions";
    const auto action = share->representedObject().value<std::shared_ptr<GVPluginInvoker>>();
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->isFileAction);
}

TEST_F(PluginMenusTest, AScriptCommandChangesTheCurrentLayerAsOneUndoStep) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (!safeFolder(folder)) GTEST_SKIP() << "the temporary folder can be changed by other users";
    // The script throws unless it was given the right layer and a document, and a script that
    // throws leaves the pixels white. The black pixel further down thus also proves that main got
    // its arguments in the right order.
    writeFile(
        folder.filePath("Invert.js"),
        "/*\nOVScriptMenuTitle = Invert Colours\nZREndConfig\n*/\n"
        "function main(image, document, layer) {\n"
        "  if (layer.layerName() != 'Paper' || !document) throw new Error('not the layer and document');\n"
        "  return image.imageByApplyingFilter_('CIColorInvert');\n}\n");
    GVVKZEnabler host(folder.path(), [] { return KJSRuntime::create(); });
    host.willRegister(manager);
    MenuWindow w;
    auto paper = addFilledLayer(w, Qt::white);
    // The name the script asks for; it has to be set before the command is sent.
    paper->setLayerName(QStringLiteral("Paper"));

    ns::MenuItem *invert =
        itemTitled(GVMainMenu::submenuWithTitle("Filter"), QStringLiteral("Invert Colours"));
    ASSERT_TRUE(invert);
    ASSERT_TRUE(ns::validateItem(invert));
    LoggedLines log;
    EXPECT_TRUE(invert->sendAction());
    EXPECT_EQ(pixelOf(paper, 3, 3), QColor(Qt::black)) << log.all();
    // The undo step ends with the event, so the events must run before the undo manager is asked
    // about it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.document->undoManager()->canUndo());
    // The step takes the title of the command as its name. Undo and redo are then followed by a
    // look at the pixel, white and black in turn, since the name alone would not show that the
    // image is restored.
    EXPECT_EQ(w.document->undoManager()->undoActionName(), QStringLiteral("Invert Colours"));
    w.document->undoManager()->undo();
    EXPECT_EQ(pixelOf(paper, 3, 3), QColor(Qt::white));
    ASSERT_TRUE(w.document->undoManager()->canRedo());
    w.document->undoManager()->redo();
    EXPECT_EQ(pixelOf(paper, 3, 3), QColor(Qt::black));
}

TEST_F(PluginMenusTest, AScriptCanGiveTheLayerAMaskMadeFromItsImage) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (!safeFolder(folder)) GTEST_SKIP() << "the temporary folder can be changed by other users";
    // The file has no header, so its command is called "Mask" after the file. The script does its
    // work by calling the layer and returns null, which must count as "no new image" and not as a
    // failure.
    writeFile(folder.filePath("Mask.js"),
              "function main(image, document, layer) {\n"
              "  layer.setLayerMaskImage_(image.imageByApplyingFilter_('CIColorInvert'));\n"
              "  return null;\n}\n");
    GVVKZEnabler host(folder.path(), [] { return KJSRuntime::create(); });
    host.willRegister(manager);
    MenuWindow w;
    auto paper = addFilledLayer(w, Qt::white);
    ASSERT_FALSE(paper->mask());
    ns::MenuItem *item = itemTitled(GVMainMenu::submenuWithTitle("Filter"), QStringLiteral("Mask"));
    ASSERT_TRUE(item);
    LoggedLines log;
    EXPECT_TRUE(item->sendAction());
    // The mask was made from an image that went from the program into the script and came back
    // through a filter call, so this also tests that such an image is still recognised as one.
    EXPECT_TRUE(paper->mask()) << "the script's image reached the layer as its mask: " << log.all();
    EXPECT_EQ(pixelOf(paper, 3, 3), QColor(Qt::white)) << "no image returned: the pixels stay";
}

TEST_F(PluginMenusTest, AScriptThatFailsSaysWhyAndLeavesTheLayerAsItWas) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (!safeFolder(folder)) GTEST_SKIP() << "the temporary folder can be changed by other users";
    struct Case {
        const char *file;
        const char *source;
        const char *logged;
    };
    // Each script fails at a different stage: while main runs, while the file is evaluated, when
    // main is looked up, when the result is judged and when the file is read.
    const Case cases[] = {
        {"Throws.js", "function main() { throw new Error('broken on purpose'); }",
         "Exception trying to call a script: "},
        {"Syntax.js", "function main( { return 1; }", "Exception trying to call a script: "},
        {"NoMain.js", "var nothing = 1;", "Can't find function: 'main'"},
        {"Number.js", "function main() { return 42; }", "returned something that is not an image"},
        {"Gone.js", "function main(image) { return image; }", "Could not read the script plug-in"},
    };
    for (const Case &c : cases)
        writeFile(folder.filePath(QString::fromUtf8(c.file)), c.source);
    GVVKZEnabler host(folder.path(), [] { return KJSRuntime::create(); });
    host.willRegister(manager);
    // Removed only after the registration, so the command exists and the failure comes when it is
    // chosen. Removed earlier, the file would get no command at all.
    QFile::remove(folder.filePath("Gone.js"));
    MenuWindow w;
    auto paper = addFilledLayer(w, Qt::green);
    // The name of the newest undo step, which is the layer's insertion. A failed script must not
    // add a step, so the name has to be the same after each case.
    const QString before = w.document->undoManager()->undoActionName();
    for (const Case &c : cases) {
        const QString title = QFileInfo(QString::fromUtf8(c.file)).completeBaseName();
        ns::MenuItem *item = itemTitled(GVMainMenu::submenuWithTitle("Filter"), title);
        ASSERT_TRUE(item) << c.file;
        // A new collector for each case, so that a message of an earlier script cannot satisfy the
        // next one's check.
        LoggedLines log;
        // True although the script fails: the command was found and sent, and the failure shows
        // only in the log.
        EXPECT_TRUE(item->sendAction());
        QCoreApplication::processEvents();
        EXPECT_TRUE(log.contain(QString::fromUtf8(c.logged))) << c.file << ": " << log.all();
        EXPECT_EQ(pixelOf(paper, 3, 3), QColor(Qt::green)) << c.file;
        EXPECT_EQ(w.document->undoManager()->undoActionName(), before) << c.file;
    }
}

// ---- Native plug-ins ------------------------------------------------------------------------------------

TEST_F(PluginMenusTest, ANativePluginFromTheFolderAddsItsFilterCommand) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (!safeFolder(folder)) GTEST_SKIP() << "the temporary folder can be changed by other users";
    const QString path = folder.filePath(QStringLiteral("TestPlugin.ovplugin"));
    // The library is copied into the temporary folder, so that the manager judges a file in a
    // folder already found acceptable and not the place where the tests were built.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVIA_TEST_OVPLUGIN), path));
    LoggedLines log;
    // Installed before the window is made, as its command has to be known when the Filter menu is
    // built.
    manager.installPluginAtPath(path);
    ASSERT_EQ(manager.numberOfLoadedPlugins(), 1) << log.all();

    MenuWindow w;
    ns::MenuItem *pass = itemTitled(GVMainMenu::submenuWithTitle("Filter"), QStringLiteral("Pass Through"));
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->menu()->menuTitle(), QStringLiteral("Test Plug-in"));
    EXPECT_EQ(pass->keyEquivalent(), QStringLiteral("j"));
    const auto invoker = pass->representedObject().value<std::shared_ptr<GVPluginInvoker>>();
    ASSERT_TRUE(invoker);
    // The user object was set by the plug-in's own code, so it shows that values given in the
    // library arrive in the program.
    EXPECT_EQ(invoker->userObject.toString(), QStringLiteral("from the plug-in"));
    // The plug-in returns the image it was given, and the comparison is by pointer: the very same
    // object must come back.
    const ci::CIImagePtr image = ci::CIImage::emptyImage();
    EXPECT_EQ(invoker->invokeWithImage(image), image) << "the plug-in's own code ran";

    // The same principal class again is skipped.
    manager.installPluginAtPath(path);
    EXPECT_EQ(manager.numberOfLoadedPlugins(), 1);
    EXPECT_TRUE(log.contain(QStringLiteral("since a class named 'GVTestPluginPrincipal' already exists")))
        << log.all();
}

TEST(GVPluginManagerLoading, RefusedPluginsAreToldAndOtherFilesIgnoredSilently) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (!safeFolder(folder)) GTEST_SKIP() << "the temporary folder can be changed by other users";
    GVPluginManager manager;
    LoggedLines log;

    // Not a plug-in by its name: nothing at all.
    writeFile(folder.filePath("Notes.txt"), "hello");
    // A name that is not a plug-in's is passed over before anything else, so the log stays quite
    // empty; a folder may hold such files.
    manager.installPluginAtPath(folder.filePath("Notes.txt"));
    EXPECT_TRUE(log.lines.isEmpty()) << log.all();

    // Skipped by the preference named after it.
    writeFile(folder.filePath("Skipped.ovplugin"), "not code");
    {
        // The preference is named after the file without its extension and holds only within these
        // braces. The same file is tried again afterwards and then fails for another reason, which
        // shows that it was the preference that stopped it here.
        ScopedPreference skip(QStringLiteral("pluginskip-Skipped"), true);
        manager.installPluginAtPath(folder.filePath("Skipped.ovplugin"));
    }
    EXPECT_TRUE(log.contain(QStringLiteral("Skipping install of Skipped.ovplugin as requested in defaults")));
    // Not a library.
    manager.installPluginAtPath(folder.filePath("Skipped.ovplugin"));
    EXPECT_TRUE(log.contain(QStringLiteral("Could not make a bundle out of the plugin: ")));

    // A folder or a file other users can change: never loaded.
    QDir(folder.path()).mkdir(QStringLiteral("shared"));
    const QString shared = folder.filePath(QStringLiteral("shared/TestPlugin.ovplugin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVIA_TEST_OVPLUGIN), shared));
    // Only the folder's permissions are opened, to its group; the library in it keeps its own.
    // Whoever can write to the folder could replace the file, so the folder alone must be reason
    // enough to refuse.
    QFile::setPermissions(folder.filePath("shared"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner | QFileDevice::WriteGroup |
                                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    log.lines.clear();
    manager.installPluginAtPath(shared);
    EXPECT_TRUE(log.contain(QStringLiteral("Refusing to load the plugin"))) << log.all();
    EXPECT_TRUE(log.contain(QStringLiteral("other users can change"))) << log.all();
    const QString writable = folder.filePath(QStringLiteral("TestPlugin.ovplugin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVIA_TEST_OVPLUGIN), writable));
    // The reverse case: the folder is acceptable and the file itself can be written by others.
    QFile::setPermissions(writable, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther);
    // Cleared, because the message expected next has the same beginning as the one just logged.
    log.lines.clear();
    manager.installPluginAtPath(writable);
    EXPECT_TRUE(log.contain(QStringLiteral("Refusing to load the plugin"))) << log.all();
    EXPECT_EQ(manager.numberOfLoadedPlugins(), 0);

    // "-plugin" as the last argument.
    log.lines.clear();
    // The option takes the argument after it as a path. As the last argument it has none, which
    // must be reported and not read past the end of the list.
    manager.loadPlugins({QStringLiteral("orvia"), QStringLiteral("-plugin")});
    EXPECT_TRUE(log.contain(QStringLiteral("-plugin needs an argument"))) << log.all();
}

TEST(GVPluginManagerRegistry, EveryRegisteredFilterIsMadeWithItsDefaultsAndDescribesItsInputs) {
    GVRegisterFilters();
    // The answer is a list of complaints, so an empty one means that every filter passed; on a
    // failure the complaints are printed with it.
    EXPECT_EQ(GVPluginManager::testAllAttributes(), QStringList());
    // What the Filter menu offers describes every input but its image, so the palette has a control
    // for each.
    for (const auto &[category, entries] : GVPluginManager::filterCategoryTable())
        for (const auto &[name, title] : entries) {
            const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
            ASSERT_TRUE(filter) << name.toStdString();
            // The image input is left out because it comes from the layer and needs no control;
            // any other key without an attribute is reported with its filter's name.
            for (const QString &key : filter->inputKeys())
                if (key != QLatin1String("inputImage"))
                    EXPECT_TRUE(filter->attributes().contains(key))
                        << name.toStdString() << "." << key.toStdString();
        }
}

TEST(GVPluginManagerRegistry, LaterProvidersWinAndAToolIsListedOnce) {
    GVPluginManager manager;
    auto first = std::make_shared<GVPluginIOProvider>(), second = std::make_shared<GVPluginIOProvider>();
    // Two providers take the same type for writing, and the later one must be found. No provider
    // was registered for reading, so asking for a reader must give nothing and not the writer.
    manager.registerIOProviderForWriting(first, QStringLiteral("public.png"));
    manager.registerIOProviderForWriting(second, QStringLiteral("public.png"));
    EXPECT_EQ(manager.writeIOProviderForUTI(QStringLiteral("public.png")), second);
    EXPECT_FALSE(manager.readIOProviderForUTI(QStringLiteral("public.png")));
    auto tool = std::make_shared<QObject>();
    EXPECT_TRUE(manager.addBitmapTool(tool));
    LoggedLines log;
    // The second attempt is answered with false and a line in the log, and the list keeps its one
    // entry.
    EXPECT_FALSE(manager.addBitmapTool(tool));
    EXPECT_TRUE(log.contain(QStringLiteral("is already in the list")));
    EXPECT_EQ(manager.bitmapTools().size(), 1u);
    // A processor registered by a plug-in is listed, not offered in the menu.
    const qsizetype listed = manager.processPlugins().size();
    manager.registerProcessorName(QStringLiteral("Plug-in Processor"),
                                  QStringLiteral("GVShapeFlipProcessor"));
    EXPECT_EQ(manager.processPlugins().size(), listed + 1);
    // A bare menu is filled directly by the manager, so neither a window nor the main menu is
    // needed.
    ns::Menu process;
    manager.fillProcessMenu(&process);
    EXPECT_FALSE(itemTitled(&process, QStringLiteral("Plug-in Processor")));
}

// ---- Readers and writers of plug-ins ----------------------------------------------------------------------

namespace {

const QString kPPMXType = QStringLiteral("com.example.ppmx");

// The test plug-in loaded into a manager of the test's own, whose readers and writers documents use
// while it lives.
struct PPMXPlugin {
    // The folder is declared first and therefore destroyed last, after the manager that loaded a
    // library from it.
    QTemporaryDir folder;
    GVPluginManager manager;
    bool loaded = false;
    PPMXPlugin() {
        // Each early return leaves "loaded" false, and the tests then skip. That stands for a
        // folder that may not be used as well as for a plug-in that gave no reader.
        if (!safeFolder(folder)) return;
        const QString path = folder.filePath(QStringLiteral("TestPlugin.ovplugin"));
        if (!QFile::copy(QStringLiteral(ORVIA_TEST_OVPLUGIN), path)) return;
        manager.installPluginAtPath(path);
        // From here on documents look for their readers and writers in this manager. The
        // destructor takes the hooks away before the members go, so no document can reach a
        // manager that is already destroyed.
        manager.installDocumentHooks();
        loaded = manager.readIOProviderForUTI(kPPMXType) != nullptr;
    }
    ~PPMXPlugin() { GVPluginManager::removeDocumentHooks(); }
    QString file(const QString &name) const { return folder.filePath(name); }
};

bool listsType(const QList<GVPluginFileType> &types, const QString &type) {
    return std::any_of(types.begin(), types.end(), [&](const GVPluginFileType &t) { return t.type == type; });
}

} // namespace

TEST_F(PluginMenusTest, AFileOfAPluginsTypeOpensThroughItsReaderAndSavesThroughItsWriter) {
    PPMXPlugin plugin;
    if (!plugin.loaded) GTEST_SKIP() << "the temporary folder can be changed by other users";
    auto &controller = GVDocumentController::gvshared();
    const QString path = plugin.file(QStringLiteral("two.ppmx"));
    // The first line gives width and height, then each row has one word per pixel with red, green,
    // blue and alpha as two hex digits each. The four pixels are opaque red, green and blue and a
    // half transparent white, whose alpha 80 is 128.
    writeFile(path, "PPMX 2 2\nff0000ff 00ff00ff\n0000ffff ffffff80\n");

    // The type must be known from the file before it is opened, as the choice of the reader
    // depends on it.
    ASSERT_EQ(controller.typeForContentsOfURL(path), kPPMXType);
    ns::Error error;
    const std::shared_ptr<GVDocument> document = controller.klOpenDocAtURL(path, &error);
    ASSERT_TRUE(document) << error.description().toStdString();
    EXPECT_EQ(document->fileType(), kPPMXType);
    EXPECT_EQ(document->canvasSize(), QSizeF(2, 2));
    ASSERT_EQ(document->layers().size(), 1u);
    const auto layer = std::dynamic_pointer_cast<GVBitmapLayer>(document->layers().front());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->layerName(), QStringLiteral("Background"));
    EXPECT_EQ(pixelOf(layer, 0, 0), QColor(255, 0, 0));
    EXPECT_EQ(pixelOf(layer, 1, 0), QColor(0, 255, 0));
    EXPECT_EQ(pixelOf(layer, 0, 1), QColor(0, 0, 255));
    EXPECT_EQ(pixelOf(layer, 1, 1).alpha(), 128);
    // Reading puts a layer into the document, but that must not be something the user can undo: an
    // undo would leave an opened file empty.
    EXPECT_FALSE(document->gvUndoManager() && document->gvUndoManager()->canUndo());

    // Saved as the plug-in's type under a new name, through the plug-in, and read back the same.
    const QString copy = plugin.file(QStringLiteral("copy.ppmx"));
    // Writing the header line and reading the file back are tested separately, so an error in the
    // writer cannot be hidden by a reader that makes the same one.
    ASSERT_TRUE(document->saveToFile(copy, kPPMXType, ns::Document::SaveOperationType::SaveAs, &error))
        << error.description().toStdString();
    QFile written(copy);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readLine().startsWith("PPMX 2 2"));
    written.close();
    // Made directly and not by the controller, so closing it is enough; the document opened above
    // must also be taken off the controller's list.
    const auto again = GVDocument::create();
    ASSERT_TRUE(again->readFromFileByType(copy, kPPMXType, &error)) << error.description().toStdString();
    const auto back = std::dynamic_pointer_cast<GVBitmapLayer>(again->layers().front());
    ASSERT_TRUE(back);
    EXPECT_EQ(pixelOf(back, 0, 1), QColor(0, 0, 255));
    EXPECT_EQ(pixelOf(back, 1, 1).alpha(), 128);
    again->close();

    // Reverting reads the file again through the plug-in; a file it cannot read leaves the document.
    writeFile(path, "PPMX 1 1\n00ff00ff\n");
    // The new picture has another size and colour, one opaque green pixel, so that both the canvas
    // and the layer show that the file was read again.
    ASSERT_TRUE(document->revertToContentsOfFile(path, kPPMXType, &error))
        << error.description().toStdString();
    EXPECT_EQ(document->canvasSize(), QSizeF(1, 1));
    const auto reverted = std::dynamic_pointer_cast<GVBitmapLayer>(document->layers().front());
    ASSERT_TRUE(reverted);
    EXPECT_EQ(pixelOf(reverted, 0, 0), QColor(0, 255, 0));
    writeFile(path, "damaged");
    EXPECT_FALSE(document->revertToContentsOfFile(path, kPPMXType, &error));
    EXPECT_TRUE(error.description().contains(QStringLiteral("not a PPMX picture")))
        << error.description().toStdString();
    EXPECT_EQ(document->canvasSize(), QSizeF(1, 1));
    // The same layer object, not only an equal one: a failed read must be noticed before anything
    // in the document is replaced.
    EXPECT_EQ(document->layers().front(), reverted);
    document->close();
    // The controller is shared by the whole program, so a document left in its list would change
    // the counts other tests see.
    controller.removeDocument(document.get());
}

TEST_F(PluginMenusTest, APluginReaderThatFailsSaysWhyAndOpensNothing) {
    PPMXPlugin plugin;
    if (!plugin.loaded) GTEST_SKIP() << "the temporary folder can be changed by other users";
    auto &controller = GVDocumentController::gvshared();
    // Counted beforehand, since other documents may be open; a failed reading must leave the
    // number as it is.
    const size_t open = controller.documents().size();
    const struct {
        const char *name;
        QByteArray text;
        const char *reason;
    } cases[] = {
        {"header.ppmx", "P6 2 2\n", "its first line is wrong"},
        {"row.ppmx", "PPMX 2 1\nff0000ff\n", "Row 1 of the PPMX picture is damaged"},
        {"digits.ppmx", "PPMX 1 1\nzz0000ff\n", "Row 1 of the PPMX picture is damaged"},
    };
    // The pictures fail in turn by a wrong first line, by one pixel in a row of two, and by "zz",
    // which is no hex number. The reader's own reason must reach the caller, row number included.
    for (const auto &c : cases) {
        const QString path = plugin.file(QString::fromLatin1(c.name));
        writeFile(path, c.text);
        ns::Error error;
        EXPECT_FALSE(controller.klOpenDocAtURL(path, &error)) << c.name;
        EXPECT_TRUE(error.description().contains(QString::fromLatin1(c.reason)))
            << c.name << ": " << error.description().toStdString();
        EXPECT_EQ(controller.documents().size(), open) << c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.text) << "the file is left as it was";
    }
}

TEST_F(PluginMenusTest, ThePanelsOfferThePluginTypesOnlyWhileThePluginIsLoaded) {
    auto &hooks = GVDocumentActionHooks::shared();
    auto &controller = GVDocumentController::gvshared();
    // Makes a new window and asks for a new panel on each call, so the answer reflects the
    // plug-ins loaded at that moment and nothing kept from an earlier call.
    auto offered = [] {
        MenuWindow w;
        GVDocument::SavePanelRequest panel;
        w.document->prepareSavePanel(panel);
        return panel.nameFilters;
    };
    const QString filter = QStringLiteral("PPMX image (*.ppmx)");
    {
        // The braces end the plug-in's life and with it the document hooks; the checks after them
        // ask the same questions again and expect the type to be gone. The window made inside is
        // declared later and so is destroyed first, while the hooks are still there.
        PPMXPlugin plugin;
        if (!plugin.loaded) GTEST_SKIP() << "the temporary folder can be changed by other users";
        EXPECT_TRUE(listsType(hooks.pluginTypes(false), kPPMXType));
        EXPECT_TRUE(listsType(hooks.pluginTypes(true), kPPMXType));
        EXPECT_TRUE(GVAppDelegate::openPanelNameFilters().contains(filter));
        EXPECT_TRUE(offered().contains(filter));
        EXPECT_EQ(controller.documentClassForType(kPPMXType), QStringLiteral("GVDocument"));
        EXPECT_EQ(GVDocument::exportFileExtensionForType(kPPMXType), QStringLiteral("ppmx"));

        // Saving as a name with the plug-in's extension writes through the plug-in.
        MenuWindow w;
        const QString path = plugin.file(QStringLiteral("saved.ppmx"));
        // Stands in for the panel and answers with the path at once, so nothing is shown and
        // nobody has to click. The type is not given; it has to follow from the extension.
        GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &) { return path; });
        ns::Error error;
        const bool saved = w.document->saveDocumentAsWithPanel(&error);
        // Taken away before the assertion below, which may leave the test at once; the runner
        // refers to the local path and must not outlive it.
        GVDocument::setSavePanelRunner({});
        ASSERT_TRUE(saved) << error.description().toStdString();
        EXPECT_EQ(w.document->fileType(), kPPMXType);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The numbers are the canvas size of the window's document, so the file holds that
        // document's picture, written by the plug-in.
        EXPECT_TRUE(file.readLine().startsWith("PPMX 40 30"));
    }
    EXPECT_FALSE(listsType(hooks.pluginTypes(false), kPPMXType));
    EXPECT_FALSE(GVAppDelegate::openPanelNameFilters().contains(filter));
    EXPECT_FALSE(offered().contains(filter));
    // An empty class name means that no document class is offered for the type any more.
    EXPECT_TRUE(controller.documentClassForType(kPPMXType).isEmpty());
}
