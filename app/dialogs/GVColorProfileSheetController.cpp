/*
 * Builds and runs the sheet that previews and applies a colour profile, working space and bit
 * depth to one document. The profile, working space, assign/convert and extended range controls
 * all lead to updateDocumentPreview, which reads the current state of the controls and hands the
 * document one map of changes; the bit depth waits for OK. A space imported from disk sits beside
 * the listed profiles and takes precedence over them until a menu entry is chosen. okAction must
 * commit the preview before close, because close replaces the preview with an empty map and lets
 * go of the document.
 */
#include "dialogs/GVColorProfileSheetController.h"

#include "ci/CIContext.h"
#include "dialogs/GVDialogSupport.h"
#include "document/GVDocumentActions.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLLocalizedString.h"
#include "io/ImageProperties.h"
#include "ns/NotificationCenter.h"
#include "ns/Sheet.h"
#include "ns/UserDefaults.h"
#include "shell/KLColorView+Themes.h"
#include "window/KLFileNameItems.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QSaveFile>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// These keys travel in the map given to setPreviewColorProfileChanges, beside the Core Image style
// working and output space keys from ci.
const QString kShouldMatchKey = QStringLiteral("kestrelloom.shouldMatchColorProfile");
const QString kWorkingNameKey = QStringLiteral("kestrelloom.workingColorSpaceName");
const QString kOriginalProfileKey = QStringLiteral("kestrelloom.originalColorProfile");

// The runner lives in a function-local static, so it is built on first use and one copy serves
// every sheet. Returning a reference lets setOpenPanelRunner assign into it.
GVColorProfileSheetController::OpenPanelRunner &openPanelRunner() {
    static GVColorProfileSheetController::OpenPanelRunner runner;
    return runner;
}

// An installed runner replaces the dialog completely. An empty std::function tests false, so
// setting an empty runner brings the Qt dialog back. An empty string means that nothing was
// chosen.
QString runOpenPanel(QWidget *parent) {
    if (openPanelRunner()) return openPanelRunner()(parent);
    QFileDialog dialog(parent, KLLocalizedString("Import profile…"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {KLLocalizedString("Profiles and images (*.icc *.icm *.png *.jpg *.jpeg *.tif *.tiff "
                           "*.webp *.heic *.avif *.psd *.exr)"),
         KLLocalizedString("All files (*)")});
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

// Decides by suffix alone, without opening the file. "Photo.JPG" is lowered to "jpg" and counts as
// an image; "scan.ICM", an unknown suffix or no suffix gives false, and importProfileFromPath then
// reads the file as raw ICC data.
bool isImageFile(const QString &path) {
    static const QStringList profileSuffixes = {"icc", "icm"};
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (profileSuffixes.contains(suffix)) return false;
    static const QStringList imageSuffixes = {"png",  "jpg",  "jpeg", "tif", "tiff", "gif", "bmp", "webp",
                                              "heic", "heif", "avif", "psd", "exr",  "jp2", "jxl"};
    return imageSuffixes.contains(suffix);
}

bool optionOnly() {
    // Asks the window system for the keys held now, not those of the last event Qt handled. The
    // equality is exact, so Option together with Shift does not count.
    return QGuiApplication::queryKeyboardModifiers() == Qt::AltModifier;
}

} // namespace

void GVColorProfileSheetController::setOpenPanelRunner(OpenPanelRunner runner) {
    openPanelRunner() = std::move(runner);
}

void GVColorProfileSheetController::install() {
    // The hook has no use for the returned controller, which is why the result is dropped here.
    GVDocumentActionHooks::shared().showColorProfileSheet = [](GVDocument &document) {
        colorProfileControllerForDocument(document);
    };
}

// The document is held weakly, so an open sheet does not keep it alive. Each method that needs it
// must lock the pointer again and cope with null.
GVColorProfileSheetController::GVColorProfileSheetController(GVDocument &document)
    : document_(document.sharedDocument()) {}

// Asking for window() is what gets the sheet built. The controller has no Qt parent, and both
// callbacks capture it as a bare pointer, so it has to stay alive for as long as the sheet support
// may call them: one tells whether the sheet is still open, the other cancels it.
GVColorProfileSheetController *
GVColorProfileSheetController::colorProfileControllerForDocument(GVDocument &document) {
    auto *controller = new GVColorProfileSheetController(document);
    QWidget *window = controller->window();
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, GVToolsBackgroundColor());
    window->setPalette(palette);
    GVBeginDocumentSheet(
        controller, window, document, [controller] { return !controller->finished_; },
        [controller] { controller->cancelAction(); });
    return controller;
}

