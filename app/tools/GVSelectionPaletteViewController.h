#pragma once

#include "ns/NotificationCenter.h"
#include "window/GVPaletteViewController.h"

#include <QPointer>
#include <QRectF>
#include <atomic>
#include <memory>
#include <vector>

class GVCanvas;
class GVPaletteToggleButton;
class GVSelectionPaletteView;

// Posted (no object) when the palette's selection mode changes.
extern const QString GVCanvasSelectionModeDidChangeNotification;

// The option palette of the selection tools (the marquees, the lassos and the magic wand). It holds
// the mode every selection tool uses (0 new, 1 add, 2 subtract, 3 intersect; kept in
// "lastSelectionMode" and shown by the held modifier keys while they are held), the feather and the
// expansion of the current selection with the buttons that make them permanent, the selection's
// position, size and pixel count, and the magic wand's and the marquee's preferences. Main thread;
// the pixel count is made on a background queue.
class GVSelectionPaletteViewController : public GVPaletteViewController {
    Q_OBJECT
public:
    explicit GVSelectionPaletteViewController(QObject *parent = nullptr);
    ~GVSelectionPaletteViewController() override;

    GVSelectionPaletteView *selectionView() const;
    GVCanvas *currentGVCanvas() const;

    // 1 with Addition on, else 2 with Subtraction, else 3 with Intersect, else 0.
    int selectionMode() const;
    // 1, 2, 3 choose Addition, Subtraction, Intersect, anything else Normal.
    void setSelectionMode(int mode);
    // The one button on (Normal without one), the notification posted and the mode stored.
    void selectionModeChangedAction(GVPaletteToggleButton *button);
    // The mode before the modifier keys changed it; −1 when none is stashed.
    int stashedSelectionModeBeforeModifierKeys() const { return stashedMode_; }

    Q_INVOKABLE void featherDidChange(QObject *sender);
    Q_INVOKABLE void bakeFeatherWidth(QObject *sender = nullptr);
    Q_INVOKABLE void expansionDidChange(QObject *sender);
    Q_INVOKABLE void bakeExpansionWidth(QObject *sender = nullptr);
    Q_INVOKABLE void resizeSelectionAction(QObject *sender = nullptr);
    Q_INVOKABLE void wandToleranceStepped(QObject *sender);
    Q_INVOKABLE void cornerRadiusStepped(QObject *sender);
    void documentChanged() { updatePaletteSelectionInformation(); }
    void updatePaletteSelectionInformation();
    // The wand's controls only with the magic wand, the corner radius only with the rectangle.
    void updateButtonStatesForSelectedTool() override;
    // The modifier keys held now: Shift shows Addition, Alt Subtraction, both Intersect; none brings
    // the stashed mode back.
    void updateSelectionModeStatesForCurrentModifierKeys();
    void updateSelectionModeStatesForModifierKeys(Qt::KeyboardModifiers modifiers);
    void updateKeyAppearance(double alpha) override;
    void frontWindowChanged() override { updatePaletteSelectionInformation(); }
    void willLoadInPalette() override;
    void jettison() override;

    // The count's text for a number of pixels: "%@ pixels" grouped by the locale, "…" for none.
    static QString pixelCountText(qint64 count, const QLocale &locale);

protected:
    void loadView() override;

private:
    void schedulePixelCount();
    std::vector<GVPaletteToggleButton *> modeButtons() const;

    QPointer<GVSelectionPaletteView> controls_;
    int stashedMode_ = -1;
    // Counts the pixel-count requests: a result for an older request is dropped.
    std::shared_ptr<std::atomic<quint64>> countGeneration_ = std::make_shared<std::atomic<quint64>>(0);
    std::vector<ns::ScopedObserver> observers_;
};

// Registers the palette's factory under "GVSelectionPaletteViewController" and the window's selection
// mode provider.
void GVRegisterSelectionPaletteClass();
