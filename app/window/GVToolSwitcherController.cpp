/*
 * Carries a typed key through to a tool change or a palette command. selectToolWithEvent reduces
 * the event to one character and hands it to selectToolWithCharacter, which offers it to the
 * blend-mode keys first and then either runs a command or picks a tool tag. A picked tag must pass
 * shouldChangeToTool before selectToolWithTag stores it and updates buttons, palette, observers
 * and canvas. The last key and its two times are kept between calls, so that a quick second press
 * can mean something else than the first.
 */
#include "window/GVToolSwitcherController.h"

#include "canvas/GVCanvasAccessory.h"
#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVLayer.h"
#include "ns/Application.h"
#include "ns/Clock.h"
#include "ns/Event.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"
#include "window/GVShapePaletteViewController.h"
#include "window/GVToolPaletteButtonsView.h"
#include "window/GVToolPaletteController.h"
#include "window/GVToolTags.h"

#include <QApplication>
#include <QKeyEvent>
#include <cmath>

namespace {

using E = KLEventAdditions;
using namespace GVToolTag;

// In seconds, and compared with "less than": a press exactly half a second after the last one is
// not a repeat.
constexpr double RepeatWindow = 0.5;

// The blend-mode keys (Option-Shift) and their mode numbers.
int blendModeForKey(char16_t key) {
    // Only capitals and no lower-case letters match, since the caller looks a key up only while
    // Shift is held. The numbers are not contiguous: after 0 to 15 come 26, 27 and 507.
    switch (key) {
    case u'N':
        return 0;
    case u'M':
        return 1;
    case u'S':
        return 2;
    case u'O':
        return 3;
    case u'K':
        return 4;
    case u'G':
        return 5;
    case u'D':
        return 6;
    case u'B':
        return 7;
    case u'F':
        return 8;
    case u'H':
        return 9;
    case u'E':
        return 10;
    case u'X':
        return 11;
    case u'U':
        return 12;
    case u'T':
        return 13;
    case u'C':
        return 14;
    case u'Y':
        return 15;
    case u'A':
        return 26;
    case u'W':
        return 27;
    case u'L':
        return 507;
    // The "no such key" answer has to be negative because 0 is a real mode, that of N.
    default:
        return -1;
    }
}

// Walks a ring of five: rectangular, elliptical, free, polygonal, magic wand, then rectangular
// again; backward runs the other way. From a tool outside the ring both directions enter at the
// rectangular one.
qint64 selectionStep(qint64 current, bool backward) {
    switch (current) {
    case RectangularSelect:
        return backward ? MagicWandSelect : EllipticalSelect;
    case EllipticalSelect:
        return backward ? RectangularSelect : FreeSelect;
    case FreeSelect:
        return backward ? EllipticalSelect : PolygonalSelect;
    case PolygonalSelect:
        return backward ? FreeSelect : MagicWandSelect;
    case MagicWandSelect:
        return backward ? PolygonalSelect : RectangularSelect;
    default:
        return RectangularSelect;
    }
}

// Clone, Smudge, Dodge, Burn, then Clone again. The default covers both Burn and each tool outside
// the cycle, so the first press from Paint, for example, gives Clone.
qint64 shiftOCycle(qint64 current) {
    switch (current) {
    case Clone:
        return Smudge;
    case Smudge:
        return Dodge;
    case Dodge:
        return Burn;
    default:
        return Clone;
    }
}

// Lets selectToolWithCharacter tell a real key press from a character passed in by other code,
// whose meaning should not be altered by the modifier keys.
bool currentEventIsKeyDown() {
    return E::currentKeyDownEvent() != nullptr;
}

} // namespace

GVToolSwitcherController::GVToolSwitcherController(GVToolPaletteController *paletteController)
    : paletteController_(paletteController) {}

