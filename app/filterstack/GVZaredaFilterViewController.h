#pragma once

#include "filterstack/GVZaredaAttributeViewController.h"
#include "filterstack/GVZaredaFilter.h"
#include "ns/NotificationCenter.h"

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class GVZaredaViewController;
class QCheckBox;
class QToolButton;
namespace ns {
class PopUpButton;
}

// The root view of one filter's row: the tools-window background with rounded top corners. Presses
// on the background stop here.
class GVZaredaFilterView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Called once per press when the pointer has moved far enough to start dragging the row.
    std::function<void()> dragGesture;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint pressPosition_;
    bool pressed_ = false;
};

// The grip at the side of a row: eight 1-point lines in light and shadow colours.
class GVZaredaReorderDragWidget : public QWidget {
    Q_OBJECT
public:
    explicit GVZaredaReorderDragWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The editor of one entry of the working layer's filter chain; its view is the entry's row in the
// filter palette: the header (enable switch, name, reset, delete), one row per input chosen from
// the input's attribute dictionary, and the blend-mode row of blendable entries. Every change goes
// through the working layer's undoable setters; the editor registers no undo itself. Main thread.
class GVZaredaFilterViewController : public QObject, public GVZaredaFilterViewControllerInterface {
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 30;

    // A new editor for the entry with its rows built; the entry's editor link points at it.
    static std::shared_ptr<GVZaredaFilterViewController>
    filterViewControllerWithFilter(const std::shared_ptr<GVZaredaFilter> &filter,
                                   GVZaredaViewController *palette);
    ~GVZaredaFilterViewController() override;

    const std::shared_ptr<GVZaredaFilter> &filter() const { return filter_; }
    GVZaredaViewController *zaredaViewController() const { return zaredaViewController_; }
    GVZaredaFilterView *view() const { return view_; }
    const std::vector<std::unique_ptr<GVZaredaAttributeViewController>> &attributeControllers() const {
        return attributeControllers_;
    }
    GVZaredaAttributeViewController *controllerForKey(const QString &key) const;
    double currentHeight() const { return currentHeight_; }
    qint64 chainIdx() const { return chainIdx_; }
    void setIndexInChain(qint64 index);

    QLabel *nameLabel() const { return nameLabel_; }
    QToolButton *enableButton() const { return enableButton_; }
    QToolButton *deleteButton() const { return deleteButton_; }
    QToolButton *resetButton() const { return resetButton_; }
    ns::PopUpButton *blendPopupButton() const { return blendPopupButton_; }
    QCheckBox *overlayCheckbox() const { return overlayCheckbox_; }
    QWidget *sepView() const { return sepView_; }

    // The editor class an input gets, by its attribute dictionary; none when it gets no row.
    static std::unique_ptr<GVZaredaAttributeViewController> controllerForInput(const QVariantMap &attributes,
                                                                               const QString &key);
    void addControllerForInputKey(const QString &key);
    void cleanup();
    void updateBlendModeAndOverlaySettings();
    void updateEnabledButton();

    void toggleEnabledAction();
    void removeFilterAction();
    void resetFilter();
    void blendModeDidChangeAction();
    void toggleOverlayAction();
    void setControlsEnabled(bool enabled, QWidget *view);
    void setViewEnabled(bool enabled, bool exceptEnableToggle);

    // ---- GVZaredaFilterViewControllerInterface ----
    void filterDidChange(GVZaredaFilter &filter) override;

private:
    GVZaredaFilterViewController(const std::shared_ptr<GVZaredaFilter> &filter,
                                 GVZaredaViewController *palette);
    void layout();
    void placeRow(QWidget *row);
    void setUpBlendModeRow();

    std::shared_ptr<GVZaredaFilter> filter_;
    GVZaredaViewController *zaredaViewController_ = nullptr;
    double currentHeight_ = kHeaderHeight;
    qint64 chainIdx_ = 0;
    QPointer<GVZaredaFilterView> view_;
    QPointer<QWidget> rowsView_;
    QPointer<QLabel> nameLabel_;
    QPointer<QToolButton> enableButton_;
    QPointer<QToolButton> deleteButton_;
    QPointer<QToolButton> resetButton_;
    QPointer<QWidget> blendModeView_;
    QPointer<ns::PopUpButton> blendPopupButton_;
    QPointer<QCheckBox> overlayCheckbox_;
    QPointer<QWidget> sepView_;
    std::vector<std::unique_ptr<GVZaredaAttributeViewController>> attributeControllers_;
    ns::ScopedObserver styleObserver_;
};
