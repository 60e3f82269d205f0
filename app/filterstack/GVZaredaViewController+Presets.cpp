// The filter palette's layer-style presets (one property-list file of named chains, no cache), its
// preset-name sheet, the style-file export and the cog menu.

#include "filterstack/GVZaredaFilter.h"
#include "filterstack/GVZaredaViewController.h"

#include "document/GVDocument.h"
#include "document/GVMiscDocument.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSDictionaryAdditions.h"
#include "layers/GVLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Error.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/PropertyList.h"
#include "ns/Sheet.h"
#include "window/GVBlendModeMenus.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Waits for the answer. Buttons are added in the order given, and callers compare the answer with
// FirstButtonReturn, so the confirming button has to come first in the list.
void showAlert(const QString &message, const QString &text, const QStringList &buttons,
               int *answer = nullptr) {
    KLAlert alert;
    alert.setMessageText(message);
    alert.setInformativeText(text);
    for (const QString &button : buttons)
        alert.addButtonWithTitle(button);
    const int response = alert.runModal();
    if (answer) *answer = response;
}

bool canvasHasSelection(const GVLayer &layer) {
    // A layer without a canvas, or with one that doesn't offer these services, gives null here and
    // counts as having no selection.
    auto *services = dynamic_cast<GVLayerCanvasServices *>(layer.canvas().get());
    return services && services->hasSelection();
}

} // namespace

// ---- The presets file ----

QString GVZaredaViewController::layerStylePresetPath() {
    return GVMiscDocument::layerStylePresetPath();
}

// Reads the file anew at each call and returns a separate map, so a change takes effect only when
// the whole map is handed to storeLayerStylePresets. A missing file gives an empty map.
QVariantMap GVZaredaViewController::mutableLayerStylePresets() {
    const QString path = layerStylePresetPath();
    if (!QFileInfo::exists(path)) return {};
    return ns::PropertyList::propertyListWithContentsOfFile(path).toMap();
}

QStringList GVZaredaViewController::orderedLayerStylePresetNames() {
    return orderedStringKeys(mutableLayerStylePresets());
}

// The comparison is exact, so “glow” isn't found when the file holds “Glow”;
// correctPresetFromNameCaseInsensitiveName covers that case.
bool GVZaredaViewController::containsPresetWithName(const QString &name) {
    return mutableLayerStylePresets().contains(name);
}

// Returns the name as it is spelt in the file, or a null string when there is none. The map is
// walked in key order, so with both “Glow” and “glow” stored, “GLOW” gives “Glow”, since capitals
// sort first.
QString GVZaredaViewController::correctPresetFromNameCaseInsensitiveName(const QString &name) {
    const QString lower = name.toLower();
    const QVariantMap presets = mutableLayerStylePresets();
    for (auto it = presets.constBegin(); it != presets.constEnd(); ++it)
        if (it.key().toLower() == lower) return it.key();
    return {};
}

// Replaces the whole file with the given map, so callers start from mutableLayerStylePresets and
// alter that. A failure is shown to the person here; callers need only decide what to do after
// false, and error is filled in only then.
bool GVZaredaViewController::storeLayerStylePresets(const QVariantMap &presets, ns::Error *error) {
    const QString path = layerStylePresetPath();
    ns::Error writeError;
    // The folder may not exist yet on the first save. If it can't be made, the write below fails
    // and reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (ns::PropertyList::writePropertyList(presets, path, ns::PropertyList::Format::XML, &writeError))
        return true;
    GVLog(QStringLiteral("Could not write to '%1'").arg(path));
    // The change would be lost without a word (nothing is cached): the person is told why.
    const QString reason = writeError.isNull() ? path : writeError.description();
    showAlert(KLLocalizedString("The Layer Styles Could Not Be Saved"),
              KLLocalizedString("The file “%1” could not be written: %2").arg(path, reason),
              {KLLocalizedString("OK")});
    if (error) *error = writeError;
    return false;
}

// Does nothing until buildCogMenu has made the submenu. The menu is emptied and refilled from the
// file, so it has to be called again after each change to the presets.
void GVZaredaViewController::loadPresetsMenu() {
    if (!presetsMenu_) return;
    presetsMenu_->removeAllItems();
    for (const QString &name : orderedLayerStylePresetNames()) {
        ns::MenuItem *item = presetsMenu_->addItemWithTitle(name, QStringLiteral("presetSelected:"));
        item->setTarget(this);
    }
}