bool GVToolSwitcherController::toolIsSelectingTool(qint64 tag) {
    return GVToolTagIsSelecting(tag);
}
bool GVToolSwitcherController::toolIsAnchorToolTag(qint64 tag) {
    return GVToolTagIsAnchor(tag);
}
// This and the four tests below answer for the tag this switcher stored last, not for the one the
// palette reports.
bool GVToolSwitcherController::selectedToolTagIsVectorTool() const {
    return GVToolTagIsVector(selectedToolTag_);
}
bool GVToolSwitcherController::selectedToolTagIsBitmapTool() const {
    return GVToolTagIsBitmap(selectedToolTag_);
}
bool GVToolSwitcherController::selectedToolTagIsBrushingTool() const {
    return GVToolTagIsBrushing(selectedToolTag_);
}
bool GVToolSwitcherController::selectedToolTagIsSelectingTool() const {
    return toolIsSelectingTool(selectedToolTag_);
}
bool GVToolSwitcherController::selectedToolTagIsTextTool() const {
    return GVToolTagIsText(selectedToolTag_);
}

// The palette the key or tag acts on: the document window's palette; this switcher's own otherwise.
GVToolPaletteController *GVToolSwitcherController::paletteFor(GVDocument *) const {
    // The member is a QPointer, so this turns null once the palette controller is destroyed;
    // callers test the result for that reason.
    return paletteController_;
}

double GVToolSwitcherController::secondsSinceLastPress(double now, double eventTime) const {
    // A time of 0 means "no event", so both must be positive before they are subtracted; event
    // times and handling times are not mixed. Events stamped 10.0 and 10.3 but handled at 10.0 and
    // 11.2 are 0.3 apart and count as a repeat, where the handling times would give 1.2 and miss
    // it.
    if (eventTime > 0 && lastPressedShortcutKeyEventTime_ > 0)
        return eventTime - lastPressedShortcutKeyEventTime_;
    return now - lastPressedShortcutKeyTime_;
}

bool GVToolSwitcherController::selectToolWithEvent(const ns::Event &event, GVDocument *document,
                                                   bool loadView) {
    if (event.type() != ns::Event::KeyDown) {
        GVLog(QStringLiteral("selectToolWithEvent: Bad event '%1'").arg(int(event.type())));
        return false;
    }
    const QString ignoring = event.charactersIgnoringModifiers();
    // An empty string has no first character to read below.
    if (ignoring.isEmpty()) return false;
    char16_t character = ignoring.at(0).unicode();
    // The Cyrillic soft sign sits on the M key of the Russian layout, so that key still reaches
    // the rectangular selection.
    if (ignoring == QStringLiteral("ь")) character = u'm';
    // Some layouts type a bracket only with a modifier held. The string without modifiers then
    // names another key, so a bracket in the full string takes precedence.
    const QString plain = event.characters();
    if (!plain.isEmpty() && (plain.at(0) == QLatin1Char('[') || plain.at(0) == QLatin1Char(']')))
        character = plain.at(0).unicode();
    // Shift can turn the brackets into braces. They are folded back so that the bracket case sees
    // them; changeBrushSize reads Shift by itself for the larger step.
    if (character == u'{') character = u'[';
    if (character == u'}') character = u']';
    if (E::optionKeyDown() && (character == u'[' || character == u']')) {
        if (auto *palette = paletteFor(document); palette && palette->currentCanvas())
            palette->currentCanvas()->hideColorPicker();
    }
    // Passes the event's time to selectToolWithCharacter through the member. It must go back to 0
    // afterwards, or a later direct call with a bare character would be timed by this old event.
    handledEventTime_ = event.timestamp();
    const bool answer = selectToolWithCharacter(character, document, loadView);
    handledEventTime_ = 0;
    return answer;
}

