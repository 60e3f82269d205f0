#pragma once

#include "ci/CIImage.h"
#include "document/GVDocument.h"
#include "filterstack/GVZaredaColorWell.h"
#include "ns/Application.h"
#include "ns/PopUpButton.h"
#include "ns/Responder.h"
#include "ns/Slider.h"
#include "ns/WindowController.h"

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>

class GVBitmapLayer;

// The fill window: fills the current bitmap layer (or the mask or selection mask being edited) with a
// colour or with the clipboard image tiled from the canvas origin, at an opacity and with a blend
// mode, limited to the selection when the canvas restricts work to it. The layer shows the result as
// its preview while the window is open; OK commits it as one undoable "Fill" and stores the choices
// for the next fill; Cancel drops the preview and stores nothing. The window runs application-modal.
// Main thread.
class GVFillController : public ns::WindowController, public ns::Responder, public GVZaredaColorWellDelegate {
    Q_OBJECT
public:
    // The options of the "use" pop-up, by tag.
    enum Option {
        CustomColor = 0,
        FrontColor = 1,
        BackColor = 2,
        ClipboardImage = 3,
        Black = 4,
        Grey = 5,
        White = 6,
    };

    // Opens the window for the document's current bitmap layer or mask and runs it modally; answers
    // when the window has closed. A locked target shows the layer's locked warning first, and nothing
    // opens unless the user unlocks it; nothing opens without a target either.
    static void fillControllerForDocument(GVDocument &document);
    // The same window in a modal session that does not block: the caller turns the event loop (tests
    // drive the window this way). OK and Cancel end the session. Null when nothing opens.
    static GVFillController *beginFillControllerForDocument(GVDocument &document);

    // Opens the application's colour picker for the well: the view, the active-well number, the
    // colour, the press and the action a picked colour runs. True when a picker opened. Installed by
    // the document window; without one the shared colour panel opens, as on a Ctrl-press.
    using ColorPickerHook =
        std::function<bool(QWidget *view, int activeWell, const QColor &color, QMouseEvent *event,
                           std::function<void(const QColor &color)> colorChangeAction)>;
    static void setColorPickerHook(ColorPickerHook hook);

    Q_INVOKABLE void updateSelectedColorAction(QObject *sender = nullptr);
    Q_INVOKABLE void useImageAction(QObject *sender = nullptr);
    Q_INVOKABLE void opacityChangeAction(QObject *sender = nullptr);
    Q_INVOKABLE void blendModeChangeAction(QObject *sender = nullptr);
    Q_INVOKABLE void commitFillAction(QObject *sender = nullptr);
    Q_INVOKABLE void cancelAction(QObject *sender = nullptr);
    Q_INVOKABLE void colorDidChange(QObject *sender = nullptr);

    // The clipboard item is enabled only while the clipboard holds an image; every other item is.
    bool validateMenuItem(ns::MenuItem *item) override;
    QString windowTitleForDocumentDisplayName(const QString &displayName) override;
    bool zaredaColorWell(GVZaredaColorWell *well, QMouseEvent *event) override;

    // The colour of the selected option (the back colour for the clipboard item, which ignores it).
    QColor colorToUse() const;
    // The slider's value in whole percents (0.456 gives 0.45).
    float opacityValue() const;
    // Shows the fill over the unfilled layer as the layer's preview.
    void updatePreview();

    std::shared_ptr<GVDocument> doc() const { return document_.lock(); }
    std::shared_ptr<GVBitmapLayer> layer() const { return layer_; }
    ci::CIImagePtr originalImage() const { return originalImage_; }
    ci::CIImagePtr patternImage() const { return patternImage_; }
    bool finished() const { return finished_; }

    GVZaredaColorWell *frontColorWell() const { return frontColorWell_; }
    ns::PopUpButton *usePopUp() const { return usePopUp_; }
    ns::PopUpButton *blendPopUp() const { return blendPopUp_; }
    ns::Slider *opactiySlider() const { return opactiySlider_; }
    QLabel *opactiyPercentage() const { return opactiyPercentage_; }
    QPushButton *okButton() const { return okButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;

private:
    GVFillController(GVDocument &document, std::shared_ptr<GVBitmapLayer> layer);
    // Makes the controller for the document's target, or null (no target, or a locked one kept).
    static GVFillController *prepare(GVDocument &document);
    void centerWindow();
    // The well is usable only for the custom colour.
    void updateColorWellState();
    // Makes the shared colour panel transient for the window, so that it works during the session.
    void attachColorPanel();
    // The selected item of the use pop-up follows the item an action came from.
    void selectUseItemFromSender(QObject *sender);

    std::weak_ptr<GVDocument> document_;
    std::shared_ptr<GVBitmapLayer> layer_;
    ci::CIImagePtr originalImage_;
    ci::CIImagePtr patternImage_;
    ns::Application::ModalSession *session_ = nullptr;
    bool finished_ = false;
    bool settingUp_ = false;
    // The option in use: the clipboard item without an image falls back to it.
    qint64 lastGoodOption_ = CustomColor;

    QPointer<GVZaredaColorWell> frontColorWell_;
    QPointer<ns::PopUpButton> usePopUp_;
    QPointer<ns::PopUpButton> blendPopUp_;
    QPointer<ns::Slider> opactiySlider_;
    QPointer<QLabel> opactiyPercentage_;
    QPointer<QPushButton> okButton_, cancelButton_;
};
