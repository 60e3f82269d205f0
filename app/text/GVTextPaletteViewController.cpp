// The text palette: the view, the three targets of a change (the editor's selection, the selected text
// graphics, nothing but the controls and the remembered values), the character and paragraph
// attributes, the four spacing values, bold, italic and underline, alignment, text fill and stroke,
// anti-aliasing, path and circle text, and keeping several palettes alike. The font menus and sizes
// are in GVTextPaletteViewController+Fonts.cpp.

#include "text/GVTextPaletteViewController.h"

#include "color/GVColorPickerController.h"
#include "document/GVDocument.h"
#include "foundation/GVActionLabel.h"
#include "foundation/GVPaletteHighlightButton.h"
#include "foundation/GVPaletteToggleButton.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLMeasurementFormatter.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/Button.h"
#include "ns/Control.h"
#include "ns/FontManager.h"
#include "ns/Log.h"
#include "ns/Responder.h"
#include "ns/Slider.h"
#include "ns/TextField.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "text/GVBezierText.h"
#include "text/GVCircleText.h"
#include "text/GVTextArea.h"
#include "text/GVTextView.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Posted by syncOpenFontPalettes() with the posting palette as the object and the text attributes
// under "attributes" in the user info. Other palettes pick it up in
// loadLastSelectedFontsIfNoTextBoxesSelected(), and the object lets the poster recognise and drop
// its own message.
const QString GVTextPaletteViewControllerSelectedFontDidChange =
    QStringLiteral("GVTextPaletteViewControllerSelectedFontDidChange");
// The string differs from the constant's name. The string is what the notification center matches
// on, so a poster that spells out its own literal must use this exact text.
const QString GVTextViewDidChangeSelectionNotification =
    QStringLiteral("NSTextViewDidChangeSelectionNotification");

namespace {

const QString kGraphicDidChange = QStringLiteral("GVGraphicDidChange");
// The four last-used spacing values. applySpacing() writes them on each call, also while the
// controls are merely being loaded from a text, so they follow the text last shown as well as the
// value last chosen.
const QString kLastKern = QStringLiteral("lastKernSpacing");
const QString kLastBaseline = QStringLiteral("lastBaselineOffset");
const QString kLastLine = QStringLiteral("lastParaLineSpacing");
const QString kLastParagraph = QStringLiteral("lastParaParagraphSpacing");
const QString kDrawTextMetrics = QStringLiteral("drawTextMetrics");
const QString kVerticalAlign = QStringLiteral("GVTextAreaVerticalAlign");

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// A missing or foreign value becomes a null font, so callers test isNull() and never have to look
// at the variant itself.
ns::Font fontOf(const QVariant &v) {
    return v.isValid() && v.canConvert<ns::Font>() ? v.value<ns::Font>() : ns::Font();
}

// A text without a paragraph style yields a default style. Callers can therefore read the line
// height or alignment directly, and can change one property and store the result even where no
// style was set before.
ns::ParagraphStyle styleOf(const QVariant &v) {
    return v.isValid() && v.canConvert<ns::ParagraphStyle>() ? v.value<ns::ParagraphStyle>()
                                                             : ns::ParagraphStyle();
}

// Path text and circle text are text areas too, so the casts are needed to leave the plain boxes.
// newGraphicSelected() uses this to decide whether the line spacing controls apply.
bool isBoxText(const GVGraphic &g) {
    return g.isTextArea() && !dynamic_cast<const GVBezierText *>(&g) &&
           !dynamic_cast<const GVCircleText *>(&g);
}

// Both ends are clamped separately, so the result always lies inside a text of the given length.
// With length 10, (8, 5) becomes (8, 2) and (12, 3) becomes (10, 0), an empty range at the end.
ns::Range clip(ns::Range range, qsizetype length) {
    const qsizetype start = std::min<qsizetype>(qsizetype(range.location), length);
    const qsizetype end = std::min<qsizetype>(qsizetype(range.location + range.length), length);
    return ns::makeRange(start, end - start);
}

// A row of toggle buttons drawn as one segmented group.
GVPaletteToggleButton *toggle(QWidget *parent, QHBoxLayout *row, const QString &image, const QString &title,
                              qint64 tag, int layout, QObject *target, const char *action) {
    auto *button = new GVPaletteToggleButton(parent);
    button->setImageName(image);
    // A click must not take the keyboard focus, or the text being edited would lose it in the
    // middle of a formatting change.
    button->setFocusPolicy(Qt::NoFocus);
    // The tag is the button's value, not just an identifier: a font trait mask, an alignment
    // number or a vertical alignment number. The shared action methods read it to know what to
    // apply.
    button->setTag(tag);
    button->setKllayout(layout);
    // The button flips its own state before its action runs. For the alignment groups the
    // select...WithTag() methods put the states right afterwards, and for the styles
    // loadFontAttributes() does.
    button->setButtonType(ns::Button::ButtonType::PushOnPushOff);
    button->setTarget(target);
    button->setAction(QString::fromLatin1(action));
    button->setFixedSize(26, 22);
    button->setToolTip(title);
    row->addWidget(button);
    return button;
}

ns::TextField *numberField(QWidget *parent, QObject *target, const char *action, int width = 52) {
    auto *field = new ns::TextField(parent);
    field->setTarget(target);
    field->setAction(QString::fromLatin1(action));
    field->setFixedWidth(width);
    return field;
}

// The size and stroke-width fields' formatter: pixels, shown and read as a plain number (fractions
// kept), typed arithmetic evaluated.
std::shared_ptr<KLMeasurementFieldFormatter> pixelFormatter() {
    auto formatter = std::make_shared<KLMeasurementFieldFormatter>();
    formatter->usesFractionalPixels = true;
    formatter->setMeasurementFormatter(
        KLMeasurementFormatter::formatterWithFormat(KLMeasurementFormatter::Pixels));
    return formatter;
}

ns::Slider *slider(QWidget *parent, QObject *target, const char *action, double min, double max) {
    auto *s = new ns::Slider(parent);
    s->setOrientation(Qt::Horizontal);
    s->setMinValue(min);
    s->setMaxValue(max);
    // The action is sent during the drag as well as at its end, so the spacing actions below run
    // many times for one drag.
    s->setContinuous(true);
    s->setTarget(target);
    s->setAction(QString::fromLatin1(action));
    return s;
}

// Every palette from its construction on, whether or not its view has been built. The guarded
// pointers turn null when a palette dies, so readers must test each entry. The function-local
// static exists from the first call, whatever the order of static initialisation.
std::vector<QPointer<GVTextPaletteViewController>> &livePalettes() {
    static std::vector<QPointer<GVTextPaletteViewController>> palettes;
    return palettes;
}

} // namespace

// ---- GVFontPopUpButton ----

GVFontPopUpButton::GVFontPopUpButton(QWidget *parent) : ns::PopUpButton(parent) {
    // The filter sits on the menu and not on the button, because the leave event that
    // eventFilter() waits for is delivered to the menu widget.
    popUpMenu()->installEventFilter(this);
}

bool GVFontPopUpButton::eventFilter(QObject *watched, QEvent *event) {
    // The menu tells no one when the pointer leaves it: that is "no item highlighted".
    if (watched == popUpMenu() && event->type() == QEvent::Leave && menuDelegate())
        menuDelegate()->menuWillHighlightItem(popUpMenu(), nullptr);
    // The event goes on to the base class in any case. The filter only adds the message to the
    // delegate and does not swallow the leave event.
    return ns::PopUpButton::eventFilter(watched, event);
}

// ---- Life ----

GVTextPaletteViewController::GVTextPaletteViewController(QObject *parent) : GVPaletteViewController(parent) {
    // Dead entries are dropped first, so the list does not grow as palettes come and go. The new
    // palette is listed before it has a view, which is why paletteForDocument() also checks
    // setUp_.
    auto &palettes = livePalettes();
    palettes.erase(std::remove(palettes.begin(), palettes.end(), nullptr), palettes.end());
    palettes.emplace_back(this);
}

// The token is still set here only if jettison() has not run, since that clears it. Comparing the
// list entries with this still works, because guarded pointers are cleared by the QObject
// destructor, which runs after this body.
GVTextPaletteViewController::~GVTextPaletteViewController() {
    if (lineMetricsToken_) defaults().removeObserver(lineMetricsToken_);
    auto &palettes = livePalettes();
    palettes.erase(
        std::remove_if(palettes.begin(), palettes.end(),
                       [this](const QPointer<GVTextPaletteViewController> &p) { return !p || p == this; }),
        palettes.end());
}