// Returns true when the key was used. Order matters here: the repeat test reads the last-key
// fields before they are overwritten near the end, and the switch only picks a tag or runs a
// command, leaving the tool change itself to the end.
bool GVToolSwitcherController::selectToolWithCharacter(char16_t character, GVDocument *document,
                                                       bool loadView) {
    // A blend-mode key returns before anything is recorded, so it neither starts nor interrupts a
    // repeated press.
    if (changeBlendModeWithKey(character, document)) return true;
    GVToolPaletteController *palette = paletteFor(document);
    const bool shift = E::shiftKeyDown();
    if (currentEventIsKeyDown()) {
        if (E::onlyShiftKeyDown() && character == u'b') character = u'B';
        if (E::onlyShiftKeyDown() && character == u'f') character = u'F';
        // Makes "e" alternate: the first press picks the Eraser, the next is read as "E" and picks
        // Instant Alpha, and the one after that finds another current tool and picks the Eraser
        // again.
        if (character == u'e' && palette && palette->selectedToolTag() == Eraser) character = u'E';
    }
    const qint64 current = palette ? palette->selectedToolTag() : selectedToolTag_;
    const double now = ns::absoluteTime();
    const double eventTime = handledEventTime_;
    // Two separate questions: previousIsFresh asks whether any key was recorded recently, repeated
    // also wants it to be the same character. The "c" then "m" pair needs only the first.
    const bool previousIsFresh = secondsSinceLastPress(now, eventTime) < RepeatWindow;
    const bool repeated = character == lastPressedShortcutKey_ && previousIsFresh;
    const char16_t previousKey = lastPressedShortcutKey_;
    auto &services = GVWindowServices::shared();
    // A tag left at 0 means no tool change. Setting answer marks the key as used even if the tool
    // is then refused.
    qint64 tag = 0;
    bool answer = false;

    switch (character) {
    case u'/':
        if (services.openAwesomeBar) services.openAwesomeBar();
        answer = true;
        break;
    case u';':
        tag = LineShape;
        break;
    case u'B':
    case u'F':
        // Shift-B and Shift-F turn the stroke and the fill of the shape palette's graphics.
        if (GVShapePaletteViewController *shapes = palette ? palette->shapeViewController() : nullptr) {
            if (character == u'B')
                shapes->toggleShapeStroke();
            else
                shapes->toggleShapeFill();
        }
        answer = true;
        break;
    case u'C':
        tag = ResetBezierControlPoints;
        break;
    case u'E':
        tag = InstantAlpha;
        break;
    case u'G':
    case u'k':
        tag = FloodFill;
        break;
    case u'I':
        tag = MeasurementRuler;
        break;
    case u'J':
        // Toggles between the two: with Repair current it gives Synth Fill, with any other tool
        // Repair.
        tag = current == Repair ? SynthFill : Repair;
        break;
    case u'M':
    case u'm':
    case u's':
        answer = true;
        // "c" followed within the window by one of these keys starts a square crop, 1 to 1. The
        // tag stays 0, since choosing a selection tool here would leave the crop just begun.
        if (previousKey == u'c' && previousIsFresh) {
            if (services.beginCropWithAspectRatio) services.beginCropWithAspectRatio(QSizeF(1, 1), document);
            tag = 0;
        } else if (shift || character == u's') {
            // "s" steps forward through the selection tools and a held Shift steps backward. From
            // Elliptical Select, "s" gives Free Select, while Shift with "m" gives Rectangular
            // Select.
            tag = selectionStep(current, shift);
        } else {
            tag = RectangularSelect;
        }
        break;
    case u'O':
    case u'o':
        tag = shift ? shiftOCycle(current) : OvalShape;
        answer = true;
        break;
    case u'S':
        tag = Clone;
        answer = true;
        break;
    case u'X':
        if (palette && palette->colorWell()) {
            palette->colorWell()->swapActiveColorWell();
            // Runs after the swap, so the visible colour panel receives the colour of the well
            // that is active by then.
            if (services.panelVisible() && services.setColorPanelColor)
                services.setColorPanelColor(palette->colorWell()->activeColor());
        }
        answer = true;
        break;
    case u'[':
    case u']':
        // With Option the brackets walk the layer selection, unless optionProblems() reports true;
        // in that case they change the brush size as they do without Option.
        if (E::optionKeyDown() && !services.optionProblems()) {
            if (palette) {
                if (character == u'[')
                    palette->selectPreviousLayer(nullptr);
                else
                    palette->selectNextLayer(nullptr);
            }
        } else {
            changeBrushSize(character, palette);
        }
        answer = true;
        break;
    case u'a':
        tag = BezierAnchorSelect;
        break;
    case u'b':
        tag = Paint;
        break;
    case u'c':
        tag = Crop;
        // The second "c" places the automatic crop at once, ahead of the shouldChangeToTool test
        // below. The tag is still Crop, and selectToolWithTag then returns early if the crop
        // palette already exists.
        if (repeated && services.placeAutoCropOnCanvas) services.placeAutoCropOnCanvas(document);
        break;
    case u'd':
        if (palette) palette->resetColors(nullptr);
        answer = true;
        break;
    case u'e':
        tag = Eraser;
        break;
    case u'f':
        if (palette && palette->inspectingWindowController())
            palette->inspectingWindowController()->gvtoggleFullScreen();
        answer = true;
        break;
    case u'g':
        // With the gradient tool the key swaps the gradient type in the gradient palette.
        tag = current == Gradient ? 0 : Gradient;
        answer = true;
        break;
    case u'h':
        tag = Pan;
        break;
    case u'i':
        if (palette) palette->selectColor(nullptr);
        answer = true;
        break;
    case u'j':
        tag = Smudge;
        break;
    case u'l':
        // Alternates the two lasso tools; from any other tool it starts with Free Select.
        tag = current == FreeSelect ? PolygonalSelect : FreeSelect;
        answer = true;
        break;
    case u'n':
        tag = Pencil;
        answer = true;
        break;
    case u'p':
        tag = BezierPen;
        break;
    case u'r':
        tag = RectangleShape;
        answer = true;
        break;
    case u't':
        // Quick presses walk Text, Circle Text, Path Text, Live Text, matching the T, TT, TTT and
        // TTTT hints in the button table. A fifth goes back to Circle Text, not to Text. Each
        // press is timed from the one before, so the whole run may last longer than half a second;
        // a slow press gives Text again.
        if (repeated)
            tag = current == PathText ? LiveText : current == CircleText ? PathText : CircleText;
        else
            tag = Text;
        answer = true;
        break;
    case u'v':
        tag = Move;
        // A second quick "v" asks for the palette's view to be loaded even if the caller did not.
        if (repeated) loadView = true;
        break;
    case u'w':
        tag = MagicWandSelect;
        break;
    case u'x': {
        // Not recorded: "x" returns at once.
        GVPaletteCanvas *canvas = palette ? palette->currentCanvas() : nullptr;
        GVCanvasAccessory *accessory = canvas ? canvas->accessory() : nullptr;
        // While cropping, the key turns the crop's proportions instead of the colours. With the
        // Gradient tool it does nothing but still counts as used.
        if (current == Crop && accessory && accessory->isCropAccessory())
            accessory->swapAspectRatio();
        else if (current != Gradient && palette)
            palette->swapColors(nullptr);
        // As the last-key fields stay untouched, "c", "x", "c" typed within half a second still
        // makes the second "c" a repeat.
        return true;
    }
    case u'z':
        tag = Zoom;
        // The second press flips the scrubbyZoom preference; the Zoom tool is selected either way.
        if (repeated) {
            auto &defaults = ns::UserDefaults::standardUserDefaults();
            defaults.setBool(!defaults.boolForKey(QStringLiteral("scrubbyZoom")),
                             QStringLiteral("scrubbyZoom"));
        }
        break;
    default:
        break;
    }

    // Recorded for unknown characters and refused tools too, so a stray key breaks a repeat: "t",
    // "q", "t" gives Text, not Circle Text. A character without an event stores an event time of
    // 0, which makes the next comparison use handling times.
    lastPressedShortcutKey_ = character;
    lastPressedShortcutKeyTime_ = now;
    lastPressedShortcutKeyEventTime_ = eventTime;

    if (tag != 0 && shouldChangeToTool(tag, document)) {
        selectToolWithTag(tag, document, loadView);
        // "t" opens the text section of the shape palette.
        if (character == u't')
            if (GVShapePaletteViewController *shapes =
                    palette ? palette->shapeViewControllerIfExists() : nullptr)
                shapes->expandTextStackItem();
        return true;
    }
    // Reached without a tool change. A refused "r" still returns true because its case set answer,
    // whereas a refused "v" returns false.
    return answer;
}

