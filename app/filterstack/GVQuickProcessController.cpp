// The quick-process panel: its window laid out in code, the preview that sets the front processors'
// inputs from the controls, and the three ways out. Whatever way the panel closes, the run that
// opened it is told exactly once.

#include "filterstack/GVQuickProcessController.h"

#include "ci/CIVector.h"
#include "foundation/GVComboSlider.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLDoubleActionSlider.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLFloatFormatter.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLMeasurementFormatter.h"
#include "graphics/GVQuickProcessRun.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapePaletteInterface.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Button.h"
#include "ns/PopUpButton.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVToolPaletteController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Indexed by the Processor values, so the order here must match theirs. It is also the order of
// the chain, as makeProcessors walks the values from 0 upwards: duplicating comes first, the
// boolean operation last.
const char *const processorClasses[GVQuickProcessController::ProcessorCount] = {
    "GVShapeDuplicatorProcessor",
    "GVShapeOrderFlipProcessor",
    "GVShapeTranslateProcessor",
    "GVShapeAttributeProcessor",
    "GVShapeScaleProcessor",
    "GVShapeBlendModeProcessor",
    "GVShapeHorizontileDistributeProcessor",
    "GVShapeVerticalDistributeProcessor",
    "GVShapeJavaScriptProcessor",
    "GVShapeBooleanProcessor",
};

// The field belongs to its parent, as child widgets do in Qt, so the pointer is good for as long
// as the window lives and nobody else deletes it.
KLPaletteNumberTextField *numberField(QWidget *parent, std::shared_ptr<ns::Formatter> formatter, double value,
                                      const char *name) {
    auto *field = new KLPaletteNumberTextField(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFormatter(std::move(formatter));
    field->setDoubleValue(value);
    field->setFixedWidth(72);
    return field;
}

// A grey, right-aligned label before a field.
QLabel *fieldLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(palette);
    return label;
}

ns::Button *checkBox(const QString &title, QWidget *parent, const char *name) {
    auto *box = new ns::Button(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setButtonType(ns::Button::ButtonType::Switch);
    box->setTitle(title);
    return box;
}

// A box that was not made counts as off.
bool isOn(const ns::Button *box) {
    return box && box->state() == ns::Button::OnState;
}

} // namespace

GVQuickProcessControllerPanel::GVQuickProcessControllerPanel(GVQuickProcessController *controller)
    : controller_(controller) {}

// abandon() drops the callback first, so an owner that lets the panel go early is not called back
// during its destruction. The controller is deleted later and not at once, because the panel can
// be destroyed from inside the callback in cleanupAndClose, while a method of the controller is
// still running.
GVQuickProcessControllerPanel::~GVQuickProcessControllerPanel() {
    if (!controller_) return;
    controller_->abandon();
    controller_->deleteLater();
}

void GVQuickProcessControllerPanel::show() {
    if (controller_) controller_->show();
}

bool GVQuickProcessControllerPanel::didCancel() const {
    return controller_ && controller_->didCancel();
}

// A value outside the table gives an empty name instead of reading past the array.
QString GVQuickProcessController::processorClassName(Processor processor) {
    return processor >= 0 && processor < ProcessorCount ? QString::fromLatin1(processorClasses[processor])
                                                        : QString();
}

void GVQuickProcessController::install() {
    // The panel object returned here ties the controller to its owner: destroying it closes the
    // window and schedules the controller's deletion. The delegate is set before the panel is
    // handed out, so it is in place before the window can be shown or closed.
    GVSetQuickProcessPanelMaker([](const GVQuickProcessPanelRequest &request) {
        auto *controller = new GVQuickProcessController(request.layer, request.canvas);
        controller->setShouldReMergeOnCancel(request.shouldReMergeOnCancel);
        controller->setDelegate(request.finished);
        return std::make_unique<GVQuickProcessControllerPanel>(controller);
    });
}

// The layer is shared and stays alive as long as the controller does. The canvas is a plain
// pointer that is not owned; the window is placed over it while it is being built.
GVQuickProcessController::GVQuickProcessController(std::shared_ptr<GVShapeLayer> layer,
                                                   GVLayerCanvasServices *canvas)
    : shapeLayer_(std::move(layer)), canvas_(canvas) {
    buildWindow();
}

