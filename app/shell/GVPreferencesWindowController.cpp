/*
 * Builds the preferences window: every pane is made hidden in the constructor and later shown one
 * at a time under a toolbar. Toolbar actions arrive at the load methods, which refresh their
 * controls and go through showPane to loadPrefsView, where the window is resized and the panes
 * cross-fade. Controls either are bound to a preference key or write it in an action method, and
 * observers of some keys update dependent controls or announce a restart. One flag for the whole
 * process marks a running switch, and requests made meanwhile wait. Conversions between key
 * sequences and stored hot-key combos are here too.
 */
#include "shell/GVPreferencesWindowController.h"
#include "shell/GVURLHandler.h"

#include "ae/AppleEvent.h"
#include "cg/ColorSpace.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/GVPaletteToggleButton.h"
#include "foundation/GVProfile.h"
#include "foundation/KLAlert.h"
#include "foundation/KLColorArchive.h"
#include "foundation/KLSystemInformation.h"
#include "ns/Animation.h"
#include "ns/Binding.h"
#include "ns/ColorPanel.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"
#include "ns/View.h"
#include "shell/GVApplication.h"
#include "shell/GVShellInfo.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by all instances of the window. It is set when loadPrefsView starts a switch and cleared
// by the animation's completion or by the destructor; while it is set, loadPrefsView queues
// requests instead of running them.
bool &switchingPanes() {
    static bool flag = false;
    return flag;
}
// Empty means that the real keyboard is asked. A value with no flags is something else: it states
// that no modifier is held.
std::optional<Qt::KeyboardModifiers> &modifierOverride() {
    static std::optional<Qt::KeyboardModifiers> flags;
    return flags;
}

ns::UserDefaults &prefs() {
    return ns::UserDefaults::standardUserDefaults();
}

// A missing or unreadable image gives a grey square, so the button still has something to show.
// The proportions are kept: a 128 by 64 image becomes 64 by 32.
QImage iconImage(const QString &name) {
    QImage image(GVResourcesFolder() + QStringLiteral("/images/") + name);
    if (image.isNull()) {
        image = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
    }
    return image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// One toolbar pane. The identifier serves both as the toolbar item's identifier and as the pane's
// name in panes_, so the two must stay equal.
struct PaneEntry {
    const char *identifier, *label, *toolTip, *image, *action, *title;
};
// The order here is the order of the toolbar items. Panes such as Hotkey, Hidden and HiddenFussy
// have no entry and therefore no toolbar item. Each action string has to name one of the load
// methods below.
const PaneEntry PaneTable[] = {
    {"General", "General", "General Preferences", "prefs_general", "loadGeneralPrefs:", "General"},
    {"Appearance", "Appearance", "Appearance Preferences", "prefs_appearance",
     "loadAppearancePrefs:", "Appearance"},
    {"Guides", "Guides", "Guides", "prefs_guides", "loadGuidesPrefs:", "Guides"},
    {"Advanced", "Advanced", "Advanced Preferences", "prefs_advanced", "loadAdvancedPrefs:", "Advanced"},
    {"Fussy", "Fussy", "Fussy Stuff", "prefs_fussy", "loadFussyPrefs:", "Fussy Stuff"},
    {"Halvik", "Halvik", "The Creator's Personal Preferences", "prefs_halvik",
     "loadHalvikPrefs:", "Halvik Mode"},
};

// Title and preference key of each row in the hidden fussy pane. buildFussyPrefsView makes one
// checkbox for each pair and shows the key as its tool tip.
const std::pair<const char *, const char *> FussyRows[] = {
    {"Small Tools Palette", "smallFloatingToolsPalette"},
    {"Glass Tool Palette", "glassToolPalette"},
    {"Glass Inspector Palette", "glassInspectorPalette"},
    {"Canvas Split View Overscroll", "canvasSplitViewOverscroll"},
    {"Split Views to Window Top", "splitViewsToTopOfWindow"},
    {"Unified Title and Toolbar", "unifiedTitleAndToolbar"},
    {"Compact toolbar", "compactToolbar"},
    {"Non-Toolbar Inspector Switcher", "hideInspectorsToolbar"},
};

// Width of each pane as built and the least width a pane switch gives the window.
constexpr int PaneWidth = 520;
constexpr int FiddlyHeight = 300;
// The height taken off the Fussy pane when its renderer and backing rows are removed: 300 - 74
// leaves 226.
constexpr int RenderOptionsHeight = 74;

// The platform key codes of the keys a hot key may use.
const std::pair<Qt::Key, int> KeyCodes[] = {
    {Qt::Key_A, 0},       {Qt::Key_S, 1},          {Qt::Key_D, 2},
    {Qt::Key_F, 3},       {Qt::Key_H, 4},          {Qt::Key_G, 5},
    {Qt::Key_Z, 6},       {Qt::Key_X, 7},          {Qt::Key_C, 8},
    {Qt::Key_V, 9},       {Qt::Key_B, 11},         {Qt::Key_Q, 12},
    {Qt::Key_W, 13},      {Qt::Key_E, 14},         {Qt::Key_R, 15},
    {Qt::Key_Y, 16},      {Qt::Key_T, 17},         {Qt::Key_1, 18},
    {Qt::Key_2, 19},      {Qt::Key_3, 20},         {Qt::Key_4, 21},
    {Qt::Key_6, 22},      {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
    {Qt::Key_9, 25},      {Qt::Key_7, 26},         {Qt::Key_Minus, 27},
    {Qt::Key_8, 28},      {Qt::Key_0, 29},         {Qt::Key_BracketRight, 30},
    {Qt::Key_O, 31},      {Qt::Key_U, 32},         {Qt::Key_BracketLeft, 33},
    {Qt::Key_I, 34},      {Qt::Key_P, 35},         {Qt::Key_Return, 36},
    {Qt::Key_L, 37},      {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39},
    {Qt::Key_K, 40},      {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42},
    {Qt::Key_Comma, 43},  {Qt::Key_Slash, 44},     {Qt::Key_N, 45},
    {Qt::Key_M, 46},      {Qt::Key_Period, 47},    {Qt::Key_Tab, 48},
    {Qt::Key_Space, 49},  {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51},
    {Qt::Key_Escape, 53}, {Qt::Key_F5, 96},        {Qt::Key_F6, 97},
    {Qt::Key_F7, 98},     {Qt::Key_F3, 99},        {Qt::Key_F8, 100},
    {Qt::Key_F9, 101},    {Qt::Key_F11, 103},      {Qt::Key_F10, 109},
    {Qt::Key_F12, 111},   {Qt::Key_F4, 118},       {Qt::Key_F2, 120},
    {Qt::Key_F1, 122},
};
// Separate bits, so a combination is their sum: Command with Shift is 256 + 512 = 768. The values
// are stored in the preference, so changing one would alter the meaning of combos already saved.
constexpr int CommandMask = 256, ShiftMask = 512, OptionMask = 2048, ControlMask = 4096;

} // namespace

// Takes the first chord of the sequence and ignores later ones. Ctrl+Shift+A becomes key code 0
// with modifiers 768. Since 0 is a real key code, -1 is what stands for no key.
QVariantMap GVHotKeyComboFromKeySequence(const QKeySequence &sequence) {
    if (sequence.isEmpty()) return {{"keyCode", -1}, {"modifiers", 0}};
    const QKeyCombination combination = sequence[0];
    int code = -1;
    // A key that is not in the table leaves the code at -1, and hotKeySheetDidEndWithReturnCode
    // then does not store the combo.
    for (const auto &[key, value] : KeyCodes)
        if (key == combination.key()) code = value;
    int modifiers = 0;
    const Qt::KeyboardModifiers flags = combination.keyboardModifiers();
    // Ctrl plays the part of Command in this program, so it maps to the Command bit and the Meta
    // key takes the Control bit. GVKeySequenceFromHotKeyCombo must mirror these four lines.
    if (flags & Qt::ControlModifier) modifiers |= CommandMask;
    if (flags & Qt::ShiftModifier) modifiers |= ShiftMask;
    if (flags & Qt::AltModifier) modifiers |= OptionMask;
    if (flags & Qt::MetaModifier) modifiers |= ControlMask;
    return {{"keyCode", code}, {"modifiers", modifiers}};
}

// The reverse of GVHotKeyComboFromKeySequence. Key code 49 with modifiers 2304, which is 2048 +
// 256, gives Ctrl+Alt+Space. An unknown code gives an empty sequence.
QKeySequence GVKeySequenceFromHotKeyCombo(const QVariantMap &combo) {
    // The fallback has to be -1, because a missing entry read as 0 would turn into the A key.
    const int code = combo.value("keyCode", -1).toInt();
    const int mask = combo.value("modifiers").toInt();
    for (const auto &[key, value] : KeyCodes)
        if (value == code) {
            Qt::KeyboardModifiers flags;
            if (mask & CommandMask) flags |= Qt::ControlModifier;
            if (mask & ShiftMask) flags |= Qt::ShiftModifier;
            if (mask & OptionMask) flags |= Qt::AltModifier;
            if (mask & ControlMask) flags |= Qt::MetaModifier;
            return QKeySequence(QKeyCombination(flags, key));
        }
    return {};
}

// Without an override this asks the window system for the keys held at this moment, not for the
// state at the last event Qt delivered. That matters when the window is opened by something other
// than a key or mouse event.
Qt::KeyboardModifiers GVPreferencesWindowController::modifierFlags() {
    return modifierOverride().value_or(QGuiApplication::queryKeyboardModifiers());
}

// The override is static, so it outlives the window and applies until it is set again. Passing an
// empty optional returns to the real keyboard.
void GVPreferencesWindowController::setModifierFlagsForTesting(std::optional<Qt::KeyboardModifiers> flags) {
    modifierOverride() = flags;
}

bool GVPreferencesWindowController::isSwitchingPanes() {
    return switchingPanes();
}

// The order matters. content_ must exist before the first makePane, which uses it as parent, and
// the panes must be built before observeDefaults, whose reactions touch their widgets.
GVPreferencesWindowController::GVPreferencesWindowController(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("GVPreferencesWindow"));
    // Closing this window does not count towards quitting the application when its last window
    // closes, and leaving it open does not prevent that either.
    setAttribute(Qt::WA_QuitOnClose, false);
    toolbar_ = new ns::Toolbar(QStringLiteral("OrviaPrefs"), this);
    toolbar_->setDelegate(this);
    content_ = new QWidget(this);
    buildGeneralPane();
    buildAppearancePane();
    makePane(QStringLiteral("Guides"), 160);
    buildAdvancedPane();
    buildFiddlyPane();
    buildHalvikPane();
    buildHotkeyPane();
    // Reached by holding Option while choosing Advanced; see loadAdvancedPrefs.
    auto *hidden = makePane(QStringLiteral("Hidden"), 120);
    auto *reset = new QPushButton(tr("Reset All Preferences…"), hidden);
    reset->move(20, 20);
    connect(reset, &QPushButton::clicked, this, [this] { resetPrefences(this); });
    auto *hiddenFussy = makePane(QStringLiteral("HiddenFussy"), 60);
    // A template that supplies the position and size of the first row. buildFussyPrefsView hides
    // it and lays out the real checkboxes from its geometry.
    fussyProtoCheckbox_ = new QCheckBox(QStringLiteral("Prototype"), hiddenFussy);
    fussyProtoCheckbox_->setGeometry(20, 20, 300, 20);
    observeDefaults();
    // A provisional size. The first pane shown sets the height without animation.
    resize(PaneWidth, 200);
}

