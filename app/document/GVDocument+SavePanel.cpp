// The document's side of the save and export panels: where a panel starts and what it proposes, the
// save-options accessory and the type it remembers, which types are flat (and the warning before
// layers are thrown away), the export window, and the PNG handed to sharing services.

#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/KLLocalizedString.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFileServices.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>

namespace {

// The accessory used until the export subsystem installs its own: the writable types as name
// filters, the document's own type first.
class BasicSaveOptionsController : public GVDocument::SaveOptionsController {
public:
    QString selectedFormatType() const override { return selected_; }
    void setSelectedFormatType(const QString &type) override { selected_ = type; }
    QVariantMap orviaBitmapOptions() const override {
        return {{QStringLiteral("applyLayerFilters"), true}, {QStringLiteral("applyMask"), true}};
    }
    void setIsForExport(bool flag) override { forExport_ = flag; }
    bool isForExport() const override { return forExport_; }
    // Rebuilds the list from scratch, so it can be called again after the export flag or options
    // change. The export flag must be set beforehand, because it decides which types are listed.
    void rebuildFormats(const QVariantMap &options) override {
        types_.clear();
        // The native type comes first, which makes it the default choice when saving. An export
        // panel does not offer it.
        if (!forExport_) types_ << QStringLiteral("com.kestrelloom.orvia");
        // PDF is offered for every export, but for a save only if the caller says that the layers
        // allow it.
        for (const QString &type : io::ImageDestination::typeIdentifiers())
            if (type != io::kTypePDF || options.value(QStringLiteral("includePDF")).toBool() || forExport_)
                types_ << type;
        // A plug-in type that is already listed is skipped, so no type appears twice.
        for (const GVPluginFileType &plugin : GVDocumentActionHooks::shared().pluginTypes(true))
            if (!types_.contains(plugin.type)) types_ << plugin.type;
        // An earlier choice is kept; the first type is taken only while nothing has been selected.
        if (selected_.isEmpty() && !types_.isEmpty()) selected_ = types_.front();
    }
    // Writes one filter for each type in list order and marks the selected one. panelDidRun later
    // turns the chosen filter text back into a type, so both must build the text with filterFor.
    void commitToPanel(GVDocument::SavePanelRequest &request) override {
        request.nameFilters.clear();
        for (const QString &type : types_) {
            const QString filter = filterFor(type);
            request.nameFilters << filter;
            if (type == selected_) request.selectedNameFilter = filter;
        }
    }
    void panelDidRun(const GVDocument::SavePanelRequest &request) override {
        // The panel reports only the text of the filter. If it matches none of the types, the
        // earlier selection stays.
        for (const QString &type : types_)
            if (filterFor(type) == request.selectedNameFilter) selected_ = type;
    }

private:
    // The plug-in's own filter is used only for types that the type table does not declare.
    // Otherwise the text is put together from description and extension, as in "PNG image
    // (*.png)".
    static QString filterFor(const QString &type) {
        if (const GVPluginFileType plugin = GVDocumentActionHooks::shared().pluginType(type, true);
            !plugin.type.isEmpty() && !ns::TypeIdentifier::isDeclared(type))
            return plugin.nameFilter();
        const QString extension = GVDocument::exportFileExtensionForType(type);
        return QStringLiteral("%1 (*.%2)").arg(ns::TypeIdentifier::localizedDescription(type), extension);
    }
    QStringList types_;
    QString selected_;
    bool forExport_ = false;
};

// A static inside a function is built on first use, so a runner can be installed during start-up
// whatever the order in which files are initialised. It is shared by all documents and empty until
// set.
GVDocument::SavePanelRunner &panelRunner() {
    static GVDocument::SavePanelRunner runner;
    return runner;
}

GVDocument::SaveOptionsControllerFactory &controllerFactory() {
    static GVDocument::SaveOptionsControllerFactory factory;
    return factory;
}

GVDocument::WebExportHook &webExportHook() {
    static GVDocument::WebExportHook hook;
    return hook;
}

} // namespace

void GVDocument::setSavePanelRunner(SavePanelRunner runner) {
    panelRunner() = std::move(runner);
}

