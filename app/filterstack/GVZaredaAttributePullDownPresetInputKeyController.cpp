// The look-up-table row of the filter palette: the table pull-down over the program's and the user's
// table folders, "Other…", the reveal button, and previews while the menu is open.

#include "filterstack/GVZaredaAttributePullDownPresetInputKeyController.h"
#include "filterstack/GVZaredaFilterViewController.h"

#include "ci/CIFilter.h"
#include "foundation/GVLog.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLFolders.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSMenuAdditions.h"
#include "layers/GVLayer.h"
#include "shell/GVShellInfo.h"

#include <QCollator>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <algorithm>

namespace {

// Lists look-up-table files in a pull-down and stores the chosen one in the filter input as
// bookmark data. A choice runs through itemChosen and assignURLToAttribute to writeValue;
// highlighting an item goes to preview, which sets the image filter directly. menuIsOpen_,
// valueBeforeMenu_ and previewed_ tie the two together: the value is noted when the menu opens,
// and a preview is undone when the menu closes or just before a choice is stored.
// selectCurrentObject matches the button to the stored value and does nothing while a menu is
// open.
constexpr int kRowHeight = 26;
// The action name marks the temporary item for a table outside the folders, so selectCurrentObject
// can remove it without touching the folder items, which carry kFolderItem.
const QString kCustomItem = QStringLiteral("lutPopupActionCustom:");
const QString kFolderItem = QStringLiteral("lutPopupAction:");

GVZaredaAttributePullDownPresetInputKeyController::FolderProvider &folderProvider() {
    static GVZaredaAttributePullDownPresetInputKeyController::FolderProvider provider;
    return provider;
}

GVZaredaAttributePullDownPresetInputKeyController::Revealer &revealer() {
    static GVZaredaAttributePullDownPresetInputKeyController::Revealer reveal;
    return reveal;
}

QString resourceLUTFolder() {
    return QDir(GVResourcesFolder()).filePath(QStringLiteral("LUT"));
}

QString userLUTFolder() {
    return KLApplicationSupportSubfolder(QStringLiteral("LUTs"));
}

// Gives an invalid QVariant for anything but a local file URL and when no bookmark data could be
// made; callers test isValid before storing or previewing.
QVariant bookmarkOf(const QVariant &object) {
    const QUrl url = object.toUrl();
    if (!url.isValid() || !url.isLocalFile()) return {};
    const QByteArray bookmark = GVBookmarkDataFromURL(url);
    return bookmark.isEmpty() ? QVariant() : QVariant(bookmark);
}

} // namespace

GVZaredaAttributePullDownPresetInputKeyController::~GVZaredaAttributePullDownPresetInputKeyController() {
    cleanup();
}

QStringList GVZaredaAttributePullDownPresetInputKeyController::lutFolders() {
    if (folderProvider()) return folderProvider()();
    return {resourceLUTFolder(), userLUTFolder()};
}

// Shared by all instances and read in loadView, so a provider set later does not alter menus
// already built. An empty provider brings back the two standard folders.
void GVZaredaAttributePullDownPresetInputKeyController::setLUTFolderProvider(FolderProvider provider) {
    folderProvider() = std::move(provider);
}

void GVZaredaAttributePullDownPresetInputKeyController::setRevealer(Revealer reveal) {
    revealer() = std::move(reveal);
}