// The panes are children of content_ and are still alive here, because Qt deletes child widgets
// later, in the base class destructor. That is why their animations can still be ended in this
// body.
GVPreferencesWindowController::~GVPreferencesWindowController() {
    for (const auto &token : observers_)
        prefs().removeObserver(token);
    // A switch still running ends here: its animations stop and the next window may switch at once.
    for (QWidget *pane : std::as_const(panes_))
        ns::animator::setAlphaValue(pane, 1, ns::animator::Timing::Immediate);
    ns::animator::setFrame(this, ns::frame(this), ns::animator::Timing::Immediate);
    // The flag is shared by the process, so leaving it set would make the next window queue its
    // first pane instead of showing it.
    switchingPanes() = false;
}

// The guarded pointer turns null when the window is destroyed, so the next call builds a new one.
// The window has no parent, and hence no Qt object that deletes it.
GVPreferencesWindowController *GVPreferencesWindowController::sharedController() {
    static QPointer<GVPreferencesWindowController> shared;
    if (!shared) shared = new GVPreferencesWindowController;
    return shared;
}

// Creates a hidden pane owned by content_ and files it under its name, which is how showPane finds
// it. Names must be unique, since a second pane with the same name would take the first one's
// place in panes_.
QWidget *GVPreferencesWindowController::makePane(const QString &name, int height) {
    auto *pane = new QWidget(content_);
    pane->setObjectName(name);
    pane->resize(PaneWidth, height);
    pane->hide();
    panes_.insert(name, pane);
    return pane;
}

