// Screenshots: layered (one bitmap layer per window, grouped by owner, with the pointer on top) and
// flat, from the hot key, the menu, the delayed menu command and the automation entry. The window list
// and captures come from the X11 window server; on Wayland only flat screenshots exist.
#include "cg/Image.h"
#include "cg/PortalScreenshot.h"
#include "cg/WindowServices.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVNativeFormat.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Event.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVPreferencesWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <unistd.h>

namespace {

// Each screen is scaled by its own ratio: geometry (1920, 0) of 1280 by 720 at ratio 1.5 becomes
// (2880, 0) of 1920 by 1080.
QList<GVAppDelegate::ScreenshotScreen> qtScreens() {
    QList<GVAppDelegate::ScreenshotScreen> screens;
    for (QScreen *screen : QGuiApplication::screens()) {
        const double scale = screen->devicePixelRatio();
        const QRect g = screen->geometry();
        // The window server counts in device pixels.
        screens.append({QRect(QPoint(qRound(g.x() * scale), qRound(g.y() * scale)),
                              QSize(qRound(g.width() * scale), qRound(g.height() * scale))),
                        scale});
    }
    return screens;
}

// On Wayland the desktop portal gives the whole desktop; the screen's part is cut from it.
QImage portalScreenImage(const GVAppDelegate::ScreenshotScreen &screen) {
    QString error;
    const QImage desktop = cg::portalScreenshot(30000, &error);
    if (desktop.isNull()) {
        GVLog(QStringLiteral("Could not take a screenshot: %1").arg(error));
        return {};
    }
    // The desktop picture starts at (0, 0), but screens can lie at negative positions. The
    // smallest x and y of all screens are therefore taken as its origin: with screens at (-1920,
    // 0) and (0, 0), the second one is cut from x = 1920.
    QPoint origin = screen.bounds.topLeft();
    for (const auto &other : qtScreens())
        origin = QPoint(std::min(origin.x(), other.bounds.x()), std::min(origin.y(), other.bounds.y()));
    const QRect part = screen.bounds.translated(-origin).intersected(desktop.rect());
    // If the screen's part falls outside the picture, the whole desktop is returned instead of an
    // empty image.
    return part.isEmpty() ? desktop : desktop.copy(part);
}

QImage qtFlatScreenImage(const GVAppDelegate::ScreenshotScreen &screen) {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return portalScreenImage(screen);
    // Looks for the Qt screen whose scaled geometry equals the wanted bounds; QPoint and QSize
    // round when multiplied, just as qtScreens does, so bounds from there match. No match gives a
    // null image, which the flat screenshot skips.
    for (QScreen *s : QGuiApplication::screens())
        if (qFuzzyCompare(s->devicePixelRatio(), screen.backingScale) &&
            QRect(s->geometry().topLeft() * screen.backingScale,
                  s->geometry().size() * screen.backingScale) == screen.bounds)
            return s->grabWindow(0).toImage();
    return {};
}

ns::UserDefaults &prefs() {
    return ns::UserDefaults::standardUserDefaults();
}

// A new document without layers of the default type, sized by "directSize", added to the controller.
std::shared_ptr<GVDocument> makeEmptyUntitledDocument(QSize pixelSize) {
    // GVDocument::create() takes no size argument, so the size has to be in the defaults before
    // the call, written as text such as "{1920, 1080}".
    prefs().setObject(QStringLiteral("{%1, %2}").arg(pixelSize.width()).arg(pixelSize.height()),
                      QStringLiteral("directSize"));
    auto document = GVDocument::create();
    if (!document) return nullptr;
    document->setFileType(GVDocumentController::gvshared().defaultType());
    GVDocumentController::gvshared().addDocument(document);
    return document;
}

// Last step for a layered document. The dpi grows with the screen's scale, so 72 dpi at scale 2
// becomes 144 and the picture keeps its size in points. The undo list is cleared so that the user
// can't undo the building of the layers, and the change is counted after that, so the document
// still shows as unsaved.
void finishDocument(const std::shared_ptr<GVDocument> &document, double scale) {
    document->setDpi(document->dpi() * scale);
    document->makeWindowControllers();
    document->removeAllUndoActions();
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
}

} // namespace