// Shows the panel through the installed runner, or through the Qt dialog if there is none. Both
// return the chosen path, with an empty string for a cancelled dialog.
QString GVDocument::runSavePanel(SavePanelRequest &request) {
    // The accessory hears that the panel went away whichever runner showed it.
    struct InvisibleNotice {
        SavePanelRequest &request;
        // Runs on leaving runSavePanel, after the runner has returned and its dialog is gone. The
        // callback is looked up at that moment, so one installed while the panel was open is
        // called too.
        ~InvisibleNotice() {
            if (const auto notice = request.didBecomeInvisible) notice();
        }
    } notice{request};
    if (panelRunner()) return panelRunner()(request);
    return runFileDialog(request);
}

// Carries the request into a dialog and, once accepted, the user's choices back into it. After a
// cancel the check box state and the selected filter keep the values they had.
QString GVDocument::runFileDialog(SavePanelRequest &request) {
    QFileDialog dialog;
    // Not the desktop's own dialog: the accessory check box goes into its layout.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(request.title);
    if (!request.directory.isEmpty()) dialog.setDirectory(request.directory);
    // Folder picking uses the dialog's open mode; name filters, suffix and proposed name apply to
    // saving alone.
    if (request.chooseDirectory) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (!request.nameFilters.isEmpty()) dialog.setNameFilters(request.nameFilters);
        if (!request.selectedNameFilter.isEmpty()) dialog.selectNameFilter(request.selectedNameFilter);
        if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
        if (!request.proposedName.isEmpty()) dialog.selectFile(request.proposedName);
    }
    if (!request.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.prompt);
    QCheckBox *box = nullptr;
    if (!request.checkBoxTitle.isEmpty()) {
        box = new QCheckBox(request.checkBoxTitle, &dialog);
        box->setMinimumSize(200, 28);
        box->setChecked(request.checkBoxState);
        // rowCount() is the first free row, and a column span of -1 stretches the box to the right
        // edge of the grid.
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    }
    // The save-options accessory goes under the file list and leaves before the dialog is destroyed,
    // since its controller owns it.
    QPointer<QWidget> accessory = request.accessoryView;
    if (accessory) {
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(accessory, grid->rowCount(), 0, 1, -1);
        accessory->show();
        // Lets the accessory push changed types into the open dialog. It captures two references,
        // one to a local dialog, so it is taken out of the request as soon as exec() returns.
        request.allowedTypesDidChange = [&dialog, &request] {
            // An empty filter list becomes "*", so that the dialog goes on showing files.
            dialog.setNameFilters(request.nameFilters.isEmpty() ? QStringList{QStringLiteral("*")}
                                                                : request.nameFilters);
            if (!request.selectedNameFilter.isEmpty()) dialog.selectNameFilter(request.selectedNameFilter);
            dialog.setDefaultSuffix(request.defaultSuffix);
        };
    }
    // The typed name goes to the accessory, whose type may follow its extension; a new name filter
    // would put its own first extension in place of the typed one, so the name is kept as typed.
    auto *nameField = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (nameField && !request.chooseDirectory)
        QObject::connect(nameField, &QLineEdit::textEdited, &dialog,
                         [&request, nameField](const QString &name) {
                             if (!request.nameDidChange) return;
                             // setText moves the cursor to the end, so its place is noted first
                             // and put back afterwards. Someone correcting a letter in the middle
                             // of the name can then go on typing there.
                             const int cursor = nameField->cursorPosition();
                             request.nameDidChange(name);
                             // The text is written back only if the accessory's reaction altered
                             // it. setText does not emit textEdited, so this does not call the
                             // handler again.
                             if (nameField->text() == name) return;
                             nameField->setText(name);
                             nameField->setCursorPosition(cursor);
                         });
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The callback must not outlive the dialog it refers to, and the request does.
    request.allowedTypesDidChange = nullptr;
    if (accessory) {
        accessory->hide();
        // Without a parent the accessory is not deleted together with the dialog. The QPointer
        // turns null if the widget was destroyed while the dialog was open, and this step is then
        // skipped.
        accessory->setParent(nullptr);
    }
    if (!accepted) return QString();
    if (box) request.checkBoxState = box->isChecked();
    request.selectedNameFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().front();
}

void GVDocument::setSaveOptionsControllerFactory(SaveOptionsControllerFactory factory) {
    controllerFactory() = std::move(factory);
}

