// The canvas's context menu, its undo and redo notifications, the backdrop presets and the
// eyedropper loupe's opening and closing.
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasColorLoupe.h"
#include "canvas/GVSurfaceRuler.h"
#include "cg/Color.h"
#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLMeasurementFormatter.h"
#include "layers/GVGroupLayer.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QRandomGenerator>

// Prepares one menu object that is used again on each opening: menuForEvent clears or refills what
// the last opening left, then adds items that suit the clicked point, the selection and the
// layers. Items carry their data as represented objects, which is why the guide pointer is made
// known to QVariant here. Over a measuring ruler, rulerMenuForRuler supplies a separate menu.
// Backdrop presets go to the view, the preferences and a notification. The undo texts draw on
// counters and a random source shared by the process, and the loupe functions keep to one loupe
// per canvas.
Q_DECLARE_METATYPE(std::shared_ptr<GVCanvasGuide>)

namespace {

ns::UserDefaults &prefs() {
    return ns::UserDefaults::standardUserDefaults();
}

// A separator has no title to search for, so the one below the selection items is found again by
// this tag at the next opening.
constexpr qint64 kSelectionSeparatorTag = -513;

// The length is taken with std::size, so lines can be added freely. They contain characters beyond
// ASCII and are read as UTF-8.
const char *const kUndoLines[] = {"Whoops.",
                                  "Yea, it was better the first time.",
                                  "Rolling that back…",
                                  "Rewinding a bit.",
                                  "Unmaking history.",
                                  "Reconsidering that choice.",
                                  "⌘Z ftw.",
                                  "Crisis averted.",
                                  "Trying that again.",
                                  "Nope.",
                                  "Regrets happen.",
                                  "We’ve all been there.",
                                  "Hard pass.",
                                  "That was optimistic.",
                                  "That was ambitious."};
const char *const kRedoLines[] = {"Oh you got it right, nm.",
                                  "This again.",
                                  "With more confidence this time.",
                                  "So be it.",
                                  "State restored.",
                                  "Second time’s the charm",
                                  "Once more.",
                                  "We’re committed to this?",
                                  "Doubling down, then.",
                                  "Returning to the mistake.",
                                  "Choosing chaos.",
                                  "Going with the original impulse.",
                                  "This feels familiar.",
                                  "Same idea, renewed faith."};

// One counter per list for the whole process; -1 until first used.
int undoCounter = -1;
int redoCounter = -1;

// Seventeen significant digits let a double be read back exactly, while short values stay short:
// (12, 40.5) becomes "{12, 40.5}".
QString pointString(QPointF p) {
    return QStringLiteral("{%1, %2}").arg(QString::number(p.x(), 'g', 17), QString::number(p.y(), 'g', 17));
}

} // namespace

// Empty by default. When set, it returns the object that should receive the flip commands for a
// canvas, or null if there is none.
std::function<QObject *(GVCanvas *)> &GVCanvas::scaleAndRotateAccessoryHook() {
    static std::function<QObject *(GVCanvas *)> hook;
    return hook;
}

// Returned by reference so that it can be replaced, for example by a fixed sequence that makes the
// texts predictable.
std::function<quint32()> &GVCanvas::undoNotificationRandomSource() {
    static std::function<quint32()> source = [] { return QRandomGenerator::global()->generate(); };
    return source;
}

QString GVCanvas::undoNotificationText(bool undo, const QString &actionName, quint32 random) {
    QString line;
    // One call in ten gets a playful line: 20 does, 21 does not.
    if (random % 10 == 0) {
        const int count = undo ? int(std::size(kUndoLines)) : int(std::size(kRedoLines));
        int &counter = undo ? undoCounter : redoCounter;
        // Only the first use picks a random place; after that the lines come in order, so none
        // repeats until the list has gone round. With 15 undo lines and a source value of 31, the
        // counter becomes 1, moves to 2 and shows "Rolling that back…"; after 14 it returns to 0.
        if (counter < 0) counter = int(undoNotificationRandomSource()() % quint32(count));
        counter = (counter + 1) % count;
        line = QString::fromUtf8(undo ? kUndoLines[counter] : kRedoLines[counter]);
    }
    const QString name = actionName.isEmpty() ? QString() : QStringLiteral(" ") + actionName;
    const QString word = undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
    // The preference is checked after the counter has moved, so the sequence advances even while
    // the lines are switched off. All three values go in through one arg() call, so a "%1" inside
    // an action name stays as it is.
    if (!line.isEmpty() && !prefs().boolForKey(QStringLiteral("disableUndoWhimsy")))
        return QStringLiteral("%1\n(%2%3)").arg(line, word, name);
    return word + name;
}

