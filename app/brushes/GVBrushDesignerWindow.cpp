// The designer's window: built in code, bound both ways to the shown brush.

#include "brushes/GVBrushDesignerWindow.h"

#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushToolPreviewView.h"
#include "brushes/GVBrushWidgets.h"
#include "color/GVColorWell.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/KLDispatch.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"
#include "window/GVBlendModeMenus.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The stored value is "x y width height", written by saveFrame() and read back in the constructor.
// showForDocument() tests the same key, spelled out there, to tell whether a frame was ever
// stored, so the two spellings must stay equal.
const QString kFrameKey = QStringLiteral("NSWindow Frame BrushDesigner");
constexpr int kEraseMode = 23;

// The field has no parent here; adding it to the form hands it to the window. It rounds to whole
// percents and clamps to 0…maximum, so it can show a value other than the brush's own: 33.4 shows
// as 33%.
QDoubleSpinBox *percentField(double maximum = 100) {
    auto *field = new QDoubleSpinBox;
    field->setRange(0, maximum);
    field->setDecimals(0);
    field->setSuffix(QStringLiteral("%"));
    return field;
}

} // namespace

// Builds the controls first, then connects them, and calls refresh() last, which binds the shown
// brush and fills the fields. The designer pointer is used throughout without a null check, so it
// must outlive the window.
GVBrushDesignerWindow::GVBrushDesignerWindow(GVBrushDesignerController *designer)
    : QWidget(nullptr, Qt::Tool), designer_(designer) {
    setObjectName(QStringLiteral("BrushDesigner"));
    // Closing only hides the window. The controller's pointer to it stays valid, and the next
    // showForDocument() brings the same window back with its scratch area.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumWidth(320);
    auto *layout = new QVBoxLayout(this);

    // The preset library: the pull-down of every preset and the button that saves the shown brush.
    auto *library = new QHBoxLayout;
    presets_ = new QToolButton;
    presets_->setObjectName(QStringLiteral("brushPresetButton"));
    presets_->setText(QStringLiteral("Presets"));
    presets_->setPopupMode(QToolButton::InstantPopup);
    presets_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    presets_->setMinimumWidth(160);
    savePreset_ = new QPushButton(QStringLiteral("Save Preset…"));
    savePreset_->setToolTip(QStringLiteral("Save the brush as a preset (Ctrl+S)"));
    export_ = new QPushButton(QStringLiteral("Export Brush Settings…"));
    library->addWidget(presets_, 1);
    library->addWidget(savePreset_);
    library->addWidget(export_);
    layout->addLayout(library);

    auto *top = new QHBoxLayout;
    // The tip well: a picture dropped or pasted on it becomes the brush image.
    dabPreview_ = new GVBrushToolImageView;
    dabPreview_->setFixedSize(96, 96);
    dabPreview_->imageWasDropped = [this](const QImage &image) {
        designer_->loadCGImageForBrush(cg::Image::createFromQImage(image, cg::ColorSpace::sRGB()));
    };
    dabPreview_->pasteRequested = [this] {
        const QImage image = QApplication::clipboard()->image();
        // The null test comes first, so a clipboard without a picture never reaches the designer.
        // Both failures give the same message, while a failed drop above says nothing.
        if (image.isNull() ||
            !designer_->loadCGImageForBrush(cg::Image::createFromQImage(image, cg::ColorSpace::sRGB())))
            showBottomTextBriefly(QStringLiteral("Could not create an image from the clipboard"));
    };
    top->addWidget(dabPreview_);
    auto *sizeColumn = new QVBoxLayout;
    // The designer's outline while dragging is at zoom 1.
    sizeSlider_ = new GVBrushSizeSlider;
    sizeSlider_->cursorScaleForBrushSizeSlider = [] { return 1.0; };
    size_ = new QDoubleSpinBox;
    size_->setRange(0.01, 5000);
    size_->setDecimals(1);
    size_->setSuffix(QStringLiteral(" px"));
    sizeColumn->addWidget(new QLabel(QStringLiteral("Size")));
    sizeColumn->addWidget(sizeSlider_);
    sizeColumn->addWidget(size_);
    top->addLayout(sizeColumn);
    layout->addLayout(top);

    auto *form = new QFormLayout;
    softness_ = percentField();
    flow_ = percentField();
    spacing_ = percentField(1000);
    squish_ = percentField(99);
    angle_ = new QDoubleSpinBox;
    angle_->setRange(-360, 360);
    angle_->setDecimals(0);
    angle_->setSuffix(QStringLiteral("°"));
    velocity_ = percentField(1000);
    layerOpacity_ = percentField();
    mode_ = new ns::PopUpButton;
    // The item tags are the composite modes themselves: the selected tag goes straight into
    // setCompositeMode(), and refresh() finds the item by the brush's mode.
    GVLoadCompositingModesToButton(mode_, {{QStringLiteral("useBitmapModes"), true},
                                           {QStringLiteral("isBrush"), true},
                                           {QStringLiteral("showDestinationModes"), false}});
    form->addRow(QStringLiteral("Softness"), softness_);
    form->addRow(QStringLiteral("Flow"), flow_);
    form->addRow(QStringLiteral("Spacing"), spacing_);
    form->addRow(QStringLiteral("Squish"), squish_);
    form->addRow(QStringLiteral("Angle"), angle_);
    form->addRow(QStringLiteral("Velocity"), velocity_);
    form->addRow(QStringLiteral("Layer Opacity"), layerOpacity_);
    form->addRow(QStringLiteral("Blend"), mode_);
    layout->addLayout(form);

    // The scratch area: strokes tried with the shown brush.
    canvas_ = new GVBrushToolPreviewView(designer_);
    // The scratch area and the colour well below both start from the stored drawing colour, so
    // they agree before the first change.
    canvas_->setStrokeColor(designer_->drawingColor());
    layout->addWidget(canvas_, 1);

    rotate_ = new QCheckBox(QStringLiteral("Rotate brush with stroke"));
    accumulative_ = new QCheckBox(QStringLiteral("Accumulative strokes"));
    accumulative_->setToolTip(
        QStringLiteral("Draw directly to the layer, instead of a transparent overlay."));
    layout->addWidget(rotate_);
    layout->addWidget(accumulative_);

    auto *bottom = new QHBoxLayout;
    loadImage_ = new QPushButton(QStringLiteral("Use Image…"));
    strokeColorWell_ = new GVColorWell;
    strokeColorWell_->setFixedSize(44, 24);
    strokeColorWell_->setColor(designer_->drawingColor().toQColor());
    bottom->addWidget(loadImage_);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("Stroke")));
    bottom->addWidget(strokeColorWell_);
    layout->addLayout(bottom);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("bottomWindowBrushText"));
    layout->addWidget(status_);

    // Ties one number field to one setter of the brush. The lambda looks up bound_ when the value
    // changes, not when connecting, so a single connection serves whichever brush is shown later.
    // Changes made by refresh() are dropped through refreshing_; otherwise filling the fields
    // would write their rounded values back into the brush.
    auto edit = [this](QDoubleSpinBox *field, void (GVBrushState::*setter)(double)) {
        connect(field, &QDoubleSpinBox::valueChanged, this, [this, setter](double value) {
            if (!refreshing_ && bound_) (bound_.get()->*setter)(value);
        });
    };
    edit(size_, &GVBrushState::setBrushSize);
    edit(softness_, &GVBrushState::setSoftness);
    edit(flow_, &GVBrushState::setOpacity);
    edit(spacing_, &GVBrushState::setSpacing);
    edit(squish_, &GVBrushState::setBrushSquish);
    edit(angle_, &GVBrushState::setBrushRotateDeg);
    edit(velocity_, &GVBrushState::setVelocityThinStrength);
    edit(layerOpacity_, &GVBrushState::setLayerBlendOpacity);
    // The slider gives whole pixels, 37.6 becoming 38; fractional sizes can only be typed in the
    // size field.
    connect(sizeSlider_, &ns::Slider::userChangedValue, this, [this](double value) {
        if (!refreshing_ && bound_) bound_->setBrushSize(std::round(value));
    });
    connect(mode_, &ns::PopUpButton::selectionChanged, this, [this] {
        if (!refreshing_ && bound_) bound_->setCompositeMode(int(mode_->selectedTag()));
    });
    connect(rotate_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_ && bound_) bound_->setRotateBrush(on);
    });
    connect(accumulative_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_ && bound_) bound_->setAccumulativeDabs(on);
    });
    connect(loadImage_, &QPushButton::clicked, this, [this] { loadImage(); });
    connect(savePreset_, &QPushButton::clicked, this, [this] { saveDocument(); });
    connect(export_, &QPushButton::clicked, this, [this] { exportAction(); });
    auto &center = ns::NotificationCenter::defaultCenter();
    // The controller posts this notification at the end of each preview redraw too, so the preset
    // menu is also rebuilt then. The guarded pointer turns a late call into nothing once the
    // window is gone.
    libraryObserver_ = ns::ScopedObserver(
        center,
        center.addObserverForName(GVBrushDesignerController::BrushDidChangeNotification, nullptr,
                                  [self = QPointer<GVBrushDesignerWindow>(this)](const ns::Notification &) {
                                      if (self) self->updatePresetMenu();
                                  }));
    // The list must be filled before the menu is built from it. A list that is already loaded is
    // kept, since reading the preset folders again would only repeat the work.
    if (designer_->brushInfo().isEmpty()) designer_->loadBrushes();
    updatePresetMenu();
    connect(strokeColorWell_, &ns::ColorWell::colorChanged, this, [this] {
        const cg::Color color = cg::Color::fromQColor(strokeColorWell_->color());
        // The next stroke takes the colour at once (it does not redraw the last one).
        canvas_->setStrokeColor(color);
        designer_->setDrawingColor(color);
    });
    // This signal is about another brush being shown, so refresh() has to rebind. Edits within the
    // same brush arrive through the connection made in bindBrush().
    connect(designer_, &GVBrushDesignerController::brushDidChange, this, [this] { refresh(); });

    const QString frame = ns::UserDefaults::standardUserDefaults().stringForKey(kFrameKey);
    const QStringList parts = frame.split(' ');
    // A missing or malformed value does not split into four parts and leaves the geometry alone;
    // "100 80 340 620" places the window at 100, 80 with a size of 340 × 620.
    if (parts.size() == 4)
        setGeometry(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    updateStatusText();
    refresh();
}