void GVPreferencesWindowController::buildGeneralPane() {
    QWidget *pane = makePane(QStringLiteral("General"), 200);
    auto *layout = new QFormLayout(pane);
    showPixelGridCheckbox_ = new QCheckBox(tr("Show pixel grid when zoomed in"), pane);
    layout->addRow(showPixelGridCheckbox_);
    // A bound control needs no action method. The redraw after a change comes from the observer of
    // showPixelGrid in observeDefaults, so it also follows changes made elsewhere.
    ns::bind(showPixelGridCheckbox_, ns::ValueBinding,
             &ns::UserDefaultsController::sharedUserDefaultsController(),
             QStringLiteral("values.showPixelGrid"));
    autosaveBehaviorOptions_ = new ns::PopUpButton(pane);
    // The tags are indexes into the table of stored words in autosaveBehaviorChangeAction, so both
    // lists must keep the same order.
    for (const auto &[title, tag] : {std::pair{tr("Off"), 0},
                                     {tr("Native Orvia images (.orvia)"), 1},
                                     {tr("All images (.png, .jpeg, .etc)"), 2}})
        autosaveBehaviorOptions_->addItemWithTitle(title)->setTag(tag);
    const QString autosave = prefs().stringForKey("autosaveBehavior");
    // The preference holds a word, not the tag. Anything other than "off" and "all", including a
    // missing value, shows the native format with tag 1.
    autosaveBehaviorOptions_->selectItemWithTag(autosave == "off" ? 0 : autosave == "all" ? 2 : 1);
    connect(autosaveBehaviorOptions_, &ns::PopUpButton::activated, this,
            [this] { autosaveBehaviorChangeAction(autosaveBehaviorOptions_); });
    layout->addRow(tr("Autosave:"), autosaveBehaviorOptions_);
}

void GVPreferencesWindowController::buildAppearancePane() {
    QWidget *pane = makePane(QStringLiteral("Appearance"), 240);
    auto *layout = new QFormLayout(pane);
    mojaveAppearancePopUp_ = new ns::PopUpButton(pane);
    // The second part of each pair is the exact string written to the preference by
    // updateMojaveAppearanceAction.
    for (const auto &[title, value] :
         {std::pair{tr("System"), "system"}, {tr("Light"), "aqua"}, {tr("Dark"), "darkAqua"}})
        mojaveAppearancePopUp_->addItemWithTitle(title)->setRepresentedObject(QString::fromLatin1(value));
    QString appearance = prefs().stringForKey("mojaveAppearance");
    mojaveAppearancePopUp_->setSelectedObject(appearance.isEmpty() ? QStringLiteral("system") : appearance);
    // A stored word that matches no item leaves nothing selected. The menu then shows System, but
    // the preference itself is not rewritten.
    if (!mojaveAppearancePopUp_->selectedItem()) mojaveAppearancePopUp_->selectItemAtIndex(0);
    connect(mojaveAppearancePopUp_, &ns::PopUpButton::activated, this,
            [this] { updateMojaveAppearanceAction(mojaveAppearancePopUp_); });
    layout->addRow(tr("Appearance:"), mojaveAppearancePopUp_);

    canvasLayoutPopUp_ = new ns::PopUpButton(pane);
    canvasLayoutPopUp_->addItemWithTitle(tr("Standard"))->setTag(0);
    canvasLayoutPopUp_->addItemWithTitle(tr("Edge-to-edge"))->setTag(1);
    // Bound through the tag, so the preference holds 0 or 1. A change also reaches the observer of
    // canvasLayout, which enables or disables the tabs menu and the glass checkbox.
    ns::bind(canvasLayoutPopUp_, QStringLiteral("selectedTag"),
             &ns::UserDefaultsController::sharedUserDefaultsController(),
             QStringLiteral("values.canvasLayout"));
    layout->addRow(tr("Canvas layout:"), canvasLayoutPopUp_);

    tabsBehaviorPopup_ = new ns::PopUpButton(pane);
    for (const auto &[title, value] : {std::pair{tr("System"), 0}, {tr("Always"), 1}, {tr("Never"), 2}})
        tabsBehaviorPopup_->addItemWithTitle(title)->setRepresentedObject(value);
    tabsBehaviorPopup_->setSelectedObject(int(prefs().integerForKey("windowTabsBehavior")));
    connect(tabsBehaviorPopup_, &ns::PopUpButton::activated, this,
            [this] { tabBehaviorChangeAction(tabsBehaviorPopup_); });
    layout->addRow(tr("Window tabs:"), tabsBehaviorPopup_);
    tabsDisabledWarningTextField_ = new QLabel(pane);
    layout->addRow(tabsDisabledWarningTextField_);

    liquidGlassButton_ = new QCheckBox(tr("Glass palettes"), pane);
    ns::bind(liquidGlassButton_, ns::ValueBinding,
             &ns::UserDefaultsController::sharedUserDefaultsController(),
             QStringLiteral("values.palettesUseLiquidGlass"));
    layout->addRow(liquidGlassButton_);
    // These two calls need the tabs menu, its warning label and the glass checkbox, so they come
    // after the last of them is made.
    updateTabsBehaviorAvailability();
    updateLGPaletteAvailability();
}

