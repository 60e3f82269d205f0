#pragma once

#include "filterstack/GVZaredaFilterViewController.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "ns/Popover.h"
#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

class GVCanvas;
class GVLayer;
class GVZaredaFilterBrowserViewController;
class QLineEdit;
class QMimeData;
namespace ns {
class Error;
class Menu;
} // namespace ns
class KLSimpleBlockAnimation;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The filter palette: the option palette in which the working layer's filter chain is built and
// edited, one row per chain entry (row i is chain index i), each row the view of that entry's
// editor. It follows the current layer or mask of the document its tool palette controller serves
// and rebuilds its rows whenever the chain gains, loses or replaces entries. Main thread.
class GVZaredaViewController : public GVPaletteViewController, public ns::PopoverDelegate {
    Q_OBJECT
public:
    explicit GVZaredaViewController(QObject *parent = nullptr);
    ~GVZaredaViewController() override;

    // Every filter palette alive now, oldest first.
    static std::vector<GVZaredaViewController *> livePalettes();

    std::shared_ptr<GVLayer> workingLayer() const { return workingLayer_.lock(); }
    void setWorkingLayer(const std::shared_ptr<GVLayer> &layer) { workingLayer_ = layer; }
    const std::vector<std::shared_ptr<GVZaredaFilterViewController>> &filterControllers() const {
        return filterControllers_;
    }
    bool active() const { return active_; }
    void setActive(bool active) { active_ = active; }

    // Follows the current layer again and rebuilds the rows.
    void reloadStyleChain();
    void loadFilterChain(const GVLayerFilterChain *chain);
    void validateButtons();
    // Fills a new filter's inputs from its defaults and the canvas.
    void applyZaredaDefaultsToFilter(GVZaredaFilter &filter);
    // The same for a canvas of those bounds (the Filter menu's path, without a palette).
    static void applyZaredaDefaults(GVZaredaFilter &filter, const QRectF &canvasBounds);
    // Flattens the chain into a bitmap layer's pixels (one undo step).
    void commitLayerStyle();
    Q_INVOKABLE void disableLayerStyleAction(QObject *sender = nullptr);
    void deactivate();

    // Before a new filter goes onto a layer while the canvas has a selection: asks "Flatten Filters?"
    // when the layer has filters that do not yet act inside the selection, flattens them after
    // "OK", and makes a bitmap layer's chain act inside the selection. False: add nothing.
    bool commitLayerFiltersIfSelectionIsPresentAndShouldContinue();

    // ---- The add-filter browser ----
    // The working layer when the browser was opened: the browser previews on it and adds to it.
    std::shared_ptr<GVLayer> openingLayerForFilterBrowser() const { return openingLayer_.lock(); }
    GVZaredaFilterBrowserViewController *bvc() const { return bvc_.get(); }
    ns::Popover *addFilterPopover() const { return addFilterPopover_; }
    // Opens a new browser in a transient popover under the add button.
    Q_INVOKABLE void showAddNewFilterBrowser(QObject *sender = nullptr);
    Q_INVOKABLE void toggleAddNewFilterBrowser(QObject *sender = nullptr);
    // Escape: the working layer's preview goes.
    Q_INVOKABLE void cancelOperation(QObject *sender = nullptr);
    void popoverDidClose(ns::Popover *popover) override;
    // Copies the tool colours into the previewed filter (front: "inputColor", "inputColor0"; back:
    // "inputColor1").
    void updateColorsForPreviewFilterIsFront(bool front);
    // The tool colours new filters get; the tool palette controller's by default (tests set them).
    using ToolColorSource = std::function<cg::Color(bool front)>;
    void setToolColorSource(ToolColorSource source) { toolColorSource_ = std::move(source); }

    // ---- Layer-style presets and style files (GVZaredaViewController+Presets.cpp) ----
    // The user's presets file, "LayerStyles.plist" in the application-support folder.
    static QString layerStylePresetPath();
    // The presets read from the file (empty when it is missing or unreadable); no cache.
    static QVariantMap mutableLayerStylePresets();
    static QStringList orderedLayerStylePresetNames();
    static bool containsPresetWithName(const QString &name);
    static QString correctPresetFromNameCaseInsensitiveName(const QString &name);
    // Writes the presets file whole; false (with the write error) when it cannot be written, after
    // an alert that gives the error.
    bool storeLayerStylePresets(const QVariantMap &presets, ns::Error *error = nullptr);
    ns::Menu *presetsMenu() const { return presetsMenu_; }
    void loadPresetsMenu();
    // Applies the preset named by the item's title, or asks to delete it with Alt alone held.
    Q_INVOKABLE void presetSelected(QObject *item);
    void loadPresetWithName(const QString &name);
    void loadPresetWithNameToLayer(const QString &name, const std::shared_ptr<GVLayer> &layer);
    // The preset-name sheet.
    Q_INVOKABLE void saveFilterPresetAction(QObject *sender = nullptr);
    // A sender whose "tag" property is not zero saves; zero cancels.
    Q_INVOKABLE void closeSaveSheetAction(QObject *sender = nullptr);
    void closeSaveSheetWithTag(int tag);
    QWidget *saveSheet() const { return saveSheet_; }
    QLineEdit *saveNameTextField() const { return saveNameTextField_; }
    // Writes the working layer's chain to a style file chosen in a save panel; a failed write is
    // reported by an alert.
    Q_INVOKABLE void exportFiltersAction(QObject *sender = nullptr);

