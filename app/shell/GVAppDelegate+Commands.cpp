// The commands that end at the application delegate: tools from menu shortcuts, the start window,
// new documents from the clipboard, colour panel, docking the palettes, web pages and help, the debug
// menu, the dock menu and the script arguments of the process, with the delegate's menu validation.
#include "document/GVPasteboardHelper.h"
#include "foundation/GVLog.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLSystemInformation.h"
#include "ns/ColorPanel.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "script/KJSConsoleController.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVFeedbackWindowController.h"
#include "shell/GVMainMenu.h"
#include "shell/GVPreferencesWindowController.h"
#include "shell/GVShellInfo.h"
#include "shell/GVStartWindow.h"
#include "shell/KLABController.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdio>

#ifndef ORVIA_WEB_HOST
// A host defined by the build takes precedence over this fallback. openWebPage() tests the value
// before it forms an address.
#define ORVIA_WEB_HOST ""
#endif

namespace {

// Decides whether both the new-from-clipboard and the paste items are enabled. The helper's own
// test comes first. Text is looked at only when GVShouldTryToReadClipboard() allows it, and counts
// when it begins with "https" or has "<svg" anywhere. The comparison is case-sensitive, and text
// with a space before "https" does not match.
bool clipboardOffersNewImage() {
    if (GVPasteboardHelper::canMakeNewDocumentFromClipboard()) return true;
    if (!GVShouldTryToReadClipboard()) return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return false;
    const QString text = QString::fromUtf8(data->text().toUtf8());
    return text.startsWith(QLatin1String("https")) || text.contains(QLatin1String("<svg"));
}

// Between a window's Qt geometry and a frame in the platform's convention on the virtual desktop.
double desktopTop() {
    // QRect::bottom() is y + height - 1, hence the added 1: a screen at y 0 with height 1080 gives
    // 1080. The lowest edge of all screens becomes the zero line of the flipped coordinates.
    double top = 0;
    for (QScreen *screen : QGuiApplication::screens())
        top = std::max(top, double(screen->geometry().bottom() + 1));
    return top;
}
// Flips y so that it grows upwards and names the lower edge. With a desktop top of 1080, a Qt
// rectangle at y 100 with height 200 gets y = 1080 - 100 - 200 = 780.
QRectF toPlatform(const QRect &qt) {
    return {double(qt.x()), desktopTop() - qt.y() - qt.height(), double(qt.width()), double(qt.height())};
}
// The same subtraction undoes the flip: 1080 - 780 - 200 = 100. Both directions must use the same
// desktopTop(), so a frame should not be kept across a change of screens. toRect() rounds to whole
// pixels.
QRect toQt(const QRectF &frame) {
    return QRectF(frame.x(), desktopTop() - frame.y() - frame.height(), frame.width(), frame.height())
        .toRect();
}

} // namespace

// One set of hooks for the whole process, returned by reference so that it can be filled in from
// elsewhere. Callers test a hook before calling it, because it may be unset.
GVAppDelegate::CommandHooks &GVAppDelegate::commandHooks() {
    static CommandHooks hooks;
    return hooks;
}

// ---- Tools ----

int GVAppDelegate::toolTagForShortcut(int tag, int currentTool) {
    // Only tag 27 cycles, through 27, 28, 29, 30 and back to 27. With tool 28 current, tag 27
    // gives 29; with 30 or an unrelated tool current it gives 27. Other tags pass through
    // unchanged.
    if (tag != 27) return tag;
    switch (currentTool) {
    case 27:
        return 28;
    case 28:
        return 29;
    case 29:
        return 30;
    default:
        return 27;
    }
}

void GVAppDelegate::selectToolWithShortcut(QObject *sender) {
    auto *item = qobject_cast<ns::MenuItem *>(sender);
    if (!item) return;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    // Holding Meta and Shift together suppresses the tool change; either one alone does not.
    if ((modifiers & Qt::MetaModifier) && (modifiers & Qt::ShiftModifier)) return;
    if (auto *app = GVApplication::sharedApplication()) {
        QWidget *main = app->mainWindow();
        // A main window that is not a document window keeps its keys to itself. With no main
        // window at all the shortcut goes on.
        if (main && !app->isDocumentWindow(main)) return;
    }
    const auto &hooks = commandHooks();
    if (item->tag() == 0) return;
    // Without the hook the current tool counts as 0, so tag 27 starts its cycle from the
    // beginning. The tag resolved here, not the item's own, is what the next hook may refuse.
    const int tag = toolTagForShortcut(int(item->tag()), hooks.currentToolTag ? hooks.currentToolTag() : 0);
    if (hooks.shouldChangeToTool && !hooks.shouldChangeToTool(tag)) return;
    if (hooks.selectToolWithTag) hooks.selectToolWithTag(tag);
}