// The first usable palette whose document matches wins, otherwise the last usable one in the list.
// With palettes A for document 1 and B for document 2, asking for document 1 gives A, while
// document 3 or a null document gives B. The result is null only when no palette is set up and
// alive.
GVTextPaletteViewController *GVTextPaletteViewController::paletteForDocument(const GVDocument *document) {
    GVTextPaletteViewController *last = nullptr;
    for (const auto &palette : livePalettes()) {
        if (!palette || palette->isJettisoned() || !palette->setUp_) continue;
        last = palette;
        if (document &&
            (palette->document().get() == document || palette->currentDocument().get() == document))
            return palette;
    }
    return last;
}

void GVRegisterTextPalette() {
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVTextPaletteViewController"),
                                                  [] { return new GVTextPaletteViewController(); });
}

// Builds the whole panel in code and calls awakeFromNib() as the very last step. That method uses
// the widgets without null checks, so anything it touches must be created before that call.
void GVTextPaletteViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(5);

    // Family, face, others.
    fontNameButton_ = new GVFontPopUpButton(root);
    fontNameButton_->setObjectName(QStringLiteral("fontNameButton"));
    layout->addWidget(fontNameButton_);
    auto *faceRow = new QHBoxLayout;
    fontStyleButton_ = new GVFontPopUpButton(root);
    fontStyleButton_->setObjectName(QStringLiteral("fontStyleButton"));
    faceRow->addWidget(fontStyleButton_, 1);
    fontNameOthersField_ = new QLabel(root);
    faceRow->addWidget(fontNameOthersField_);
    layout->addLayout(faceRow);

    // Size with its presets; bold, italic, underline.
    auto *sizeRow = new QHBoxLayout;
    fontSizeField_ = numberField(root, this, "fontSizeDidChange:", 48);
    fontSizeField_->setObjectName(QStringLiteral("fontSizeField"));
    fontSizeField_->setFormatter(pixelFormatter());
    sizeRow->addWidget(fontSizeField_);
    fontSizePresets_ = new ns::PopUpButton(root);
    fontSizePresets_->setObjectName(QStringLiteral("fontSizePresets"));
    fontSizePresets_->setFixedWidth(22);
    sizeRow->addWidget(fontSizePresets_);
    sizeRow->addSpacing(8);
    // Bold and italic carry the real font trait mask as their tag, which fontAttributeDidChange()
    // hands straight to the font manager. The number after the tag is 1 for the first button of a
    // group, 2 for those between and 3 for the last.
    boldButton_ = toggle(root, sizeRow, QStringLiteral("text-bold"), KLLocalizedString("Bold"),
                         ns::BoldFontMask, 1, this, "fontAttributeDidChange:");
    italicButton_ = toggle(root, sizeRow, QStringLiteral("text-italic"), KLLocalizedString("Italic"),
                           ns::ItalicFontMask, 2, this, "fontAttributeDidChange:");
    // Underline is a text attribute and not a trait of the font, so it has no mask. Its negative
    // tag is what sends fontAttributeDidChange() down the separate underline branch.
    underlineButton_ = toggle(root, sizeRow, QStringLiteral("text-underline"), KLLocalizedString("Underline"),
                              -2, 3, this, "fontAttributeDidChange:");
    sizeRow->addStretch();
    typographyButton_ = new GVPaletteHighlightButton(root);
    typographyButton_->hide(); // no typography panel on this desktop
    lineMetricsButton_ = new GVPaletteHighlightButton(root);
    lineMetricsButton_->setTarget(this);
    lineMetricsButton_->setAction(QStringLiteral("toggleLineMetrics:"));
    layout->addLayout(sizeRow);

    // Alignment and vertical alignment.
    auto *alignRow = new QHBoxLayout;
    // The tags are ns::TextAlignment values, cast back in setParagraphStyle(), and so do not
    // follow the order on screen: left 0, center 2, right 1, justified 3. Renumbering them to
    // match the row would swap center and right.
    alignLeft_ = toggle(root, alignRow, QStringLiteral("text-align-left"), KLLocalizedString("Align Left"), 0,
                        1, this, "setParagraphAlignment:");
    alignCenter_ = toggle(root, alignRow, QStringLiteral("text-align-center"), KLLocalizedString("Center"), 2,
                          2, this, "setParagraphAlignment:");
    alignRight_ = toggle(root, alignRow, QStringLiteral("text-align-right"), KLLocalizedString("Align Right"),
                         1, 2, this, "setParagraphAlignment:");
    alignJustified_ = toggle(root, alignRow, QStringLiteral("text-align-justified"),
                             KLLocalizedString("Justify"), 3, 3, this, "setParagraphAlignment:");
    alignRow->addSpacing(8);
    // These tags, 0 to 2, go unchanged to the text area's setTextVerticalAlignment() and are
    // compared with its textVerticalAlignment() when the controls are loaded.
    vTop_ = toggle(root, alignRow, QStringLiteral("text-valign-top"), KLLocalizedString("Align Top"), 0, 1,
                   this, "setVerticalAlignment:");
    vMiddle_ = toggle(root, alignRow, QStringLiteral("text-valign-middle"), KLLocalizedString("Align Middle"),
                      1, 2, this, "setVerticalAlignment:");
    vBottom_ = toggle(root, alignRow, QStringLiteral("text-valign-bottom"), KLLocalizedString("Align Bottom"),
                      2, 3, this, "setVerticalAlignment:");
    alignRow->addStretch();
    layout->addLayout(alignRow);

    // The four spacing values: a resetting label, a slider and a field each.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    auto label = [&](const QString &text) {
        auto *l = new GVActionLabel(root);
        l->setStringValue(text);
        // A reset needs a double click, so a stray single click on a label does not throw away a
        // spacing value.
        l->clickCountToTrigger = 2;
        l->setTarget(this);
        l->setAction(QStringLiteral("resetTextSliderFromLabelAction:"));
        return l;
    };
    kernLabel_ = label(KLLocalizedString("Kerning"));
    // The slider and the field of a row share one action, and senderValue() tells them apart by
    // type. The limits given here are those that scaleSliderFieldsToSectedTextAreas() computes for
    // text of 24 points or less: kerning up to max(500, 144) = 500 and down to -500 / 4 = -125.
    kernSlider_ = slider(root, this, "kernSpacingChangeAction:", -125, 500);
    kernField_ = numberField(root, this, "kernSpacingChangeAction:");
    baselineLabel_ = label(KLLocalizedString("Baseline"));
    baselineSlider_ = slider(root, this, "baselineOffsetChangeAction:", -120, 120);
    baselineField_ = numberField(root, this, "baselineOffsetChangeAction:");
    lineResetLabel_ = label(KLLocalizedString("Line"));
    // Two names for one widget: newGraphicSelected() enables or greys it as lineLabel_, while
    // resetTextSliderFromLabelAction() compares the sender with lineResetLabel_. Giving the row a
    // separate label would mean wiring up both uses.
    lineLabel_ = lineResetLabel_;
    lineSlider_ = slider(root, this, "paraLineSpacingChangeAction:", 0, 144);
    lineField_ = numberField(root, this, "paraLineSpacingChangeAction:");
    paragraphLabel_ = label(KLLocalizedString("Paragraph"));
    paragraphSlider_ = slider(root, this, "paraParagraphSpacingChangeAction:", 0, 200);
    paragraphField_ = numberField(root, this, "paraParagraphSpacingChangeAction:");
    int row = 0;
    for (auto [l, s, f] : {std::tuple<QWidget *, QWidget *, QWidget *>{kernLabel_, kernSlider_, kernField_},
                           {baselineLabel_, baselineSlider_, baselineField_},
                           {lineResetLabel_, lineSlider_, lineField_},
                           {paragraphLabel_, paragraphSlider_, paragraphField_}}) {
        grid->addWidget(l, row, 0);
        grid->addWidget(s, row, 1);
        grid->addWidget(f, row, 2);
        ++row;
    }
    layout->addLayout(grid);

    // Text fill and stroke.
    auto *colorRow = new QHBoxLayout;
    textFillCheckbox_ = new QCheckBox(KLLocalizedString("Fill"), root);
    textFillWell_ = new GVMiniColorWell(root);
    textStrokeCheckbox_ = new QCheckBox(KLLocalizedString("Stroke"), root);
    textStrokeWell_ = new GVMiniColorWell(root);
    strokeWidthField_ = numberField(root, this, "setTextStrokeWidthAction:", 40);
    strokeWidthField_->setFormatter(pixelFormatter());
    colorRow->addWidget(textFillCheckbox_);
    colorRow->addWidget(textFillWell_);
    colorRow->addSpacing(6);
    colorRow->addWidget(textStrokeCheckbox_);
    colorRow->addWidget(textStrokeWell_);
    colorRow->addWidget(strokeWidthField_);
    colorRow->addStretch();
    layout->addLayout(colorRow);
    // The connection is to clicked, which Qt emits for a user's click but not for setChecked(). So
    // updatePaletteForGraphic() can set the boxes to match a graphic without the change being
    // written back to the selection.
    QObject::connect(textFillCheckbox_, &QCheckBox::clicked, this,
                     [this] { textFillEnabledAction(textFillCheckbox_); });
    QObject::connect(textStrokeCheckbox_, &QCheckBox::clicked, this,
                     [this] { textStrokeEnabledAction(textStrokeCheckbox_); });

    // Path and circle text; anti-aliasing.
    pathTextControlView_ = new QWidget(root);
    auto *pathRow = new QHBoxLayout(pathTextControlView_);
    pathRow->setContentsMargins(0, 0, 0, 0);
    invertCheckbox_ = new QCheckBox(KLLocalizedString("Invert"), pathTextControlView_);
    // The third state is needed to show a selection in which some circle texts are inverted and
    // others are not. invertPathTextAction() makes sure that the user's click never leaves the box
    // in it.
    invertCheckbox_->setTristate(true);
    startOffsetLabel_ = new GVActionLabel(pathTextControlView_);
    startOffsetLabel_->setStringValue(KLLocalizedString("Start Offset"));
    startOffsetField_ = numberField(pathTextControlView_, this, "pathTextStartOffsetAction:");
    pathRow->addWidget(invertCheckbox_);
    pathRow->addStretch();
    pathRow->addWidget(startOffsetLabel_);
    pathRow->addWidget(startOffsetField_);
    layout->addWidget(pathTextControlView_);
    QObject::connect(invertCheckbox_, &QCheckBox::clicked, this,
                     [this] { invertPathTextAction(invertCheckbox_); });
    antiAliasCheckbox_ = new QCheckBox(KLLocalizedString("Anti-alias"), root);
    layout->addWidget(antiAliasCheckbox_);
    layout->addStretch();

    awakeFromNib();
}

