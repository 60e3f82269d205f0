/*
 * Shows the progress of one long operation in a small window that is either a sheet on a
 * document's window or stands alone. The factory builds the widgets, a begin or show call brings
 * the window up, and setters feed it until closeSheetOrWindow or a cancel ends the operation. A
 * setter meant for workers passes its change to onMain, which applies it on the main thread and
 * drops it once finished_ is set. The indicator turns real-numbered progress into the whole steps
 * that Qt's bar counts in.
 */
#include "dialogs/GVProgressWindowController.h"

#include "dialogs/GVDialogSupport.h"
#include "document/GVDocument.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLNSMenuAdditions.h"
#include "ns/Sheet.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {

// The fraction done becomes 0 to 10000, so one pixel of the 280-pixel bar covers about 36 steps
// and rounding does not show.
constexpr int Steps = 10000;

// The progress window: Escape presses the cancel button while it shows; closing by other means ends
// nothing here (the sheet machinery notices the hide).
class ProgressDialog : public QDialog {
public:
    using QDialog::QDialog;
    std::function<void()> onEscape;
    void reject() override {
        if (onEscape) onEscape();
    }
};

} // namespace

// ---- Indicator -------------------------------------------------------------------------------------

GVProgressIndicator::GVProgressIndicator(QWidget *parent) : QProgressBar(parent) {
    setTextVisible(false);
    setRange(0, Steps);
    QProgressBar::setValue(0);
}

void GVProgressIndicator::setIndeterminate(bool flag) {
    indeterminate_ = flag;
    update();
}

void GVProgressIndicator::setMinValue(double value) {
    min_ = value;
    update();
}

void GVProgressIndicator::setMaxValue(double value) {
    max_ = value;
    update();
}

void GVProgressIndicator::setDoubleValue(double value) {
    value_ = value;
    update();
}

void GVProgressIndicator::startAnimation() {
    animating_ = true;
    update();
}

void GVProgressIndicator::stopAnimation() {
    animating_ = false;
    update();
}

// The setters and both animation calls end here, where Qt's range and value are worked out afresh
// from the stored numbers. With minimum 0, maximum 250 and value 50 the fraction is 0.2 and the
// bar stands at 2000.
void GVProgressIndicator::update() {
    // An indeterminate bar that animates is Qt's busy bar (range 0…0).
    if (indeterminate_ && animating_) {
        setRange(0, 0);
        return;
    }
    setRange(0, Steps);
    const double span = max_ - min_;
    // An empty or reversed span, or a value that is NaN or infinite, gives an empty bar;
    // std::clamp would let a NaN through to lround.
    const double fraction =
        span > 0 && std::isfinite(value_) ? std::clamp((value_ - min_) / span, 0.0, 1.0) : 0;
    QProgressBar::setValue(int(std::lround(fraction * Steps)));
}

// ---- Controller ------------------------------------------------------------------------------------

std::shared_ptr<GVProgressWindowController> GVProgressWindowController::progressWindowController() {
    // Two steps, because loadWindow uses weak_from_this, which yields nothing until a shared_ptr
    // owns the object.
    std::shared_ptr<GVProgressWindowController> controller(new GVProgressWindowController);
    controller->loadWindow();
    return controller;
}

GVProgressWindowController::~GVProgressWindowController() {
    // The last owner may be a worker thread: the window goes on the main thread.
    if (window_) window_->deleteLater();
}

void GVProgressWindowController::loadWindow() {
    auto *window = new ProgressDialog;
    window->setObjectName(QStringLiteral("GVProgressWindowController"));
    window->setFixedSize(420, 92);
    label_ = new QLabel(window);
    label_->setGeometry(20, 14, 380, 18);
    progressIndicator_ = new GVProgressIndicator(window);
    progressIndicator_->setGeometry(20, 48, 280, 20);
    cancelButton_ = new QPushButton(QApplication::translate("GVProgressWindowController", "Cancel"), window);
    cancelButton_->setGeometry(310, 43, 90, 30);
    // Buttons in a QDialog are auto-default, so Return would press Cancel; this stays off until
    // the button reads OK.
    cancelButton_->setAutoDefault(false);
    window_ = window;
    // Handlers with a strong pointer would form a cycle: the window would keep the controller,
    // whose destructor is what frees the window.
    std::weak_ptr<GVProgressWindowController> weak = weak_from_this();
    QObject::connect(cancelButton_, &QPushButton::clicked, window, [weak] {
        if (auto self = weak.lock()) self->cancelAction();
    });
    // Escape counts while the button shows, so hiding the button takes away both ways to cancel.
    window->onEscape = [weak] {
        if (auto self = weak.lock(); self && self->cancelButton_ && self->cancelButton_->isVisible())
            self->cancelAction();
    };
    KLLocalizeObject(window);
    label_->setText(QString());
}