GVBrushDesignerWindow::~GVBrushDesignerWindow() = default;

// Follows the designer's shown brush. The early return matters: the handler below calls refresh(),
// which calls this again, and must not reconnect each time.
void GVBrushDesignerWindow::bindBrush() {
    const GVBrushStatePtr brush = designer_->brush();
    if (brush == bound_) return;
    // Without this, edits to the brush shown before would go on refreshing the window and
    // redrawing the preview. On the first call there is no connection yet and nothing happens.
    disconnect(brushConnection_);
    bound_ = brush;
    if (bound_)
        brushConnection_ = connect(bound_.get(), &GVBrushState::brushChanged, this, [this] {
            refresh();
            // The scratch area shows the last stroke with the changed brush.
            designer_->updatePreview();
        });
}

// Copies the brush into the controls, the opposite direction to the edit handlers. Without a bound
// brush the controls keep what they show.
void GVBrushDesignerWindow::refresh() {
    bindBrush();
    if (!bound_) return;
    // Qt's setters emit their change signals at once, so the flag must be up before the first of
    // them and stay up until the last. Without it a softness of 33.4 would show as 33 and be
    // written back as 33.
    refreshing_ = true;
    setWindowTitle(designer_->windowTitle());
    // The decimals are set before the value because the field rounds to them: a brush of 0.5 px
    // needs one decimal to show 0.5, while 24.6 px shows as 25.
    size_->setDecimals(bound_->brushSize() < 1 ? 1 : 0);
    size_->setValue(bound_->brushSize());
    // The slider gets at most 240 while the size field goes up to 5000. A 600 px brush puts the
    // slider at 240 and keeps its 600, as this value is not written back.
    sizeSlider_->setDoubleValue(std::clamp(bound_->brushSize(), 1.0, 240.0));
    softness_->setValue(bound_->softness());
    flow_->setValue(bound_->opacity());
    spacing_->setValue(bound_->spacing());
    squish_->setValue(bound_->brushSquish());
    angle_->setValue(bound_->brushRotateDeg());
    velocity_->setValue(bound_->velocityThinStrength());
    layerOpacity_->setValue(bound_->layerBlendOpacity());
    mode_->selectItemWithTag(bound_->compositeMode());
    rotate_->setChecked(bound_->rotateBrush());
    accumulative_->setChecked(bound_->accumulativeDabs());
    // The erase brush is recognised by being the same object as the slot's. Its blend mode and
    // layer opacity cannot be edited here; the controls still show the stored values and are
    // enabled again for the next brush.
    const bool erasing = bound_ == designer_->eraseBrush();
    mode_->setEnabled(!erasing);
    layerOpacity_->setEnabled(!erasing);
    // The label follows the same test as loadImage(), which clears an existing image and otherwise
    // asks for a file.
    loadImage_->setText(bound_->originalBrushImage() ? QStringLiteral("Clear Image")
                                                     : QStringLiteral("Use Image…"));
    refreshing_ = false;
    updateDabPreview();
}