void GVTextPaletteViewController::awakeFromNib() {
    observe();
    scaleSliderFieldsToSectedTextAreas();
    fontNameOthersField_->clear();
    textFillWell_->setDelegate(this);
    textStrokeWell_->setDelegate(this);
    // The two fields that showSpacing() leaves empty at zero. The placeholder then reads as the
    // value, telling the user that kerning or line height is left to the font.
    for (ns::TextField *field : {kernField_.data(), lineField_.data()})
        field->setPlaceholderText(KLLocalizedString("auto"));
    for (GVPaletteToggleButton *b : {boldButton_.data(), italicButton_.data(), underlineButton_.data()})
        b->setState(ns::Button::OffState);
    selectAlignmentWithTag(0);
    selectVerticalAlignmentWithTag(0);
    QObject::connect(antiAliasCheckbox_, &QCheckBox::clicked, this,
                     [this] { antiAliasCheckboxAction(antiAliasCheckbox_); });
    lineMetricsButton_->hide();
    lineMetricsButton_->setSelected(defaults().boolForKey(kDrawTextMetrics));
    // The switch is a shared preference, so another palette can change it. This observer keeps the
    // button in step, and the guarded pointer covers a call that arrives when the palette is gone.
    QPointer<GVTextPaletteViewController> self(this);
    lineMetricsToken_ =
        defaults().addObserverForKey(kDrawTextMetrics, [self](const QVariant &, const QVariant &value) {
            if (self && self->lineMetricsButton_) self->lineMetricsButton_->setSelected(value.toBool());
        });
    // The handler passes on the horizontal part of the drag only. The Shift key is read at each
    // call, so pressing or releasing it during the drag changes the step at once.
    startOffsetLabel_->setValueDragHandler([this](GVActionLabel *, QPointF offset, int phase) {
        startOffsetLabelDragged(phase, offset.x(), KLEventAdditions::onlyShiftKeyDown());
    });
}

// Everything is observed with no particular sender, so messages about other documents and palettes
// arrive as well and the handlers have to filter. The registrations are kept in observers_, which
// jettison() empties.
void GVTextPaletteViewController::observe() {
    auto &center = ns::NotificationCenter::defaultCenter();
    auto add = [&](const QString &name, std::function<void(const ns::Notification &)> handler) {
        observers_.emplace_back(center, center.addObserver(this, name, nullptr, std::move(handler)));
    };
    add(GVTextViewDidChangeSelectionNotification,
        [this](const ns::Notification &n) { textSelectionDidChange(n); });
    add(GVCanvasSelectionDidChangeNotification, [this](const ns::Notification &) { newGraphicSelected(); });
    add(GVShapeSelectionDidChangeNotification, [this](const ns::Notification &) { newGraphicSelected(); });
    add(kGraphicDidChange, [this](const ns::Notification &) {
        checkAASettings();
        // A selected text changed by other means (Undo, a script): the controls follow once the
        // change is over, one reload for a burst of changes.
        if (reloadPending_ || !setUp_) return;
        // Set before the timer starts, so of five changes in a row the first schedules a reload
        // and the other four return above. The anti-alias box is refreshed for each of them, since
        // that happens before the test.
        reloadPending_ = true;
        QPointer<GVTextPaletteViewController> self(this);
        // A zero delay runs the block when control returns to the event loop, after the code that
        // is changing the text has finished. Reading the attributes right here could catch the
        // text halfway through an edit.
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            // Cleared before the early return below. If it stayed set when reloads are suppressed,
            // no later change would ever schedule a reload again.
            self->reloadPending_ = false;
            if (self->isJettisoned() || self->suppressFontMenuReloads_) return;
            if (const auto attributes = self->selectedTextAreaTextAttributes())
                self->loadFontAttributes(*attributes);
        });
    });
    add(GVTextPaletteViewControllerSelectedFontDidChange,
        [this](const ns::Notification &n) { loadLastSelectedFontsIfNoTextBoxesSelected(n); });
}

// Lets go of the observers while the object may still live on for a while. The token is reset
// after its removal so that the destructor does not remove it a second time.
void GVTextPaletteViewController::jettison() {
    observers_.clear();
    if (lineMetricsToken_) defaults().removeObserver(lineMetricsToken_);
    lineMetricsToken_ = {};
    GVPaletteViewController::jettison();
}

void GVTextPaletteViewController::updateKeyAppearance(double alpha) {
    GVPaletteViewController::updateKeyAppearance(alpha);
    for (QWidget *w : std::initializer_list<QWidget *>{textFillWell_, textStrokeWell_, typographyButton_,
                                                       lineMetricsButton_})
        if (w) w->setWindowOpacity(alpha);
}

// ---- Targets ----

std::shared_ptr<GVLayer> GVTextPaletteViewController::selectedLayer() const {
    // An explicitly set layer comes first, then the tool palette's, then the document's current
    // layer. Once there is a tool palette its answer is final, even if it is null; the document is
    // asked only when there is no controller.
    if (auto layer = testLayer_.lock()) return layer;
    if (GVToolPaletteController *controller = paletteController()) return controller->selectedLayer();
    if (auto document = this->document()) return document->currentLayer();
    return nullptr;
}

// Null when the selected layer is of another kind. selectedGraphics() and currentTextAreas() are
// then empty, so the loops over the targets do nothing and just the controls and remembered values
// change.
std::shared_ptr<GVShapeLayer> GVTextPaletteViewController::shapeLayer() const {
    return std::dynamic_pointer_cast<GVShapeLayer>(selectedLayer());
}

std::vector<GVGraphicPtr> GVTextPaletteViewController::selectedGraphics() const {
    auto layer = shapeLayer();
    return layer ? layer->selectedGraphics() : std::vector<GVGraphicPtr>{};
}

// The texts among the selected graphics, in selection order. The order matters, because the first
// one supplies the values that the controls show and that the toggles compare against.
std::vector<std::shared_ptr<GVTextArea>> GVTextPaletteViewController::currentTextAreas() const {
    std::vector<std::shared_ptr<GVTextArea>> areas;
    for (const GVGraphicPtr &g : selectedGraphics())
        if (auto area = std::dynamic_pointer_cast<GVTextArea>(g)) areas.push_back(area);
    return areas;
}