// The size lives in one of two places: in the user defaults for Pencil, Repair and Synth Fill, in
// the shared brush settings for the other tools. It is read from and written back to the same
// place.
bool GVToolSwitcherController::changeBrushSize(char16_t character, GVToolPaletteController *palette) {
    const qint64 current = palette ? palette->selectedToolTag() : selectedToolTag_;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    auto &services = GVWindowServices::shared();
    const bool pencil = current == Pencil;
    const bool repair = current == Repair || current == SynthFill;
    GVBrushSettingsInterface *brush = (pencil || repair) ? nullptr : services.brush();
    const QString key = pencil ? QStringLiteral("pixelBrushSize") : QStringLiteral("repairBrushSize");
    // Without brush settings there is no size to change, and brush must not be dereferenced below.
    if (!pencil && !repair && !brush) return true;
    const double size = (pencil || repair) ? defaults.doubleForKey(key) : brush->brushSize();
    const bool control = E::controlKeyDown();
    const double step = E::shiftKeyDown() ? 10 : 1;
    double result = size;
    if (character == u'[') {
        bool squareEraserOne = false;
        // At 1 or less, or with Control, the step down is a tenth: 1 becomes 0.9. The Pencil, and
        // the Eraser with squareEraser set, stay at 1.
        if (size <= 1 || control) {
            if (pencil) {
                result = 1;
            } else if (current == Eraser && defaults.boolForKey(QStringLiteral("squareEraser"))) {
                result = 1;
                squareEraserOne = true;
            } else {
                result = size - 0.1;
            }
        } else {
            // Rounding up lands a fractional size on the next whole number below it: 7.4 becomes
            // 7, and 7 becomes 6. With Shift, 25 becomes 15.
            result = std::ceil(size - step);
        }
        // Rounded to the tenth the steps work in, so that 1.05 - 0.1 does not read 0.9500001.
        if (!squareEraserOne && !(result > 1e-9)) {
            // The stored size is left alone when the step would reach zero or less, as with Shift
            // at 8, where 8 - 10 is -2. The small threshold is there because repeated steps of 0.1
            // from 1 end at a tiny remainder instead of exactly 0.
            services.systemBeep();
            return true;
        }
    } else {
        // Tenths apply strictly below 1 here, so 0.9 grows to 1 and 1 grows to 2, though the other
        // bracket takes 1 to 0.9. Larger sizes round down: 7.4 becomes 8. With Shift, 1435 would
        // become 1445 and is held at 1440.
        if (size < 1 || control)
            result = size + 0.1;
        else
            result = std::floor(size + step);
        // The brushes end at the largest size of the brush-size slider.
        result = std::min(result, MaximumBrushSize);
    }
    if (pencil || repair) {
        // Written before the notification goes out, so an observer that reads the defaults finds
        // the new size.
        defaults.setDouble(result, key);
        ns::NotificationCenter::defaultCenter().postNotificationName(GVBrushAttributeDidChangeNotification,
                                                                     this);
    } else {
        brush->setBrushSize(result);
    }
    return true;
}