// Callers reach the window server, the screens, the flat capture and the timer only through this
// shared set, so each can be replaced. The server may be null and has to be checked; the flat
// capture serves that case.
GVAppDelegate::ScreenshotSources &GVAppDelegate::screenshotSources() {
    static ScreenshotSources sources{
        [] { return cg::WindowServer::shared(); }, qtScreens, qtFlatScreenImage,
        [](int milliseconds, std::function<void()> work) { QTimer::singleShot(milliseconds, qApp, work); }};
    return sources;
}

bool GVAppDelegate::windowInfoIsMenuBar(const cg::WindowInfo &info) {
    return info.layer == cg::kMenuBarWindowLayer;
}

// A value that was never set gives 10 seconds. A stored one is raised to at least 1, so 0 or -5
// both wait one second.
int GVAppDelegate::screenshotDelaySeconds(ns::UserDefaults &defaults) {
    if (!defaults.objectForKey(QStringLiteral("screenshotDelayTime")).isValid()) return 10;
    return int(std::max<qint64>(1, defaults.integerForKey(QStringLiteral("screenshotDelayTime"))));
}

void GVAppDelegate::takeScreenshotAction(QObject *) {
    captureTouchBar();
    if (defaults_.boolForKey(QStringLiteral("layeredScreenshots")))
        takeLayeredScreenshot(nullptr);
    else
        takeNonLayerdScreenshot();
}

void GVAppDelegate::takeLayeredScreenshot(QObject *) {
    // Masking leaves just the four real modifiers, so the comparison means Alt and nothing else:
    // Alt with Shift takes the screenshot at once.
    const Qt::KeyboardModifiers held =
        QGuiApplication::queryKeyboardModifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::AltModifier) {
        takeLayeredScreenshotWithOptions({});
        return;
    }
    const int delay = screenshotDelaySeconds(defaults_);
    KLAlert alert;
    alert.setMessageText(tr("Delayed Screenshot"));
    alert.setInformativeText(tr("We'll wait %1 seconds and then take the screenshot for you").arg(delay));
    alert.addButtonWithTitle(tr("OK"));
    // The alert is modal, so the delay starts counting only after it has been dismissed.
    alert.runModal();
    QPointer<GVAppDelegate> self(this);
    // The delegate may be destroyed during the wait; the weak pointer then turns the call into
    // nothing.
    screenshotSources().after(delay * 1000, [self] {
        if (self) self->takeLayeredScreenshotWithOptions({});
    });
}

std::vector<std::shared_ptr<GVDocument>>
GVAppDelegate::takeLayeredScreenshotWithOptions(const QVariantMap &options) {
    std::vector<std::shared_ptr<GVDocument>> documents;
    // All screens are captured before any new document is shown. Showing each one straight away
    // would put its window into the capture of the next screen.
    for (const ScreenshotScreen &screen : screenshotSources().screens())
        if (auto document = makeUntitledDocumentWithWindowsInScreen(screen, options))
            documents.push_back(document);
    for (const auto &document : documents)
        if (auto controller = document->windowController()) controller->showWindow();
    cg::WindowServer *server = screenshotSources().windowServer();
    // Seeing no named window of another process is taken as the sign that capture is not
    // permitted; a missing server counts the same. The warning comes after the capture, and the
    // documents are returned either way.
    if (!defaults_.boolForKey(QStringLiteral("hideRecordScreenWarning")) &&
        !(server && server->showsNamedWindowOfAnotherProcess())) {
        KLAlert alert;
        alert.setMessageText(tr("Unable to Record Screen"));
        alert.setInformativeText(
            tr("Orvia is unable to record the screen. Please allow Orvia to capture the screen in your "
               "desktop's screen-capture permission settings."));
        alert.addButtonWithTitle(tr("OK"));
        alert.runModal();
    }
    return documents;
}

