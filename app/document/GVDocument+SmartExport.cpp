// Smart-layer export of the whole document: the folder command, and the export that follows every
// successful save into the folder the document remembers. A folder remembered inside a file came
// from whoever wrote the file: it is used only once the user on this machine has confirmed it for
// that file (the confirmation is kept in the preferences), and a failed save exports nothing.

#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString confirmedFoldersKey = QStringLiteral("confirmedSmartExportFolders");

// The record of a confirmation: the document's file and the folder, one line.
QString confirmationRecord(const QString &file, const QString &folder) {
    return QFileInfo(file).absoluteFilePath() + QLatin1Char('\n') + QDir(folder).absolutePath();
}

bool isConfirmed(const QString &file, const QString &folder) {
    if (file.isEmpty()) return false;
    return ns::UserDefaults::standardUserDefaults()
        .objectForKey(confirmedFoldersKey)
        .toStringList()
        .contains(confirmationRecord(file, folder));
}

void rememberConfirmation(const QString &file, const QString &folder) {
    if (file.isEmpty()) return;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    QStringList records = defaults.objectForKey(confirmedFoldersKey).toStringList();
    const QString record = confirmationRecord(file, folder);
    if (!records.contains(record)) records << record;
    defaults.setObject(records, confirmedFoldersKey);
}

} // namespace

void GVDocument::smartLayerExportToDirectoryURL(const QString &folder) {
    if (baseGroup_) baseGroup_->smartLayerExportToURLDirectory(folder);
}

void GVDocument::setSmartExportFolder(const QString &folder, bool confirmed) {
    smartExportFolder_ = folder;
    smartExportFolderConfirmed_ = confirmed && !folder.isEmpty();
    if (smartExportFolderConfirmed_) rememberConfirmation(filePath(), folder);
}

void GVDocument::smartLayerExportAction() {
    SavePanelRequest panel;
    panel.title = KLLocalizedString("Export");
    panel.prompt = KLLocalizedString("Export");
    panel.chooseDirectory = true;
    panel.checkBoxTitle = KLLocalizedString("Always export when saving");
    panel.checkBoxState = !smartExportFolder_.isEmpty();
    if (!smartExportFolder_.isEmpty())
        panel.directory = smartExportFolder_;
    else if (!filePath().isEmpty())
        panel.directory = QFileInfo(filePath()).absolutePath();
    const QString folder = runSavePanel(panel);
    if (!folder.isEmpty()) {
        setSmartExportFolder(QString(), false);
        if (panel.checkBoxState) setSmartExportFolder(folder, true);
        smartLayerExportToDirectoryURL(folder);
    }
    // The remembered folder is part of the file.
    updateChangeCount(ChangeType::ChangeDone);
}

void GVDocument::smartExportAfterSave() {
    if (smartExportFolder_.isEmpty()) return;
    if (!QFileInfo(smartExportFolder_).isDir()) {
        GVLog(QStringLiteral("The smart export folder %1 does not exist; nothing was exported")
                  .arg(smartExportFolder_));
        return;
    }
    if (!smartExportFolderConfirmed_ && isConfirmed(filePath(), smartExportFolder_))
        smartExportFolderConfirmed_ = true;
    if (!smartExportFolderConfirmed_) {
        KLAlert alert;
        alert.setMessageText(KLLocalizedString("Export smart layers after saving?"));
        alert.setInformativeText(
            KLLocalizedString("This image exports its smart layers into the folder “%1” "
                              "whenever it is saved. The folder was chosen where the file "
                              "was made. Export into it?")
                .arg(QDir::toNativeSeparators(smartExportFolder_)));
        alert.addButtonWithTitle(KLLocalizedString("Export"));
        alert.addButtonWithTitle(KLLocalizedString("Don't Export"));
        if (alert.runModal() != KLAlert::FirstButtonReturn) return;
        smartExportFolderConfirmed_ = true;
        rememberConfirmation(filePath(), smartExportFolder_);
    }
    smartLayerExportToDirectoryURL(smartExportFolder_);
}