bool GVToolSwitcherController::changeBlendModeWithKey(char16_t character, GVDocument *document) {
    if (!(E::optionKeyDown() && E::shiftKeyDown())) return false;
    if (character == u'+') {
        cycleBendModeWithDirection(1);
        return true;
    }
    if (character == u'_') {
        cycleBendModeWithDirection(-1);
        return true;
    }
    const int mode = blendModeForKey(character);
    // Returning false lets the key go on as an ordinary shortcut. Option-Shift-J names no mode and
    // so still picks Repair or Synth Fill.
    if (mode < 0) {
        GVLog(QStringLiteral("Unknown blend mode key: %1").arg(QChar(character)));
        return false;
    }
    // Without a document nothing changes, yet the key counts as used and does not fall through to
    // a tool.
    if (document)
        for (const auto &layer : document->selectedLayers())
            layer->setCompositingMode(mode);
    return true;
}

void GVToolSwitcherController::cycleBendModeWithDirection(int direction) {
    if (!paletteController_) return;
    ns::PopUpButton *popUp = paletteController_->compositingModePopUpButton();
    if (!popUp) return;
    const int count = popUp->numberOfItems();
    // An empty menu would make the modulo below divide by zero.
    if (count <= 0) return;
    // Wraps modulo the count in both directions and skips separators, so every mode is reachable
    // (item 0 included) and no step leaves the menu.
    int index = popUp->indexOfSelectedItem();
    // Bounded by the count, so a menu holding nothing but separators cannot loop forever.
    for (int tries = 0; tries < count; ++tries) {
        // In C++ the remainder of a negative number is not positive, hence the added count:
        // stepping back from 0 in a menu of 20 gives -1, then 19.
        index = ((index + direction) % count + count) % count;
        if (!popUp->itemAtIndex(index)->isSeparatorItem()) break;
    }
    popUp->selectItemAtIndex(index);
    paletteController_->blendModeChangeAction(popUp);
}

