#pragma once

#include <QPointer>
#include <QString>
#include <QtGlobal>

class GVDocument;
class GVToolPaletteController;
namespace ns {
class Event;
}

// Holds the selected tool tag of one tool palette controller, turns characters typed on the canvas
// into tool choices and palette commands, applies the blend-mode keys, decides whether the tool may
// change now and carries out a tool change (buttons, option palette, notification, canvas accessory,
// the tool's name on the canvas). Keys read the modifier keys held now (KLEventAdditions), not those
// of the event; the repeat window reads the platform clock (ns::absoluteTime), which tests fix.
// Main thread.
class GVToolSwitcherController {
public:
    explicit GVToolSwitcherController(GVToolPaletteController *paletteController);

    static bool toolIsSelectingTool(qint64 tag);
    static bool toolIsAnchorToolTag(qint64 tag);

    bool selectToolWithEvent(const ns::Event &event, GVDocument *document, bool loadView);
    bool selectToolWithCharacter(char16_t character, GVDocument *document, bool loadView);
    bool changeBlendModeWithKey(char16_t character, GVDocument *document);
    // Steps the blend-mode pop-up by direction (+1 or -1), wrapping over both ends and skipping
    // separators, then applies the mode.
    void cycleBendModeWithDirection(int direction);
    bool shouldChangeToTool(qint64 tag, GVDocument *document);
    void selectToolWithTag(qint64 tag, GVDocument *document, bool loadView);
    void loadViewForSelectedTool() {}

    bool selectedToolTagIsVectorTool() const;
    bool selectedToolTagIsBitmapTool() const;
    bool selectedToolTagIsBrushingTool() const;
    bool selectedToolTagIsSelectingTool() const;
    bool selectedToolTagIsTextTool() const;

    qint64 selectedToolTag() const { return selectedToolTag_; }
    char16_t lastPressedShortcutKey() const { return lastPressedShortcutKey_; }
    double lastPressedShortcutKeyTime() const { return lastPressedShortcutKeyTime_; }
    GVToolPaletteController *paletteController() const { return paletteController_; }

    // The largest brush size the brackets reach: the end of the brush-size slider.
    static constexpr double MaximumBrushSize = 1440;

private:
    GVToolPaletteController *paletteFor(GVDocument *document) const;
    bool changeBrushSize(char16_t character, GVToolPaletteController *palette);
    // Seconds since the last shortcut key: between the two key events' own times when both came with
    // one (a person's quick double press stays a double press however late the program handles the
    // second), else between the moments they were handled.
    double secondsSinceLastPress(double now, double eventTime) const;

    qint64 selectedToolTag_ = 0;
    char16_t lastPressedShortcutKey_ = 0;
    double lastPressedShortcutKeyTime_ = 0;
    // The time of the key event being handled (0 when the character came without an event) and that
    // of the last shortcut key's event.
    double handledEventTime_ = 0;
    double lastPressedShortcutKeyEventTime_ = 0;
    QPointer<GVToolPaletteController> paletteController_;
};