void GVAppDelegate::showPreferences(QObject *) {
    GVPreferencesWindowController::sharedController()->show();
}

// ---- Start window, clipboard, feedback ----

void GVAppDelegate::openWelcomeWindow(QObject *) {
    GVStartWindow::openWelcomeWindow();
}

// Calls close() on the window, where closeWelcomeWindow() calls hide(), so the two are not
// interchangeable.
void GVAppDelegate::hideWelcomeWindow(QObject *) {
    if (GVStartWindow *window = GVStartWindow::currentWindow()) window->close();
}

void GVAppDelegate::showJSConsole(QObject *) {
    kjsShowConsole();
}

void GVAppDelegate::compareTwoFrontWindows(QObject *) {
    if (commandHooks().compareTwoFrontWindows) commandHooks().compareTwoFrontWindows();
}

void GVAppDelegate::showBrushDesigner(QObject *) {
    closeWelcomeWindow();
    if (hooks().showBrushDesigner) hooks().showBrushDesigner();
}

void GVAppDelegate::closeWelcomeWindow() {
    if (GVStartWindow *window = GVStartWindow::currentWindow()) window->hide();
}

void GVAppDelegate::newDocumentFromClipboard(QObject *) {
    makeNewDocumentFromClipboard();
}

std::shared_ptr<GVDocument> GVAppDelegate::makeNewDocumentFromClipboard() {
    return GVPasteboardHelper::makeNewDocumentFromClipboard();
}

void GVAppDelegate::newImageFromCamera(QObject *) {
    closeWelcomeWindow();
    if (hooks().newImageFromCamera) hooks().newImageFromCamera();
}

void GVAppDelegate::reportABug(QObject *) {
    GVStartWindow::closeWelcomeWindow();
    GVFeedbackWindowController::showFeedbackWindowControllerWithTitle({}, {});
}

void GVAppDelegate::reportABugWithTitle(const QString &title, const QString &description) {
    GVFeedbackWindowController::showFeedbackWindowControllerWithTitle(title, description);
}

// ---- Colours, render farm ----

void GVAppDelegate::openAwesomeBarAction(QObject *) {
    KLABController *bar = KLABController::sharedController();
    QWidget *key = ns::keyWindow();
    // Ctrl+K in the bar itself keeps it open for the window it was opened on.
    if (key && key == bar->window()) return;
    // The bar gets the widget with the focus, or the window itself when nothing in it has the
    // focus. Without a key window both the responder and the window are null.
    QObject *responder = key ? (key->focusWidget() ? key->focusWidget() : key) : nullptr;
    bar->openWithResponder(responder, key, false);
}

// Toggles the panel. The delegate is its target only from opening to closing through this command,
// and the target is dropped before the panel closes.
void GVAppDelegate::showColorPaletteForActiveWell(QObject *) {
    ns::ColorPanel *panel = ns::ColorPanel::sharedColorPanel();
    if (panel->isVisible()) {
        panel->setTarget(nullptr);
        panel->close();
    } else {
        panel->setTarget(this);
        panel->orderFront();
    }
}

void GVAppDelegate::toggleRenderFarm(QObject *) {
    // Only the stored flag changes here. validateMenuItem() reads the same key to set the item's
    // check mark.
    defaults_.setBool(!defaults_.boolForKey("superComposite"), "superComposite");
}

// ---- Palettes ----