// A factory that returns null for a document is treated like a missing one, so the caller gets a
// usable controller either way.
std::shared_ptr<GVDocument::SaveOptionsController>
GVDocument::saveOptionsControllerForDocument(GVDocument &document, SavePanelRequest &panel) {
    if (controllerFactory())
        if (auto controller = controllerFactory()(document, panel)) return controller;
    return std::make_shared<BasicSaveOptionsController>();
}

// Fills in folder, name and formats before the panel is shown. For the folder the later source
// wins: the document's own folder, then the proposed one, then the default save path from the
// settings.
bool GVDocument::prepareSavePanel(SavePanelRequest &panel, bool forExport, const std::shared_ptr<GVLayer> &) {
    // A document with a file starts in the file's folder, as the desktop's own panels do.
    if (!filePath().isEmpty()) panel.directory = QFileInfo(filePath()).absolutePath();
    if (!proposedSaveDirectoryURL_.isEmpty())
        panel.directory = proposedSaveDirectoryURL_.isLocalFile() ? proposedSaveDirectoryURL_.toLocalFile()
                                                                  : proposedSaveDirectoryURL_.toString();
    const QString defaultPath =
        ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("defaultSavePath"));
    if (!defaultPath.isEmpty()) {
        // mid(1) drops the tilde and keeps the slash: "~/Pictures" becomes the home path followed
        // by "/Pictures". Other spellings are used as they stand.
        const QString expanded =
            defaultPath.startsWith(QLatin1String("~/")) ? QDir::homePath() + defaultPath.mid(1) : defaultPath;
        // A default that isn't an existing folder is logged and passed over, leaving the folder
        // chosen above.
        if (QFileInfo(expanded).isDir())
            panel.directory = expanded;
        else
            GVLog(QStringLiteral("Can't use '%1' as a default save path").arg(defaultPath));
    }
    // A proposed name goes before the name of the document's file; with neither, the request keeps
    // the name it came with.
    if (!proposedSaveFileName_.isEmpty())
        panel.proposedName = proposedSaveFileName_;
    else if (!filePath().isEmpty())
        panel.proposedName = QFileInfo(filePath()).fileName();
    // The controller is kept in a member so that it outlives this call and can be asked for the
    // chosen type later. The steps below depend on their order: the export flag decides the
    // formats, and the formats must exist before they are written to the panel.
    currentSaveController_ = saveOptionsControllerForDocument(*this, panel);
    currentSaveController_->setIsForExport(forExport);
    currentSaveController_->rebuildFormats(
        {{QStringLiteral("includePDF"), baseGroup_ && baseGroup_->layersCanExportAsCleanPDF()}});
    currentSaveController_->commitToPanel(panel);
    return true;
}

// Falls back in steps: the type remembered from a format change, then the current controller's
// selection, then the document's own type.
QString GVDocument::fileTypeFromLastRunSavePanel() const {
    if (!lastFileTypeFromSaveController_.isEmpty()) return lastFileTypeFromSaveController_;
    if (currentSaveController_) return currentSaveController_->selectedFormatType();
    return fileType();
}

// Remembers the format chosen in a save panel. Export panels are left out, since an export should
// not affect the type of the next save.
void GVDocument::saveOptionsControllerPanelDidChangeFormat(SaveOptionsController &controller) {
    if (controller.isForExport()) return;
    const QString key = QStringLiteral("fileTypeFromLastRunSavePanel");
    auto &center = ns::NotificationCenter::defaultCenter();
    // The two notifications enclose the assignment, so an observer can read the old value on the
    // first and the new one on the second.
    center.postNotificationName(QStringLiteral("GVDocumentWillChangeValueNotification"), this,
                                {{"key", key}});
    lastFileTypeFromSaveController_ = controller.selectedFormatType();
    center.postNotificationName(QStringLiteral("GVDocumentDidChangeValueNotification"), this, {{"key", key}});
}