bool GVTextPaletteViewController::selectionHoldsText() const {
    return !currentTextAreas().empty();
}

// Speaks for the first selected text only. With an editor open, a selection or caret inside the
// text gives the character at its start, and a caret at the end gives the typing attributes. In a
// text of 5 characters, position 2 reads character 2 and position 5 reads what would be typed
// next. Otherwise the first character of the contents counts, and an empty text has no answer.
std::optional<ns::AttributeDictionary> GVTextPaletteViewController::selectedTextAreaTextAttributes() const {
    const auto areas = currentTextAreas();
    if (areas.empty()) return std::nullopt;
    const auto &area = areas.front();
    if (GVTextView *editor = area->editor()) {
        const ns::Range selected = editor->selectedRange();
        const qsizetype length = editor->textStorage() ? editor->textStorage()->length() : 0;
        if (selected.location >= quint64(length)) {
            if (!editor->typingAttributes().isEmpty()) return editor->typingAttributes();
        } else {
            const auto attributes = editor->textStorage()->attributesAtIndex(qsizetype(selected.location));
            if (!attributes.isEmpty()) return attributes;
        }
    }
    if (area->contents().isEmpty()) return std::nullopt;
    return area->contents().attributesAtIndex(0);
}

QVariant GVTextPaletteViewController::currentTextAttributeOfName(const QString &name) const {
    const auto attributes = selectedTextAreaTextAttributes();
    return attributes ? attributes->value(name) : QVariant();
}

// ---- Applying a character attribute ----

void GVTextPaletteViewController::addTextAttribute(const QString &name, const QVariant &value,
                                                   bool applyToParagraph) {
    // An invalid value means that the attribute is to be removed. A text open in an editor changes
    // at its selection and in its typing attributes, a text without an editor changes throughout.
    for (const auto &area : currentTextAreas()) {
        area->didChange();
        ns::Range range = ns::makeRange(0, area->contents().length());
        GVTextView *editor = area->editor();
        bool done = false;
        if (editor && editor->textStorage()) {
            ns::TextStorage &storage = *editor->textStorage();
            range = clip(editor->selectedRange(), storage.length());
            // Kerning is stored on the character before the gap it widens, so with a bare caret it
            // goes to that character: a caret at 3 gives the range (2, 1). At position 0 there is
            // no such character, and just the typing attributes change.
            if (name == ns::KernAttributeName && range.length == 0 && range.location > 0)
                range = ns::makeRange(qsizetype(range.location) - 1, 1);
            // The paragraph range replaces whatever was chosen above, the kerning case included.
            // It comes from the editor unclipped, hence the second clip below.
            if (applyToParagraph) range = editor->rangeForUserParagraphAttributeChange();
            range = clip(range, storage.length());
            if (editor->shouldChangeTextInRange(range, QString())) {
                // Selection and typing attributes are read before the replacement and set again
                // after it, so that the user's selection stays put and the next typed character
                // keeps its other attributes.
                const ns::Range selected = editor->selectedRange();
                ns::AttributeDictionary typing = editor->typingAttributes();
                // With a bare caret there is nothing to replace, but the typing attributes below
                // still change. That is how pressing underline in an empty spot affects what is
                // typed next.
                if (range.length > 0) {
                    ns::MutableAttributedString copy(storage.attributedSubstringFromRange(range));
                    const ns::Range all = ns::makeRange(0, copy.length());
                    if (value.isValid())
                        copy.addAttribute(name, value, all);
                    else
                        copy.removeAttribute(name, all);
                    // Through the editor so that the change is one undoable step of the document.
                    editor->replaceCharactersInRange(range, copy, QString());
                    editor->setSelectedRange(selected);
                }
                if (value.isValid())
                    typing.insert(name, value);
                else
                    typing.remove(name);
                editor->setTypingAttributes(typing);
                done = true;
            }
        }
        if (!done) {
            // A text without an editor has no selection, so the range is still its full length.
            // The change is made on a copy and handed over in one piece with setContents().
            ns::MutableAttributedString copy(
                editor && editor->textStorage()
                    ? static_cast<const ns::AttributedString &>(*editor->textStorage())
                    : static_cast<const ns::AttributedString &>(area->contents()));
            range = clip(range, copy.length());
            if (range.length > 0) {
                if (value.isValid())
                    copy.addAttribute(name, value, range);
                else
                    copy.removeAttribute(name, range);
                area->setContents(copy);
            }
        }
        area->didChange();
    }
}

// ---- Applying a paragraph property ----

void GVTextPaletteViewController::setParagraphStyle(ParagraphProperty property, double value) {
    // The guard is static and so shared by all palettes: a change that leads back here through a
    // notification is ignored. It is cleared at the very end alone, so a return added anywhere
    // below would block paragraph changes for good unless it clears the flag too.
    static bool inSetParagraphStyle = false;
    if (inSetParagraphStyle) return;
    inSetParagraphStyle = true;
    auto change = [&](ns::ParagraphStyle &style) {
        switch (property) {
        case ParagraphProperty::LineSpacing:
            // Setting the minimum and the maximum alike gives lines of exactly this height. Zero
            // in both means no fixed height, which the field shows as "auto".
            style.minimumLineHeight = style.maximumLineHeight = value;
            break;
        case ParagraphProperty::ParagraphSpacing:
            style.paragraphSpacing = value;
            break;
        case ParagraphProperty::Alignment:
            style.alignment = ns::TextAlignment(int(value));
            break;
        }
    };
    for (const auto &area : currentTextAreas()) {
        GVTextView *editor = area->editor();
        if (!editor || !editor->textStorage()) {
            ns::MutableAttributedString copy(area->contents());
            if (copy.isEmpty()) continue;
            copy.beginEditing();
            // Goes run by run instead of setting one style over the whole text, because the runs
            // may differ in their other properties. With a centred run (0, 4) and a justified run
            // (4, 6), new line spacing leaves the first centred and the second justified.
            for (qsizetype i = 0; i < copy.length();) {
                ns::Range run;
                ns::ParagraphStyle style = styleOf(copy.attribute(ns::ParagraphStyleAttributeName, i, &run));
                // A run without length would leave the index where it is and the loop would never
                // end, so at least one character is taken.
                if (run.length == 0) run = ns::makeRange(i, 1);
                const qsizetype end = std::min(copy.length(), ns::rangeEnd(run));
                change(style);
                copy.addAttribute(ns::ParagraphStyleAttributeName, QVariant::fromValue(style),
                                  ns::makeRange(i, end - i));
                i = end;
            }
            copy.endEditing();
            area->setContents(copy);
            continue;
        }
        ns::TextStorage &storage = *editor->textStorage();
        // A storage with pending edits is in the middle of a change of its own. Replacing
        // characters in it now would interfere with that change, so this text is passed over.
        if (storage.editedMask() != 0) continue;
        const ns::Range range = clip(editor->rangeForUserParagraphAttributeChange(), storage.length());
        // The editor is asked only when there are characters to replace, and a refusal skips this
        // text. didChangeText() at the end of the loop body completes the change that this call
        // announces.
        if (range.length > 0 && !editor->shouldChangeTextInRange(range, QString())) continue;
        ns::ParagraphStyle typingStyle =
            styleOf(editor->typingAttributes().value(ns::ParagraphStyleAttributeName));
        if (range.length > 0) {
            ns::MutableAttributedString copy(storage.attributedSubstringFromRange(range));
            for (qsizetype i = 0; i < copy.length();) {
                ns::Range run;
                ns::ParagraphStyle style = styleOf(copy.attribute(ns::ParagraphStyleAttributeName, i, &run));
                if (run.length == 0) run = ns::makeRange(i, 1);
                const qsizetype end = std::min(copy.length(), ns::rangeEnd(run));
                change(style);
                copy.addAttribute(ns::ParagraphStyleAttributeName, QVariant::fromValue(style),
                                  ns::makeRange(i, end - i));
                // After the loop this holds the style of the last changed run, which becomes the
                // typing style, so text typed next gets the new alignment. For the two spacing
                // properties the typing attributes stay as they were.
                if (property == ParagraphProperty::Alignment) typingStyle = style;
                i = end;
            }
            const ns::Range selected = editor->selectedRange();
            const ns::AttributeDictionary typing = editor->typingAttributes();
            editor->replaceCharactersInRange(range, copy, QString());
            editor->setSelectedRange(selected);
            editor->setTypingAttributes(typing);
        } else if (property == ParagraphProperty::Alignment) {
            // An empty text has no characters to carry the alignment, so it is kept in the typing
            // style alone and takes effect with the first character typed.
            change(typingStyle);
        }
        if (property == ParagraphProperty::Alignment) {
            ns::AttributeDictionary typing = editor->typingAttributes();
            typing.insert(ns::ParagraphStyleAttributeName, QVariant::fromValue(typingStyle));
            editor->setTypingAttributes(typing);
        }
        editor->didChangeText();
    }
    inSetParagraphStyle = false;
}