GVDockResult GVComputeDockedPalettes(const GVDockInput &input) {
    // Works on plain frames with y growing upwards, so it needs no windows. The palette goes to
    // the top right, the colour panel directly below it and the tools to the top left. In an area
    // of 1440 by 900 at the origin, a 250 by 600 palette lands at x 1190, y 300; a 200 high panel
    // then gets y 100, and 500 high tools get y 400.
    GVDockResult result;
    const bool hasTarget = input.targetScreen >= 0 && input.targetScreen < input.screenVisibleFrames.size();
    QRectF area = hasTarget ? input.screenVisibleFrames[input.targetScreen] : QRectF();
    // x stays put, so a smaller width moves the right edge inwards: with 1200 instead of 1440, a
    // 250 wide palette docks at x 950. Zero means the full width.
    if (hasTarget && input.gatherWindowWidth != 0) area.setWidth(input.gatherWindowWidth);

    const int count = input.colorPanelFrame ? 2 : 1;
    const double sum =
        input.paletteFrame.height() + (input.colorPanelFrame ? input.colorPanelFrame->height() : 0);
    const double minSum = input.paletteMinHeight + (input.colorPanelFrame ? input.colorPanelMinHeight : 0);
    double paletteHeight, panelHeight = 0;
    if (sum > area.height()) {
        // When the windows are too tall together, each gets its minimum plus an equal share of
        // what is left. For a height of 700 and minimums of 300 and 200 the share is (700 - 500) /
        // 2 = 100, giving 400 and 300. If even the minimums do not fit, the share is 0 and the
        // stack runs past the lower edge.
        const double extra = std::max(0.0, std::floor((area.height() - minSum) / count));
        paletteHeight = input.paletteMinHeight + extra;
        panelHeight = input.colorPanelMinHeight + extra;
    } else {
        // When everything fits, the windows keep their heights, raised to the minimum where they
        // are smaller.
        paletteHeight = std::max(input.paletteMinHeight, input.paletteFrame.height());
        if (input.colorPanelFrame)
            panelHeight = std::max(input.colorPanelMinHeight, input.colorPanelFrame->height());
    }
    auto paletteFrameIn = [&](const QRectF &a) {
        const double width = input.paletteFrame.width();
        return QRectF(a.x() + a.width() - width, a.y() + a.height() - paletteHeight, width, paletteHeight);
    };
    result.paletteFrame = paletteFrameIn(area);
    // A palette that is already exactly where docking would put it moves to the first other
    // screen, so repeating the command on two screens alternates between them. The heights remain
    // those computed for the target screen, and gatherWindowWidth does not narrow the second area.
    if (result.paletteFrame == input.paletteFrame && input.screenVisibleFrames.size() >= 2) {
        for (int i = 0; i < input.screenVisibleFrames.size(); ++i)
            if (i != input.targetScreen) {
                area = input.screenVisibleFrames[i];
                break;
            }
        result.paletteFrame = paletteFrameIn(area);
    }
    // The panel takes over the palette's x and width. Its lower edge lies panelHeight below the
    // palette's, so the two touch.
    if (input.colorPanelFrame)
        result.colorPanelFrame = QRectF(result.paletteFrame.x(), result.paletteFrame.y() - panelHeight,
                                        result.paletteFrame.width(), panelHeight);
    // area may have become the other screen by now, which keeps the tools on the same screen as
    // the palette.
    result.toolsFrame = QRectF(area.x(), area.y() + area.height() - input.toolsFrame.height(),
                               input.toolsFrame.width(), input.toolsFrame.height());
    return result;
}

namespace {

// Fills the docking input from the live windows; false when there is no palette window.
bool dockInputFromWindows(GVDockInput &input, QWidget *&palette, QWidget *&tools, ns::ColorPanel *&panel) {
    // The window pointers are results as well, and applyDocking() needs them. palette and tools
    // are set even when false is returned, panel only after the palette is found.
    const auto &hooks = GVAppDelegate::commandHooks();
    palette = hooks.floatingPaletteWindow ? hooks.floatingPaletteWindow() : nullptr;
    tools = hooks.floatingToolsWindow ? hooks.floatingToolsWindow() : nullptr;
    if (!palette) return false;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        input.screenVisibleFrames << toPlatform(screen->availableGeometry());
    QWidget *main =
        GVApplication::sharedApplication() ? GVApplication::sharedApplication()->mainWindow() : nullptr;
    // The main window's screen is preferred to the one the palette is on. Should the screen not be
    // in the list, indexOf() gives -1, which GVComputeDockedPalettes() treats as no target.
    QScreen *target = main ? main->screen() : palette->screen();
    input.targetScreen = int(screens.indexOf(target));
    input.paletteFrame = toPlatform(palette->frameGeometry());
    input.paletteMinHeight = palette->minimumHeight();
    // Existence is asked first, so that docking does not request a panel nobody has used.
    panel = ns::ColorPanel::sharedColorPanelExists() ? ns::ColorPanel::sharedColorPanel() : nullptr;
    if (panel && panel->isVisible()) {
        input.colorPanelFrame = toPlatform(panel->window()->frameGeometry());
        input.colorPanelMinHeight = panel->window()->minimumHeight();
    } else {
        // A hidden panel is handled like a missing one: it gets no room in the stack, and
        // applyDocking() leaves it alone.
        panel = nullptr;
    }
    if (tools) input.toolsFrame = toPlatform(tools->frameGeometry());
    return true;
}

void applyDocking(const GVDockResult &result, QWidget *palette, QWidget *tools, ns::ColorPanel *panel) {
    palette->setGeometry(toQt(result.paletteFrame));
    palette->update();
    if (panel && result.colorPanelFrame) panel->window()->setGeometry(toQt(*result.colorPanelFrame));
    // The tools window is only moved and keeps its size, unlike the palette and the colour panel,
    // which are resized too.
    if (tools) tools->move(toQt(result.toolsFrame).topLeft());
}

bool frameOnSomeScreen(const QWidget *window) {
    // A missing window counts as being on a screen, so it never causes a move by itself.
    if (!window) return true;
    // Only the lower left corner of the frame decides. A window whose corner is off every
    // available area counts as off screen even if part of it still shows.
    const QPoint corner = window->frameGeometry().bottomLeft();
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(corner)) return true;
    return false;
}

} // namespace