void GVCanvas::undoChangeNotification(bool undo, const QString &actionName) {
    if (!prefs().boolForKey(QStringLiteral("showUndoNotifications"))) return;
    showNotificationWithString(undoNotificationText(undo, actionName, undoNotificationRandomSource()()), 1);
}

void GVCanvas::changeBackgroundColorToPresetAction(const QVariant &whiteLevel) {
    // Validity is tested and not the value, because black is 0.0 and still a preset. Only an
    // invalid variant means a return to the default.
    if (whiteLevel.isValid()) {
        const double white = whiteLevel.toDouble();
        const cg::Color color = cg::Color::gray(white, 1.0, cg::ColorSpace::genericGrayGamma22());
        prefs().setObject(GVArchiveObject(QVariant::fromValue(color)), QStringLiteral("canvasBackdropColor"));
        setBackgroundColor(QColor::fromRgbF(float(white), float(white), float(white), 1));
    } else {
        // The stored colour is removed instead of being overwritten with a default, and the view
        // is told that it has no colour of its own.
        prefs().removeObjectForKey(QStringLiteral("canvasBackdropColor"));
        setBackgroundColor(std::nullopt);
    }
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasBackdropColorDidChangeNotification);
}

// Returns the menu to show, or null for none. That may be the given menu, changed in place, or the
// ruler's own.
ns::Menu *GVCanvas::menuForEvent(ns::Menu *menu, QPointF canvasPoint, Qt::KeyboardModifiers modifiers) {
    // Control is the Meta key here; Command is Ctrl and Option Alt.
    if ((modifiers & Qt::MetaModifier) && (modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        return nullptr;
    if (!menu) return nullptr;
    const auto document = this->document();
    // Rounded down to whole canvas pixels, also below zero: (10.7, -0.2) becomes (10, -1).
    const QPointF point(std::floor(canvasPoint.x()), std::floor(canvasPoint.y()));

    // Over a measuring ruler the menu is the ruler's own.
    if (rulerController_)
        if (auto ruler = rulerController_->rulerUnderCanvasLocation(point, scale()))
            return rulerMenuForRuler(menu, ruler, canvasPoint);

    // Backdrop presets.
    ns::MenuItem *backdrop = menu->itemWithTitle(tr("Canvas Backdrop Color"));
    if (!backdrop) {
        backdrop = menu->addItemWithTitle(tr("Canvas Backdrop Color"),
                                          QStringLiteral("changeBackgroundColorAction:"));
        backdrop->setSubmenu(new ns::Menu(tr("Canvas Backdrop Color")));
    }
    if (ns::Menu *presets = backdrop->submenu()) {
        // The submenu is refilled each time, so its items never pile up. "Default" carries an
        // invalid variant, the value that changeBackgroundColorToPresetAction takes as a reset.
        presets->removeAllItems();
        const std::pair<const char *, QVariant> values[] = {{"Default", QVariant()}, {"White", 1.0},
                                                            {"Light Gray", 0.75},    {"Medium Gray", 0.5},
                                                            {"Dark Gray", 0.25},     {"Black", 0.0}};
        for (const auto &[title, value] : values)
            presets->addItemWithTitle(tr(title), QStringLiteral("changeBackgroundColorToPresetAction:"))
                ->setRepresentedObject(value);
        presets->addItemWithTitle(tr("Custom…"), QStringLiteral("changeBackgroundColorAction:"));
    }

    // The new guide's place, measured from the top when the preference says so.
    if (ns::MenuItem *guide = menu->itemWithTitle(tr("New Guide…"))) {
        QPointF at = point;
        // On a canvas 600 high, y = 100 becomes 500. Without a document there is no height to
        // measure from and the point stays as it is.
        if (prefs().boolForKey(QStringLiteral("flippedYAxisPenPosition")) && document)
            at.setY(document->canvasSize().height() - at.y());
        guide->setRepresentedObject(pointString(at));
    }

    // What an earlier opening added.
    while (ns::MenuItem *old = menu->itemWithAction(QStringLiteral("removeGuideAction:")))
        menu->removeItem(old);
    // These may come from the current layer at an earlier opening, so they go before the layer
    // adds its items again; otherwise they would appear twice or outlast a change of layer.
    for (const char *title : {"Shape Align and Size", "Select Shape", "Path"})
        if (ns::MenuItem *item = menu->itemWithTitle(tr(title))) menu->removeItem(item);
    // The current layer's own items (a shape layer's text editing and shape list).
    if (document)
        if (auto layer = document->currentLayer()) layer->addToCanvasMenu(menu, point, *this);

    // A guide within 12 view points.
    if (document)
        if (auto guide = document->guideUnderLocation(point, 12 / std::max(scale(), 1e-6))) {
            // The item goes right below the one that adds guides. The search distance is divided
            // by the scale so that it looks the same at every zoom: 6 canvas units at scale 2, 24
            // at scale 0.5. The lower limit avoids a division by zero.
            const int after = menu->indexOfItemWithAction(QStringLiteral("addGuideAction:"));
            ns::MenuItem *item = menu->insertItemWithTitle(
                tr("Delete Guide"), QStringLiteral("removeGuideAction:"), {}, after + 1);
            // The guide itself travels with the item, so the command acts on the one found now and
            // not on whatever lies under the pointer later.
            item->setRepresentedObject(QVariant::fromValue(guide));
        }

    // Selection items.
    for (const char *title : {"Inverse Selection", "Clear Selection"})
        if (ns::MenuItem *item = menu->itemWithTitle(tr(title))) menu->removeItem(item);
    if (ns::MenuItem *separator = menu->itemWithTag(kSelectionSeparatorTag)) menu->removeItem(separator);
    if (hasSelection()) {
        // Each insertion at index 0 pushes the earlier ones down, so the finished order is Clear
        // Selection, Inverse Selection, separator.
        ns::MenuItem *separator = ns::MenuItem::separatorItem();
        separator->setTag(kSelectionSeparatorTag);
        menu->insertItem(separator, 0);
        menu->insertItemWithTitle(tr("Inverse Selection"), QStringLiteral("invertSelection:"), {}, 0);
        menu->insertItemWithTitle(tr("Clear Selection"), QStringLiteral("clearSelection:"), {}, 0);
    }

    // Layers.
    ns::MenuItem *layers = menu->itemWithTitle(tr("Layers"));
    // An existing Layers submenu is emptied and filled again. The separator before it is added
    // only when the item is first made, so repeated openings do not add more.
    if (layers && layers->submenu()) {
        layers->submenu()->removeAllItems();
    } else {
        menu->addItem(ns::MenuItem::separatorItem());
        layers = menu->addItemWithTitle(tr("Layers"));
        layers->setSubmenu(new ns::Menu(tr("Layers")));
    }
    if (document && document->baseGroup()) document->baseGroup()->addLayersToMenu(layers->submenu());

    // Flips of a running scale-and-rotate transform lead the menu.
    for (const char *action : {"flipVertically:", "flipHorizontally:"})
        while (ns::MenuItem *item = menu->itemWithAction(QString::fromLatin1(action)))
            menu->removeItem(item);
    if (auto &hook = scaleAndRotateAccessoryHook())
        if (QObject *accessory = hook(this)) {
            menu->insertItem(ns::MenuItem::separatorItem(), 0);
            // The target is set to the accessory itself, so the flip goes to the running
            // transform. As above, inserting at 0 turns the order round and Flip Horizontally ends
            // up first.
            menu->insertItemWithTitle(tr("Flip Vertically"), QStringLiteral("flipVertically:"), {}, 0)
                ->setTarget(accessory);
            menu->insertItemWithTitle(tr("Flip Horizontally"), QStringLiteral("flipHorizontally:"), {}, 0)
                ->setTarget(accessory);
        }
    return menu;
}

ns::Menu *GVCanvas::rulerMenuForRuler(ns::Menu *baseMenu, const std::shared_ptr<GVSurfaceRuler> &ruler,
                                      QPointF canvasPoint) {
    // One ruler menu per base menu, refilled on every opening.
    auto *rulerMenu =
        baseMenu->findChild<ns::Menu *>(QStringLiteral("GVRulerStuffMenu"), Qt::FindDirectChildrenOnly);
    // The base menu is the parent, so it owns this menu and deletes it along with itself. The
    // object name is what the search above finds at the next opening.
    if (!rulerMenu) {
        rulerMenu = new ns::Menu(tr("Ruler Stuff"), baseMenu);
        rulerMenu->setObjectName(QStringLiteral("GVRulerStuffMenu"));
    }
    rulerMenu->removeAllItems();
    const auto document = this->document();
    const auto formatter = document ? document->measurementFormatter() : nullptr;
    const quint64 format = formatter ? formatter->measurementFormat() : 0;
    // A drawing scale can be assigned only with formats 1 and 2. Without a document or formatter
    // the format is 0 and the item is disabled.
    const bool measurable = format == 1 || format == 2;
    QVariantMap info;
    info.insert(QStringLiteral("ruler"), QVariant::fromValue(ruler));
    info.insert(QStringLiteral("canvas"), QVariant::fromValue(static_cast<QObject *>(this)));
    // The location is stored in view coordinates, unlike the canvas point that was used to find
    // the ruler.
    info.insert(QStringLiteral("location"), pointString(translateCanvasPointToView(canvasPoint)));
    QObject *target = GVSurfaceRulerController::drawingScaleMenuTarget();
    // The title depends on the unit alone, but the action also needs a target. With a fitting unit
    // and no target, the item has its plain title and is still disabled.
    ns::MenuItem *assign = rulerMenu->addItemWithTitle(
        measurable ? tr("Assign Drawing Scale")
                   : tr("Assign Drawing Scale") + QStringLiteral(" (Inches & Cm Only)"),
        measurable && target ? QStringLiteral("showControllerFromMenuItem:") : QString());
    assign->setRepresentedObject(info);
    if (measurable && target)
        assign->setTarget(target);
    else
        assign->setEnabled(false);
    ns::MenuItem *remove =
        rulerMenu->addItemWithTitle(tr("Delete Ruler"), QStringLiteral("deleteRulerFromMenuItem:"));
    remove->setTarget(&rulerController());
    // The item carries its ruler, so the controller deletes this one whatever the pointer is over
    // by then.
    remove->setRepresentedObject(QVariant::fromValue(ruler));
    return rulerMenu;
}

// Opens the loupe, or decides about one that is already open; a canvas never gets a second.
void GVCanvas::showColorPickerWithEvent(const ns::Event *event, Qt::KeyboardModifiers modifiers) {
    if (GVCanvasColorLoupeController *open = GVCanvasColorLoupeController::controllerForCanvas(this)) {
        const Qt::KeyboardModifiers held =
            modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // An open loupe survives only while Option, or Option with Shift, is held. A call without
        // modifiers therefore closes it, which lets one command open and close the loupe.
        if (held != Qt::AltModifier && held != (Qt::AltModifier | Qt::ShiftModifier)) open->cancelOperation();
        return;
    }
    const QString key = QStringLiteral("lastCanvasColorPickerScale");
    // The stored scale is only ever raised here: with 1 stored and the canvas at 4 it becomes 4,
    // while a stored 8 stays 8.
    if (prefs().doubleForKey(key) < scale()) prefs().setObject(float(scale()), key);
    setFocus();
    GVCanvasColorLoupeController *loupe =
        GVCanvasColorLoupeController::showWithEvent(event, document(), this);
    // Without an event no key is holding the loupe open, so flagsChanged must not close it at the
    // next modifier change.
    loupe->shouldIgnoreFlagEvents = event == nullptr;
    // The loupe opens even without the permission; the user is only told that colours from other
    // applications are out of reach.
    if (!GVCanvasColorLoupeController::canRecordScreen())
        showNotificationWithString(tr("Orvia can't select a color from other apps because it doesn't have "
                                      "permission to record the screen."),
                                   2);
}

// Ends the loupe by cancelling it, and does nothing when none is open for this canvas.
void GVCanvas::hideColorPicker() {
    if (GVCanvasColorLoupeController *open = GVCanvasColorLoupeController::controllerForCanvas(this))
        open->cancelOperation();
}