// ---- Spacing values ----

double GVTextPaletteViewController::snappedSliderValue(double value, double zeroBelow) {
    // Makes zero easy to hit with a slider. With a limit of 2, 1.9 gives 0 and 2.4 gives 2; with a
    // limit of 1, 0.8 gives 0 where plain rounding would give 1. Negative values behave the same
    // way, so -2.5 gives -3.
    if (std::abs(value) < zeroBelow) return 0;
    return std::round(value); // halves away from zero
}

void GVTextPaletteViewController::showSpacing(ns::Slider *slider, ns::TextField *field, double value) {
    if (slider) slider->setDoubleValue(value);
    if (!field) return;
    // Zero kerning and zero line height are shown as an empty field, which brings up the "auto"
    // placeholder. For baseline and paragraph spacing zero is a real value and is shown as "0.00".
    const bool autoWhenZero = field == kernField_ || field == lineField_;
    field->setStringValue(autoWhenZero && value == 0 ? QString() : QString::number(value, 'f', 2));
}

// 0 kerning, 1 baseline, 2 line spacing, 3 paragraph spacing.
void GVTextPaletteViewController::applySpacing(int which, double value) {
    // The present value is taken from the first selected text, and a missing attribute or no text
    // at all counts as 0. The number given in which also indexes the three arrays at the end, so
    // all of these must keep the same order.
    double current = 0;
    switch (which) {
    case 0:
        current = currentTextAttributeOfName(ns::KernAttributeName).toDouble();
        break;
    case 1:
        current = currentTextAttributeOfName(ns::BaselineOffsetAttributeName).toDouble();
        break;
    case 2:
        current = styleOf(currentTextAttributeOfName(ns::ParagraphStyleAttributeName)).minimumLineHeight;
        break;
    case 3:
        current = styleOf(currentTextAttributeOfName(ns::ParagraphStyleAttributeName)).paragraphSpacing;
        break;
    }
    // loadFontAttributes() switches setUp_ off while it fills in the controls, so that showing a
    // text's value does not write it back. The small tolerance keeps an unchanged value from
    // making an edit and an undo step.
    if (setUp_ && std::abs(value - current) > 0.000001) {
        switch (which) {
        case 0:
            // Kerning within 0.01 of zero is removed instead of stored, which returns the text to
            // the font's own kerning. Baseline offset has no such case and is stored as given,
            // zero included.
            addTextAttribute(ns::KernAttributeName, std::abs(value) <= 0.01 ? QVariant() : QVariant(value),
                             false);
            break;
        case 1:
            addTextAttribute(ns::BaselineOffsetAttributeName, value, false);
            break;
        case 2:
            setParagraphStyle(ParagraphProperty::LineSpacing, value);
            break;
        case 3:
            setParagraphStyle(ParagraphProperty::ParagraphSpacing, value);
            break;
        }
    }
    static const QString keys[4] = {kLastKern, kLastBaseline, kLastLine, kLastParagraph};
    ns::Slider *sliders[4] = {kernSlider_, baselineSlider_, lineSlider_, paragraphSlider_};
    ns::TextField *fields[4] = {kernField_, baselineField_, lineField_, paragraphField_};
    // Done even when nothing was applied: with no text selected, the shown and remembered values
    // are all that a change affects.
    showSpacing(sliders[which], fields[which], value);
    defaults().setDouble(value, keys[which]);
}

void GVTextPaletteViewController::setKernSpacing(double value) {
    applySpacing(0, value);
}
void GVTextPaletteViewController::setBaselineOffset(double value) {
    applySpacing(1, value);
}
void GVTextPaletteViewController::setParaLineSpacing(double value) {
    applySpacing(2, value);
}
void GVTextPaletteViewController::setParaParagraphSpacing(double value) {
    applySpacing(3, value);
}

namespace {
// Slider values are snapped to whole numbers, typed ones are taken as they are, so 12.4 from the
// slider becomes 12 but stays 12.4 from the field. Any other sender counts as 0.
double senderValue(QObject *sender, double zeroBelow, bool *fromSlider = nullptr) {
    if (auto *s = qobject_cast<ns::Slider *>(sender)) {
        if (fromSlider) *fromSlider = true;
        return GVTextPaletteViewController::snappedSliderValue(s->doubleValue(), zeroBelow);
    }
    if (auto *f = qobject_cast<ns::TextField *>(sender)) return f->doubleValue();
    return 0;
}
} // namespace

void GVTextPaletteViewController::kernSpacingChangeAction(QObject *sender) {
    // The value is applied before the other palettes are told, because syncOpenFontPalettes()
    // reads the attributes back from the text. In the opposite order they would receive the old
    // value.
    setKernSpacing(senderValue(sender, 1));
    syncOpenFontPalettes(sender);
}
void GVTextPaletteViewController::baselineOffsetChangeAction(QObject *sender) {
    setBaselineOffset(senderValue(sender, 1));
    syncOpenFontPalettes(sender);
}
void GVTextPaletteViewController::paraLineSpacingChangeAction(QObject *sender) {
    setParaLineSpacing(senderValue(sender, 2));
    syncOpenFontPalettes(sender);
}
void GVTextPaletteViewController::paraParagraphSpacingChangeAction(QObject *sender) {
    setParaParagraphSpacing(senderValue(sender, 2));
    syncOpenFontPalettes(sender);
}

void GVTextPaletteViewController::resetTextSliderFromLabelAction(QObject *sender) {
    // A modifier turns the reset of one value into a reset of all four, whichever label was
    // clicked. Either Command or Control will do, but not with other modifiers held.
    const bool all =
        resetAllHeld_ || KLEventAdditions::onlyCommandKeyDown() || KLEventAdditions::onlyControlKeyDown();
    if (all) {
        setBaselineOffset(0);
        setKernSpacing(0);
        setParaLineSpacing(0);
        setParaParagraphSpacing(0);
    } else if (sender == kernLabel_) {
        setKernSpacing(0);
    } else if (sender == baselineLabel_) {
        setBaselineOffset(0);
    } else if (sender == lineResetLabel_) {
        setParaLineSpacing(0);
    } else if (sender == paragraphLabel_) {
        setParaParagraphSpacing(0);
    }
    syncOpenFontPalettes(sender);
}

void GVTextPaletteViewController::scaleSliderFieldsToSectedTextAreas() {
    // The slider limits grow with the largest font in the selected texts, and 24 points is the
    // least that counts. At 100 points kerning runs from -150 to 600, baseline from -500 to 500,
    // line spacing to 600 and paragraph spacing to 800. The lower ends of the last two stay at the
    // 0 set in loadView().
    double m = 24;
    for (const auto &area : currentTextAreas()) {
        const ns::TextStorage &text = area->contents();
        text.enumerateAttribute(ns::FontAttributeName, ns::makeRange(0, text.length()),
                                [&](const QVariant &v, ns::Range, bool *) {
                                    const ns::Font font = fontOf(v);
                                    if (!font.isNull()) m = std::max(m, font.pointSize());
                                });
    }
    const double kern = std::max(500.0, 6 * m), baseline = std::max(50.0, 5 * m);
    if (kernSlider_) kernSlider_->setMinValue(-kern / 4), kernSlider_->setMaxValue(kern);
    if (baselineSlider_) baselineSlider_->setMinValue(-baseline), baselineSlider_->setMaxValue(baseline);
    if (lineSlider_) lineSlider_->setMaxValue(std::max(100.0, 6 * m));
    if (paragraphSlider_) paragraphSlider_->setMaxValue(std::max(200.0, 8 * m));
}

// ---- Loading the controls ----