std::shared_ptr<GVDocument>
GVAppDelegate::makeUntitledDocumentWithWindowsInScreen(const ScreenshotScreen &screen,
                                                       const QVariantMap &options) {
    cg::WindowServer *server = screenshotSources().windowServer();
    if (!server) return nullptr; // no window list: only flat screenshots
    // A missing option reads as 0, which stands for the windows of every owner.
    const qint64 ownerPID = options.value(QStringLiteral("ownerPID")).toLongLong();
    // Margins and dpi are multiplied by the scale, so zero or a negative value is replaced by 1.
    const double scale = screen.backingScale > 0 ? screen.backingScale : 1;
    const QRect display = screen.bounds;
    const QList<cg::WindowInfo> windows = server->windowListCopyWindowInfo();
    const QList<ScreenshotScreen> screens = screenshotSources().screens();

    auto document = makeEmptyUntitledDocument(display.size());
    if (!document) {
        GVLog(QStringLiteral("Could not make a document for the screenshot"));
        QApplication::beep();
        return nullptr;
    }
    const auto base = document->baseGroup();
    std::shared_ptr<GVGroupLayer> group = base;
    // Every new layer or group goes in at index 0, below those already there, and the pointer is
    // added at the end, on top. The first window in the list therefore ends up uppermost among the
    // windows.
    for (const cg::WindowInfo &window : windows) {
        if (window.sharingState == 0) continue;
        // When one owner is asked for, the menu bar is still kept, whichever process it belongs
        // to.
        if (ownerPID != 0 && window.ownerPID != ownerPID && !windowInfoIsMenuBar(window)) continue;
        // The first screen that holds the window's bounds owns it.
        const ScreenshotScreen *owner = nullptr;
        // A window lying across two screens counts for the first match only, so it appears in one
        // document and not in both.
        for (const ScreenshotScreen &s : screens)
            if (s.bounds.intersects(window.bounds)) {
                owner = &s;
                break;
            }
        // Windows on no screen, or owned by another one, are skipped here; the call made for that
        // other screen picks them up.
        if (!owner || owner->bounds != display) continue;
        // Room around the window (44 points left, 30 up, 49 right, 70 down), as for a shadow.
        const QRect grown(window.bounds.x() - qRound(44 * scale), window.bounds.y() - qRound(30 * scale),
                          window.bounds.width() + qRound(93 * scale),
                          window.bounds.height() + qRound(100 * scale));
        // At scale 2, a window at (100, 100) of 800 by 600 is asked for as (12, 40) of 986 by 800:
        // 88 and 60 pixels go off the origin, 186 and 200 onto the size.
        const QImage image = server->createWindowImage(window.number, grown);
        // One window that can't be captured is logged and passed over; the rest of the screen
        // still makes a document.
        if (image.isNull()) {
            GVLogUp(QStringLiteral("Could not create image from %1 / %2 (%3)")
                        .arg(window.ownerName, window.name)
                        .arg(window.number));
            continue;
        }
        // Canvas coordinates have the origin at the lower left.
        const QPointF delta(grown.x() - display.x(),
                            display.height() - (grown.y() - display.y() + grown.height()));
        // The y offset is measured from the bottom of the display: on a screen 1080 high at (0,
        // 0), an area at (12, 40) with height 800 lands at (12, 240). Areas that reach past the
        // left or lower edge get negative offsets.
        auto layer = GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(image), delta, document);
        if (!layer) continue;
        layer->setLayerName(window.name.isEmpty() ? tr("Untitled %1 Window").arg(window.ownerName)
                                                  : window.name);
        // A new group starts whenever the owner differs from that of the previous group, so the
        // owners A, A, B, A give three groups and the stacking order is kept. The test against
        // base makes sure the first window gets a group of its own, even if the base group happens
        // to bear the owner's name.
        if (group->layerName() != window.ownerName || group == base) {
            group = GVGroupLayer::layerWithSize(QSizeF(), document);
            group->setLayerName(window.ownerName);
            base->addLayer(group, 0);
        }
        group->addLayer(layer, 0);
    }

    QImage cursor;
    QPoint hotSpot, location;
    // The pointer is added only to the screen it is on. Its location marks the hot spot, so the
    // image is shifted by it: at (500, 300) with hot spot (4, 4) and height 24, on a display 1080
    // high at (0, 0), the lower left corner is (496, 760).
    if (server->cursorImage(&cursor, &hotSpot, &location) && display.contains(location)) {
        const QPointF delta(location.x() - display.x() - hotSpot.x(), display.height() -
                                                                          (location.y() - display.y()) -
                                                                          (cursor.height() - hotSpot.y()));
        if (auto layer =
                GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(cursor), delta, document)) {
            layer->setLayerName(tr("Cursor"));
            // The index is the current layer count, which puts the pointer above all window
            // groups.
            base->addLayer(layer, base->layers().size());
        }
    }

    // With nothing captured there is no document to offer. makeEmptyUntitledDocument has already
    // handed it to the controller, so it must be taken out there as well as closed.
    if (base->layers().empty()) {
        GVDocumentController::gvshared().removeDocument(document.get());
        document->close();
        return nullptr;
    }
    finishDocument(document, scale);
    return document;
}