void GVAppDelegate::autoDockPalettes(QObject *) {
    if (!defaults_.boolForKey("floatInspectors")) return;
    GVDockInput input;
    input.gatherWindowWidth = int(defaults_.integerForKey("gatherWindowWidth"));
    QWidget *palette = nullptr, *tools = nullptr;
    ns::ColorPanel *panel = nullptr;
    if (!dockInputFromWindows(input, palette, tools, panel)) return;
    applyDocking(GVComputeDockedPalettes(input), palette, tools, panel);
}

void GVAppDelegate::movePalettesToDefaultLocations(QObject *) {
    // Palettes that lie on no screen go where docking puts them; palettes on a screen stay.
    const auto &hooks = commandHooks();
    QWidget *palette = hooks.floatingPaletteWindow ? hooks.floatingPaletteWindow() : nullptr;
    QWidget *tools = hooks.floatingToolsWindow ? hooks.floatingToolsWindow() : nullptr;
    // One window off screen is enough to place the whole group again.
    if (frameOnSomeScreen(palette) && frameOnSomeScreen(tools)) return;
    GVDockInput input;
    input.gatherWindowWidth = int(defaults_.integerForKey("gatherWindowWidth"));
    ns::ColorPanel *panel = nullptr;
    if (!dockInputFromWindows(input, palette, tools, panel)) return;
    if (input.screenVisibleFrames.isEmpty()) return;
    // Only the target screen: the palettes land there, never hop to the next screen.
    input.screenVisibleFrames = {
        input.screenVisibleFrames.value(input.targetScreen, input.screenVisibleFrames[0])};
    // The list now holds a single frame, so the old index no longer applies. An index outside the
    // list, such as -1, has fallen back to the first screen's frame.
    input.targetScreen = 0;
    const GVDockResult result = GVComputeDockedPalettes(input);
    applyDocking(result, palette, tools, panel);
}

void GVAppDelegate::catalinaMovePalettesToOnScreen() {
    if (!defaults_.boolForKey("floatInspectors")) return;
    const auto &hooks = commandHooks();
    QWidget *tools = hooks.floatingToolsWindow ? hooks.floatingToolsWindow() : nullptr;
    // The tools window alone triggers the move, but movePalettesToDefaultLocations() then docks
    // the palette along with it.
    if (tools && !frameOnSomeScreen(tools)) movePalettesToDefaultLocations(nullptr);
}

// ---- Debug menu ----

void GVAppDelegate::hideDebugMenu(QObject *) {
    if (ns::Menu *main = ns::Menu::mainMenu())
        if (ns::MenuItem *item = main->itemWithTitle(GVMainMenu::DebugMenuTitle)) {
            main->removeItem(item);
            // deleteLater() waits for the event loop, so calls still running on the item can
            // finish first. A second call finds no item with this title and does nothing.
            item->deleteLater();
        }
}

// ---- Web pages and help ----

void GVAppDelegate::openWebPage(const QString &path) {
    const QString host = QStringLiteral(ORVIA_WEB_HOST);
    if (host.isEmpty()) {
        GVLog(QStringLiteral("No web site is configured in this build; not opening %1").arg(path));
        return;
    }
    // The path is appended directly to the host, so callers must pass it with its leading slash.
    const QUrl url(QStringLiteral("https://") + host + path);
    // A hook, when set, receives the address in place of the system's browser. openHelpFor()
    // follows the same rule.
    if (commandHooks().openURL)
        commandHooks().openURL(url);
    else
        QDesktopServices::openUrl(url);
}