// The install button gets its text in loadAdvancedPrefs rather than here, since the state of the
// tool can change between two visits to the pane.
void GVPreferencesWindowController::buildAdvancedPane() {
    QWidget *pane = makePane(QStringLiteral("Advanced"), 260);
    auto *layout = new QFormLayout(pane);
    defaultWorkingColorSpacePopUpButton_ = new ns::PopUpButton(pane);
    // No working space is stored as the word "null", not as an absent preference. A stored value
    // that matches no item shows the first one, None.
    for (const auto &[title, value] : {std::pair{"None", "null"},
                                       {"Linear Light (Painterly)", "genericRGBLinear"},
                                       {"Generic RGB", "genericRGB"}})
        defaultWorkingColorSpacePopUpButton_->addItemWithTitle(QString::fromLatin1(title))
            ->setRepresentedObject(QString::fromLatin1(value));
    defaultWorkingColorSpacePopUpButton_->setSelectedObject(prefs().stringForKey("defaultWorkingColorSpace"));
    if (!defaultWorkingColorSpacePopUpButton_->selectedItem())
        defaultWorkingColorSpacePopUpButton_->selectItemAtIndex(0);
    connect(defaultWorkingColorSpacePopUpButton_, &ns::PopUpButton::activated, this,
            [this] { defaultWorkingColorSpacePopUpButtonChanged(defaultWorkingColorSpacePopUpButton_); });
    layout->addRow(tr("Working colour space:"), defaultWorkingColorSpacePopUpButton_);

    defaultColorSpacePopUpButton_ = new ns::PopUpButton(pane);
    layout->addRow(tr("Default RGB profile:"), defaultColorSpacePopUpButton_);
    // Each profile has two items, its name and, as the Option alternate, its full path. Choosing
    // the path goes through the variant that rebuilds the menu afterwards.
    connect(defaultColorSpacePopUpButton_, &ns::PopUpButton::activated, this, [this](ns::MenuItem *item) {
        if (item && item->isAlternate())
            colorSpacePopUpFullPathDidChangeAction(item);
        else
            colorSpacePopUpDidChangeAction(item);
    });
    loadColorProfilesToPopup();

    backgroundColorWell_ = new ns::ColorWell(pane);
    // A missing or unreadable archive gives an invalid colour, which falls back to black.
    cg::Color archived = klColorFromArchivedData(prefs().dataForKey("fullScreenBackgroundColor"), {});
    QColor color = archived.isValid() ? archived.toQColor() : QColor(Qt::black);
    // The well gets an opaque colour whatever alpha the archive held.
    color.setAlphaF(1.0);
    backgroundColorWell_->setColor(color);
    backgroundColorWell_->setTarget(this);
    backgroundColorWell_->setAction(QStringLiteral("fullScreenBackgroundColorChanged:"));
    // This is the starting state. Later changes of fullScreenChangesColor arrive through the
    // observer in observeDefaults.
    backgroundColorWell_->setEnabled(prefs().boolForKey("fullScreenChangesColor"));
    layout->addRow(tr("Full-screen background:"), backgroundColorWell_);

    orviaToolInstallButton_ = new QPushButton(pane);
    orviaToolInstallProgressSpinner_ = new QProgressBar(pane);
    // A range of 0 to 1 is the idle state. installOrviaToolAction sets 0 to 0, which Qt draws as a
    // busy indicator without a known end.
    orviaToolInstallProgressSpinner_->setRange(0, 1);
    orviaToolInstallProgressSpinner_->setTextVisible(false);
    orviaToolInstallProgressSpinner_->setFixedWidth(32);
    orviaToolInstallProgressSpinner_->hide();
    connect(orviaToolInstallButton_, &QPushButton::clicked, this,
            [this] { installOrviaToolAction(orviaToolInstallButton_); });
    auto *row = new QHBoxLayout;
    row->addWidget(orviaToolInstallButton_);
    row->addWidget(orviaToolInstallProgressSpinner_);
    layout->addRow(row);

    checkForBetaUpdatesButton_ = new QCheckBox(tr("Check for beta versions"), pane);
    // Connected to clicked, not toggled: setChecked in updateBetaUpdatesButton does not emit
    // clicked, so refreshing the box neither writes the preference nor starts an update check.
    connect(checkForBetaUpdatesButton_, &QCheckBox::clicked, this,
            [this] { toggleBetaUpdatesAction(checkForBetaUpdatesButton_); });
    layout->addRow(checkForBetaUpdatesButton_);
    updateBetaUpdatesButton();
}

// Without a feed address there is nothing to check, so the box is hidden and unchecked. The stored
// choice is left alone and shows again once a feed is set.
void GVPreferencesWindowController::updateBetaUpdatesButton() {
    if (!checkForBetaUpdatesButton_) return;
    const bool hasFeed = !prefs().stringForKey("updateFeedURL").isEmpty();
    checkForBetaUpdatesButton_->setVisible(hasFeed);
    checkForBetaUpdatesButton_->setChecked(hasFeed && prefs().boolForKey("updateChannelBeta"));
}

// A sender that is a checkbox supplies the new state. Any other sender, null included, inverts the
// stored value, so the method also works as a plain toggle.
void GVPreferencesWindowController::toggleBetaUpdatesAction(QObject *sender) {
    auto *box = qobject_cast<QCheckBox *>(sender);
    const bool beta = box ? box->isChecked() : !prefs().boolForKey("updateChannelBeta");
    prefs().setBool(beta, "updateChannelBeta");
    // Must follow the write above, because the check is handed the preferences that hold the
    // chosen channel.
    GVStartUpdateCheck(prefs());
}

// The rows have fixed positions instead of a layout, so the pane can drop its lower controls by
// deleting them and reducing its height.
void GVPreferencesWindowController::buildFiddlyPane() {
    QWidget *pane = makePane(QStringLiteral("Fussy"), FiddlyHeight);
    auto *edr = new QCheckBox(tr("Extended dynamic range (has no effect on this system)"), pane);
    edr->setGeometry(20, 20, 460, 22);
    ns::bind(edr, ns::ValueBinding, &ns::UserDefaultsController::sharedUserDefaultsController(),
             QStringLiteral("values.enableEDR"));
    fussyRestartRequiredLabel_ = new QLabel(tr("Restart required"), pane);
    fussyRestartRequiredLabel_->setGeometry(20, 46, 460, 20);
    fussyRestartRequiredLabel_->hide();
    rendererLabel_ = new QLabel(tr("Renderer:"), pane);
    rendererLabel_->setGeometry(20, 80, 120, 24);
    rendererPopUpButton_ = new ns::PopUpButton(pane);
    rendererPopUpButton_->setGeometry(150, 80, 200, 24);
    // The software renderer is the only one.
    rendererPopUpButton_->addItemWithTitle(tr("Software"))->setRepresentedObject(QStringLiteral("sw"));
    rendererPopUpButton_->selectItemAtIndex(0);
    connect(rendererPopUpButton_, &ns::PopUpButton::activated, this,
            [this] { rendererPopUpButtonChanged(rendererPopUpButton_); });
    backingLabel_ = new QLabel(tr("Pixel backing:"), pane);
    backingLabel_->setGeometry(20, 114, 120, 24);
    backingPopUpButton_ = new ns::PopUpButton(pane);
    backingPopUpButton_->setGeometry(150, 114, 200, 24);
    backingPopUpButton_->addItemWithTitle(tr("IOSurface"))->setRepresentedObject(QStringLiteral("io"));
    backingPopUpButton_->addItemWithTitle(tr("CPU Memory"))->setRepresentedObject(QStringLiteral("cg"));
    // Without a stored value, the menu keeps its own initial selection and nothing is written.
    if (prefs().objectForKey("pixelBacking86").isValid())
        backingPopUpButton_->setSelectedObject(prefs().stringForKey("pixelBacking86"));
    connect(backingPopUpButton_, &ns::PopUpButton::activated, this,
            [this] { backingPopUpButtonChanged(backingPopUpButton_); });
    // The labels and menus are built first and removed here when the option is off. Setting the
    // pointers to null is essential: rendererPopUpButtonChanged and backingPopUpButtonChanged test
    // them before use.
    if (!prefs().boolForKey("showRenderPrefOptions")) {
        for (QWidget *control :
             {static_cast<QWidget *>(rendererLabel_), static_cast<QWidget *>(rendererPopUpButton_),
              static_cast<QWidget *>(backingPopUpButton_), static_cast<QWidget *>(backingLabel_)})
            delete control;
        rendererLabel_ = nullptr;
        rendererPopUpButton_ = nullptr;
        backingPopUpButton_ = nullptr;
        backingLabel_ = nullptr;
        pane->resize(pane->width(), pane->height() - RenderOptionsHeight);
    }
}