void GVProgressWindowController::onMain(std::function<void(GVProgressWindowController &)> change) {
    std::weak_ptr<GVProgressWindowController> weak = weak_from_this();
    KLDispatchAsyncOnMainThread([weak, change = std::move(change)] {
        // Held for the length of the change, so the controller outlives it even if a worker drops
        // the last other reference meanwhile.
        auto self = weak.lock();
        if (!self || self->finished_ || !self->window_) return;
        change(*self);
    });
}

void GVProgressWindowController::setLabelText(const QString &text) {
    // The class name is needed: setLabel is overridden here to call setLabelText, so an
    // unqualified call would recurse without end.
    GVProgressSheet::setLabel(text);
    onMain([text](GVProgressWindowController &self) {
        if (self.label_) self.label_->setText(text);
    });
}

void GVProgressWindowController::setCancelButtonText(const QString &text) {
    onMain([text](GVProgressWindowController &self) {
        if (!self.cancelButton_) return;
        // A null text brings back the translated Cancel, while an empty but non-null one leaves
        // the button blank.
        self.cancelButton_->setText(
            text.isNull() ? QApplication::translate("GVProgressWindowController", "Cancel") : text);
        if (text == QLatin1String("OK")) {
            // Return presses the button.
            self.cancelButton_->setAutoDefault(true);
            self.cancelButton_->setDefault(true);
        }
    });
}

void GVProgressWindowController::setMaxProgress(double maximum) {
    GVProgressSheet::setMaximum(maximum);
    // Set directly, without onMain, so this form belongs to the main thread; setMaximum is the one
    // for workers.
    if (progressIndicator_) progressIndicator_->setMaxValue(maximum);
}

void GVProgressWindowController::setMaximum(double maximum) {
    GVProgressSheet::setMaximum(maximum);
    onMain([maximum](GVProgressWindowController &self) {
        if (self.progressIndicator_) self.progressIndicator_->setMaxValue(maximum);
    });
}

void GVProgressWindowController::setCurrentProgress(double progress) {
    GVProgressSheet::setCurrentProgress(progress);
    onMain([progress](GVProgressWindowController &self) {
        if (self.progressIndicator_) self.progressIndicator_->setDoubleValue(progress);
    });
}

void GVProgressWindowController::showProgressWindowWithTitle(const QString &title) {
    if (!window_) return;
    window_->setWindowTitle(title);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void GVProgressWindowController::beginSheetProgressInDocument(GVDocument &document) {
    if (!window_) return;
    progressIndicator_->startAnimation();
    progressIndicator_->setDoubleValue(0);
    // Held weakly, so the progress does not keep a document alive. A live document here also tells
    // closeSheetOrWindow to look for a sheet.
    weakDocument_ = document.sharedDocument();
    QWidget *parent = GVWindowForSheet(document);
    if (!parent) {
        // A document without a window shows the progress in a window of its own.
        weakDocument_.reset();
        showProgressWindowWithTitle(document.displayName());
        return;
    }
    ns::beginSheet(parent, window_, [](int) {});
}

void GVProgressWindowController::setCancelButtonVisible(bool visible) {
    if (!progressIndicator_ || !cancelButton_) return;
    cancelButton_->setVisible(visible);
    // With the sizes from loadWindow the bar is 310 − 20 − 20 = 270 pixels wide beside the button,
    // and 420 − 40 = 380 without it.
    QRect frame = progressIndicator_->geometry();
    if (visible)
        frame.setWidth(cancelButton_->geometry().left() - 20 - frame.left());
    else
        frame.setWidth(progressIndicator_->parentWidget()->rect().width() - 2 * frame.left());
    progressIndicator_->setGeometry(frame);
}

void GVProgressWindowController::closeSheetOrWindow() {
    GVProgressSheet::closeSheetOrWindow();
    // Set before the window is touched, so updates still queued skip it.
    finished_ = true;
    if (!window_) return;
    if (weakDocument_.lock() && ns::sheetParent(window_)) {
        ns::endSheet(window_, ns::ModalResponseStop);
        weakDocument_.reset();
    } else {
        weakDocument_.reset();
        window_->close();
    }
}

void GVProgressWindowController::cancelAction() {
    // Keeps the controller alive through its handler, whoever drops it there.
    auto keepAlive = shared_from_this();
    // Qualified, because the override of cancel leads back to this method.
    GVProgressSheet::cancel();
    closeSheetOrWindow();
}