// Makes one single-image document per screen. A screen whose capture or document fails is passed
// over, so the result can be shorter than the list of screens.
std::vector<std::shared_ptr<GVDocument>> GVAppDelegate::takeNonLayerdScreenshot() {
    std::vector<std::shared_ptr<GVDocument>> documents;
    cg::WindowServer *server = screenshotSources().windowServer();
    for (const ScreenshotScreen &screen : screenshotSources().screens()) {
        // With a window server its own capture is used; the flat source steps in only when there
        // is none, as on Wayland.
        const QImage image =
            server ? server->createImage(screen.bounds) : screenshotSources().flatScreenImage(screen);
        if (image.isNull()) continue;
        auto document = GVDocumentController::gvshared().makeUntitledDocumentWithCGImage(
            cg::Image::createFromQImage(image));
        if (!document) {
            GVLog(QStringLiteral("Could not make a document for the screenshot"));
            QApplication::beep();
            continue;
        }
        document->setDpi(document->dpi() * screen.backingScale);
        document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
        documents.push_back(document);
    }
    return documents;
}

QString GVAppDelegate::screenshotFilePath(const QString &folder, int number, const QDateTime &date) {
    // The C locale keeps the stamp the same in every user language. The AP field makes the hours
    // run to 12, so 14:07:09 is written "2.07.09 PM".
    const QString stamp = QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd h.mm.ss AP"));
    const QString stem = QStringLiteral("Screenshot %1 %2").arg(number).arg(stamp);
    QString path = QDir(folder).filePath(stem + QStringLiteral(".orvia"));
    // Looks for a free name: if "X.orvia" exists, "X (2).orvia" is tried, then "X (3).orvia", so
    // an earlier screenshot isn't overwritten.
    for (int counter = 2; QFileInfo::exists(path); ++counter)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2).orvia").arg(stem).arg(counter));
    return path;
}

void GVAppDelegate::handleGVTakeScreenshotWithAppName(const QString &appName, double delay, bool layered,
                                                      bool withShadows,
                                                      std::function<void(QList<QUrl>)> completion) {
    // Stays 0 when no name is given, no server exists or no window matches, and the layered
    // capture then takes the windows of all owners. The flat capture doesn't use it.
    qint64 ownerPID = 0;
    if (!appName.isEmpty())
        if (cg::WindowServer *server = screenshotSources().windowServer())
            for (const cg::WindowInfo &window : server->windowListCopyWindowInfo())
                if (window.ownerName == appName) ownerPID = window.ownerPID; // the last match
    QPointer<GVAppDelegate> self(this);
    auto take = [self, ownerPID, layered, withShadows, completion] {
        QList<QUrl> urls;
        if (self) {
            const auto documents =
                layered
                    ? self->takeLayeredScreenshotWithOptions({{QStringLiteral("ownerPID"), ownerPID},
                                                              {QStringLiteral("hideShadows"), !withShadows}})
                    : self->takeNonLayerdScreenshot();
            // One time is taken for the whole batch, so the files of two screens share their stamp
            // and differ by the numbers 1 and 2.
            const QDateTime now = QDateTime::currentDateTime();
            int number = 1;
            for (const auto &document : documents) {
                // The number goes up before the save is tried, so a failed save leaves a gap in
                // the numbering.
                const QString path = screenshotFilePath(QDir::tempPath(), number++, now);
                ns::Error error;
                if (document->saveToFile(path, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs,
                                         &error))
                    urls.append(QUrl::fromLocalFile(path));
                else
                    GVLog(QStringLiteral("Could not save the screenshot %1: %2")
                              .arg(path, error.description()));
            }
        }
        // Called even when the delegate is gone or nothing could be saved, so the caller gets an
        // answer, with an empty list in those cases.
        if (completion) completion(urls);
    };
    // Seconds become whole milliseconds, so 1.5 gives 1500, and a negative delay counts as 0. With
    // the default timer even 0 runs from the event loop, after this method has returned.
    screenshotSources().after(int(std::max(0.0, delay) * 1000), take);
}