// The icon buttons have no action yet. loadHalvikPrefs connects them and marks the chosen one when
// the pane is first shown.
void GVPreferencesWindowController::buildHalvikPane() {
    QWidget *pane = makePane(QStringLiteral("Halvik"), 120);
    auto *layout = new QHBoxLayout(pane);
    dockIconTolvar_ = new GVPrefsDockIconImageButton(pane);
    dockIconTahoe_ = new GVPrefsDockIconImageButton(pane);
    dockIconTolvar_->setImage(iconImage(TolvarIconName));
    dockIconTahoe_->setImage(iconImage(TahoeIconName));
    for (GVPrefsDockIconImageButton *button : {dockIconTolvar_, dockIconTahoe_}) {
        button->setToolTip(tr("Option click to reset to system default"));
        button->setFixedSize(72, 72);
        layout->addWidget(button);
    }
    auto *jailBreak = new QCheckBox(tr("Use the chosen icon"), pane);
    ns::bind(jailBreak, ns::ValueBinding, &ns::UserDefaultsController::sharedUserDefaultsController(),
             QStringLiteral("values.iconJailBreak"));
    layout->addWidget(jailBreak);
}

void GVPreferencesWindowController::buildHotkeyPane() {
    QWidget *pane = makePane(QStringLiteral("Hotkey"), 120);
    auto *layout = new QHBoxLayout(pane);
    hotKeyDescription_ = new QLabel(pane);
    auto *set = new QPushButton(tr("Set Hot Key…"), pane);
    connect(set, &QPushButton::clicked, this, [this] { hitSetFullScreenHotKey(this); });
    layout->addWidget(hotKeyDescription_);
    layout->addWidget(set);
    // Fills hotKeyDescription_ with the stored combo, so the label has to exist by now.
    updatePrefs();
}

// Registers a reaction for each key and keeps the tokens in observers_, which the destructor uses
// to unregister them.
void GVPreferencesWindowController::observeDefaults() {
    auto observe = [this](const QString &key, std::function<void(const QVariant &)> reaction) {
        QPointer<GVPreferencesWindowController> self(this);
        observers_.push_back(
            prefs().addObserverForKey(key, [self, reaction](const QVariant &, const QVariant &now) {
                // Moves the reaction to the thread of the application object, where widgets may be
                // touched. A change made on that thread runs the reaction at once; one from
                // another thread is queued.
                QMetaObject::invokeMethod(
                    qApp,
                    [self, reaction, now] {
                        // A queued reaction can run after the window is gone, so the guarded
                        // pointer is tested here and not when the change is seen.
                        if (self) reaction(now);
                    },
                    Qt::AutoConnection);
            }));
    };
    observe("showPixelGrid", [](const QVariant &) {
        ns::NotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("GVGraphicForceUpdateViewNotification"));
    });
    observe("loadImageUnits", [](const QVariant &now) {
        // Static, so the notice appears once per run of the program, even if the window is
        // recreated. Turning the preference off never shows it.
        static bool told = false;
        if (!now.toBool() || told) return;
        told = true;
        GVSendUserNotification(tr("Orvia Restart Required"),
                               tr("Orvia will need to be restarted for new Image Units to load."));
    });
    // Has no memory of earlier notices, so each change to on tells the user again.
    observe("showFileActions", [](const QVariant &now) {
        if (now.toBool())
            GVSendUserNotification(tr("Orvia Restart Required"),
                                   tr("Orvia will need to be restarted for File Actions to load."));
    });
    observe("fullScreenChangesColor",
            [this](const QVariant &now) { backgroundColorWell_->setEnabled(now.toBool()); });
    // Turning the preference off announces a restart as well as turning it on. The label then
    // stays visible while the window exists, because nothing here hides it again.
    observe("enableEDR", [this](const QVariant &) {
        GVSendUserNotification(tr("Orvia Restart Required"),
                               tr("Orvia will need to quit for EDR changes to take effect."));
        fussyRestartRequiredLabel_->show();
    });
    // One reaction for two keys. It ignores the new value and asks GVIsTahoeLayout again through
    // the two update methods.
    auto availability = [this](const QVariant &) {
        updateTabsBehaviorAvailability();
        updateLGPaletteAvailability();
    };
    observe("fullContentViewAndTransparentToolbar", availability);
    observe("canvasLayout", availability);
}

// ---- Toolbar ----

QStringList GVPreferencesWindowController::defaultItemIdentifiers(ns::Toolbar *) {
    QStringList identifiers;
    for (const PaneEntry &pane : PaneTable)
        identifiers << QString::fromLatin1(pane.identifier);
    return identifiers;
}

// Builds a toolbar item from its table entry. An identifier that is not in PaneTable gives null.
ns::ToolbarItem *GVPreferencesWindowController::itemForItemIdentifier(ns::Toolbar *,
                                                                      const QString &identifier, bool) {
    for (const PaneEntry &pane : PaneTable) {
        if (identifier != QLatin1String(pane.identifier)) continue;
        auto *item = new ns::ToolbarItem(identifier);
        item->setLabel(tr(pane.label));
        item->setPaletteLabel(tr(pane.label));
        item->setToolTip(tr(pane.toolTip));
        item->setImage(QIcon::fromTheme(QString::fromLatin1(pane.image)));
        // No target: the action travels the responder chain to this controller.
        item->setActionName(QString::fromLatin1(pane.action));
        return item;
    }
    return nullptr;
}

// ---- Showing ----