// Creates the widgets and wires them, but leaves the menus empty for awakeFromNib. The widgets
// belong to the window and are deleted with it, at which point the QPointer members turn null.
QWidget *GVColorProfileSheetController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("GVColorProfileSheetController"));
    // The window's own cancel route and the Cancel button end in the same cancelAction.
    window->onCancel = [this] { cancelAction(); };
    window->setWindowTitle(KLLocalizedString("Color Profile"));

    profilePopUpButton_ = new ns::PopUpButton(window);
    profilePopUpButton_->setObjectName(QStringLiteral("ibProfilePopUpButton"));
    profilePopUpButton_->setMinimumWidth(280);
    importExportButton_ = new QToolButton(window);
    importExportButton_->setObjectName(QStringLiteral("ibImportExportPopUpButton"));
    importExportButton_->setPopupMode(QToolButton::InstantPopup);
    importExportButton_->setIcon(window->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    importExportButton_->setIconSize(QSize(16, 16));
    auto *profileRow = new QHBoxLayout;
    profileRow->addWidget(profilePopUpButton_, 1);
    profileRow->addWidget(importExportButton_);

    assignButton_ = new QRadioButton(KLLocalizedString("Assign (keep the numbers)"), window);
    matchButton_ = new QRadioButton(KLLocalizedString("Convert (keep the look)"), window);
    assignButton_->setObjectName(QStringLiteral("ibProfileAssignButtonCell"));
    matchButton_->setObjectName(QStringLiteral("ibProfileMatchButtonCell"));
    auto *matrix = new QButtonGroup(window);
    matrix->addButton(assignButton_, 0);
    matrix->addButton(matchButton_, 1);
    // Convert is the initial choice. The group's signal is connected further down and reports
    // clicks only, so setting the button here starts no preview.
    matchButton_->setChecked(true);
    auto *matrixRow = new QHBoxLayout;
    matrixRow->addWidget(assignButton_);
    matrixRow->addWidget(matchButton_);
    matrixRow->addStretch();

    workingProfilePopUpButton_ = new ns::PopUpButton(window);
    workingProfilePopUpButton_->setObjectName(QStringLiteral("ibWorkingProfilePopUpButton"));
    imageDepthPopUpButton_ = new ns::PopUpButton(window);
    imageDepthPopUpButton_->setObjectName(QStringLiteral("ibImageDepthPopUpButton"));
    // Extended dynamic range: no screen of this desktop reports headroom, so the switch is shown
    // (disabled) only when "enableEDR" is set.
    enableEDRButton_ = new QCheckBox(KLLocalizedString("Extended Dynamic Range"), window);
    enableEDRButton_->setObjectName(QStringLiteral("ibEnableEDRButton"));
    enableEDRInfoLabel_ =
        new QLabel(KLLocalizedString("Needs a screen that shows extended dynamic range."), window);
    enableEDRInfoLabel_->setObjectName(QStringLiteral("ibEnableEDRInfoLabel"));

    okButton_ = new QPushButton(KLLocalizedString("OK"), window);
    cancelButton_ = new QPushButton(KLLocalizedString("Cancel"), window);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, [this] { okAction(okButton_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelAction(cancelButton_); });

    auto *form = new QFormLayout;
    form->addRow(KLLocalizedString("Profile:"), profileRow);
    form->addRow(QString(), matrixRow);
    form->addRow(KLLocalizedString("Pixel processing:"), workingProfilePopUpButton_);
    form->addRow(KLLocalizedString("Bit depth:"), imageDepthPopUpButton_);
    form->addRow(QString(), enableEDRButton_);
    form->addRow(QString(), enableEDRInfoLabel_);
    auto *layout = new QVBoxLayout(window);
    layout->addLayout(form);
    layout->addLayout(GVSheetButtonRow(cancelButton_, okButton_));

    // An alternate entry shows a profile's path instead of its name and needs its own handler,
    // which first moves the selection back to the named entry.
    connect(profilePopUpButton_, &ns::PopUpButton::activated, this, [this](ns::MenuItem *item) {
        if (item && item->isAlternate())
            profileFullPathDidChange(item);
        else
            profileDidChange(item);
    });
    connect(workingProfilePopUpButton_, &ns::PopUpButton::activated, this,
            [this] { workingProfileDidChange(); });
    connect(imageDepthPopUpButton_, &ns::PopUpButton::activated, this, [this] { imageDepthChangeAction(); });
    connect(matrix, &QButtonGroup::idClicked, this, [this] { assignMatchMatrixDidChange(); });
    connect(enableEDRButton_, &QCheckBox::toggled, this, [this] { edrDidChange(); });
    return window;
}

