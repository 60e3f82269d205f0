#pragma once

#include "filters/GVGradientConfig.h"

#include <QPointer>
#include <QVariantList>
#include <QWidget>

class QMenu;
class QAction;
class QScrollArea;

// What the preset grid asks of the gradient option palette that holds it.
class GVGradientPresetGridDelegate {
public:
    virtual ~GVGradientPresetGridDelegate() = default;
    // The palette's current gradient; none when it has none.
    virtual GVGradientConfigPtr gradientPresetGridCurrentGradient() const = 0;
    // The current document's colour space (presets are read in it); none: sRGB.
    virtual cg::ColorSpaceRef gradientPresetGridColorSpace() const { return nullptr; }
    // A preset was clicked or dragged over: it becomes the palette's gradient (and the selected
    // shapes' when asked).
    virtual void gradientPresetGridDidChooseGradient(const GVGradientConfigPtr &config,
                                                     bool applyToShapes) = 0;
};

// The grid of the user's saved gradients (the preset file, "Gradients.plist"): 35-point swatches left
// to right and downwards, in file order, in a scroll area whose scroll bar takes room. A click or a
// drag over a swatch chooses it; the context menu deletes the preset under the mouse or adds the
// palette's current gradient; a gradient dropped on the grid becomes a new preset. Every change
// rewrites the file at once; a failed write is logged and shown in an alert, and the grid shows the
// file's list again. Widget coordinates (y down). Main thread.
class GVGradientPresetGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 35;

    // Installs the default preset file when it is missing and loads the presets.
    explicit GVGradientPresetGridView(QWidget *parent = nullptr);

    GVGradientPresetGridDelegate *paletteViewController() const { return delegate_; }
    void setPaletteViewController(GVGradientPresetGridDelegate *delegate) { delegate_ = delegate; }

    // The preset file; the application-support folder's by default (tests set another).
    QString gradientConfigsPath() const { return path_; }
    void setGradientConfigsPath(const QString &path);

    const QVariantList &configs() const { return configs_; }
    // Reads the list from the file (empty when unreadable) and sizes the view to hold it.
    void loadSwatches();
    int numberOfColumns() const;
    int numberOfRows() const;
    // The frame of the swatch at the index (widget coordinates).
    QRectF frameForSwatchAtIndex(int index) const;
    // The index of the swatch under the point; -1 for none.
    int indexOfGradientUnderPoint(QPointF point) const;
    // The preset under the point, read in the palette document's colour space; none without one.
    GVGradientConfigPtr gradientConfigUnderPoint(QPointF point) const;

    // The context menu for a point: "Delete Gradient" (enabled only over a preset) and "Add Current
    // Gradient".
    QMenu *menuForPoint(QPointF point);
    QAction *deleteGradientItem() const { return deleteGradientItem_; }
    // Removes the preset the delete item was opened over (that entry, not an equal one).
    void deleteGradientAction();
    // Appends the palette's current gradient.
    void addCurrentGradientAction();
    // Appends a dropped gradient dictionary when it makes a gradient with at least one stop; false
    // (nothing added) otherwise.
    bool addGradientDictionary(const QVariantMap &dictionary);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Writes the list whole; on failure logs, alerts and reloads the file's list.
    bool writeConfigs();
    void chooseAt(QPointF point);
    QScrollArea *scrollArea() const;

    GVGradientPresetGridDelegate *delegate_ = nullptr;
    QString path_;
    QVariantList configs_;
    QPointer<QMenu> contextMenu_;
    QPointer<QAction> deleteGradientItem_;
    int deleteIndex_ = -1;
};