void GVPreferencesWindowController::show() {
    // Centres the window the first time it is shown and then leaves its position to the user. Pane
    // switches keep the top edge, so later panes extend downwards from here.
    if (!isVisible() && !centred_) {
        centred_ = true;
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::show();
    raise();
    activateWindow();
    // With Option held this leads to the Hidden pane, because loadAdvancedPrefs tests the same
    // modifier again. Otherwise a reopened window keeps the pane it last showed, and General is
    // loaded when there is none yet.
    if (modifierFlags() & Qt::AltModifier)
        loadAdvancedPrefs(nullptr);
    else if (!currentPane_)
        loadGeneralPrefs(nullptr);
}

// The name, title and toolbar selection change at once, while the pane itself may follow later if
// a switch is running. An empty title keeps the present one.
void GVPreferencesWindowController::showPane(const QString &identifier, const QString &title,
                                             bool selectsToolbarItem) {
    selectedPane_ = identifier;
    if (!title.isEmpty()) setWindowTitle(title);
    if (selectsToolbarItem) toolbar_->setSelectedItemIdentifier(identifier);
    // An unknown name gives a null pane, which loadPrefsView ignores.
    loadPrefsView(panes_.value(identifier));
}

void GVPreferencesWindowController::loadGeneralPrefs(QObject *) {
    showPane("General", tr("General"));
}

void GVPreferencesWindowController::loadAppearancePrefs(QObject *) {
    // Refreshed on each visit, which also covers influences on the layout that the observed keys
    // do not report.
    updateTabsBehaviorAvailability();
    updateLGPaletteAvailability();
    showPane("Appearance", tr("Appearance"));
}

void GVPreferencesWindowController::loadGuidesPrefs(QObject *) {
    showPane("Guides", tr("Guides"));
}

// With Option held, the hidden pane replaces this one and the toolbar selection is not set.
// Otherwise the tool's state and the feed are read again before the pane appears.
void GVPreferencesWindowController::loadAdvancedPrefs(QObject *) {
    if (modifierFlags() & Qt::AltModifier) {
        loadHidenPrefs(nullptr);
        return;
    }
    updateOrviaInstallButtonState();
    updateBetaUpdatesButton();
    showPane("Advanced", tr("Advanced"));
}

void GVPreferencesWindowController::loadFussyPrefs(QObject *) {
    if (modifierFlags() & Qt::AltModifier) {
        loadHiddenSuperFussyPrefs(nullptr);
        return;
    }
    showPane("Fussy", tr("Fussy Stuff"));
}

void GVPreferencesWindowController::loadHalvikPrefs(QObject *) {
    // Done once, at the first visit. Later icon changes made in this window refresh the buttons
    // through dockIconDidChangeAction.
    if (!dockIconsConfigured_) {
        dockIconsConfigured_ = true;
        for (GVPrefsDockIconImageButton *button : {dockIconTolvar_, dockIconTahoe_}) {
            button->setTarget(this);
            button->setAction(QStringLiteral("dockIconDidChangeAction:"));
            button->setBordered(false);
        }
        updateDockIcons();
    }
    showPane("Halvik", tr("Halvik Mode"));
}

// No toolbar item belongs to this pane, so the selection is left alone, and the empty title keeps
// the window's current one.
void GVPreferencesWindowController::loadHotkeyPrefs(QObject *) {
    showPane("Hotkey", {}, false);
}
void GVPreferencesWindowController::loadHidenPrefs(QObject *) {
    showPane("Hidden", tr("Hidden Prefs!"), false);
}

void GVPreferencesWindowController::loadHiddenSuperFussyPrefs(QObject *) {
    // Must come before showPane: it adds the rows and enlarges the pane, and loadPrefsView takes
    // the window height from the pane.
    buildFussyPrefsView();
    showPane("HiddenFussy", tr("Congrats, you found them"), false);
}

// Switches to a pane, or remembers it while another switch runs. The shared flag is held from the
// start of the animation to its completion, so two switches never animate the same window at once.
void GVPreferencesWindowController::loadPrefsView(QWidget *pane) {
    if (!pane) return;
    if (switchingPanes()) {
        // Coalesced: the last request runs 0.2 s after it was made.
        pendingPane_ = pane;
        // The timer is a child of the window and goes away with it, which turns this pointer null,
        // so a later window creates its own.
        static QPointer<QTimer> timer;
        if (!timer) {
            timer = new QTimer(this);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, [this] {
                if (QWidget *pending = pendingPane_) {
                    // Cleared before the call, because loadPrefsView sets it again and restarts
                    // the timer if the earlier switch is still running.
                    pendingPane_ = nullptr;
                    loadPrefsView(pending);
                }
            });
        }
        // Starting a running timer again begins the 200 ms anew, so a quick series of clicks ends
        // in one switch, to the last pane chosen.
        timer->start(200);
        return;
    }
    QWidget *old = currentPane_;
    // Tested before the flag is set. Returning after that point without starting an animation
    // would leave the flag set and queue later requests.
    if (pane == old) return;
    switchingPanes() = true;
    const int toolbarHeight = toolbar_->isVisible() ? 60 : 0;
    // The General pane, 200 high, with a visible toolbar gives a window height of 260.
    const int height = pane->height() + toolbarHeight;
    // The window keeps its top edge, left edge and width.
    const QRect current = geometry();
    // A window the user has widened stays wide, while a narrower one grows to PaneWidth.
    const QRectF target(current.x(), current.y(), std::max(current.width(), PaneWidth), height);
    toolbar_->setGeometry(0, 0, int(target.width()), toolbarHeight);
    content_->setGeometry(0, toolbarHeight, int(target.width()), pane->height());
    // Centres the pane across the window: at a width of 700, a pane of 520 starts at x = 90.
    pane->move(int((target.width() - pane->width()) * 0.5), 0);
    // Made transparent before it is shown, so it fades in instead of flashing at full strength.
    ns::animator::setAlphaValue(pane, 0, ns::animator::Timing::Immediate);
    pane->show();
    // Set before the animation starts, since the completion compares the old pane with it to
    // decide what to hide.
    currentPane_ = pane;
    QPointer<QWidget> oldPane(old);
    QPointer<GVPreferencesWindowController> self(this);
    // The group body captures locals by reference and so must run before this method returns. The
    // completion runs later and holds guarded pointers, because the window or the old pane may be
    // gone by then. On the first switch there is no old pane, and the frame is set at once.
    ns::AnimationContext::runAnimationGroup(
        [&](ns::AnimationContext &) {
            ns::animator::setFrame(this, target,
                                   old ? ns::animator::Timing::Animated : ns::animator::Timing::Immediate);
            ns::animator::setAlphaValue(pane, 1);
            if (old) ns::animator::setAlphaValue(old, 0);
        },
        [self, oldPane] {
            // The old pane is hidden unless it has become the current one again. Its alpha then
            // returns to 1, so a hidden pane does not keep the transparency of the fade.
            if (oldPane && (!self || oldPane != self->currentPane_)) {
                oldPane->hide();
                ns::animator::setAlphaValue(oldPane, 1, ns::animator::Timing::Immediate);
            }
            if (self) self->content_->update();
            // Cleared even when the window no longer exists, as the flag does not belong to one
            // instance.
            switchingPanes() = false;
        });
    pane->setFocus();
}

// ---- Controls ----

void GVPreferencesWindowController::updateMojaveAppearanceAction(QObject *) {
    // Stored first and applied afterwards, so that the application can read the new value when it
    // updates its appearance.
    prefs().setObject(mojaveAppearancePopUp_->selectedObject(), "mojaveAppearance");
    if (auto *app = GVApplication::sharedApplication()) app->updateMojaveAppearance();
}

void GVPreferencesWindowController::tabBehaviorChangeAction(QObject *) {
    // The menu items carry plain ints, and the preference is written as a 64-bit integer.
    prefs().setObject(qint64(tabsBehaviorPopup_->selectedObject().toInt()), "windowTabsBehavior");
}

void GVPreferencesWindowController::autosaveBehaviorChangeAction(QObject *) {
    static const char *const values[] = {"off", "orvia", "all"};
    // Keeps the index inside the three words above, whatever tag the menu reports; a tag of -1,
    // for example, would be taken as 0, "off".
    const qint64 tag = std::clamp<qint64>(autosaveBehaviorOptions_->selectedTag(), 0, 2);
    prefs().setObject(QString::fromLatin1(values[tag]), "autosaveBehavior");
    // The choice is already stored when the alert appears. The flag is a member, so the alert
    // comes once for each window object, not at each change.
    if (!autosaveAlertShown_) {
        autosaveAlertShown_ = true;
        KLAlert alert;
        alert.setMessageText(tr("Orvia Restart Required"));
        alert.setInformativeText(tr("Orvia will need to be restarted for this preference to take effect."));
        alert.addButtonWithTitle(tr("OK"));
        alert.runModal();
    }
}