// Tells whether a type loses layers when saved. An empty type stands for the document's own, and
// case is ignored: "PSD" is layered, "public.png" is flat. A type not in the list counts as flat.
bool GVDocument::isFlatFileType(const QString &type) const {
    const QString t = (type.isEmpty() ? fileType() : type).toLower();
    static const QStringList layered{QStringLiteral("orvia"), QStringLiteral("psd"),
                                     QStringLiteral("com.kestrelloom.orvia"),
                                     QStringLiteral("com.adobe.photoshop-image")};
    return !layered.contains(t);
}

// Asks before layers are thrown away and returns true only for the first button, "Save Without
// Layers".
bool GVDocument::shouldContinueAfterLayersWarning() {
    KLAlert alert;
    alert.setMessageText(KLLocalizedString("Your layers will be lost"));
    alert.setInformativeText(KLLocalizedString("This image has multiple layers, and they will be lost when "
                                               "saved to a file format other than an Orvia "
                                               "document.  To keep your layers, choose 'Save As…' from the "
                                               "File menu, and save the image as an Orvia "
                                               "document."));
    alert.addButtonWithTitle(KLLocalizedString("Save Without Layers"));
    alert.addButtonWithTitle(KLLocalizedString("Cancel"));
    alert.setShowsSuppressionButton(true);
    const int response = alert.runModal();
    // The box for hiding the warning is honoured whichever button was pressed, so it is stored
    // before the answer is examined.
    if (alert.suppressionButtonState())
        ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("hideLayersSaveWarning"));
    if (response != KLAlert::FirstButtonReturn) return false;
    // Recorded on the document only after consent; a cancelled warning does not set it.
    shownFormatLayerProblemError_ = true;
    return true;
}

void GVDocument::setWebExportHook(WebExportHook hook) {
    webExportHook() = std::move(hook);
}

void GVDocument::exportForWeb() {
    exportForWebViaTestScript();
}

// Hands the document to the installed hook and returns the hook's result, so a caller can hold on
// to it. Null means that no hook is installed.
std::shared_ptr<void> GVDocument::exportForWebViaTestScript() {
    if (!webExportHook()) {
        GVLog(QStringLiteral("The export window is not available"));
        return nullptr;
    }
    return webExportHook()(*this);
}

// Returns a reference to a count shared by all documents, so a caller can set it as well as read
// it.
int &GVDocument::shareFileCounter() {
    static int counter = 0;
    return counter;
}

// Writes the document as a PNG beside its undo bundle and returns that one path, or an empty list
// after a failure. The file is temporary and is noted for removeSharedFiles.
QStringList GVDocument::sharingItems() {
    // The number goes up on each call, even if the name comes from the file. An unnamed document
    // shared third may thus become "Share Service 3.png".
    const int number = ++shareFileCounter();
    const QString folder = QFileInfo(undoBundlePath()).absolutePath();
    QString name;
    // completeBaseName drops just the last extension: "photo.final.jpg" is shared as
    // "photo.final.png".
    if (!filePath().isEmpty())
        name = QFileInfo(filePath()).completeBaseName() + QStringLiteral(".png");
    else if (!proposedSaveFileName_.isEmpty())
        name = QStringLiteral("%1.png").arg(QFileInfo(proposedSaveFileName_).completeBaseName());
    else
        name = QStringLiteral("Share Service %1.png").arg(number);
    const QString path = QDir(folder).filePath(GVSafeFileName(name));
    ns::Error error;
    const QByteArray data = dataOfType(io::kTypePNG, &error);
    // Empty data counts as a failure and is checked first, so an empty file is not written. The
    // same error object serves both steps, and its description goes to the log.
    if (data.isEmpty() || !GVWriteDataAtomically(data, path, &error)) {
        GVLog(QStringLiteral("Could not writre to %1").arg(path));
        GVLog(error.description());
        return {};
    }
    // Sharing a named document again writes to the same path, which is listed once so that it is
    // removed once.
    if (!sharedFiles_.contains(path)) sharedFiles_ << path;
    return {path};
}

// Deletes the files left by sharingItems. One that has already gone is passed over quietly; one
// that can't be deleted is logged and then forgotten, as the list is cleared in any case.
void GVDocument::removeSharedFiles() {
    for (const QString &path : std::as_const(sharedFiles_))
        if (QFile::exists(path) && !QFile::remove(path))
            GVLog(QStringLiteral("Could not delete temp file at %1").arg(path));
    sharedFiles_.clear();
}