void GVAppDelegate::openKLWebsite(QObject *) {
    openWebPage(QStringLiteral("/"));
}
void GVAppDelegate::openAcknowledgements(QObject *) {
    openWebPage(QStringLiteral("/legal/acknowledgements_orvia8/"));
}
void GVAppDelegate::openOnlineReleaseNotes(QObject *) {
    openWebPage(QStringLiteral("/orvia/releasenotes.html"));
}
void GVAppDelegate::openBlog(QObject *) {
    openWebPage(QStringLiteral("/blog/"));
}
void GVAppDelegate::openForums(QObject *) {
    openWebPage(QStringLiteral("/forums/"));
}
void GVAppDelegate::openOnlineHelp(QObject *) {
    openHelpFor({});
}
void GVAppDelegate::openOrviaTutorials(QObject *) {
    openHelpFor(QStringLiteral("tutorials"));
}
void GVAppDelegate::openOrviaKeyboardShortcuts(QObject *) {
    openHelpFor(QStringLiteral("keyboard_shortcuts"));
}
void GVAppDelegate::openSmartLayerExportHelp(QObject *) {
    openHelpFor(QStringLiteral("smart_layer_export"));
}

QString GVAppDelegate::helpPathForTopic(const QString &topic) {
    // A topic with '#' is left for helpURLForTopic() to split, since a suffix added here would end
    // up in the fragment. "tutorials" becomes "tutorials.html", while "tools#crop" stays as it is.
    if (!topic.contains('#') && !topic.endsWith(QLatin1String(".html")))
        return topic + QStringLiteral(".html");
    return topic;
}

QUrl GVAppDelegate::helpURLForTopic(const QString &topic) {
    // An empty topic comes back as ".html", which the next test turns into the start page.
    QString path = helpPathForTopic(topic);
    // The start page stands for the manual's root.
    if (path == QLatin1String(".html")) path = QStringLiteral("index.html");
    // "tools#crop" splits into the file "tools", completed to "tools.html", and the fragment
    // "crop". "#crop" leaves the file name empty and so points into index.html.
    const qsizetype hash = path.indexOf('#');
    QString file = hash >= 0 ? path.left(hash) : path;
    if (file.isEmpty()) file = QStringLiteral("index.html");
    if (!file.endsWith(QLatin1String(".html"))) file += QStringLiteral(".html");
    QUrl url = QUrl::fromLocalFile(GVResourcesFolder() + QStringLiteral("/help/") + file);
    // fromLocalFile() takes '#' as part of a file name, so the fragment has to be set separately.
    if (hash >= 0) url.setFragment(path.mid(hash + 1));
    return url;
}

void GVAppDelegate::openHelpFor(const QString &topic) {
    const QUrl url = helpURLForTopic(topic);
    if (commandHooks().openURL)
        commandHooks().openURL(url);
    else
        QDesktopServices::openUrl(url);
}

void GVAppDelegate::openHelpTopic(QObject *sender) {
    // A sender that is not a menu item is ignored. An item without a "url" entry yields an empty
    // topic, which opens the start page.
    if (auto *item = qobject_cast<ns::MenuItem *>(sender))
        openHelpFor(item->representedObject().toMap().value(QStringLiteral("url")).toString());
}

// ---- Dock menu ----

ns::Menu *GVAppDelegate::applicationDockMenu() {
    // Built on the first request and kept, so later calls return the same menu.
    if (!dockMenu_) dockMenu_ = GVMainMenu::buildDockMenu();
    return dockMenu_;
}

bool GVAppDelegate::performDockMenuAction(const QString &actionName) {
    // The name is checked before the menu is fetched, so an action outside the dock menu's set is
    // logged and refused without a lookup.
    if (!GVMainMenu::isDockMenuAction(actionName)) {
        GVLog(QStringLiteral("Refused the menu action \"%1\": it is not a dock menu action").arg(actionName));
        return false;
    }
    ns::Menu *menu = applicationDockMenu();
    ns::MenuItem *item = menu->itemWithAction(actionName);
    // Runs the item's validation as well, so a disabled command cannot be triggered by name. The
    // false returned here is not logged.
    if (!item || !ns::validateItem(item)) return false;
    return item->sendAction();
}