void GVPreferencesWindowController::defaultWorkingColorSpacePopUpButtonChanged(QObject *) {
    // With no item selected, the stored value is kept.
    if (ns::MenuItem *item = defaultWorkingColorSpacePopUpButton_->selectedItem())
        prefs().setObject(item->representedObject(), "defaultWorkingColorSpace");
}

void GVPreferencesWindowController::rendererPopUpButtonChanged(QObject *) {
    // The menu is null when buildFiddlyPane removed the render options.
    if (rendererPopUpButton_) prefs().setObject(rendererPopUpButton_->selectedObject(), "renderer86");
}

void GVPreferencesWindowController::backingPopUpButtonChanged(QObject *) {
    if (backingPopUpButton_) prefs().setObject(backingPopUpButton_->selectedObject(), "pixelBacking86");
}

void GVPreferencesWindowController::fullScreenBackgroundColorChanged(QObject *) {
    // The colour is archived with the colour space option off. The background well reads the same
    // preference back through klColorFromArchivedData in buildAdvancedPane.
    prefs().setObject(klArchiveColorDataShouldIncludeColorSpace(
                          cg::Color::fromQColor(backgroundColorWell_->color()), false),
                      "fullScreenBackgroundColor");
}

namespace {
// The desktop's profiles a document may take, by name and plain path.
QList<std::pair<QString, QString>> availableProfiles() {
    QList<std::pair<QString, QString>> result;
    for (const GVProfile::Ref &profile : GVProfile::documentProfiles())
        result.append({profile->name(), profile->path()});
    return result;
}
} // namespace

// Fills the menu from scratch, so it can be called again at any time. Each profile adds a pair:
// the item with its name and directly after it the alternate with its path, shown while Option is
// held. Both carry the path, so either choice stores the same value.
void GVPreferencesWindowController::loadColorProfilesToPopup() {
    ns::PopUpButton *popUp = defaultColorSpacePopUpButton_;
    popUp->removeAllItems();
    const QString current = prefs().stringForKey("DefaultRGBProfilePath");
    for (const auto &[name, path] : availableProfiles()) {
        ns::MenuItem *item = popUp->addItemWithTitle(name);
        item->setRepresentedObject(path);
        ns::MenuItem *alternate = popUp->addItemWithTitle(path);
        alternate->setRepresentedObject(path);
        alternate->setAlternate(true);
        alternate->setKeyEquivalentModifierMask(ns::MenuItem::OptionKeyMask);
        // The item with the name is selected, never the alternate. If the stored path matches no
        // profile, this loop makes no selection.
        if (path == current) popUp->selectItem(item);
    }
}

// Stores the path of the chosen profile. A null or foreign sender and an item without a path are
// logged and change nothing.
void GVPreferencesWindowController::colorSpacePopUpDidChangeAction(QObject *sender) {
    auto *item = qobject_cast<ns::MenuItem *>(sender);
    const QString path = item ? item->representedObject().toString() : QString();
    if (!item) {
        GVLog(QStringLiteral("No profile for selected item"));
        return;
    }
    if (path.isEmpty()) {
        GVLog(QStringLiteral("No path for %1").arg(item->title()));
        return;
    }
    // Compares for equality, so Option must be the one modifier held; Ctrl with Option does not
    // open the folder. The profile is stored in either case.
    if (modifierFlags() == Qt::AltModifier)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    prefs().setObject(path, "DefaultRGBProfilePath");
}

void GVPreferencesWindowController::colorSpacePopUpFullPathDidChangeAction(QObject *sender) {
    colorSpacePopUpDidChangeAction(sender);
    // Delayed until control is back in the event loop, because the rebuild removes the menu's
    // items while the chosen one may still be delivering its action. Afterwards the menu shows the
    // profile by name again.
    QTimer::singleShot(0, this, [this] { loadColorProfilesToPopup(); });
}

void GVPreferencesWindowController::buildFussyPrefsView() {
    // The pane is enlarged below, so a second run would add the rows twice and grow it again.
    if (fussyBuilt_) return;
    fussyBuilt_ = true;
    fussyProtoCheckbox_->hide();
    QWidget *pane = panes_.value("HiddenFussy");
    const QRect proto = fussyProtoCheckbox_->geometry();
    for (const auto &[title, key] : FussyRows) {
        auto *box = new QCheckBox(tr(title), pane);
        // Rows follow at the prototype's height plus 6, here 26: the first is at y = 20, the third
        // at 20 + 2 * 26 = 72.
        box->setGeometry(proto.translated(0, fussyLabelCount_ * (proto.height() + 6)));
        box->setToolTip(QString::fromLatin1(key));
        box->setObjectName(QStringLiteral("fussyCheckbox"));
        ns::BindingOptions options;
        options.validatesImmediately = true;
        ns::bind(box, ns::ValueBinding, &ns::UserDefaultsController::sharedUserDefaultsController(),
                 QStringLiteral("values.%1").arg(QString::fromLatin1(key)), options);
        // Reacts to clicks by the user. A change of the preference from elsewhere does not post
        // the rebuild notification through this connection.
        connect(box, &QCheckBox::clicked, this, [this, box] { fussyCheckboxClicked(box); });
        box->show();
        ++fussyLabelCount_;
    }
    // The counter now equals the number of rows. Eight rows add 8 * 26 = 208, so the pane grows
    // from 60 to 268.
    pane->resize(pane->width(), pane->height() + fussyLabelCount_ * (proto.height() + 6));
}

void GVPreferencesWindowController::fussyCheckboxClicked(QObject *) {
    ns::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("GVCanvasRebuildContextsNotification"));
}

// Window tabs and the edge-to-edge layout exclude each other. The stored tab preference is not
// changed, so it applies again when the layout goes back.
void GVPreferencesWindowController::updateTabsBehaviorAvailability() {
    const bool enabled = !GVIsTahoeLayout();
    tabsBehaviorPopup_->setEnabled(enabled);
    tabsBehaviorPopup_->setToolTip(enabled ? QString()
                                           : tr("Tabs are not compatible with edge-to-edge images."));
    // The label repeats the tool tip, which is empty while tabs are available, so the warning
    // disappears with its cause.
    tabsDisabledWarningTextField_->setText(tabsBehaviorPopup_->toolTip());
}