void GVTextPaletteViewController::loadFontAttributes(const ns::AttributeDictionary &attributes) {
    // Attributes without a font are not loaded at all: the controls keep what they show instead of
    // taking over half of a description.
    ns::Font font = fontOf(attributes.value(ns::FontAttributeName));
    if (font.isNull()) {
        ns::log(QStringLiteral("no font information in the selected text area"));
        return;
    }
    if (suppressFontMenuReloads_) return;
    updateSelectedFontsInfoField();
    // Text from a system whose hidden system families start with "." shows as "SF Pro Display" where
    // that family is installed (never on this desktop; such text keeps its own family otherwise).
    if (font.familyName().startsWith(QLatin1String(".SF")) ||
        font.familyName().startsWith(QLatin1String(".AppleSystemFallback"))) {
        const ns::Font shown = ns::Font::fontWithName(QStringLiteral("SF Pro Display"), font.pointSize());
        if (!shown.isNull() && shown.familyName() == QLatin1String("SF Pro Display")) {
            ns::log(QStringLiteral("Found font %1. Falling back to SF Pro Display").arg(font.fontName()));
            font = shown;
        }
    }
    const QString family = font.familyName();
    // A text may use a family that the menu does not list. It is added at the top so that it can
    // be selected and the menu shows the text's real family.
    if (!fontNameButton_->itemWithTitle(family)) fontNameButton_->insertItemWithTitle(family, 0);
    fontNameButton_->selectItemWithTitle(family);
    loadMembersForFont(font);
    fontSizeField_->setStringValue(QString::number(font.pointSize(), 'g', 6));

    // The controls show the text's values; nothing is applied here.
    const bool wasSetUp = setUp_;
    // With setUp_ off the four setters below only show and remember their values. The earlier
    // state is restored rather than set to true, because this method can also run before the
    // palette is ready.
    setUp_ = false;
    const ns::ParagraphStyle style = styleOf(attributes.value(ns::ParagraphStyleAttributeName));
    setParaLineSpacing(style.minimumLineHeight);
    setParaParagraphSpacing(style.paragraphSpacing);
    setKernSpacing(attributes.value(ns::KernAttributeName).toDouble());
    setBaselineOffset(attributes.value(ns::BaselineOffsetAttributeName).toDouble());
    setUp_ = wasSetUp;
    // Natural alignment has no button of its own and is shown as left, tag 0.
    selectAlignmentWithTag(style.alignment == ns::TextAlignment::Natural ? 0 : int(style.alignment));

    boldButton_->setState(font.traits() & ns::BoldFontMask ? ns::Button::OnState : ns::Button::OffState);
    italicButton_->setState(font.traits() & ns::ItalicFontMask ? ns::Button::OnState : ns::Button::OffState);
    underlineButton_->setState(attributes.contains(ns::UnderlineStyleAttributeName) &&
                                       attributes.value(ns::UnderlineStyleAttributeName).toInt() != 0
                                   ? ns::Button::OnState
                                   : ns::Button::OffState);
    // Bold and italic are offered only if some face of the family has the trait. In a family with
    // a regular and a bold face, bold can be clicked and italic is greyed out.
    bool hasBold = false, hasItalic = false;
    for (const ns::FontFace &face :
         ns::FontManager::sharedFontManager().availableMembersOfFontFamily(family)) {
        hasBold |= (face.traits & ns::BoldFontMask) != 0;
        hasItalic |= (face.traits & ns::ItalicFontMask) != 0;
    }
    boldButton_->setEnabled(hasBold);
    italicButton_->setEnabled(hasItalic);
    // Attributes without this key leave the vertical buttons as they are. For a selected graphic,
    // updatePaletteForGraphic() reads the setting from the text area itself.
    if (attributes.contains(kVerticalAlign))
        selectVerticalAlignmentWithTag(attributes.value(kVerticalAlign).toInt());
    scaleSliderFieldsToSectedTextAreas();
}

void GVTextPaletteViewController::textSelectionDidChange(const ns::Notification &notification) {
    auto *view = notification.objectAs<GVTextView>();
    if (!view) return;
    auto area = view->textArea();
    if (!area) return;
    // Only the editors of this palette's selection load into it.
    const auto areas = currentTextAreas();
    if (std::find(areas.begin(), areas.end(), area) == areas.end()) return;
    // The editor's typing attributes already match the new caret position or selection, so they
    // are what the controls show. If they are empty, the controls are left alone.
    if (!view->typingAttributes().isEmpty()) loadFontAttributes(view->typingAttributes());
}

void GVTextPaletteViewController::newGraphicSelected() {
    updateSelectedFontsInfoField();
    updateBezierView();
    const auto graphics = selectedGraphics();
    const bool anyBox =
        std::any_of(graphics.begin(), graphics.end(), [](const GVGraphicPtr &g) { return isBoxText(*g); });
    // Line spacing is offered with nothing selected, where it sets the value to remember, and with
    // at least one plain text box. A selection of circle text alone, or of a rectangle, greys it
    // out.
    const bool enable = graphics.empty() || anyBox;
    lineSlider_->setEnabled(enable);
    lineField_->setEnabled(enable);
    lineLabel_->setEnabled(enable);
    checkAASettings();
    // The controls follow the first selected graphic: its text's attributes, its colours and switches;
    // with nothing selected the size of the document's new text.
    if (!setUp_) return;
    if (!graphics.empty()) {
        if (const auto attributes = selectedTextAreaTextAttributes()) loadFontAttributes(*attributes);
        updatePaletteForGraphic(graphics.front());
    }
    updateFontSizeForCurrentDocument();
}

// The first selected text decides the check mark for all of them. Without a text the box is greyed
// but keeps its last state.
void GVTextPaletteViewController::checkAASettings() {
    const auto areas = currentTextAreas();
    antiAliasCheckbox_->setEnabled(!areas.empty());
    if (!areas.empty()) antiAliasCheckbox_->setChecked(areas.front()->shouldAntiAlias());
}

// Reads the choice back from the buttons. If none is on the answer is 0, the same as for left.
int GVTextPaletteViewController::paragraphAlignment() const {
    for (GVPaletteToggleButton *b :
         {alignJustified_.data(), alignRight_.data(), alignCenter_.data(), alignLeft_.data()})
        if (b && b->state() == ns::Button::OnState) return int(b->tag());
    return 0;
}

int GVTextPaletteViewController::verticalAlignment() const {
    for (GVPaletteToggleButton *b : {vTop_.data(), vMiddle_.data(), vBottom_.data()})
        if (b && b->state() == ns::Button::OnState) return int(b->tag());
    return 0;
}

GVPaletteToggleButton *GVTextPaletteViewController::alignButton(int tag) const {
    for (GVPaletteToggleButton *b :
         {alignLeft_.data(), alignCenter_.data(), alignRight_.data(), alignJustified_.data()})
        if (b && b->tag() == tag) return b;
    return nullptr;
}

GVPaletteToggleButton *GVTextPaletteViewController::verticalAlignButton(int tag) const {
    for (GVPaletteToggleButton *b : {vTop_.data(), vMiddle_.data(), vBottom_.data()})
        if (b && b->tag() == tag) return b;
    return nullptr;
}

// Each toggle flips on its own, so this is what turns the four into a single choice. It also
// switches a button back on if the user clicks the one that was already chosen. A tag without a
// button leaves all four off.
void GVTextPaletteViewController::selectAlignmentWithTag(int tag) {
    for (GVPaletteToggleButton *b :
         {alignLeft_.data(), alignCenter_.data(), alignRight_.data(), alignJustified_.data()})
        if (b) b->setState(b->tag() == tag ? ns::Button::OnState : ns::Button::OffState);
}

void GVTextPaletteViewController::selectVerticalAlignmentWithTag(int tag) {
    for (GVPaletteToggleButton *b : {vTop_.data(), vMiddle_.data(), vBottom_.data()})
        if (b) b->setState(b->tag() == tag ? ns::Button::OnState : ns::Button::OffState);
}

void GVTextPaletteViewController::setParagraphAlignment(QObject *sender) {
    auto *button = qobject_cast<ns::Button *>(sender);
    if (!button) return;
    const int tag = int(button->tag());
    // The alignment comes from the tag and not from the button's state, because a click on the
    // chosen button has just switched that button off.
    setParagraphStyle(ParagraphProperty::Alignment, tag);
    selectAlignmentWithTag(tag);
    syncOpenFontPalettes(sender);
}

void GVTextPaletteViewController::setVerticalAlignment(QObject *sender) {
    auto *button = qobject_cast<ns::Button *>(sender);
    if (!button) return;
    const int tag = int(button->tag());
    // Vertical alignment belongs to the text area as a whole, so it is set on the area directly,
    // without regard to a selection inside the text.
    for (const auto &area : currentTextAreas())
        area->setTextVerticalAlignment(tag);
    selectVerticalAlignmentWithTag(tag);
    syncOpenFontPalettes(sender);
}

// ---- Bold, italic, underline ----