// Draws the brush's mask into the tip well. A brush that yields no mask leaves the previous
// picture standing.
void GVBrushDesignerWindow::updateDabPreview() {
    if (!bound_) return;
    const cg::ImageRef mask = bound_->brushMask();
    if (!mask) return;
    QImage tip = mask->toQImage(QImage::Format_RGBA8888_Premultiplied);
    // Black paint through the tip on white.
    QImage shown(tip.size(), QImage::Format_RGB32);
    for (int y = 0; y < tip.height(); ++y)
        for (int x = 0; x < tip.width(); ++x) {
            // Only the alpha of the mask counts: alpha 255 becomes black (0), alpha 64 a light
            // grey of 191, and alpha 0 stays white.
            const int v = 255 - qAlpha(tip.pixel(x, y));
            shown.setPixel(x, y, qRgb(v, v, v));
        }
    // The picture is fitted into the well less 4 pixels each way, 92 × 92 for the fixed 96 × 96,
    // keeping its proportions: a 200 × 100 tip becomes 92 × 46.
    dabPreview_->setPixmap(QPixmap::fromImage(
        shown.scaled(dabPreview_->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// One button with two meanings: with an image set it clears it and returns, otherwise it opens the
// file dialog.
void GVBrushDesignerWindow::loadImage() {
    if (!bound_) return;
    if (bound_->originalBrushImage()) {
        bound_->setOriginalBrushImage(nullptr);
        return;
    }
    auto *dialog = new QFileDialog(this, QStringLiteral("Use Image"));
    dialog->setNameFilter(
        QStringLiteral("Images (*.png *.tif *.tiff *.jpg *.jpeg *.bmp *.gif *.webp *.ovbrush)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog does not block, so the file is read in this callback after the user has chosen.
    // The status text is shown only on failure; cancelling the dialog changes nothing.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        QString status;
        if (!designer_->loadImageForBrushWithImageAtPath(path, &status)) showBottomTextBriefly(status);
    });
    dialog->open();
}

// Shows a message for a while, then returns to the usual status. Empty text is ignored, so it
// cannot be used to clear a message.
void GVBrushDesignerWindow::showBottomTextBriefly(const QString &text, int milliseconds) {
    if (text.isEmpty()) return;
    briefText_ = text;
    status_->setText(text);
    QTimer::singleShot(milliseconds, this, [self = QPointer<GVBrushDesignerWindow>(this), text] {
        // A newer message takes over the line: if B replaces A before A's time is up, A's timer
        // finds B in briefText_ and leaves it for B's own timer.
        if (!self || self->briefText_ != text) return;
        self->briefText_.clear();
        self->updateStatusText();
    });
}

// A brief message has priority. A redraw that starts or ends meanwhile does not overwrite it, and
// the timer calls this again once the message is over.
void GVBrushDesignerWindow::updateStatusText() {
    if (!briefText_.isEmpty()) return;
    status_->setText(designer_->drawingInBackground()
                         ? QStringLiteral("(Updating Preview…)")
                         : QStringLiteral("Draw in the area to try your brush out, Ctrl+S to save."));
}

QString GVBrushDesignerWindow::statusText() const {
    return status_->text();
}

// Stores the geometry without the window manager's frame, the same rectangle setGeometry() takes
// in the constructor, so the window does not creep by the title bar's height from one run to the
// next.
void GVBrushDesignerWindow::saveFrame() {
    const QRect g = geometry();
    ns::UserDefaults::standardUserDefaults().setObject(
        QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()), kFrameKey);
}

void GVBrushDesignerWindow::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    // Placement before the window is shown, such as the restored frame or the first centring, is
    // not stored; only moves of the visible window are.
    if (isVisible()) saveFrame();
}

void GVBrushDesignerWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (isVisible()) saveFrame();
}

// Replaces the whole menu rather than changing it, so it always matches the designer's current
// list.
void GVBrushDesignerWindow::updatePresetMenu() {
    ns::Menu *menu = designer_->brushMenuForSelector(QStringLiteral("brush"));
    QMenu *old = presets_->menu();
    // The tool button does not take ownership through setMenu(), so the menu is made its child.
    // The window flags are passed along because setParent() without them would reset them, and the
    // menu would no longer be a popup.
    menu->setParent(presets_, menu->windowFlags());
    presets_->setMenu(menu);
    // The deletion waits for the event loop, since this may run from an action of the old menu
    // while that menu is still handling the click.
    if (old) old->deleteLater();
}

// The sheet is built on first use and kept hidden between uses; its fields are filled afresh on
// each opening, so nothing typed and then cancelled comes back.
void GVBrushDesignerWindow::saveDocument() {
    if (!saveSheet_) {
        saveSheet_ = new QDialog(this);
        saveSheet_->setObjectName(QStringLiteral("brushSaveSheet"));
        saveSheet_->setWindowTitle(QStringLiteral("Save Brush Preset"));
        saveSheet_->setWindowModality(Qt::WindowModal);
        auto *form = new QFormLayout(saveSheet_);
        saveName_ = new QLineEdit;
        saveName_->setMinimumWidth(220);
        saveCategory_ = new QComboBox;
        saveCategory_->setEditable(true);
        saveCategory_->setInsertPolicy(QComboBox::NoInsert);
        // The combo box's built-in completer would compete with the completion connected below.
        saveCategory_->setCompleter(nullptr);
        form->addRow(QStringLiteral("Name:"), saveName_);
        form->addRow(QStringLiteral("Category:"), saveCategory_);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { closeSaveSheetAction(0); });
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { closeSaveSheetAction(1); });
        // Completion keeps the typed letters and adds the rest of the first category they begin.
        connect(saveCategory_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &typed) {
            const QString completed = designer_->completedCategory(typed);
            if (completed.size() > typed.size()) {
                saveCategory_->lineEdit()->setText(completed);
                saveCategory_->lineEdit()->setSelection(int(typed.size()),
                                                        int(completed.size() - typed.size()));
            }
        });
    }
    // The list is emptied first or the categories would pile up with each opening. Filling an
    // empty combo box selects its first entry, so the brush's own category is set as the text only
    // afterwards.
    saveCategory_->clear();
    saveCategory_->addItems(designer_->categories());
    saveName_->clear();
    const GVBrushStatePtr brush = designer_->brush();
    if (brush && !brush->brushName().isEmpty()) saveName_->setText(brush->brushName());
    saveCategory_->setEditText(brush ? brush->brushCategory() : QString());
    saveSheet_->open();
    saveName_->setFocus();
    saveName_->selectAll();
}