// Fills the controls that loadWindow created, so it can only run after it.
void GVColorProfileSheetController::awakeFromNib() {
    auto document = document_.lock();
    reloadProfiles();

    // The action menu: import a profile, export the document's.
    auto *menu = new QMenu(importExportButton_);
    menu->addAction(KLLocalizedString("Import profile…"), this, [this] { chooseProfileAction(); });
    // The profile name is put into the title once, while the sheet is being set up; later choices
    // in the sheet do not change it.
    menu->addAction(KLLocalizedString("Export profile “%1”").arg(originalProfileName()), this,
                    [this] { exportDocumentProfileAction(); });
    importExportButton_->setMenu(menu);

    imageDepthPopUpButton_->removeAllItems();
    const std::pair<const char *, int> depths[] = {{"8 Bits Per Channel (True Color)", 8},
                                                   {"16 Bits Per Channel (Deep Color)", 16},
                                                   {"32 Bits Per Channel (Really Deep Color)", 32}};
    for (const auto &[title, tag] : depths)
        imageDepthPopUpButton_->addItemWithTitle(KLLocalizedString(title))->setTag(tag);
    // The tags are the bit counts themselves, so the document's depth selects its entry directly.
    // With no document the 8 bit entry is taken.
    imageDepthPopUpButton_->selectItemWithTag(document ? document->bitsPerComponent() : 8);
    updateEDRButton();

    const bool edr = ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("enableEDR"));
    enableEDRButton_->setVisible(edr);
    enableEDRInfoLabel_->setVisible(edr);
}

// Tries the profile name in the image metadata first, then the description of the document's
// colour space, then the name GVNameForColorSpace gives for it, and ends with "Unknown". A missing
// metadata key yields an empty string and so falls through to the next source.
QString GVColorProfileSheetController::originalProfileName() const {
    auto document = document_.lock();
    if (!document) return KLLocalizedString("Unknown");
    const QString embedded = document->exifDictionary().value(io::kPropertyProfileName).toString();
    if (!embedded.isEmpty()) return embedded;
    if (const cg::ColorSpaceRef space = document->colorSpace()) {
        // The profile's description reads better than the identifier of a built-in space.
        const QString description = space->localizedName();
        const QString name = description.isEmpty() ? GVNameForColorSpace(space) : description;
        if (!name.isEmpty()) return name;
    }
    return KLLocalizedString("Unknown");
}