void GVTextPaletteViewController::convertTraits(unsigned trait, bool add) {
    // Through the font manager's request to the window's chain: the canvas hands it to the shape
    // layer, which converts the edited text's selection or the selected texts.
    ns::FontManager &manager = ns::FontManager::sharedFontManager();
    QWidget *window = isViewLoaded() ? view()->window() : nullptr;
    if (add ? manager.addFontTrait(trait, window) : manager.removeFontTrait(trait, window)) return;
    // Nobody answered (no document window): the palette converts its targets itself.
    auto convert = [&manager, trait, add](const ns::Font &font) {
        return add ? manager.convertFontToHaveTrait(font, trait)
                   : manager.convertFontToNotHaveTrait(font, trait);
    };
    auto layer = shapeLayer();
    // The second argument is true for the one text that is being edited in its layer, so that the
    // area can tell the edited text from the merely selected ones.
    for (const auto &area : currentTextAreas())
        area->convertFonts(convert, layer && layer->editingGraphic() == area);
}

void GVTextPaletteViewController::fontAttributeDidChange(QObject *sender) {
    auto *button = qobject_cast<ns::Button *>(sender);
    if (!button) return;
    const qint64 tag = button->tag();
    if (tag < 0) {
        // A text edited in place underlines its selection; else the underline command of the window's
        // chain (the canvas hands it to the shape layer, which names the step); else the palette's own.
        if (editsTextInPlace() || !sendUnderlineThroughChain(sender)) {
            toggleUnderline();
            // Named here only when the palette made the change itself. When the command went
            // through the chain, the receiver has already named the step.
            if (selectionHoldsText()) setUndoName(KLLocalizedString("Underline"));
        }
    } else {
        bringCanvasForward();
        const ns::Font font = fontOf(currentTextAttributeOfName(ns::FontAttributeName));
        // The first text decides the direction for all targets: if its font is bold, bold is
        // removed everywhere, otherwise it is added. Without a text the font is null and the trait
        // is added.
        const bool has = !font.isNull() && (font.traits() & unsigned(tag));
        convertTraits(unsigned(tag), !has);
        if (selectionHoldsText())
            setUndoName(tag == ns::BoldFontMask ? KLLocalizedString("Bold") : KLLocalizedString("Italic"));
    }
    // The button has already flipped itself, but the conversion need not have succeeded, for
    // instance if the family has no such face. Reloading from the text shows what it really has
    // now.
    if (const auto attributes = selectedTextAreaTextAttributes()) loadFontAttributes(*attributes);
    syncOpenFontPalettes(sender);
}

bool GVTextPaletteViewController::editsTextInPlace() const {
    const auto layer = shapeLayer();
    if (!layer) return false;
    for (const auto &area : currentTextAreas())
        if (area->editor() && layer->editingGraphic() == area) return true;
    return false;
}

bool GVTextPaletteViewController::sendUnderlineThroughChain(QObject *sender) {
    static const QString action = QStringLiteral("underline:");
    QWidget *window = isViewLoaded() ? view()->window() : nullptr;
    for (const ns::ResponderLink &link : ns::responderChain(window ? window : ns::keyWindow())) {
        // The palette skips itself, or the command could come straight back to it. The first other
        // link that knows the action gets it, and its result is final even if it is false.
        if (link.object == this || !ns::linkRespondsToAction(link, action)) continue;
        if (link.responder) return link.responder->performAction(action, sender);
        return ns::sendAction(action, link.object, sender);
    }
    return false;
}

void GVTextPaletteViewController::toggleUnderline() {
    const QVariant current = currentTextAttributeOfName(ns::UnderlineStyleAttributeName);
    const bool on = current.isValid() && current.toInt() != 0;
    // Switching off removes the attribute instead of storing 0. The first text's state decides for
    // all selected texts.
    addTextAttribute(ns::UnderlineStyleAttributeName, on ? QVariant() : QVariant(1), false);
}

// ---- Text fill, stroke, colours, anti-aliasing ----

bool GVTextPaletteViewController::layerLockedAndNotUnlocked() const {
    // Without a layer nothing is locked and the caller goes on, which still lets the settings for
    // new graphics change. A true result means that the action must stop before it changes
    // anything.
    auto layer = selectedLayer();
    return layer && layer->checkIfLockedAndStopIfUnlockDeclined();
}

void GVTextPaletteViewController::textFillEnabledAction(QObject *) {
    if (layerLockedAndNotUnlocked()) return;
    const bool on = textFillCheckbox_->isChecked();
    for (const GVGraphicPtr &g : selectedGraphics())
        g->setTextDrawsFill(on);
    // The graphics that listen to the tool palette get the same switch, so the setting also takes
    // hold when nothing is selected.
    if (GVToolPaletteController *controller = paletteController())
        for (const GVGraphicPtr &g : controller->listeningGraphics())
            g->setTextDrawsFill(on);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVShapeSettingDidChangeNotification);
}

void GVTextPaletteViewController::textStrokeEnabledAction(QObject *) {
    if (layerLockedAndNotUnlocked()) return;
    const bool on = textStrokeCheckbox_->isChecked();
    for (const GVGraphicPtr &g : selectedGraphics())
        g->setTextDrawsStroke(on);
    if (GVToolPaletteController *controller = paletteController())
        for (const GVGraphicPtr &g : controller->listeningGraphics())
            g->setTextDrawsStroke(on);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVShapeSettingDidChangeNotification);
}

void GVTextPaletteViewController::setTextStrokeWidthAction(QObject *) {
    if (layerLockedAndNotUnlocked()) return;
    const double width = strokeWidthField_->doubleValue();
    for (const GVGraphicPtr &g : selectedGraphics())
        g->setTextStroke(width);
    // The tool palette's placeholder takes the width too, so the value is kept even with no
    // graphic selected.
    if (GVToolPaletteController *controller = paletteController())
        if (controller->placeholderGraphic()) controller->placeholderGraphic()->setTextStroke(width);
}

void GVTextPaletteViewController::antiAliasCheckboxAction(QObject *) {
    if (layerLockedAndNotUnlocked()) return;
    const bool on = antiAliasCheckbox_->isChecked();
    for (const GVGraphicPtr &g : selectedGraphics())
        g->setShouldAntiAlias(on);
    if (GVToolPaletteController *controller = paletteController())
        if (controller->placeholderGraphic()) controller->placeholderGraphic()->setShouldAntiAlias(on);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVShapeSettingDidChangeNotification);
}

void GVTextPaletteViewController::applyTextColor(bool stroke, const cg::Color &color) {
    if (layerLockedAndNotUnlocked()) return;
    const auto graphics = selectedGraphics();
    // Both questions are answered before the loop, because the loop itself switches strokes and
    // fills on. Asked inside it, they would be true after the first graphic and the rest would
    // stay off.
    const bool anyStroke = std::any_of(graphics.begin(), graphics.end(),
                                       [](const GVGraphicPtr &g) { return g->textDrawsStroke(); });
    const bool anyFill = std::any_of(graphics.begin(), graphics.end(),
                                     [](const GVGraphicPtr &g) { return g->textDrawsFill(); });
    for (const GVGraphicPtr &g : graphics) {
        if (stroke) {
            g->setTextStrokeColor(color);
            // Choosing a colour switches the stroke on only if no selected graphic has one, with a
            // width of at least 1 so that it can be seen: a width of 0 becomes 1, a width of 3
            // stays. If one of them already has a stroke, the others just take the colour.
            if (!anyStroke) {
                g->setTextDrawsStroke(true);
                g->setTextStroke(std::max(1.0, g->textStroke()));
            }
        } else {
            g->setTextFillColor(color);
            if (!anyFill) g->setTextDrawsFill(true);
        }
    }
    if (GVToolPaletteController *controller = paletteController())
        if (auto placeholder = controller->placeholderGraphic()) {
            if (stroke)
                placeholder->setTextStrokeColor(color);
            else
                placeholder->setTextFillColor(color);
        }
    if (!graphics.empty()) updatePaletteForGraphic(graphics.front());
}

void GVTextPaletteViewController::miniColorWellDidChangeColor(GVMiniColorWell *well) {
    applyTextColor(well == textStrokeWell_, well->color());
}

