#pragma once

#include "graphics/GVQuickProcessRun.h"
#include "graphics/GVShapeProcessor.h"
#include "ns/Menu.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class GVComboSlider;
class GVLayerCanvasServices;
class GVShapeLayer;
class KLNSSlider;
class KLPaletteNumberTextField;
class QLabel;
class QPlainTextEdit;
class QPushButton;
namespace ns {
class Button;
class PopUpButton;
class TextField;
} // namespace ns

// The quick-process panel: duplicate, move, turn, scale, re-blend, distribute, script and unite the
// shapes of a shape layer with a live preview. It puts ready-made processors at the front of the
// layer's chain (at the first preview) and sets their inputs from its controls on every change,
// directly on the processors so that single changes register no undo steps. Apply flattens the result
// into the layer's graphics, Convert keeps the enabled processors as a live chain, Cancel (and Escape,
// and closing the window) removes every processor.
//
// The shape layer's quick-process run opens it (through the panel maker `install` puts in place),
// brackets everything it does in one undo group and is told when it closes (`finished`); a processor
// class the program does not have leaves its controls disabled. The panel is a window above the
// canvas's window that keeps that window from input while it shows. Main thread.
class GVQuickProcessController : public QObject, public ns::MenuDelegate {
    Q_OBJECT
public:
    // The processors in chain order (their index in the layer's chain, ahead of its own processors).
    enum Processor {
        Duplicator,
        ReverseOrderer,
        Translator,
        Rotator,
        Scaler,
        Blender,
        HDistributor,
        VDistributor,
        JSinator,
        Boolinator,
        ProcessorCount
    };
    // The registered class of each processor.
    static QString processorClassName(Processor processor);

    // Makes the panel (its window and controls) for the layer in the canvas (which may be none).
    GVQuickProcessController(std::shared_ptr<GVShapeLayer> layer, GVLayerCanvasServices *canvas);
    ~GVQuickProcessController() override;

    // Installs the panel as the one the shape layer's quick-process runs open.
    static void install();

    const std::shared_ptr<GVShapeLayer> &shapeLayer() const { return shapeLayer_; }
    GVLayerCanvasServices *canvas() const { return canvas_; }
    // Told once when the panel closes; `didCancel` and `shouldReMergeOnCancel` are final by then.
    void setDelegate(std::function<void()> finished) { finished_ = std::move(finished); }
    bool shouldReMergeOnCancel() const { return shouldReMergeOnCancel_; }
    void setShouldReMergeOnCancel(bool flag) { shouldReMergeOnCancel_ = flag; }
    bool didCancel() const { return didCancel_; }
    int menuHighlightBlendMode() const { return menuHighlightBlendMode_; }

    // Shows the window above the canvas's window and schedules the first preview for the next turn.
    void show();
    // The preview: the processors' inputs from the controls, then the layer reprocessed. The first run
    // puts the processors into the layer's chain.
    void updateProcess();
    // The action of every control: keeps the rotate field and the angle slider opposite, then previews.
    Q_INVOKABLE void fieldDidChangeAction(QObject *sender = nullptr);
    // The buttons (Escape and the window's close button cancel).
    Q_INVOKABLE void commitOperation(QObject *sender = nullptr);
    Q_INVOKABLE void cancelOperation(QObject *sender = nullptr);
    Q_INVOKABLE void convertToProcessAction(QObject *sender = nullptr);
    bool isClosed() const { return closed_; }
    // The run that opened the panel is over without it (the document closed): the window goes at once
    // and nobody is told.
    void abandon();

    // The blend-mode menu previews the highlighted mode while it is open.
    void menuWillHighlightItem(ns::Menu *menu, ns::MenuItem *item) override;

    // The processors (none until the first preview, and none for a class the program lacks).
    GVShapeProcessorPtr processor(Processor which) const { return processors_[which]; }

    // ---- The window and its controls (tests reach them here) ----
    QDialog *window() const { return window_; }
    ns::TextField *duplicateField() const;
    GVComboSlider *duplicateComboSlider() const { return duplicateComboSlider_; }
    ns::TextField *offsetXField() const;
    ns::TextField *offsetYField() const;
    ns::TextField *rotateField() const;
    KLNSSlider *angleSlider() const { return angleSlider_; }
    ns::TextField *scaleField() const;
    ns::PopUpButton *blendModePopupButton() const { return blendModePopupButton_; }
    ns::Button *unionShapesButton() const { return unionShapesButton_; }
    ns::Button *cumulativeButton() const { return cumulativeButton_; }
    ns::Button *javaScriptEnableButton() const { return javaScriptEnableButton_; }
    ns::Button *horizontileDistributeButton() const { return horizontileDistributeButton_; }
    ns::Button *verticalDistributeButton() const { return verticalDistributeButton_; }
    QPlainTextEdit *javaScriptTextView() const { return javaScriptTextView_; }
    QPushButton *applyButton() const { return applyButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    QPushButton *convertButton() const { return convertButton_; }

protected:
    // Escape in a field or the script view cancels the panel, as it does elsewhere in the window.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void makeProcessors();
    // The delegate told, the window closed.
    void cleanupAndClose();
    void scriptTextDidChange();

    std::shared_ptr<GVShapeLayer> shapeLayer_;
    GVLayerCanvasServices *canvas_ = nullptr;
    std::function<void()> finished_;
    bool shouldReMergeOnCancel_ = false;
    bool didCancel_ = false;
    bool closed_ = false;
    bool madeProcessors_ = false;
    int menuHighlightBlendMode_ = 0;
    GVShapeProcessorPtr processors_[ProcessorCount];

    QPointer<QDialog> window_;
    KLPaletteNumberTextField *duplicateField_ = nullptr;
    GVComboSlider *duplicateComboSlider_ = nullptr;
    KLPaletteNumberTextField *offsetXField_ = nullptr;
    KLPaletteNumberTextField *offsetYField_ = nullptr;
    KLPaletteNumberTextField *rotateField_ = nullptr;
    KLNSSlider *angleSlider_ = nullptr;
    KLPaletteNumberTextField *scaleField_ = nullptr;
    ns::PopUpButton *blendModePopupButton_ = nullptr;
    ns::Button *unionShapesButton_ = nullptr;
    ns::Button *cumulativeButton_ = nullptr;
    ns::Button *javaScriptEnableButton_ = nullptr;
    ns::Button *horizontileDistributeButton_ = nullptr;
    ns::Button *verticalDistributeButton_ = nullptr;
    QPlainTextEdit *javaScriptTextView_ = nullptr;
    QPushButton *applyButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QPushButton *convertButton_ = nullptr;
};

// The panel as the shape layer's run holds it: showing it shows the controller; letting it go closes
// and deletes the controller (later, as the controller may be what is calling).
class GVQuickProcessControllerPanel : public GVQuickProcessPanel {
public:
    explicit GVQuickProcessControllerPanel(GVQuickProcessController *controller);
    ~GVQuickProcessControllerPanel() override;
    void show() override;
    bool didCancel() const override;
    GVQuickProcessController *controller() const { return controller_; }

private:
    QPointer<GVQuickProcessController> controller_;
};