// Rebuilds both the profile and the working space menus from the document, discarding the old
// items. Pointers to menu items taken before this call must not be used after it. The imported
// space survives, as it is kept in members that are not reset here.
void GVColorProfileSheetController::reloadProfiles() {
    auto document = document_.lock();
    const cg::ColorSpaceRef current = document ? document->colorSpace() : nullptr;
    ns::PopUpButton *popUp = profilePopUpButton_;
    popUp->removeAllItems();
    listed_.clear();
    hasUnknownProfile_ = false;
    startProfile_ = nullptr;
    ns::MenuItem *selected = nullptr;
    for (const GVProfile::Ref &profile : GVProfile::documentProfiles()) {
        const int index = int(listed_.size());
        listed_.push_back(profile);
        ns::MenuItem *item = popUp->addItemWithTitle(profile->name());
        // Items carry an index into listed_, not the profile itself. Each profile adds two items
        // with the same index: for the second profile, both the named entry and its path entry
        // hold 1, although they stand at positions 2 and 3 in the menu.
        item->setRepresentedObject(index);
        // With an imported space no listed entry may be selected, even one equal to the document's
        // space, so the search is switched off and startProfile_ stays null. The loop does not
        // stop at a match; if two listed profiles equal the document's space, the later one is
        // selected.
        if (!selectedProfileFromDisk_ && current && cg::ColorSpace::equal(profile->colorspace(), current)) {
            selected = item;
            startProfile_ = profile;
        }
        ns::MenuItem *alternate = popUp->addItemWithTitle(profile->path());
        alternate->setRepresentedObject(index);
        alternate->setAlternate(true);
        alternate->setKeyEquivalentModifierMask(ns::MenuItem::OptionKeyMask);
    }
    // Nothing matched, either because a space was imported or because the document's space is not
    // in the list. The extra entry gets no represented object, and that is how selectedProfile
    // tells it from a listed one.
    if (!selected) {
        hasUnknownProfile_ = true;
        popUp->popUpMenu()->addItem(ns::MenuItem::separatorItem());
        QString title = selectedProfileFromDiskName_;
        if (title.isEmpty()) title = originalProfileName();
        if (title.isEmpty()) title = KLLocalizedString("Unknown Color Profile");
        selected = popUp->addItemWithTitle(title);
    }
    popUp->selectItem(selected);

    QString working = document ? document->workingColorSpaceName() : QString();
    // "none", "ignore" and an empty name are all folded into "null", the value carried by the
    // "None" entry.
    if (working == u"none" || working == u"ignore" || working.isEmpty()) working = QStringLiteral("null");
    startWorkingProfile_ = working;
    workingProfilePopUpButton_->removeAllItems();
    const std::pair<const char *, const char *> spaces[] = {
        {"None", "null"}, {"Linear Light (Painterly)", "genericRGBLinear"}, {"Generic RGB", "genericRGB"}};
    for (const auto &[title, object] : spaces)
        workingProfilePopUpButton_->addItemWithTitle(KLLocalizedString(title))
            ->setRepresentedObject(QString::fromLatin1(object));
    const int index = workingProfilePopUpButton_->indexOfItemWithRepresentedObject(working);
    // A working space name outside the three entries gives a negative index and falls back to the
    // first entry, "None".
    workingProfilePopUpButton_->selectItemAtIndex(index < 0 ? 0 : index);
}

// Maps the chosen menu item back to listed_. The validity test must come before toInt, since an
// invalid variant converts to 0 and would pass for the first profile. The range test covers an
// index that does not fit the current list.
GVProfile::Ref GVColorProfileSheetController::selectedProfile() const {
    ns::MenuItem *item = profilePopUpButton_ ? profilePopUpButton_->selectedItem() : nullptr;
    if (!item || !item->representedObject().isValid()) return nullptr;
    const int index = item->representedObject().toInt();
    return index >= 0 && index < int(listed_.size()) ? listed_[size_t(index)] : nullptr;
}