    // ---- Dragging rows ----
    // The pasteboard types of a dragged row.
    static const QString filterIndexType;       // the row number as decimal text
    static const QString sourceDescriptionType; // the palette that started the drag
    static const QString serializedFilterType;  // a one-entry chain as an XML property list
    // Identifies this palette among every palette of every running copy: a per-process random
    // identifier and the palette's serial number.
    QString paletteDescription() const;
    // The data of a drag of the row; none when no drag may start (a single row without Alt).
    QMimeData *pasteboardWriterForRow(int row) const;
    // Copy while Alt is held, move otherwise; none onto a row.
    Qt::DropAction validateDrop(bool ontoRow) const;
    // Drops the data before chain index `row`: a move or (with Alt) a copy inside this palette, or
    // the filters of another palette's drag. False when nothing could be taken.
    bool acceptDrop(const QMimeData *data, int row);
    // The chain index before which a drop at the point (list coordinates) falls.
    int dropRowForPoint(QPoint point) const;
    // Starts dragging the row (the editors' views call it).
    void beginDragForRow(int row);
    // The height of a row's view; a missing row is logged and answers a default height.
    double heightOfRow(int row) const;
    // Where the gap line of a drop is shown; -1 when none.
    int dropGapRow() const { return dropGapRow_; }

    // ---- The cog menu ----
    ns::Menu *cogMenu() const { return cogMenu_; }
    Q_INVOKABLE void showCogMenuAction(QObject *sender = nullptr);
    Q_INVOKABLE void copyLayerStyleAction(QObject *sender = nullptr);
    Q_INVOKABLE void selectionBlendModeMenuAction(QObject *item);
    // Enables and titles the cog menu's items.
    void validateCogMenu();

    // ---- The HUD (the editors' on-canvas handles) ----
    bool hudIsHidden() const { return hideHUD_; }
    void setShouldHideHUD(bool hide);
    Q_INVOKABLE void toggleHUDVisibiltiy(QObject *sender = nullptr);
    double hudAnimationStep() const { return hudAnimationStep_; }
    void setHudAnimationStep(double step) { hudAnimationStep_ = step; }
    // The image name the HUD button shows.
    QString hudButtonImageName() const { return hudButtonImageName_; }
    // Whether the editors' handles are on the canvas: the palette active, its HUD not hidden and the
    // working layer's chain shown.
    bool showsCanvasHandles() const;
    // The editors' handle regions and drawing, in row order, while the handles are shown.
    void resetHandleCursorRectsInCanvas(GVCanvas *canvas);
    bool drawHandlesInCanvas(const QRectF &rect, GVCanvas *canvas);
    // The window's requests (its canvas as the palette sees it).
    void resetCursorRectsInCanvas(GVPaletteCanvas *canvas) override;
    bool drawRectInSurfaceForCanvas(QRectF rect, GVPaletteCanvas *canvas) override;
    // The canvas showing the working layer; none without one.
    GVCanvas *workingCanvas() const;

    QWidget *listView() const { return listView_; }
    QLabel *needToAddFiltersView() const { return needToAddFiltersView_; }
    QPushButton *commitButton() const { return commitButton_; }
    QPushButton *showHideButton() const { return showHideButton_; }
    QPushButton *addFilterButton() const { return addFilterButton_; }
    QPushButton *hideHudButton() const { return hideHudButton_; }
    QPushButton *cogMenuButton() const { return cogMenuButton_; }
    // The show/hide title: "Disable Filter(s)" or "Enable Filter(s)".
    QString showHideTitle() const;

    void didLoadInPalette() override;
    void willUnloadInPalette() override;
    void frontWindowChanged() override;
    void jettison() override;

protected:
    void loadView() override;

private:
    cg::Color toolColor(bool front) const;
    void buildCogMenu();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showDropGap(int row);
    void setToolColors(GVZaredaFilter &entry, bool front, bool back, const cg::ColorSpaceRef &space);

    std::weak_ptr<GVLayer> workingLayer_;
    std::weak_ptr<GVLayer> openingLayer_;
    std::unique_ptr<GVZaredaFilterBrowserViewController> bvc_;
    QPointer<ns::Popover> addFilterPopover_;
    ToolColorSource toolColorSource_;
    bool hideHUD_ = false;
    double hudAnimationStep_ = 1.0;
    QString hudButtonImageName_ = QStringLiteral("template.canvas.hud");
    std::unique_ptr<KLSimpleBlockAnimation> hudAnimation_;
    QPointer<QPushButton> addFilterButton_;
    QPointer<QPushButton> cogMenuButton_;
    QPointer<QWidget> dropGapView_;
    int dropGapRow_ = -1;
    quint64 serialNumber_ = 0;
    QPointer<ns::Menu> cogMenu_;
    QPointer<ns::Menu> presetsMenu_;
    QPointer<QWidget> saveSheet_;
    QPointer<QLineEdit> saveNameTextField_;
    QPointer<QPushButton> hideHudButton_;
    std::vector<std::shared_ptr<GVZaredaFilterViewController>> filterControllers_;
    bool active_ = true;
    QPointer<QScrollArea> scrollArea_;
    QPointer<QWidget> listView_;
    QPointer<QVBoxLayout> listLayout_;
    QPointer<QLabel> needToAddFiltersView_;
    QPointer<QPushButton> commitButton_;
    QPointer<QPushButton> showHideButton_;
    std::vector<ns::ScopedObserver> observers_;
};

// Registers the filter palette in the window's palette registry and the attribute editors by name.
void GVRegisterFilterPaletteClasses();
