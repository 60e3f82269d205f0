#pragma once

#include "graphics/GVShapeProcessor.h"
#include "ns/NotificationCenter.h"
#include "window/GVMProcessorRow.h"
#include "window/GVPaletteViewController.h"

#include <QPointer>
#include <memory>
#include <vector>

class GVShapeLayer;
class GVMContainerView;
class KLSimpleBlockAnimation;
class QLabel;
class QMenu;
class QAction;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The row drag type of the processor palette; a dragged row carries its row number as text.
inline const QString GVProcessFilterDragType = QStringLiteral("com.kestrelloom.Orvia.processFilter");

// The processor palette: the chain of the document's current shape layer, one row per processor with
// the last processor on top (row r shows chain index n − 1 − r), a header with the add, settings
// ("cog"), handles and apply buttons, a line counting the processed shapes and a notice in place of the
// rows when the chain is empty. Rows are reordered by dragging and copied by Alt-dragging; the add
// menu copies the Process menu; the settings menu switches processing and copies the chain; apply
// flattens. Every chain change goes through the layer's undoable operations. Built in code. Main
// thread.
class GVMViewController : public GVPaletteViewController {
    Q_OBJECT
public:
    explicit GVMViewController(QObject *parent = nullptr);
    ~GVMViewController() override;

    // ---- The layer shown ----
    void displayForLayer(const std::shared_ptr<GVShapeLayer> &layer);
    std::shared_ptr<GVShapeLayer> workingLayer() const { return workingLayer_.lock(); }
    // The working layer becomes the current shape layer of the current document, then rebuilds.
    void layerDidChange();
    void rebuildViews();
    void updateProcCount();
    void validateButtons();
    void showEmptyNotificationIfNeeded(const std::vector<GVShapeProcessorPtr> &chain);
    void buildUIForProcessor(const GVShapeProcessorPtr &processor);
    void removeProcessors();
    void closeUp();
    bool isClosing() const { return closing_; }

    // ---- Actions ----
    void showShapeProcessorMenuAction();
    void showShapeProcessorConfigMenuAction();
    void toggleShapeProcessorHud();
    void copyLayerProcessorsAction();
    void toggleLayerProcessorsVisibilityAction();
    void commitOperation();
    void cancelOperation() { closeUp(); }
    // The title of the settings menu's switch: "Disable Processors" while processing is on.
    QString processingToggleTitle() const;

    // ---- Rows ----
    int numberOfRows() const { return int(viewControllers_.size()); }
    GVPaletteViewController *rowController(int row) const;
    GVShapeProcessorPtr processorForRow(int row) const;
    int heightOfRow(int row) const;
    // A plain drag needs two rows; an Alt drag always starts.
    bool canDragRow(int row, bool option) const;
    // Drops onto a row are refused; between rows Alt copies and otherwise moves.
    Qt::DropAction validateDrop(int row, bool ontoRow, bool option) const;
    // Drops the dragged row above `dropRow` (numberOfRows() for below the last).
    bool acceptDrop(int draggedRow, int dropRow, bool option);
    // The gap shown while dragging (−1 none).
    int dropGap() const { return dropGap_; }
    void setDropGap(int gap);
    // Every rebuild counts one; tests tell a rebuild from a refresh by it.
    int rebuildCount() const { return rebuildCount_; }

    QVariantMap propertyListRepresentation() const;

    // ---- Handles ----
    bool hideHUD() const { return hideHUD_; }
    double hudAnimationStep() const { return hudAnimationStep_; }

    // ---- Views ----
    QToolButton *addButton() const { return addButton_; }
    QToolButton *cogButton() const { return cogButton_; }
    QToolButton *toggleHUDButton() const { return toggleHUDButton_; }
    QToolButton *applyButton() const { return applyButton_; }
    QLabel *processCountLabel() const { return processCountLabel_; }
    QWidget *needToAddFiltersView() const { return needToAddFiltersView_; }
    QWidget *rowsView() const;
    QMenu *cogMenu() const { return cogMenu_; }
    QMenu *processorListMenu() const { return processorListMenu_; }
    QAction *toggleProcessingAction() const { return toggleProcessingAction_; }
    // The name of the handles button's current image.
    QString hudImageName() const { return hudImageName_; }

    void didLoadInPalette() override { layerDidChange(); }
    void jettison() override;

    // The Process menu the add menu copies; the plug-in manager installs it (none until then).
    using ProcessMenuProvider = std::function<QMenu *()>;
    static void setProcessMenuProvider(ProcessMenuProvider provider);

protected:
    void loadView() override;

private:
    void observe();
    // The current document's current layer when it is a shape layer.
    std::shared_ptr<GVShapeLayer> currentShapeLayer() const;
    void placeRows();
    void redisplayOverlay();
    std::weak_ptr<GVShapeLayer> workingLayer_;
    std::vector<QPointer<GVPaletteViewController>> viewControllers_;
    std::vector<ns::ScopedObserver> observers_;
    bool closing_ = false;
    bool hideHUD_ = false;
    double hudAnimationStep_ = 1;
    int dropGap_ = -1;
    int rebuildCount_ = 0;
    QString hudImageName_ = QStringLiteral("template.canvas.hud");
    std::unique_ptr<KLSimpleBlockAnimation> hudAnimation_;
    QPointer<QToolButton> addButton_, cogButton_, toggleHUDButton_, applyButton_;
    QPointer<QLabel> processCountLabel_;
    QPointer<QWidget> processCountSeparator_, headerView_;
    QPointer<QWidget> needToAddFiltersView_;
    QPointer<QScrollArea> scrollArea_;
    QPointer<GVMContainerView> rowsView_;
    QPointer<QVBoxLayout> rowsLayout_;
    QPointer<QMenu> cogMenu_, processorListMenu_;
    QPointer<QAction> toggleProcessingAction_, copyProcessorsAction_;
};

// The palette and the stand-in row in the palette factory registry, and the handles' link to the
// palette (hidden, fade step) for the processors.
void GVRegisterProcessorPaletteClasses();