// Compares the choice with the one made by reloadProfiles. Staying on the starting profile is no
// change, nor is staying on the document's own unlisted entry, where chosen, imported and starting
// profile are all null. Moving from one listed profile to another, or importing a space, gives
// true.
bool GVColorProfileSheetController::profileHasChanged() const {
    const GVProfile::Ref chosen = selectedProfile();
    if (chosen && startProfile_ && chosen == startProfile_) return false;
    if (!chosen && !selectedProfileFromDisk_ && !startProfile_) return false;
    return true;
}

bool GVColorProfileSheetController::shouldMatch() const {
    return matchButton_ && matchButton_->isChecked();
}

void GVColorProfileSheetController::updateEDRButton() {
    auto document = document_.lock();
    if (!document || !enableEDRButton_) return;
    // Reads the depth menu, so awakeFromNib has to fill it and select an entry before calling
    // this.
    const qint64 tag = imageDepthPopUpButton_->selectedTag();
    if (document->bitsPerComponent() == 8 && tag < 9) {
        enableEDRButton_->setEnabled(false);
        return;
    }
    // No screen of this desktop reports extended dynamic range headroom.
    enableEDRButton_->setEnabled(false);
}

// Builds the complete map from the controls on each call instead of sending single differences, so
// the order in which the user made the choices does not matter. The bit depth is not part of it;
// okAction applies that.
void GVColorProfileSheetController::updateDocumentPreview() {
    auto document = document_.lock();
    // After close has set finished_, a late signal from a control must not put the preview back on
    // the document.
    if (!document || finished_) return;
    QVariantMap changes;
    const QString working = workingProfilePopUpButton_->selectedObject().toString();
    // "Generic RGB" sends a space and "None" sends the key with an empty value. The linear entry
    // sends only its name, without the working space key.
    if (working == u"genericRGB")
        changes.insert(ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpace::genericRGB()));
    else if (working == u"null")
        changes.insert(ci::kCIContextWorkingColorSpace, QVariant());
    changes.insert(kWorkingNameKey, working);
    // The output is the imported space if there is one, else the listed profile, else the
    // document's own space, so changing only the working space leaves the profile as it is.
    cg::ColorSpaceRef output = selectedProfileFromDisk_;
    if (!output)
        if (const GVProfile::Ref profile = selectedProfile()) output = profile->colorspace();
    if (!output) output = document->colorSpace();
    // The chosen space is switched between its extended and normal form only if the "enableEDR"
    // default is set. Otherwise it is passed on as it stands, even when it is already extended.
    if (output && ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("enableEDR"))) {
        if (enableEDRButton_->isChecked())
            output = cg::ColorSpace::createExtended(output);
        else if (output->isExtended())
            output = cg::ColorSpace::createNonExtended(output);
    }
    if (output) changes.insert(ci::kCIContextOutputColorSpace, QVariant::fromValue(output));
    changes.insert(kShouldMatchKey, shouldMatch());
    if (document->colorSpace())
        changes.insert(kOriginalProfileKey, QVariant::fromValue(document->colorSpace()));
    document->setPreviewColorProfileChanges(changes);
}

// Shared end of both profile handlers. The menu selection must already be on the named entry when
// it is called.
void GVColorProfileSheetController::chooseProfileEntry(ns::MenuItem *item) {
    const GVProfile::Ref profile = selectedProfile();
    // Holding Option alone while choosing also shows the profile's file in the file manager,
    // provided the profile has a path.
    if (profile && optionOnly() && !profile->path().isEmpty()) KLRevealInFileManager(profile->url());
    // Picking any entry gives up the imported space. The menu still holds the entry made for it,
    // so it has to be rebuilt.
    if (selectedProfileFromDisk_) {
        selectedProfileFromDisk_ = nullptr;
        selectedProfileFromDiskName_.clear();
        // The index and its validity are read before reloadProfiles, which removes the items and
        // with them the one that item points to.
        const int index = item ? item->representedObject().toInt() : -1;
        const bool listed = item && item->representedObject().isValid();
        reloadProfiles();
        // The rebuild selected the document's own profile, so the user's choice is found again by
        // index and selected. For index 1 the named entry at position 2 matches; its path entry at
        // position 3 is passed over as an alternate.
        if (listed) {
            for (int i = 0; i < profilePopUpButton_->numberOfItems(); ++i) {
                ns::MenuItem *candidate = profilePopUpButton_->itemAtIndex(i);
                if (!candidate->isAlternate() && candidate->representedObject().isValid() &&
                    candidate->representedObject().toInt() == index) {
                    profilePopUpButton_->selectItem(candidate);
                    break;
                }
            }
        }
    }
    updateDocumentPreview();
}