// The item's title is the preset's key in the file, so it must be the unaltered name. A plain
// choice loads the preset, and Option on its own asks to delete it.
void GVZaredaViewController::presetSelected(QObject *sender) {
    auto *item = qobject_cast<ns::MenuItem *>(sender);
    if (!item) return;
    const QString name = item->title();
    if (!KLEventAdditions::onlyOptionKeyDown()) {
        loadPresetWithName(name);
        return;
    }
    int answer = 0;
    showAlert(KLLocalizedString("Delete Layer Style?"),
              KLLocalizedString("Do you want to delete the layer style “%1”?  This action can not be undone.")
                  .arg(name),
              {KLLocalizedString("Delete"), KLLocalizedString("Cancel")}, &answer);
    if (answer != KLAlert::FirstButtonReturn) return;
    // Read after the alert has closed, so a preset saved while the question was open isn't
    // overwritten with an older map.
    QVariantMap presets = mutableLayerStylePresets();
    presets.remove(name);
    storeLayerStylePresets(presets);
    // The menu is refilled from the file, so if the write failed the name stays listed.
    loadPresetsMenu();
}

void GVZaredaViewController::loadPresetWithName(const QString &name) {
    loadPresetWithNameToLayer(name, workingLayer());
}

// The checks run from the cheapest to the most intrusive: an unknown name leaves before the person
// is asked about flattening. Each early return leaves the layer's chain without the preset.
void GVZaredaViewController::loadPresetWithNameToLayer(const QString &name,
                                                       const std::shared_ptr<GVLayer> &layer) {
    if (!layer || layer->checkIfLockedAndStopIfUnlockDeclined()) return;
    const QVariantMap presets = mutableLayerStylePresets();
    if (!presets.contains(name)) return;
    if (!commitLayerFiltersIfSelectionIsPresentAndShouldContinue()) return;
    // The setting applies to the chain as a whole, so it is switched on only while the layer has
    // no filters yet; filters already there would otherwise be narrowed to the selection too.
    if (canvasHasSelection(*layer) && layer->styleChain().empty() && layer->isBitmap())
        layer->setShouldApplyStyleChainToSelection(true);
    GVLayerFilterChain chain =
        GVZaredaFilter::filterChainFromFilterParameterList(presets.value(name).toList());
    // The preset goes in front of the filters already there, and with Shift it replaces them.
    // Preset P1 P2 on a layer with A gives P1 P2 A, or just P1 P2 with Shift.
    if (!KLEventAdditions::shiftKeyDown())
        for (const auto &present : layer->styleChain())
            chain.push_back(present);
    layer->setStyleChain(std::move(chain));
    // The layer's filters may have been disabled, and the preset would then be added without a
    // visible effect.
    layer->setShowStyleChain(true);
    reloadStyleChain();
}

// ---- The preset-name sheet ----

void GVZaredaViewController::saveFilterPresetAction(QObject *) {
    view();
    if (!saveSheet_) {
        auto *sheet = new QWidget(nullptr, Qt::Dialog);
        sheet->setWindowTitle(KLLocalizedString("Save Layer Style"));
        auto *column = new QVBoxLayout(sheet);
        column->addWidget(new QLabel(KLLocalizedString("Name of the layer style:"), sheet));
        saveNameTextField_ = new QLineEdit(sheet);
        column->addWidget(saveNameTextField_);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new QPushButton(KLLocalizedString("Cancel"), sheet);
        auto *save = new QPushButton(KLLocalizedString("Save"), sheet);
        // This alone doesn't make Return press the button: that is done by QDialog, and the sheet
        // is a plain QWidget. The name field's returnPressed is therefore connected separately.
        save->setDefault(true);
        // The tags are for closeSaveSheetAction, which reads them from its sender; the connections
        // below pass the same numbers directly.
        cancel->setProperty("tag", 0);
        save->setProperty("tag", 1);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        column->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, [this] { closeSaveSheetWithTag(0); });
        connect(save, &QPushButton::clicked, this, [this] { closeSaveSheetWithTag(1); });
        // Return in the name field saves, as the sheet's default button does.
        connect(saveNameTextField_, &QLineEdit::returnPressed, this, [this] { closeSaveSheetWithTag(1); });
        sheet->setMinimumWidth(320);
        saveSheet_ = sheet;
        // The sheet has no parent that would delete it, so its life is tied to the palette's here.
        connect(this, &QObject::destroyed, sheet, &QObject::deleteLater);
    }
    saveNameTextField_->clear();
    ns::beginSheet(view()->window(), saveSheet_);
    saveNameTextField_->setFocus();
}