// The opposite condition to the tabs menu: this box can be used in the edge-to-edge layout, where
// tabs cannot.
void GVPreferencesWindowController::updateLGPaletteAvailability() {
    liquidGlassButton_->setEnabled(GVIsTahoeLayout());
}

// Shows what is stored and not what was typed, so the label stays right after a cancelled sheet or
// a key that was not accepted. A missing combo gives empty text.
void GVPreferencesWindowController::updatePrefs() {
    const QKeySequence sequence =
        GVKeySequenceFromHotKeyCombo(prefs().dictionaryForKey("FullScreenHotKeyCombo"));
    hotKeyDescription_->setText(sequence.toString(QKeySequence::NativeText));
}

// Closing hides the window without deleting it, so sharedController returns the same object with
// its pane and position.
void GVPreferencesWindowController::cancel(QObject *) {
    close();
}

void GVPreferencesWindowController::resetPrefences(QObject *) {
    KLAlert alert;
    alert.setMessageText(tr("Reset all preferences?"));
    alert.setInformativeText(
        tr("Orvia will quit after the open images have been reviewed, and start with the original "
           "preferences next time."));
    alert.addButtonWithTitle(tr("Reset and Quit"));
    alert.addButtonWithTitle(tr("Cancel"));
    // The button added first is the one that resets. Any other answer leaves the preferences as
    // they are.
    if (alert.runModal() != KLAlert::FirstButtonReturn) return;
    KLResetPreferencesAndQuit();
}

// ---- Hot-key sheet ----

void GVPreferencesWindowController::hitSetFullScreenHotKey(QObject *) {
    // Stays set until hotKeySheetDidEndWithReturnCode runs, which happens for both buttons because
    // finished is emitted on accept and on reject.
    inSheet_ = true;
    auto *sheet = new QDialog(this);
    sheet->setWindowTitle(tr("Full-Screen Screenshot Hot Key"));
    sheet->setWindowModality(Qt::WindowModal);
    // Qt defers this deletion to the event loop, so the editor can still be read while finished is
    // being handled.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(tr("Press the new key combination:"), sheet));
    auto *editor = new QKeySequenceEdit(
        GVKeySequenceFromHotKeyCombo(prefs().dictionaryForKey("FullScreenHotKeyCombo")), sheet);
    layout->addWidget(editor);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    connect(sheet, &QDialog::finished, this, [this](int code) { hotKeySheetDidEndWithReturnCode(code); });
    hotKeySheet_ = sheet;
    hotKeyEditor_ = editor;
    // Returns at once, unlike exec; the result arrives through finished.
    sheet->open();
}

void GVPreferencesWindowController::hotKeySheetDidEndWithReturnCode(int code) {
    // 1 is QDialog::Accepted. Cancelling skips the store but still refreshes the label and ends
    // the sheet state below.
    if (code == 1 && hotKeyEditor_) {
        // An empty editor or a key outside the table gives a key code of -1, and the stored combo
        // is then kept.
        const QVariantMap combo = GVHotKeyComboFromKeySequence(hotKeyEditor_->keySequence());
        // The screenshot code re-registers the hot key when it sees the preference change.
        if (combo.value("keyCode").toInt() >= 0) prefs().setObject(combo, "FullScreenHotKeyCombo");
    }
    updatePrefs();
    inSheet_ = false;
}

// ---- Application icon ----

void GVPreferencesWindowController::updateDockIcons() {
    // With no stored name, neither button is selected, which is how the system default looks.
    const QString name = prefs().stringForKey("iconJailBreakName");
    dockIconTolvar_->setSelected(name == TolvarIconName);
    dockIconTahoe_->setSelected(name == TahoeIconName);
}

void GVPreferencesWindowController::dockIconDidChangeAction(QObject *sender) {
    // Option is looked for in the state of the last event as well as in modifierFlags, which
    // includes the test override. Removing the name returns to the default icon, whichever button
    // was clicked.
    if (QGuiApplication::keyboardModifiers() & Qt::AltModifier || modifierFlags() & Qt::AltModifier)
        prefs().removeObjectForKey("iconJailBreakName");
    else if (sender == dockIconTolvar_)
        prefs().setObject(TolvarIconName, "iconJailBreakName");
    else if (sender == dockIconTahoe_)
        prefs().setObject(TahoeIconName, "iconJailBreakName");
    // The buttons are redrawn from the preference, so this has to follow the change above.
    updateDockIcons();
    postDockIconChangeNotification();
}

// Announces the change by a distributed notification and updates this application's own icon
// directly, without waiting for that notification.
void GVPreferencesWindowController::postDockIconChangeNotification() {
    ae::EventManager::postDistributedNotification(IconDidChangeNotification);
    if (auto *app = GVApplication::sharedApplication()) app->updateTahoeIcon();
}

// ---- Command-line tool ----

void GVPreferencesWindowController::updateOrviaInstallButtonState() {
    // Asks for the present state each time instead of remembering the last action, so the text
    // also fits after a failed attempt.
    orviaToolInstallButton_->setText(GVApplication::orviaToolIsInstalled()
                                         ? tr("Uninstall `orvia` Command Line Tool")
                                         : tr("Install `orvia` Command Line Tool"));
}

void GVPreferencesWindowController::installOrviaToolAction(QObject *) {
    // Disabled until the completion runs, so a second click cannot start another installation
    // meanwhile.
    orviaToolInstallButton_->setEnabled(false);
    orviaToolInstallProgressSpinner_->setRange(0, 0);
    orviaToolInstallProgressSpinner_->show();
    // Read once, before the work starts. It chooses the operation and later the title of the
    // failure alert, when the state may already be different.
    const bool installed = GVApplication::orviaToolIsInstalled();
    QPointer<GVPreferencesWindowController> self(this);
    auto completion = [self, installed](bool success, const ns::Error &error) {
        // The window may have been destroyed while the operation ran. In that case nothing is
        // updated and no alert appears.
        if (!self) return;
        self->orviaToolInstallButton_->setEnabled(true);
        self->orviaToolInstallProgressSpinner_->setRange(0, 1);
        self->orviaToolInstallProgressSpinner_->hide();
        self->updateOrviaInstallButtonState();
        if (success) return;
        KLAlert alert;
        alert.setMessageText(installed ? tr("Tool Uninstall Failed") : tr("Tool Install Failed"));
        alert.setInformativeText(error.localizedDescription());
        alert.runModal();
    };
    if (installed)
        GVApplication::uninstallOrviaToolWithCompletionHandler(completion);
    else
        GVApplication::installOrviaToolWithCompletionHandler(completion);
}

// The test of the well covers events that arrive while the constructor has not yet built the
// Advanced pane.
void GVPreferencesWindowController::changeEvent(QEvent *event) {
    // The background well stops editing when the window is no longer key.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && backgroundColorWell_)
        backgroundColorWell_->deactivate();
    // The base class still has to see each event, those handled above included.
    QWidget::changeEvent(event);
}