void GVColorProfileSheetController::profileDidChange(ns::MenuItem *item) {
    chooseProfileEntry(item);
}

void GVColorProfileSheetController::profileFullPathDidChange(ns::MenuItem *item) {
    // The alternate entry stands for the entry before it.
    if (item) {
        const QVariant index = item->representedObject();
        for (int i = 0; i < profilePopUpButton_->numberOfItems(); ++i) {
            ns::MenuItem *candidate = profilePopUpButton_->itemAtIndex(i);
            // Both entries of a profile carry the same index, so the one that matches and is not
            // an alternate is the named entry.
            if (!candidate->isAlternate() && candidate->representedObject() == index) {
                profilePopUpButton_->selectItem(candidate);
                item = candidate;
                break;
            }
        }
    }
    chooseProfileEntry(item);
}

void GVColorProfileSheetController::workingProfileDidChange() {
    updateDocumentPreview();
}

void GVColorProfileSheetController::assignMatchMatrixDidChange() {
    updateDocumentPreview();
}

void GVColorProfileSheetController::edrDidChange() {
    updateDocumentPreview();
}

void GVColorProfileSheetController::imageDepthChangeAction() {
    updateEDRButton();
}

void GVColorProfileSheetController::chooseProfileAction() {
    const QString path = runOpenPanel(window());
    if (path.isEmpty()) {
        reloadProfiles();
        return;
    }
    importProfileFromPath(path);
}

// Takes the colour space from an image or from ICC data. The members change only after every check
// has passed, so a failed import leaves the earlier choice and the preview untouched.
bool GVColorProfileSheetController::importProfileFromPath(const QString &path) {
    cg::ColorSpaceRef space;
    if (isImageFile(path)) {
        const cg::ImageRef image = GVCreateImageFromFilePath(path);
        if (!image) {
            GVRunAlertPanel(KLLocalizedString("Couldn't load file"),
                            KLLocalizedString("Sorry, but I couldn't load the image file"));
            return false;
        }
        space = image->colorSpace();
    } else {
        QFile file(path);
        // The size is tested before opening because readAll takes the whole file into memory. The
        // limit is 67,108,864 bytes; a file of exactly that size is still accepted.
        if (QFileInfo(path).size() > 64 * 1024 * 1024 || !file.open(QIODevice::ReadOnly)) {
            GVRunAlertPanel(KLLocalizedString("Couldn't load file"),
                            KLLocalizedString("Sorry, but I couldn't load the icc data file"));
            return false;
        }
        space = cg::ColorSpace::createWithICCData(file.readAll());
    }
    // Reached by both routes: an image without a colour space ends here, as does data that yields
    // no profile.
    if (!space) {
        GVRunAlertPanel(KLLocalizedString("Couldn't create profiel from data"),
                        KLLocalizedString("Sorry, but I couldn't create a profile from the file"));
        return false;
    }
    // The space and its name must be set before reloadProfiles, which uses them to add and select
    // the extra entry, and that in turn comes before the preview.
    selectedProfileFromDisk_ = space;
    selectedProfileFromDiskName_ =
        space->localizedName().isEmpty() ? GVNameForColorSpace(space) : space->localizedName();
    reloadProfiles();
    updateDocumentPreview();
    return true;
}