// A missing sender, or one without a tag property, gives 0 and so cancels.
void GVZaredaViewController::closeSaveSheetAction(QObject *sender) {
    closeSaveSheetWithTag(sender ? sender->property("tag").toInt() : 0);
}

// Tag 0 closes the sheet without saving and other values save first. An empty name, a declined
// replacement and a failed write each return early, which leaves the sheet open with the text as
// typed.
void GVZaredaViewController::closeSaveSheetWithTag(int tag) {
    if (tag != 0) {
        QVariantMap presets = mutableLayerStylePresets();
        // Spaces around the name are dropped, so “ Glow ” is stored as “Glow” and a name made of
        // spaces alone counts as empty.
        const QString name = saveNameTextField_ ? saveNameTextField_->text().trimmed() : QString();
        if (name.isEmpty()) {
            showAlert(KLLocalizedString("Please Enter a Name"),
                      KLLocalizedString("You need to enter a name for the layer style first."),
                      {KLLocalizedString("OK")});
            return;
        }
        // Upper and lower case count as different here, so saving “glow” beside “Glow” adds a
        // second preset without a question.
        if (presets.contains(name)) {
            int answer = 0;
            showAlert(
                KLLocalizedString("Duplicate Name"),
                KLLocalizedString("An existing layer style with the name “%1” already exists.").arg(name),
                {KLLocalizedString("Replace"), KLLocalizedString("Cancel")}, &answer);
            if (answer != KLAlert::FirstButtonReturn) return;
        }
        auto layer = workingLayer();
        // Without a working layer the preset is stored as an empty list. An existing entry of the
        // same name is replaced, which the question above has confirmed.
        presets.insert(name, layer ? GVZaredaFilter::filterParameterListFromFilterChain(layer->styleChain())
                                   : QVariantList());
        // A file that cannot be written keeps the sheet open with the name, so nothing is lost.
        if (!storeLayerStylePresets(presets)) return;
        loadPresetsMenu();
    }
    if (saveSheet_) ns::endSheet(saveSheet_, tag ? ns::ModalResponseOK : ns::ModalResponseCancel);
    if (commitButton_) commitButton_->setFocus();
}

// ---- Style files ----

void GVZaredaViewController::exportFiltersAction(QObject *) {
    auto layer = workingLayer();
    if (!layer) return;
    GVDocument::SavePanelRequest request;
    request.title = KLLocalizedString("Export Layer Style");
    request.proposedName = QStringLiteral("Untilted.ovstyle");
    request.nameFilters = {KLLocalizedString("Layer Style (*.ovstyle)")};
    request.defaultSuffix = QStringLiteral("ovstyle");
    const QString path = GVDocument::runSavePanel(request);
    if (path.isEmpty()) return;
    // A style file is a map with a name and a chain, while the presets file holds bare lists under
    // their names. completeBaseName drops just the last suffix: “Soft.Glow.ovstyle” gives the name
    // “Soft.Glow”.
    const QVariantMap style{
        {QStringLiteral("name"), QFileInfo(path).completeBaseName()},
        {QStringLiteral("chain"), GVZaredaFilter::filterParameterListFromFilterChain(layer->styleChain())}};
    ns::Error error;
    if (ns::PropertyList::writePropertyList(style, path, ns::PropertyList::Format::XML, &error)) return;
    GVLog(QStringLiteral("Could not write to '%1'").arg(path));
    showAlert(KLLocalizedString("The Layer Style Could Not Be Exported"),
              KLLocalizedString("The file “%1” could not be written: %2")
                  .arg(path, error.isNull() ? path : error.description()),
              {KLLocalizedString("OK")});
}

// ---- The cog menu ----

void GVZaredaViewController::showCogMenuAction(QObject *) {
    if (!cogMenu_) return;
    // The notifications the palette follows don't include a change of the canvas selection, so the
    // items are brought up to date just before they are seen.
    validateCogMenu();
    cogMenu_->popup(QCursor::pos());
}

void GVZaredaViewController::copyLayerStyleAction(QObject *) {
    if (auto layer = workingLayer()) layer->copyLayerStyle();
}