bool GVBrushDesignerWindow::closeSaveSheetAction(int tag) {
    return closeSaveSheetAction(tag, QApplication::keyboardModifiers());
}

// Tag 0 closes without saving, any other tag saves first. The answer is whether the sheet is
// closed: a failed write returns false and leaves it open with the typed values, while a blank
// name closes it with nothing saved.
bool GVBrushDesignerWindow::closeSaveSheetAction(int tag, Qt::KeyboardModifiers modifiers) {
    if (!saveSheet_) return true;
    if (tag != 0 && !saveName_->text().trimmed().isEmpty()) {
        QString reason, path;
        if (!designer_->saveShownBrushAsPreset(saveName_->text(), saveCategory_->currentText(), &reason,
                                               &path)) {
            showBottomTextBriefly(QStringLiteral("Could not save brush: %1").arg(reason));
            return false;
        }
        // With Ctrl held the saved file is also confirmed in the status line and shown in the file
        // manager; an empty reveal function is skipped.
        if (modifiers & Qt::ControlModifier) {
            showBottomTextBriefly(QStringLiteral("Saved “%1”").arg(saveName_->text()));
            if (const auto &reveal = GVBrushDesignerController::revealInFileManager()) reveal(path);
        }
    }
    saveSheet_->hide();
    return true;
}