// The canvas accessory is asked first and can settle the matter either way; the attached sheet is
// considered only if it does not. Without a document nothing stands in the way.
bool GVToolSwitcherController::shouldChangeToTool(qint64 tag, GVDocument *document) {
    if (!document) return true;
    GVToolPaletteController *palette = paletteFor(document);
    GVPaletteCanvas *canvas = palette ? palette->currentCanvas() : nullptr;
    if (GVCanvasAccessory *accessory = canvas ? canvas->accessory() : nullptr) {
        // Both yes answers return at once, so a sheet on the document does not block going back to
        // the accessory's own tool or to one it accepts.
        if (accessory->toolTag() == tag) return true;
        if (accessory->canUseTool(tag)) return true;
        if (accessory->needsToFinish()) {
            canvas->showNotificationWithString(
                KLLocalizedString("Please finish the %@ operation before switching tools")
                    .replace(QStringLiteral("%@"), accessory->localizedName()),
                2);
            return false;
        }
    }
    auto &services = GVWindowServices::shared();
    return !(services.documentHasAttachedSheet && services.documentHasAttachedSheet(document));
}

// Carries out the change without asking shouldChangeToTool; a caller that wants the check makes it
// first, as selectToolWithCharacter does.
void GVToolSwitcherController::selectToolWithTag(qint64 tag, GVDocument *document, bool loadView) {
    GVToolPaletteController *palette = paletteFor(document);
    const qint64 current = palette ? palette->selectedToolTag() : selectedToolTag_;
    // Choosing Crop again with its palette present leaves before anything is stored or posted, so
    // the crop is not disturbed.
    if (tag == Crop && current == Crop && palette &&
        palette->paletteIfExists(GVToolPaletteController::Palette::Crop))
        return;
    // A double click on the zoom button: 100 %, or the fit with Command.
    if (tag == Zoom && palette) {
        const ns::Event *event = nullptr;
        if (auto *app = ns::Application::sharedApplication()) event = app->currentEvent();
        // The tag alone does not tell a click from a key, so the application's current event is
        // examined. The tool change below still takes place after the zoom.
        if (event && event->type() == ns::Event::LeftMouseUp && event->clickCount() == 2) {
            if (auto *host = palette->inspectingWindowController()) {
                if (E::commandKeyDown())
                    host->zoomToFit();
                else if (GVPaletteCanvas *canvas = host->hostCanvas())
                    canvas->setScale(1);
            }
        }
    }
    // Kept for the message at the end, which is shown only when the tool really changed.
    const qint64 old = selectedToolTag_;
    // Stored before the buttons and the notification, so whoever asks this switcher in response
    // already gets the new tag.
    selectedToolTag_ = tag;
    if (palette) {
        if (auto *buttons = palette->toolButtonsView()) buttons->selectButtonWithTag(tag);
        palette->selectButtonWithCurrentTagAndLoadView(loadView);
    }
    ns::NotificationCenter::defaultCenter().postNotificationName(GVToolDidChangeNotification, document);
    GVPaletteCanvas *canvas = palette ? palette->currentCanvas() : nullptr;
    if (canvas && canvas->accessory()) canvas->accessory()->toolDidChange(tag);
    if (palette && palette->inspectingWindowController() &&
        palette->inspectingWindowController()->isMainWindow())
        palette->inspectingWindowController()->makeKeyAndOrderFront();
    // Switching to Crop with a selection on the canvas places the crop at once. The palette's own
    // tag is tested here, so the palette must have been updated above.
    if (palette && palette->selectedToolTag() == Crop && canvas && canvas->hasSelection()) {
        auto &services = GVWindowServices::shared();
        if (services.placeAutoCropOnCanvas) services.placeAutoCropOnCanvas(document);
    }
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("toolSwitchNotifications"))) {
        QString text;
        if (palette && palette->toolButtonsView())
            if (auto *button = palette->toolButtonsView()->buttonWithTag(tag)) text = button->toolTip();
        // Tools such as Red Eye have no button and thus no tool tip; their name comes from the
        // separate list. A tag found in neither shows no message.
        if (text.isEmpty()) text = GVButtonlessToolName(tag);
        if (!text.isEmpty() && tag != old && canvas) canvas->showNotificationWithString(text, 0);
    }
}
