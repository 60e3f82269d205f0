#pragma once

#include "brushes/GVBrushState.h"
#include "ns/NotificationCenter.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class GVBrushDesignerController;
class GVBrushToolPreviewView;
class GVBrushSizeSlider;
class GVBrushToolImageView;
class GVColorWell;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QDialog;
class QLineEdit;
class QComboBox;
namespace ns {
class PopUpButton;
}

// The brush designer's floating window, laid out in code: the controls of the shown brush (size,
// softness, flow, spacing, squish, angle, speed thinning, layer opacity, blend mode, rotate with the
// stroke, accumulative strokes), the brush tip, "Use Image…" / "Clear Image", the stroke colour and
// a status line. The controls edit the shown brush and follow its changes; with the erase brush
// shown the blend pop-up and the layer opacity are disabled. Its frame is kept under "BrushDesigner";
// it is not listed in the Windows menu. Main thread.
class GVBrushDesignerWindow : public QWidget {
    Q_OBJECT
public:
    explicit GVBrushDesignerWindow(GVBrushDesignerController *designer);
    ~GVBrushDesignerWindow() override;

    // Shows the shown brush's values and the window title.
    void refresh();
    // Shows the text in the status line for a while (4 s unless given), then the status again.
    void showBottomTextBriefly(const QString &text, int milliseconds = 4000);
    QString statusText() const;
    // "(Updating Preview…)" while the scratch area redraws, else the hint to draw there.
    void updateStatusText();
    GVBrushToolPreviewView *scratchArea() const { return canvas_; }

    // The controls (tests reach them by these).
    QDoubleSpinBox *brushSizeField() const { return size_; }
    GVBrushSizeSlider *brushSizeSlider() const { return sizeSlider_; }
    GVBrushToolImageView *dabPreview() const { return dabPreview_; }
    ns::PopUpButton *compositeModeButton() const { return mode_; }
    QDoubleSpinBox *layerCompositeOpacityField() const { return layerOpacity_; }
    QPushButton *loadImageButton() const { return loadImage_; }
    QToolButton *presetButton() const { return presets_; }
    QDialog *saveSheet() const { return saveSheet_; }
    QLineEdit *saveNameField() const { return saveName_; }
    QComboBox *saveCategoryBox() const { return saveCategory_; }

    // Save Preset (Ctrl+S): opens the sheet with the shown brush's name and category.
    void saveDocument();
    // The sheet's buttons: tag 0 is Cancel; any other saves (an empty name saves nothing and closes;
    // a failed write beeps and keeps the sheet open). Answers whether the sheet closed.
    // With Ctrl held the saved file is shown in the desktop's file manager.
    bool closeSaveSheetAction(int tag);
    bool closeSaveSheetAction(int tag, Qt::KeyboardModifiers modifiers);
    // "Export Brush Settings…": a save panel proposing the brush's name (or "<full name>'s
    // Brush.ovbrush"); a failed write says so in an alert.
    void exportAction();
    QPushButton *exportButton() const { return export_; }
    // The menu's Undo while the designer is the key window (and no field takes it): the note.
    Q_INVOKABLE void undo();
    // Rebuilds the preset pull-down from the library.
    void updatePresetMenu();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void bindBrush();
    void updateDabPreview();
    void saveFrame();
    void loadImage();

    GVBrushDesignerController *designer_;
    GVBrushStatePtr bound_;
    QMetaObject::Connection brushConnection_;
    bool refreshing_ = false;
    QDoubleSpinBox *size_ = nullptr;
    GVBrushSizeSlider *sizeSlider_ = nullptr;
    QDoubleSpinBox *softness_ = nullptr;
    QDoubleSpinBox *flow_ = nullptr;
    QDoubleSpinBox *spacing_ = nullptr;
    QDoubleSpinBox *squish_ = nullptr;
    QDoubleSpinBox *angle_ = nullptr;
    QDoubleSpinBox *velocity_ = nullptr;
    QDoubleSpinBox *layerOpacity_ = nullptr;
    ns::PopUpButton *mode_ = nullptr;
    QCheckBox *rotate_ = nullptr;
    QCheckBox *accumulative_ = nullptr;
    QPushButton *loadImage_ = nullptr;
    GVBrushToolImageView *dabPreview_ = nullptr;
    QLabel *status_ = nullptr;
    QString briefText_;
    GVBrushToolPreviewView *canvas_ = nullptr;
    GVColorWell *strokeColorWell_ = nullptr;
    QToolButton *presets_ = nullptr;
    QPushButton *savePreset_ = nullptr;
    QPushButton *export_ = nullptr;
    QDialog *saveSheet_ = nullptr;
    QLineEdit *saveName_ = nullptr;
    QComboBox *saveCategory_ = nullptr;
    ns::ScopedObserver libraryObserver_;
};