// The brush is captured when the panel opens, so switching tools before choosing a file still
// exports this one.
void GVBrushDesignerWindow::exportAction() {
    const GVBrushStatePtr brush = designer_->brush();
    if (!brush) return;
    auto *panel = new QFileDialog(this, QStringLiteral("Export Brush Settings"));
    panel->setObjectName(QStringLiteral("brushExportPanel"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setNameFilter(QStringLiteral("Orvia Brush (*.ovbrush)"));
    // Added when the typed name has no extension: "Soft" is written as "Soft.ovbrush".
    panel->setDefaultSuffix(QStringLiteral("ovbrush"));
    panel->selectFile(GVBrushDesignerController::exportFileNameForBrush(brush));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this, [this, brush](const QString &path) {
        QString reason;
        if (!designer_->exportBrushToPath(brush, path, &reason))
            GVRunAlertPanel(QStringLiteral("Save Error"),
                            QStringLiteral("Sorry, but I could not save your file."));
    });
    panel->open();
}

void GVBrushDesignerWindow::undo() {
    canvas_->undo();
}

// Qt offers keys to the focused control first, so a text field may use Copy or Undo for its own
// text. What reaches the window means the brush: save it as a preset, undo in the scratch area, or
// copy its settings as text.
void GVBrushDesignerWindow::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Save)) {
        saveDocument();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        canvas_->undo();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(designer_->brushSettingsText());
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- the designer's window operations ----

GVBrushDesignerWindow *GVBrushDesignerController::window() const {
    // The cast relies on window_ holding nothing but a GVBrushDesignerWindow, as showForDocument()
    // creates it. Before the first showing the answer is null, so callers must check.
    return static_cast<GVBrushDesignerWindow *>(window_.data());
}

// Creates the window on first use and afterwards reuses it. The document window passed in is
// ignored; the brush comes from the selected tool.
void GVBrushDesignerController::showForDocument(QWidget *) {
    const bool first = !window_;
    if (first) window_ = new GVBrushDesignerWindow(this);
    switchBrushToCurrentlySelectedTool();
    // Called directly because the switch leaves the shown brush alone for a tool without a slot
    // brush, and the window should be up to date either way.
    window()->refresh();
    if (first && ns::UserDefaults::standardUserDefaults()
                     .stringForKey(QStringLiteral("NSWindow Frame BrushDesigner"))
                     .isEmpty()) {
        // The size must be settled before centring, which uses half of it: on a 1920 × 1080 area a
        // 320 × 600 window goes to 959 − 159 = 800 and 539 − 299 = 240.
        window_->adjustSize();
        if (QScreen *screen = QGuiApplication::primaryScreen())
            window_->move(screen->availableGeometry().center() - window_->rect().center());
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Comes after show(), as the request is dropped if the window is not visible when its turn
    // comes.
    updatePreview();
}

void GVBrushDesignerController::updatePreview() {
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey(
        [self = QPointer<GVBrushDesignerController>(this)] {
            // Checked when the request runs, not when it is made: the window may have been closed
            // or destroyed in between.
            if (self && self->window_ && self->window_->isVisible()) self->updatePreviewAsyncVelocity();
        },
        KLCoalesceKey(QStringLiteral("BDUpdatePreview")));
}

// Two flags make the queue: drawingInBackground_ for the running redraw and needsToRedraw_ for one
// more. Five requests in quick succession start one redraw, the other four only raise the second
// flag, and its end starts a second: two in all. Without a window or scratch area it returns
// before touching either.
void GVBrushDesignerController::updatePreviewAsyncVelocity() {
    GVBrushDesignerWindow *shown = window();
    GVBrushToolPreviewView *area = shown ? shown->scratchArea() : nullptr;
    if (!area) return;
    if (drawingInBackground_) {
        needsToRedraw_ = true;
        return;
    }
    // Raised before updateStatusText(), which reads it to show the updating text, and before the
    // replay starts, so a request arriving meanwhile is held back.
    drawingInBackground_ = true;
    ++previewUpdatesStarted_;
    shown->updateStatusText();
    QPointer<GVBrushDesignerController> self(this);
    area->startReplay(brush_, area->strokeColor(), [self] {
        if (!self) return;
        // Lowered before the notification and the status update, so both see the redraw as
        // finished. This callback touches widgets and the flags, which belong to the main thread.
        self->drawingInBackground_ = false;
        ns::NotificationCenter::defaultCenter().postNotificationName(BrushDidChangeNotification, self.data());
        if (GVBrushDesignerWindow *w = self->window()) w->updateStatusText();
        if (self->needsToRedraw_) {
            // Cleared before the restart; left standing, it would make the end of every redraw
            // start another without end.
            self->needsToRedraw_ = false;
            self->updatePreviewAsyncVelocity();
        }
    });
}