// ---- Script arguments ----

bool GVAppDelegate::runSkriventArguments(const QStringList &arguments) {
    // Goes through the arguments once, in order, and skips those it does not know, such as the
    // program's own path. For "-skrivent", "code", "-skvquit" it runs "code" and returns true.
    // Several scripts may be given, and each runs in its turn.
    bool quit = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("-skrivent") || argument == QLatin1String("-skriventa") ||
            argument == QLatin1String("-javacript")) {
            if (argument == QLatin1String("-skriventa")) {
                std::fputs("Bringing Orvia to front (that's the 'a' in '-skriventa').\n", stdout);
                std::fflush(stdout);
                if (auto *app = GVApplication::sharedApplication()) app->activateIgnoringOtherApps(true);
            }
            if (i + 1 >= arguments.size()) {
                GVLog(QStringLiteral("missing argument to -skrivent"));
                continue;
            }
            // Advancing i consumes the script text, so a script that looks like an option is still
            // run and not read as one.
            const QString script = arguments[++i];
            const auto &run = commandHooks().scriptRun;
            if (!run || !run(script))
                GVLog(QStringLiteral("Scripting is not available; the script argument was not run"));
        } else if (argument == QLatin1String("-skvquit") || argument == QLatin1String("-jsquit")) {
            // Quitting is only noted here. Scripts that come later in the list still run before
            // the caller acts on the result.
            quit = true;
        }
    }
    return quit;
}

void GVAppDelegate::checkForSkriventArguments() {
    // The block runs later on the main thread, when the delegate may already be gone; the QPointer
    // is null in that case. Deferring also lets the current call finish before any script starts.
    QPointer<GVAppDelegate> self(this);
    KLDispatchAsyncOnMainThread([self] {
        if (!self) return;
        if (self->runSkriventArguments(QCoreApplication::arguments())) {
            if (const auto &terminate = commandHooks().terminate)
                terminate();
            else if (auto *app = GVApplication::sharedApplication())
                app->terminate();
        }
    });
}

// ---- Validation ----

bool GVAppDelegate::validateMenuItem(ns::MenuItem *item) {
    // Besides answering, some branches update the item's state or visibility. An action not listed
    // here is enabled.
    const QString action = item->actionName();
    if (action == QLatin1String("newDocumentFromClipboard:")) return clipboardOffersNewImage();
    // The item needs both a hook to take the picture and one that reports a camera; if either is
    // unset it is disabled.
    if (action == QLatin1String("newImageFromCamera:"))
        return hooks().newImageFromCamera && hooks().cameraAvailable && hooks().cameraAvailable();
    if (action == QLatin1String("paste:")) return clipboardOffersNewImage();
    if (action == QLatin1String("compareTwoFrontWindows:"))
        return commandHooks().canCompareTwoFrontWindows && commandHooks().canCompareTwoFrontWindows();
    if (action == QLatin1String("clearRecentDocuments:"))
        return !GVStartWindow::recentDocumentPaths().isEmpty();
    if (action == QLatin1String("toggleRenderFarm:")) {
        item->setState(defaults_.boolForKey("superComposite") ? ns::MenuItem::OnState
                                                              : ns::MenuItem::OffState);
        return true;
    }
    if (action == QLatin1String("selectToolWithShortcut:")) {
        auto *app = GVApplication::sharedApplication();
        if (!app) return true;
        // The preferences window disables the tool shortcuts while it is key, even when a document
        // window is still the main one.
        if (QWidget *key = app->keyWindow(); key && key->objectName() == QLatin1String("GVPreferencesWindow"))
            return false;
        QWidget *main = app->mainWindow();
        // The same window rule as in selectToolWithShortcut(), so the menu and the command agree
        // on when tools can be changed.
        return !main || app->isDocumentWindow(main);
    }
    if (action == QLatin1String("autoDockPalettes:")) {
        // The item is hidden, not disabled, when the inspectors do not float, which is also when
        // autoDockPalettes() does nothing.
        item->setHidden(!defaults_.boolForKey("floatInspectors"));
        return true;
    }
    if (action == QLatin1String("showColorPaletteForActiveWell:")) {
        const bool visible =
            ns::ColorPanel::sharedColorPanelExists() && ns::ColorPanel::sharedColorPanel()->isVisible();
        item->setState(visible ? ns::MenuItem::OnState : ns::MenuItem::OffState);
        return true;
    }
    return true;
}