// The delayed script preview is cancelled by its key, which contains this object's address so that
// two open panels do not cancel each other's. The window pointer turns null by itself when the
// canvas window has already deleted the dialog as its child, so it is not deleted twice.
GVQuickProcessController::~GVQuickProcessController() {
    KLCancelCoalesce(KLCoalesceKey(QStringLiteral("quickProcessScript-%1").arg(quintptr(this))));
    if (window_) delete window_.data();
}

ns::TextField *GVQuickProcessController::duplicateField() const {
    return duplicateField_;
}
ns::TextField *GVQuickProcessController::offsetXField() const {
    return offsetXField_;
}
ns::TextField *GVQuickProcessController::offsetYField() const {
    return offsetYField_;
}
ns::TextField *GVQuickProcessController::rotateField() const {
    return rotateField_;
}
ns::TextField *GVQuickProcessController::scaleField() const {
    return scaleField_;
}

// Builds the controls from top to bottom, one grid row each, then connects them, and last turns
// off those whose processor is not registered. No processor is made here; that waits for the first
// updateProcess, so building the panel leaves the layer's chain as it was.
void GVQuickProcessController::buildWindow() {
    // Above the canvas's window, which it keeps from input while it shows.
    auto *canvasWidget = dynamic_cast<QWidget *>(canvas_);
    // A canvas that is null or not a widget gives a window without a parent, which is then not
    // modal, and show() leaves it where the system puts it.
    window_ = new QDialog(canvasWidget ? canvasWidget->window() : nullptr);
    window_->setObjectName(QStringLiteral("GVQuickProcessController"));
    window_->setWindowTitle(KLLocalizedString("Quick Process"));
    window_->setWindowModality(canvasWidget ? Qt::WindowModal : Qt::NonModal);
    // Escape and the close button are a cancel.
    connect(window_.data(), &QDialog::rejected, this, [this] { cancelOperation(nullptr); });

    auto *outer = new QVBoxLayout(window_);
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    outer->addLayout(grid);
    int row = 0;

    // Duplicate: a whole number with its slider panel.
    auto count = std::make_shared<ns::NumberFormatter>();
    count->setNumberStyle(ns::NumberFormatter::NumberStyle::Decimal);
    count->setMaximumFractionDigits(0);
    count->setAllowsFloats(false);
    duplicateField_ = numberField(window_, count, 1, "duplicateField");
    duplicateField_->minFloat = 1;
    duplicateField_->maxFloat = 1000;
    duplicateComboSlider_ = new GVComboSlider(window_);
    duplicateComboSlider_->setObjectName(QStringLiteral("duplicateComboSlider"));
    duplicateComboSlider_->setTextField(duplicateField_);
    // The slider ends at 500 while the field's own limit is 1000, so a larger count has to be
    // typed.
    duplicateComboSlider_->setMaxSliderValue(500);
    auto *duplicateRow = new QHBoxLayout();
    duplicateRow->setSpacing(0);
    duplicateRow->addWidget(duplicateField_);
    duplicateRow->addWidget(duplicateComboSlider_);
    duplicateRow->addStretch(1);
    grid->addWidget(new QLabel(KLLocalizedString("Duplicate:"), window_), row, 0, Qt::AlignRight);
    grid->addLayout(duplicateRow, row, 1, 1, 4);
    ++row;

    // Offset: fractional pixels in the document's unit, each field its own formatter.
    auto offsetFormatter = [] {
        auto formatter = std::make_shared<KLMeasurementFieldFormatter>();
        formatter->usesFractionalPixels = true;
        return formatter;
    };
    offsetXField_ = numberField(window_, offsetFormatter(), 0, "offsetXField");
    offsetYField_ = numberField(window_, offsetFormatter(), 0, "offsetYField");
    grid->addWidget(new QLabel(KLLocalizedString("Offset:"), window_), row, 0, Qt::AlignRight);
    grid->addWidget(fieldLabel(QStringLiteral("X"), window_), row, 1);
    grid->addWidget(offsetXField_, row, 2);
    grid->addWidget(fieldLabel(QStringLiteral("Y"), window_), row, 3);
    grid->addWidget(offsetYField_, row, 4);
    ++row;

    // Rotate: degrees, with a dial that runs the other way round.
    auto degrees = std::make_shared<KLFloatFormatter>();
    degrees->shouldShowDegreeSymbol = true;
    degrees->numberOfDecimalPlaces = 2;
    rotateField_ = numberField(window_, degrees, 0, "rotateField");
    angleSlider_ = new KLNSSlider(window_);
    angleSlider_->setObjectName(QStringLiteral("angleSlider"));
    angleSlider_->setSliderType(ns::Slider::SliderType::Circular);
    angleSlider_->setMinValue(0);
    angleSlider_->setMaxValue(360);
    angleSlider_->setContinuous(true);
    angleSlider_->setFixedSize(28, 28);
    // The dial shows 360 minus the field, so its 360 is the field's 0. fieldDidChangeAction keeps
    // the two in step by the same rule.
    angleSlider_->setDoubleValue(360);
    grid->addWidget(new QLabel(KLLocalizedString("Rotate:"), window_), row, 0, Qt::AlignRight);
    grid->addWidget(rotateField_, row, 2);
    grid->addWidget(angleSlider_, row, 3, 1, 2, Qt::AlignLeft);
    ++row;

    // Scale: percent.
    auto percent = std::make_shared<KLFloatFormatter>();
    percent->shouldShowPercentSymbol = true;
    percent->numberOfDecimalPlaces = 2;
    // 100 percent leaves the shapes at their size, since updateProcess divides by 100 before it
    // sets the scale.
    scaleField_ = numberField(window_, percent, 100, "scaleField");
    grid->addWidget(new QLabel(KLLocalizedString("Scale:"), window_), row, 0, Qt::AlignRight);
    grid->addWidget(scaleField_, row, 2);
    ++row;

    // Blend mode: the bitmap modes with icons; the panel previews the highlighted one.
    blendModePopupButton_ = new ns::PopUpButton(window_);
    blendModePopupButton_->setObjectName(QStringLiteral("blendModePopupButton"));
    GVLoadCompositingModesToButton(blendModePopupButton_, {{QStringLiteral("isBrush"), false},
                                                           {QStringLiteral("showCopy"), false},
                                                           {QStringLiteral("showIcons"), true},
                                                           {QStringLiteral("showPassThrough"), false},
                                                           {QStringLiteral("useBitmapModes"), true}});
    // This is how the highlight reaches menuWillHighlightItem, which updates the chain before the
    // user has chosen anything.
    blendModePopupButton_->popUpMenu()->setDelegate(this);
    grid->addWidget(new QLabel(KLLocalizedString("Blend Mode:"), window_), row, 0, Qt::AlignRight);
    grid->addWidget(blendModePopupButton_, row, 1, 1, 4);
    ++row;

    cumulativeButton_ = checkBox(KLLocalizedString("Cumulative"), window_, "cumulativeButton");
    // On from the start, but updateProcess decides whether it can be used, from the count and the
    // number of shapes.
    cumulativeButton_->setState(ns::Button::OnState);
    grid->addWidget(cumulativeButton_, row++, 1, 1, 4);
    horizontileDistributeButton_ =
        checkBox(KLLocalizedString("Distribute Horizontally"), window_, "horizontileDistributeButton");
    grid->addWidget(horizontileDistributeButton_, row++, 1, 1, 4);
    verticalDistributeButton_ =
        checkBox(KLLocalizedString("Distribute Vertically"), window_, "verticalDistributeButton");
    grid->addWidget(verticalDistributeButton_, row++, 1, 1, 4);
    unionShapesButton_ = checkBox(KLLocalizedString("Union Shapes"), window_, "unionShapesButton");
    grid->addWidget(unionShapesButton_, row++, 1, 1, 4);
    javaScriptEnableButton_ = checkBox(KLLocalizedString("JavaScript"), window_, "javaScriptEnableButton");
    grid->addWidget(javaScriptEnableButton_, row++, 1, 1, 4);
    // The controls use columns 0 to 4; the empty column 5 takes the spare width, so a wider window
    // does not pull the fields apart.
    grid->setColumnStretch(5, 1);

    // The script: typed as code (no smart quotes on this platform's plain text view).
    javaScriptTextView_ = new QPlainTextEdit(window_);
    javaScriptTextView_->setObjectName(QStringLiteral("javaScriptTextView"));
    javaScriptTextView_->setFixedHeight(80);
    // Tab moves on to the next control instead of typing a tab, so the keyboard can leave the
    // script.
    javaScriptTextView_->setTabChangesFocus(true);
    connect(javaScriptTextView_, &QPlainTextEdit::textChanged, this, [this] { scriptTextDidChange(); });
    outer->addWidget(javaScriptTextView_);

    // The ways out (Alt+A applies, Alt+V converts). None is the default button: Return ends a field's
    // edit and previews.
    auto *buttons = new QHBoxLayout();
    convertButton_ = new QPushButton(KLLocalizedString("Con&vert to Processors"), window_);
    convertButton_->setObjectName(QStringLiteral("convertButton"));
    cancelButton_ = new QPushButton(KLLocalizedString("Cancel"), window_);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    applyButton_ = new QPushButton(KLLocalizedString("&Apply"), window_);
    applyButton_->setObjectName(QStringLiteral("applyButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return would then
    // click one of them and close the panel.
    for (QPushButton *button : {convertButton_, cancelButton_, applyButton_})
        button->setAutoDefault(false);
    buttons->addWidget(convertButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(applyButton_);
    outer->addLayout(buttons);
    connect(convertButton_, &QPushButton::clicked, this, [this] { convertToProcessAction(convertButton_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelOperation(cancelButton_); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { commitOperation(applyButton_); });

    // Twelve controls share one action.
    for (ns::TargetAction *control : std::initializer_list<ns::TargetAction *>{
             duplicateField_, offsetXField_, offsetYField_, rotateField_, scaleField_, angleSlider_,
             unionShapesButton_, cumulativeButton_, javaScriptEnableButton_, horizontileDistributeButton_,
             verticalDistributeButton_}) {
        control->setTarget(this);
        control->setAction(QStringLiteral("fieldDidChangeAction:"));
    }
    // The pop-up reports through its own signal and not through a target and action, but ends in
    // the same method with itself as the sender.
    connect(blendModePopupButton_, &ns::PopUpButton::activated, this,
            [this](ns::MenuItem *) { fieldDidChangeAction(blendModePopupButton_); });

    // The editors get the first look at key presses, so eventFilter sees Escape there before the
    // field or the script view can use it for itself.
    for (QWidget *editor : std::initializer_list<QWidget *>{duplicateField_, offsetXField_, offsetYField_,
                                                            rotateField_, scaleField_, javaScriptTextView_})
        editor->installEventFilter(this);
    // The blend modes start at Normal.
    blendModePopupButton_->selectItemWithTag(0);

    // The controls of processors the program lacks stay off.
    auto registered = [](Processor which) {
        return GVShapeProcessorRegistry::shared().hasClass(processorClassName(which));
    };
    // updateProcess skips a processor that was not made, so these lines are there to show the user
    // which controls have an effect.
    duplicateField_->setEnabled(registered(Duplicator));
    duplicateComboSlider_->setEnabled(registered(Duplicator));
    offsetXField_->setEnabled(registered(Translator));
    offsetYField_->setEnabled(registered(Translator));
    rotateField_->setEnabled(registered(Rotator));
    angleSlider_->setEnabled(registered(Rotator));
    scaleField_->setEnabled(registered(Scaler));
    blendModePopupButton_->setEnabled(registered(Blender));
    horizontileDistributeButton_->setEnabled(registered(HDistributor));
    verticalDistributeButton_->setEnabled(registered(VDistributor));
    unionShapesButton_->setEnabled(registered(Boolinator));
    javaScriptEnableButton_->setEnabled(registered(JSinator));
    javaScriptTextView_->setEnabled(registered(JSinator));
}

// Plain Escape in an editor cancels the panel; with a modifier held it goes on to the editor.
// Returning true ends the event here, so neither the editor nor the dialog handles it again.
bool GVQuickProcessController::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            cancelOperation(nullptr);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GVQuickProcessController::show() {
    if (!window_ || closed_) return;
    // The size has to be settled before the move, which works out the left edge from the width.
    window_->adjustSize();
    if (auto *parent = window_->parentWidget()) {
        // Beside the canvas window's top right corner, inside it.
        const QRect frame = parent->frameGeometry();
        // With the canvas window's right edge at 1400 and its top at 100, a panel 320 wide goes to
        // x 1040 and y 180.
        window_->move(frame.right() - window_->width() - 40, frame.top() + 80);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    // The first update runs after the next pass of the event loop, when the panel may already be
    // closed or deleted; the guarded pointer and closed_ cover both.
    QPointer<GVQuickProcessController> self(this);
    KLDispatchOnMainThreadAfterNextLoop([self] {
        if (self && !self->closed_) self->updateProcess();
    });
}

// Puts the panel's processors at the front of the layer's chain, ahead of those it already has.
// The flag is set first, so this runs once even when no processor can be made, and a later update
// does not insert a second set.
void GVQuickProcessController::makeProcessors() {
    madeProcessors_ = true;
    size_t index = 0;
    for (int which = 0; which < ProcessorCount; ++which) {
        GVShapeProcessorPtr made =
            GVShapeProcessor::processorWithLayer(processorClassName(Processor(which)), shapeLayer_);
        // The order flip puts back the order the duplicator reverses; without one it would only
        // restack the layer's shapes.
        if (which == ReverseOrderer && !processors_[Duplicator]) made = nullptr;
        // A skipped processor takes no place: index advances for inserted ones only. Without a
        // duplicator the order flip is dropped as well, and the next processor that can be made
        // goes in at 0. The duplicator has to come before the order flip in the loop, or its slot
        // would still be empty when it is looked at.
        if (!made) continue;
        processors_[which] = made;
        shapeLayer_->insertProcessor(made, index++);
    }
}

// Copies the state of all controls into the processors, not just the one that changed, so the
// first preview, the edits, the menu highlight and the delayed script share one path. The
// processors are made on the first call, and an empty slot means that its class was not available.
void GVQuickProcessController::updateProcess() {
    if (!shapeLayer_ || closed_) return;
    if (!madeProcessors_) makeProcessors();

    // Cumulative means something only with at least two shapes to step along.
    const qint64 count = std::llround(duplicateField_->doubleValue());
    // One copy of a single shape has nothing to accumulate, while one copy in a layer with three
    // shapes has.
    const bool canAccumulate = count >= 2 || shapeLayer_->graphics().size() >= 2;
    cumulativeButton_->setEnabled(canAccumulate);
    // The tick itself is left alone while the button is disabled, so raising the count from 1 to 2
    // brings back what the user had chosen.
    const bool cumulative = canAccumulate && isOn(cumulativeButton_);

    if (const auto &p = processors_[Duplicator])
        p->setValueForKey(double(count), QStringLiteral("inputCount"));
    if (const auto &p = processors_[Translator]) {
        p->setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(offsetXField_->doubleValue(),
                                                                        offsetYField_->doubleValue())),
                          QStringLiteral("inputOffset"));
        p->setValueForKey(cumulative, QStringLiteral("inputCumulative"));
    }
    if (const auto &p = processors_[Rotator]) {
        p->setValueForKey(rotateField_->doubleValue(), QStringLiteral("inputRotateAngle"));
        p->setValueForKey(cumulative, QStringLiteral("inputCumulative"));
    }
    if (const auto &p = processors_[Scaler]) {
        // The field holds percent and the processor takes a factor: 150 becomes 1.5.
        p->setValueForKey(scaleField_->doubleValue() / 100.0, QStringLiteral("inputScaleAmount"));
        p->setValueForKey(cumulative, QStringLiteral("inputCumulative"));
    }
    if (const auto &p = processors_[Blender])
        p->setValueForKey(double(menuHighlightBlendMode_ != 0 ? menuHighlightBlendMode_
                                                              : blendModePopupButton_->selectedTag()),
                          QStringLiteral("inputBlendMode"));
    // The optional steps are switched on and off but stay in the chain, so a box can be ticked and
    // cleared without building the chain again. convertToProcessAction later removes those that
    // are off.
    if (const auto &p = processors_[HDistributor]) p->setEnabled(isOn(horizontileDistributeButton_));
    if (const auto &p = processors_[VDistributor]) p->setEnabled(isOn(verticalDistributeButton_));
    if (const auto &p = processors_[JSinator]) {
        p->setEnabled(isOn(javaScriptEnableButton_));
        p->setValueForKey(javaScriptTextView_->toPlainText(), QStringLiteral("inputJavaScript"));
    }
    if (const auto &p = processors_[Boolinator]) {
        p->setEnabled(isOn(unionShapesButton_));
        p->setValueForKey(1.0, QStringLiteral("inputBooleanOperationTag"));
    }
    // Asked for once, after the last value is set, so the redraw sees a complete set of inputs.
    shapeLayer_->setProcessChainNeedsDisplay();
}

// The dial and the rotate field show the same angle, so the one that was used sets the other
// before the update reads the field. The remaining senders go straight to the update.
void GVQuickProcessController::fieldDidChangeAction(QObject *sender) {
    if (closed_) return;
    if (sender == angleSlider_) {
        // A dial at 314.6 stands for 45.4 degrees, which is rounded down to 45 unless Alt alone is
        // held.
        double angle = 360.0 - angleSlider_->doubleValue();
        // Alt alone keeps the fraction of a degree.
        if (!KLEventAdditions::onlyOptionKeyDown()) angle = std::floor(angle);
        rotateField_->setDoubleValue(angle);
    } else if (sender == rotateField_) {
        angleSlider_->setDoubleValue(360.0 - rotateField_->doubleValue());
    }
    updateProcess();
}

void GVQuickProcessController::menuWillHighlightItem(ns::Menu *, ns::MenuItem *item) {
    if (closed_) return;
    // No item means that the highlight has left the menu, so the button's own selection is used
    // again.
    ns::MenuItem *shown = item ? item : blendModePopupButton_->selectedItem();
    menuHighlightBlendMode_ = shown ? int(shown->tag()) : 0;
    updateProcess();
    // The highlight counts for this one update; later ones go by the selection, also when the menu
    // closes without a choice.
    menuHighlightBlendMode_ = 0;
}

// The key must be the same as in the destructor and in cleanupAndClose, which use it to cancel an
// update that is still waiting.
void GVQuickProcessController::scriptTextDidChange() {
    if (closed_) return;
    // Once, a second after the last edit.
    QPointer<GVQuickProcessController> self(this);
    KLCoalesceIn(
        [self] {
            if (self) self->updateProcess();
        },
        KLCoalesceKey(QStringLiteral("quickProcessScript-%1").arg(quintptr(this))), 1.0);
}

// Has the layer commit its process chain and closes. didCancel_ stays false, so didCancel() tells
// this way out from a cancel for whoever opened the panel.
void GVQuickProcessController::commitOperation(QObject *) {
    if (closed_) return;
    if (shapeLayer_) shapeLayer_->commitProcess();
    cleanupAndClose();
}

void GVQuickProcessController::cancelOperation(QObject *) {
    if (closed_) return;
    // Set before closing, because the callback runs inside cleanupAndClose and may already ask
    // didCancel().
    didCancel_ = true;
    if (shapeLayer_) shapeLayer_->removeAllProcessors();
    cleanupAndClose();
}

// Leaves the chain on the layer as live processors instead of committing it, without the ones that
// are switched off.
void GVQuickProcessController::convertToProcessAction(QObject *) {
    if (closed_) return;
    if (shapeLayer_) {
        // A copy of the list, because removeProcessor changes the layer's own chain while this
        // loop runs.
        const std::vector<GVShapeProcessorPtr> chain = shapeLayer_->processors();
        for (const GVShapeProcessorPtr &processor : chain)
            if (!processor->isEnabled()) shapeLayer_->removeProcessor(processor);
        auto *palette = dynamic_cast<GVToolPaletteController *>(
            GVShapePaletteInterface::forDocument(shapeLayer_->document().get()));
        // The palette is optional: with none for the document, or one of another class, the
        // conversion is finished without showing it.
        if (palette) palette->showShapeProcessorForLayer(shapeLayer_);
    }
    cleanupAndClose();
}

// Closes without telling anyone. On a panel that has already closed this changes nothing more, as
// the callback was taken out then and cleanupAndClose returns at once.
void GVQuickProcessController::abandon() {
    finished_ = nullptr;
    cleanupAndClose();
}

// The one place where the panel ends. closed_ is set before anything else, so a second way out
// that is triggered while the window goes away returns at its first line, and the updates and
// field actions stop as well.
void GVQuickProcessController::cleanupAndClose() {
    if (closed_) return;
    closed_ = true;
    KLCancelCoalesce(KLCoalesceKey(QStringLiteral("quickProcessScript-%1").arg(quintptr(this))));
    // The run may let the panel go while it is told; nothing of this object is used after it.
    std::function<void()> finished = std::move(finished_);
    QPointer<QDialog> window = window_;
    if (window) {
        // Closing by code is no cancel.
        disconnect(window.data(), &QDialog::rejected, this, nullptr);
        // Hiding does not delete the dialog; that is left to the destructor or to the parent
        // window.
        window->hide();
    }
    // Last on purpose. If the callback destroys the panel, the panel's destructor calls abandon(),
    // which finds closed_ set and returns, and the controller itself lives on until the event loop
    // deletes it.
    if (finished) finished();
}