QStringList GVZaredaAttributePullDownPresetInputKeyController::acceptableLUTSuffixes() {
    return {QStringLiteral("cube"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("png")};
}

void GVZaredaAttributePullDownPresetInputKeyController::loadItemsAtFolder(ns::Menu *menu,
                                                                          const QString &folder) {
    // One item per table, sorted case-insensitively, folders as submenus, repeated titles numbered;
    // hidden files are left out and tables are titled without their extension.
    klloadItemsAtFolderURL(menu, QUrl::fromLocalFile(folder), [](const QString &name, bool isFolder, bool *) {
        if (name.startsWith(QLatin1Char('.'))) return QString();
        // Only the last extension is dropped: "film.v2.cube" is titled "film.v2".
        return isFolder ? name : QFileInfo(name).completeBaseName();
    });
}

void GVZaredaAttributePullDownPresetInputKeyController::loadView() {
    auto *row = new QWidget;
    row->setFixedHeight(kRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(22, 1, 8, 1);
    layout->setSpacing(6);
    auto *title = new GVActionLabel(row);
    title->setFixedWidth(104);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    popUpButton_ = new ns::PopUpButton(row);
    showInFinderButton_ = new QPushButton(QStringLiteral("↗"), row);
    showInFinderButton_->setToolTip(KLLocalizedString("Show in Files"));
    showInFinderButton_->setFixedWidth(28);
    layout->addWidget(title);
    layout->addWidget(popUpButton_, 1);
    layout->addWidget(showInFinderButton_);
    view_ = row;
    attributeTitle_ = title;
    GVZaredaAttributeViewController::loadView();
    connect(showInFinderButton_, &QPushButton::clicked, this, [this] { revealInFinderAction(); });

    popUpButton_->removeAllItems();
    ns::Menu *menu = popUpButton_->popUpMenu();
    for (const QString &folder : lutFolders())
        loadItemsAtFolder(menu, folder);
    // The choice reaches itemChosen through the top menu's triggered signal, submenus included.
    klAssignAllItemsToTarget(menu, nullptr, kFolderItem, this);
    // Inserted after the folder items got their action, so neither this item nor "Other…" takes
    // it. Neither is given a represented object, which makes itemChosen ignore them; "Other…" acts
    // through its own target instead.
    menu->insertItem(new ns::MenuItem(KLLocalizedString("Select LUT")), 0);
    menu->addItem(ns::MenuItem::separatorItem());
    ns::MenuItem *other =
        menu->addItemWithTitle(KLLocalizedString("Other…"), QStringLiteral("selectLUTFromFinderAction:"));
    other->setTarget(this);
    assignDelegate(menu);
    // Every choice, in a submenu too, reaches the top menu.
    connect(menu, &QMenu::triggered, this, [this](QAction *action) {
        if (auto *item = qobject_cast<ns::MenuItem *>(action)) itemChosen(item);
    });
    observeValue([this](const QVariant &) { selectCurrentObject(); });
    selectCurrentObject();
}

// Recurses into submenus; a plain item has none, and the null check ends the descent. Submenus
// need the delegate as well, or tables inside folders would neither preview nor count in
// menuIsOpen_.
void GVZaredaAttributePullDownPresetInputKeyController::assignDelegate(ns::Menu *menu) {
    if (!menu) return;
    menu->setDelegate(this);
    for (ns::MenuItem *item : menu->items())
        assignDelegate(item->submenu());
}

void GVZaredaAttributePullDownPresetInputKeyController::cleanup() {
    if (popUpButton_) popUpButton_->setMenuDelegate(nullptr);
    GVZaredaAttributeViewController::cleanup();
}

void GVZaredaAttributePullDownPresetInputKeyController::selectCurrentObject() {
    // Leaves the items alone while a menu is open; menuDidClose calls again once the count is back
    // to 0.
    if (menuIsOpen_ != 0 || !popUpButton_) return;
    ns::Menu *menu = popUpButton_->popUpMenu();
    klRemoveMenuItemsWithSelector(menu, kCustomItem);
    const QUrl url = GVResoloveBookmarkData(currentValue().toByteArray());
    // An unset input and a bookmark that resolves to no URL look the same here: nothing is
    // selected and the button shows the prompt.
    if (url.isEmpty()) {
        popUpButton_->selectItem(nullptr);
        popUpButton_->setTitle(KLLocalizedString("Select LUT"));
        return;
    }
    if (klselectFirstItemWithRepresentedObjectRecursive(popUpButton_, url)) return;
    // A table outside both folders: an item of its own while it is the chosen one.
    ns::MenuItem *custom = menu->addItemWithTitle(url.fileName(), kCustomItem);
    custom->setRepresentedObject(url);
    popUpButton_->selectItem(custom);
}

void GVZaredaAttributePullDownPresetInputKeyController::assignURLToAttribute(const QVariant &object) {
    const QVariant bookmark = bookmarkOf(object);
    if (!object.canConvert<QUrl>() || !object.toUrl().isValid()) {
        GVLogUp(QStringLiteral("Unknown type in assignURLToAttribute: '%1'.")
                    .arg(QString::fromLatin1(object.typeName())));
        return;
    }
    // A valid URL without a bookmark, such as a remote one, leaves the input as it was and logs
    // nothing.
    if (!bookmark.isValid()) return;
    writeValue(bookmark);
}

void GVZaredaAttributePullDownPresetInputKeyController::itemChosen(ns::MenuItem *item) {
    if (!item || !item->representedObject().isValid()) return;
    // The previewed table goes back first, so that the choice is one change from the table that was
    // chosen before the menu opened.
    if (previewed_) preview(valueBeforeMenu_);
    // With the flag cleared, a menuDidClose that comes later restores nothing and the new choice
    // stands. If the close came first, it has already restored the old table and the step above is
    // skipped.
    previewed_ = false;
    valueBeforeMenu_ = QVariant();
    assignURLToAttribute(item->representedObject());
}

// Also puts valueBeforeMenu_ back. The filter is set without writeValue, so the redraw is
// requested here.
void GVZaredaAttributePullDownPresetInputKeyController::preview(const QVariant &bookmark) {
    auto filter = cifilter();
    if (!filter) return;
    filter->setValue(bookmark, attributeKey());
    if (auto layer = workingLayer()) layer->setStyleChainNeedsDisplay();
}

void GVZaredaAttributePullDownPresetInputKeyController::menuWillOpen(ns::Menu *) {
    // Counts open menus, submenus included. The top menu takes the count from 0 to 1 and notes the
    // value; a submenu takes it from 1 to 2 and must not, since the filter may by then hold a
    // previewed table.
    if (menuIsOpen_++ == 0) {
        valueBeforeMenu_ = currentValue();
        previewed_ = false;
    }
}

void GVZaredaAttributePullDownPresetInputKeyController::menuDidClose(ns::Menu *) {
    // A close without a matching open cannot push the count below 0. Closing a submenu goes from 2
    // to 1 and returns, so the preview lasts until the top menu closes.
    if (menuIsOpen_ > 0) --menuIsOpen_;
    if (menuIsOpen_ != 0) return;
    // Closed without a choice: the table chosen before comes back. (A choice arrives after the
    // close and finds nothing to restore but the same value.)
    if (previewed_) {
        preview(valueBeforeMenu_);
        previewed_ = false;
    }
    selectCurrentObject();
}

void GVZaredaAttributePullDownPresetInputKeyController::menuWillHighlightItem(ns::Menu *,
                                                                              ns::MenuItem *item) {
    // Moving onto an item without a table keeps the last preview showing until the close or a
    // choice.
    if (!item || !item->representedObject().isValid()) return;
    const QVariant bookmark = bookmarkOf(item->representedObject());
    if (!bookmark.isValid()) return;
    // A preview: straight into the image filter, no undo step.
    previewed_ = true;
    preview(bookmark);
}

void GVZaredaAttributePullDownPresetInputKeyController::selectLUTFromFinderAction(QObject *) {
    QStringList patterns;
    for (const QString &suffix : acceptableLUTSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    auto *dialog = new QFileDialog(view_ ? view_->window() : nullptr, KLLocalizedString("Select LUT"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Qt reads the patterns from inside the parentheses, here "*.cube *.tif *.tiff *.png", so a
    // translation of this text has to keep them around %1.
    dialog->setNameFilter(KLLocalizedString("Look-up tables (%1)").arg(patterns.join(QLatin1Char(' '))));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<GVZaredaAttributePullDownPresetInputKeyController> self(this);
    // The dialog deletes itself on close and may outlive this controller, hence the QPointer
    // check. Cancelling emits no fileSelected, so the input stays as it was.
    connect(dialog, &QFileDialog::fileSelected, dialog, [self](const QString &path) {
        if (self) self->assignURLToAttribute(QUrl::fromLocalFile(path));
    });
    // Non-modal: the window keeps working while the panel is open.
    dialog->open();
}

void GVZaredaAttributePullDownPresetInputKeyController::revealInFinderAction(QObject *) {
    const QUrl url = GVResoloveBookmarkData(currentValue().toByteArray());
    QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    // A table among the program's own resources is not the person's to manage: their folder instead.
    const QString resources = QDir(resourceLUTFolder()).absolutePath() + QLatin1Char('/');
    // The trailing slash limits the test to the folder's contents: "/res/LUT/a.cube" starts with
    // "/res/LUT/", "/res/LUT2/a.cube" does not. An unset, unresolved or non-local table also leads
    // to the user's folder.
    if (path.isEmpty() || path.startsWith(resources)) path = userLUTFolder();
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    if (revealer()) {
        revealer()(path);
        return;
    }
    const QFileInfo info(path);
    // A folder is opened itself, a table through the folder that holds it: "/luts/film.cube" opens
    // "/luts".
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? path : info.absolutePath()));
}