void GVColorProfileSheetController::exportDocumentProfileAction() {
    GVDocument::SavePanelRequest request;
    request.title = KLLocalizedString("Export Profile");
    // A profile called "Display P3" is offered as "Display P3.icc".
    request.proposedName = originalProfileName() + QStringLiteral(".icc");
    request.nameFilters = {KLLocalizedString("ICC profile (*.icc)")};
    request.defaultSuffix = QStringLiteral("icc");
    const QString path = GVDocument::runSavePanel(request);
    if (!path.isEmpty()) exportDocumentProfileToPath(path);
}

bool GVColorProfileSheetController::exportDocumentProfileToPath(const QString &path) {
    auto document = document_.lock();
    // A document that is gone, one without a colour space and a space that gives no data all end
    // as an empty array, so a single test covers the three cases.
    const QByteArray icc =
        document && document->colorSpace() ? document->colorSpace()->iccData() : QByteArray();
    if (icc.isEmpty()) {
        GVRunAlertPanel(
            KLLocalizedString("Could not generate ICC profile data"),
            KLLocalizedString("Sorry, but I could not generate data from the document's color profile."));
        return false;
    }
    // Written through a temporary file renamed over the target: a failed write leaves no half file.
    QSaveFile file(path);
    // The steps run in order and stop at the first failure. Comparing the written count with the
    // full size also catches a short write, and without commit the target file is not replaced.
    if (!file.open(QIODevice::WriteOnly) || file.write(icc) != icc.size() || !file.commit()) {
        GVRunAlertPanel(KLLocalizedString("Save Error"),
                        KLLocalizedString("Sorry, but I could not save your file."));
        return false;
    }
    return true;
}

// Applies the choices and closes. If the document has gone, it just closes.
void GVColorProfileSheetController::okAction(QObject *) {
    if (finished_) return;
    auto document = document_.lock();
    if (document) {
        // Refreshes the map first, so that what gets committed matches the controls even if none
        // of them was touched.
        updateDocumentPreview();
        const qint64 tag = imageDepthPopUpButton_->selectedTag();
        ns::UndoManager *manager = document->undoManager();
        // The depth and the profile change are made between the begin and end calls, so one undo
        // takes both back. The end call has to stay paired with the begin.
        if (manager) manager->beginUndoGrouping();
        // Turns the bit count into the document's mode: 8 gives 0, 16 gives 1 and 32 gives 2.
        document->setBitDepthMode(tag == 16 ? 1 : tag == 32 ? 2 : 0);
        if (tag > 8 && enableEDRButton_->isEnabled())
            document->setEnableExtendedDynamicRange(enableEDRButton_->isChecked());
        document->commitPreviewColorProfileChanges();
        if (manager) {
            manager->endUndoGrouping();
            manager->setActionName(KLLocalizedString("Color Profile Change"));
        }
    }
    close();
}

void GVColorProfileSheetController::cancelAction(QObject *) {
    close();
}

// Common end of OK and Cancel, which runs its steps once. The flag is set before the sheet is
// ended, so a call back into cancelAction during that returns at once.
void GVColorProfileSheetController::close() {
    if (finished_) return;
    finished_ = true;
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    if (isWindowLoaded()) {
        QWidget *window = this->window();
        // A window that is not attached as a sheet has nothing to end and is simply hidden.
        if (ns::sheetParent(window))
            ns::endSheet(window, ns::ModalResponseStop);
        else
            window->hide();
    }
    // The empty map drops the preview. After Cancel this restores the document's look; after OK
    // the changes have already been committed.
    if (auto document = document_.lock()) document->setPreviewColorProfileChanges(QVariantMap());
    document_.reset();
    // Leaving the open-object list comes last, and neither this method nor its callers touch a
    // member afterwards. Keep it so, since the list is what holds the controller while it is
    // shown.
    GVRemoveOpenObject(static_cast<QObject *>(this));
}
