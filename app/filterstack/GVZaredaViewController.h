#pragma once

#include "filterstack/GVZaredaFilterViewController.h"
#include "ns/NotificationCenter.h"
#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>
#include <vector>

class GVLayer;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The filter palette: the option palette in which the working layer's filter chain is built and
// edited, one row per chain entry (row i is chain index i), each row the view of that entry's
// editor. It follows the current layer or mask of the document its tool palette controller serves
// and rebuilds its rows whenever the chain gains, loses or replaces entries. Main thread.
class GVZaredaViewController : public GVPaletteViewController {
    Q_OBJECT
public:
    explicit GVZaredaViewController(QObject *parent = nullptr);
    ~GVZaredaViewController() override;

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
    void disableLayerStyleAction();
    void deactivate();

    QWidget *listView() const { return listView_; }
    QLabel *needToAddFiltersView() const { return needToAddFiltersView_; }
    QPushButton *commitButton() const { return commitButton_; }
    QPushButton *showHideButton() const { return showHideButton_; }
    // The show/hide title: "Disable Filter(s)" or "Enable Filter(s)".
    QString showHideTitle() const;

    void didLoadInPalette() override;
    void willUnloadInPalette() override;
    void frontWindowChanged() override;
    void jettison() override;

protected:
    void loadView() override;

private:
    std::weak_ptr<GVLayer> workingLayer_;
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