// The item's tag is the blend mode's number, set in buildCogMenu. Validating again moves the check
// mark to the new mode.
void GVZaredaViewController::selectionBlendModeMenuAction(QObject *sender) {
    auto *item = qobject_cast<ns::MenuItem *>(sender);
    auto layer = workingLayer();
    if (!item || !layer) return;
    layer->setStyleChainSelectionBlendMode(int(item->tag()));
    validateCogMenu();
}

// Items are recognised by their action name, so a name changed in buildCogMenu has to be changed
// here as well; an item that isn't recognised is simply enabled. Called often and early, it does
// nothing before the menu exists.
void GVZaredaViewController::validateCogMenu() {
    if (!cogMenu_) return;
    auto layer = workingLayer();
    const bool selection = layer && canvasHasSelection(*layer);
    for (ns::MenuItem *item : cogMenu_->allItems()) {
        const QString action = item->actionName();
        if (action == QLatin1String("exportFiltersAction:")) {
            item->setEnabled(!filterControllers_.empty());
        } else if (action == QLatin1String("disableLayerStyleAction:")) {
            item->setEnabled(true);
            item->setTitle(showHideTitle());
        } else if (action == QLatin1String("selectionBlendModeMenuAction:")) {
            // The && binds before the ?:, so without a layer no mode is checked. The check mark is
            // set even with no selection, when the items are disabled.
            item->setState(layer && item->tag() == layer->styleChainSelectionBlendMode() ? 1 : 0);
            item->setEnabled(selection);
        } else if (!item->isSeparatorItem()) {
            item->setEnabled(true);
        }
    }
}

// Called from loadView. The action strings name this class's methods with a colon added, and
// validateCogMenu tells the items apart by them.
void GVZaredaViewController::buildCogMenu() {
    cogMenu_ = new ns::Menu(QString(), view());
    // The menu must not decide on its own what is enabled, as that would undo what validateCogMenu
    // sets.
    cogMenu_->setAutoenablesItems(false);
    auto add = [this](ns::Menu *menu, const QString &title, const char *action) {
        ns::MenuItem *item = menu->addItemWithTitle(title, QString::fromLatin1(action));
        item->setTarget(this);
        return item;
    };
    add(cogMenu_, KLLocalizedString("Copy Filters"), "copyLayerStyleAction:");
    add(cogMenu_, showHideTitle(), "disableLayerStyleAction:");
    cogMenu_->addItem(ns::MenuItem::separatorItem());
    add(cogMenu_, KLLocalizedString("Save Layer Style…"), "saveFilterPresetAction:");
    ns::MenuItem *presets = cogMenu_->addItemWithTitle(KLLocalizedString("Layer Styles"));
    presetsMenu_ = new ns::Menu(KLLocalizedString("Layer Styles"));
    presets->setSubmenu(presetsMenu_);
    add(cogMenu_, KLLocalizedString("Export Layer Style…"), "exportFiltersAction:");
    cogMenu_->addItem(ns::MenuItem::separatorItem());
    // The modes in which a chain that applies to a selection is blended into it.
    ns::MenuItem *modes = cogMenu_->addItemWithTitle(KLLocalizedString("Selection Blend Mode"));
    auto *modesMenu = new ns::Menu(KLLocalizedString("Selection Blend Mode"));
    modes->setSubmenu(modesMenu);
    // The button is never shown: it is filled to get the usual list of modes and goes away when
    // this method returns. New items are therefore made from its titles and tags instead of moving
    // its own.
    ns::PopUpButton source;
    GVLoadCompositingModesToButton(&source, {{QStringLiteral("useBitmapModes"), true}});
    for (int i = 0; i < source.numberOfItems(); ++i) {
        ns::MenuItem *mode = source.itemAtIndex(i);
        if (!mode) continue;
        if (mode->isSeparatorItem()) {
            modesMenu->addItem(ns::MenuItem::separatorItem());
            continue;
        }
        // The tag has to be carried over, since selectionBlendModeMenuAction sets the mode from it
        // and validateCogMenu compares it with the layer's.
        add(modesMenu, mode->title(), "selectionBlendModeMenuAction:")->setTag(mode->tag());
    }
    // This comes after presetsMenu_ has been set, as loadPresetsMenu returns at once without it.
    loadPresetsMenu();
}