void GVTextPaletteViewController::miniColorWellDidClick(GVMiniColorWell *well, QMouseEvent *event) {
    if (!well) return;
    // True for exactly one of Control and Meta with neither Shift nor Alt. Holding both keys does
    // not count, nor does a call without an event.
    const bool ctrlOnly = event ? (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
                                      !(event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) &&
                                      (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) !=
                                          (Qt::ControlModifier | Qt::MetaModifier)
                                : false;
    const bool system = defaults().boolForKey(QStringLiteral("useSystemColorPicker"));
    GVToolPaletteController *controller = paletteController();
    // The modifier swaps the preferred picker for the other one. With the system picker off, a
    // plain click opens the palette's own picker and a Control click the shared panel; with it on,
    // it is the other way round.
    if (system != ctrlOnly) {
        // The shared colour panel: its changes reach the well through the palette's focused receiver.
        ++colorPanelOpens_;
        // The receiver is set before the panel is shown, so that a colour sent as the panel opens
        // already reaches this well.
        if (controller) controller->setFocusedColorReceiver(well);
        auto &services = GVWindowServices::shared();
        if (services.showColorPanel) services.showColorPanel(well->color());
        return;
    }
    ++colorPickerOpens_;
    if (!controller) return;
    QPointer<GVMiniColorWell> target(well);
    if (GVColorPickerController *picker = controller->showColorPickerForView(well, 2, well->color(), event))
        picker->setColorChangeAction([this, target](GVColorPickerController *, const cg::Color &color) {
            if (!target) return;
            // The well gets the colour first, because miniColorWellDidChangeColor() reads it back
            // from the well. The guarded pointer is needed since the picker may outlast the well.
            target->setColor(color);
            miniColorWellDidChangeColor(target);
        });
}

// Shows the graphic's values without applying any. It works for graphics of all kinds, but the
// vertical alignment is read from text areas alone.
void GVTextPaletteViewController::updatePaletteForGraphic(const GVGraphicPtr &graphic) {
    if (!graphic) return;
    strokeWidthField_->setStringValue(QString::number(graphic->textStroke(), 'g', 6));
    textStrokeWell_->setColor(graphic->textStrokeColor());
    textFillWell_->setColor(graphic->textFillColor());
    textFillCheckbox_->setChecked(graphic->textDrawsFill());
    textStrokeCheckbox_->setChecked(graphic->textDrawsStroke());
    if (auto area = std::dynamic_pointer_cast<GVTextArea>(graphic))
        selectVerticalAlignmentWithTag(area->textVerticalAlignment());
    updateBezierView();
}

// ---- Path and circle text ----

void GVTextPaletteViewController::updateBezierView() {
    std::vector<std::shared_ptr<GVCircleText>> circles;
    std::vector<std::shared_ptr<GVBezierText>> paths;
    for (const GVGraphicPtr &g : selectedGraphics()) {
        if (auto c = std::dynamic_pointer_cast<GVCircleText>(g)) circles.push_back(c);
        if (auto p = std::dynamic_pointer_cast<GVBezierText>(g)) paths.push_back(p);
    }
    // With neither kind of text selected the controls are greyed and keep their last contents.
    if (circles.empty() && paths.empty()) {
        startOffsetField_->setEnabled(false);
        invertCheckbox_->setEnabled(false);
        return;
    }
    invertCheckbox_->setEnabled(!circles.empty());
    const auto inverted =
        std::count_if(circles.begin(), circles.end(), [](const auto &c) { return c->invert(); });
    // Of three circle texts, none inverted gives an empty box, three a checked one, and one or two
    // the mixed state. With path texts only, the count is 0 and the box is empty as well as
    // greyed.
    invertCheckbox_->setCheckState(inverted == 0                        ? Qt::Unchecked
                                   : size_t(inverted) == circles.size() ? Qt::Checked
                                                                        : Qt::PartiallyChecked);
    startOffsetField_->setEnabled(!paths.empty());
    if (!paths.empty())
        startOffsetField_->setStringValue(QString::number(paths.front()->startOffset(), 'g', 8));
}

// A tristate box in Qt steps from unchecked to mixed to checked. A click on an empty box therefore
// arrives here as mixed and has to be turned into checked, or the user would need two clicks to
// invert the text.
void GVTextPaletteViewController::invertPathTextAction(QObject *) {
    // A click on the mixed state makes it on.
    if (invertCheckbox_->checkState() == Qt::PartiallyChecked) invertCheckbox_->setCheckState(Qt::Checked);
    const bool on = invertCheckbox_->checkState() == Qt::Checked;
    for (const GVGraphicPtr &g : selectedGraphics())
        if (auto c = std::dynamic_pointer_cast<GVCircleText>(g)) c->setInvert(on);
    updateBezierView();
}

void GVTextPaletteViewController::pathTextStartOffsetAction(QObject *) {
    const double offset = startOffsetField_->doubleValue();
    for (const GVGraphicPtr &g : selectedGraphics())
        if (auto p = std::dynamic_pointer_cast<GVBezierText>(g)) p->setStartOffset(offset);
}

// Phase 0 is the press and phase 1 a movement; others are ignored. The distance counts from the
// press and is added to the offset noted then, so repeated calls do not add up. From 20, a drag of
// 5 gives 25, or 70 with Shift alone held.
void GVTextPaletteViewController::startOffsetLabelDragged(int phase, double dx, bool shiftOnly) {
    if (phase == 0) {
        startOffsetAtPress_ = startOffsetField_->doubleValue();
        return;
    }
    if (phase != 1) return;
    startOffsetField_->setDoubleValue(startOffsetAtPress_ + (shiftOnly ? 10 * dx : dx));
    pathTextStartOffsetAction(startOffsetLabel_);
}

// ---- Typography and line metrics ----

void GVTextPaletteViewController::showTypography(QObject *) {
    // The desktop's font panel has no typography panel to toggle.
}

void GVTextPaletteViewController::toggleLineMetrics(QObject *) {
    const bool on = !defaults().boolForKey(kDrawTextMetrics);
    // Writing the preference also reaches the observer set up in awakeFromNib(), and so the
    // buttons of other palettes. The selected graphics are then told that they changed, so that
    // they are drawn with the new setting.
    defaults().setBool(on, kDrawTextMetrics);
    lineMetricsButton_->setSelected(on);
    lineMetricsButton_->update();
    for (const GVGraphicPtr &g : selectedGraphics())
        g->didChange();
}

// ---- Keeping palettes alike ----

void GVTextPaletteViewController::syncOpenFontPalettes(QObject *sender) {
    // Called at the end of the actions, when the text has its new values. With no text selected,
    // the values shown in this palette are sent instead.
    if (!sender) return;
    std::optional<ns::AttributeDictionary> attributes = selectedTextAreaTextAttributes();
    if (!attributes) attributes = textAttributesFromPalette();
    QVariantMap info;
    if (attributes) info.insert(QStringLiteral("attributes"), QVariant::fromValue(*attributes));
    ns::NotificationCenter::defaultCenter().postNotificationName(
        GVTextPaletteViewControllerSelectedFontDidChange, this, info);
}

void GVTextPaletteViewController::loadLastSelectedFontsIfNoTextBoxesSelected(
    const ns::Notification &notification) {
    // Three cases are dropped: the palette's own message, a palette that has a selected text of
    // its own to show, and a message without attributes.
    if (notification.object() == this) return;
    if (selectionHoldsText()) return;
    const QVariant v = notification.userInfo().value(QStringLiteral("attributes"));
    if (!v.canConvert<ns::AttributeDictionary>()) return;
    // Copying another palette's values must not pull this palette's canvas window to the front.
    // The old value is restored instead of cleared, in case the flag was already set by a caller.
    const bool wasSuppressed = suppressBringCanvasForward_;
    suppressBringCanvasForward_ = true;
    loadFontAttributes(v.value<ns::AttributeDictionary>());
    suppressBringCanvasForward_ = wasSuppressed;
}

// ---- Window and undo ----

void GVTextPaletteViewController::bringCanvasForward() {
    if (suppressBringCanvasForward_) return;
    raiseCanvasWindow();
}

void GVTextPaletteViewController::raiseCanvasWindow() {
    ++canvasRaises_;
    // The window of the selected layer's canvas becomes the key window, in front.
    auto layer = shapeLayer();
    // The canvas is reached through the layer's services and need not be a widget. Without a layer
    // or a window nothing is raised, though the call has been counted.
    auto *canvas = layer ? dynamic_cast<QWidget *>(layer->canvasServices()) : nullptr;
    if (QWidget *window = canvas ? canvas->window() : nullptr) {
        window->raise();
        window->activateWindow();
    }
}

void GVTextPaletteViewController::setUndoName(const QString &name) {
    // The current document is preferred and the palette's own is the fallback. The name applies to
    // the step that was just made, so this has to be called after the change.
    auto document = currentDocument();
    if (!document) document = this->document();
    if (document && document->undoManager()) document->undoManager()->setActionName(name);
}