void GVAppDelegate::setupScreenshotHotKey() {
    // The old hot key is destroyed before its successor is made, so two never exist side by side
    // when the combination changes.
    delete fsmHotKey_;
    fsmHotKey_ = nullptr;
    cg::WindowServer *server = screenshotSources().windowServer();
    const QVariantMap combo = defaults_.dictionaryForKey(QStringLiteral("FullScreenHotKeyCombo"));
    // A missing keyCode reads as -1 and means no hot key; 0 is a valid code and is accepted.
    if (server && combo.value(QStringLiteral("keyCode"), -1).toInt() >= 0) {
        QPointer<GVAppDelegate> self(this);
        fsmHotKey_ = new cg::GlobalHotKey(
            server, quint16(combo.value(QStringLiteral("keyCode")).toInt()),
            quint32(combo.value(QStringLiteral("modifiers")).toUInt()),
            [self] {
                // The screenshot, which may open alerts, is put off to the event loop so that the
                // hot key's callback can return first.
                if (self) QTimer::singleShot(0, self, [self] { self->takeScreenshotAction(nullptr); });
            },
            this);
    }
    // Done even when no hot key was made, so that the menu also loses a shortcut that has been
    // cleared.
    updateLayeredScreenshotMenuShortcut();
}

void GVAppDelegate::updateLayeredScreenshotMenuShortcut() {
    ns::Menu *main = ns::Menu::mainMenu();
    if (!main) return;
    const QVariantMap combo = defaults_.dictionaryForKey(QStringLiteral("FullScreenHotKeyCombo"));
    // The item is searched by its action and created only when absent, so repeated calls don't add
    // it twice.
    ns::MenuItem *item = main->itemWithAction(QStringLiteral("takeLayeredScreenshot:"));
    if (!item) {
        ns::MenuItem *holder = main->itemAtIndex(4);
        if (!holder || !holder->submenu()) return;
        item = holder->submenu()->addItemWithTitle(tr("New Image from Layered Screenshot"),
                                                   QStringLiteral("takeLayeredScreenshot:"));
    }
    item->setTarget(this);
    const QKeySequence sequence = GVKeySequenceFromHotKeyCombo(combo);
    // The menu command always takes a layered screenshot, while the hot key follows the
    // preference. The item shows the combination only when both would do the same.
    if (defaults_.boolForKey(QStringLiteral("layeredScreenshots")) && !sequence.isEmpty()) {
        const QKeyCombination key = sequence[0];
        // Only the first chord of the sequence is used, and its key name is put in lower case, "A"
        // becoming "a"; modifiers are set separately through the mask.
        item->setKeyEquivalent(QKeySequence(key.key()).toString().toLower());
        const quint32 modifiers = combo.value(QStringLiteral("modifiers")).toUInt();
        quint64 mask = 0;
        // The stored number is a set of bits, translated one by one: 768 is 256 + 512 and gives
        // Command with Shift.
        if (modifiers & 256) mask |= ns::Event::CommandKeyMask;
        if (modifiers & 512) mask |= ns::Event::ShiftKeyMask;
        if (modifiers & 2048) mask |= ns::Event::OptionKeyMask;
        if (modifiers & 4096) mask |= ns::Event::ControlKeyMask;
        item->setKeyEquivalentModifierMask(mask);
    } else {
        // Key and mask are both emptied, or an earlier combination would stay on the item.
        item->setKeyEquivalent(QString());
        item->setKeyEquivalentModifierMask(0);
    }
}
