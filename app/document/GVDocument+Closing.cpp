// Closing an edited document: the question whether to save its changes, and the saves it may lead to
// (in place, or through the save panel for a document without a file).

#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/KLAlert.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QFileInfo>

GVDocument::SaveChangesAnswer GVDocument::askToSaveChanges() {
    KLAlert alert;
    alert.setMessageText(
        KLLocalizedString("Do you want to save the changes made to the document \u201c%1\u201d?")
            .arg(displayName()));
    alert.setInformativeText(KLLocalizedString("Your changes will be lost if you don't save them."));
    alert.addButtonWithTitle(KLLocalizedString("Save"));
    alert.addButtonWithTitle(KLLocalizedString("Don't Save"));
    alert.addButtonWithTitle(KLLocalizedString("Cancel"));
    switch (alert.runModal()) {
    case KLAlert::FirstButtonReturn:
        return SaveChangesAnswer::Save;
    case KLAlert::SecondButtonReturn:
        return SaveChangesAnswer::DontSave;
    default:
        // The third button, or the alert closed without an answer: nothing is lost.
        return SaveChangesAnswer::Cancel;
    }
}

bool GVDocument::canCloseDocument() {
    closeAutoCloseSheets();
    if (!isDocumentEdited()) return true;
    switch (askToSaveChanges()) {
    case SaveChangesAnswer::Save:
        return saveDocumentOrAskWhere();
    case SaveChangesAnswer::DontSave:
        return true;
    case SaveChangesAnswer::Cancel:
        return false;
    }
    return false;
}

bool GVDocument::saveDocumentAsWithPanel(ns::Error *error) {
    SavePanelRequest panel;
    panel.title = KLLocalizedString("Save As");
    prepareSavePanel(panel);
    if (panel.proposedName.isEmpty()) panel.proposedName = displayName();
    // The accessory may be dropped when the panel hides; its choice is read afterwards.
    const auto controller = currentSaveController_;
    QString path = runSavePanel(panel);
    if (path.isEmpty()) return false;
    QString chosenType;
    if (controller) {
        controller->panelDidRun(panel);
        chosenType = controller->selectedFormatType();
    }
    // The name's extension decides the type; a name without one takes the chosen format's.
    QString type = ns::TypeIdentifier::typeWithFilenameExtension(QFileInfo(path).suffix());
    // An extension the program does not know may be a plug-in writer's.
    if (const GVPluginFileType plugin =
            GVDocumentActionHooks::shared().pluginTypeForExtension(QFileInfo(path).suffix(), true);
        !plugin.type.isEmpty() && !ns::TypeIdentifier::isDeclared(type))
        type = plugin.type;
    if (type.isEmpty()) {
        type = chosenType.isEmpty() ? fileType() : chosenType;
        const QString extension = exportFileExtensionForType(type);
        if (!extension.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + extension;
    }
    if (type.isEmpty()) type = QStringLiteral("com.kestrelloom.orvia");
    // The writer takes the accessory's options (quality, TIFF compression) for this save; the panel
    // and its accessory are gone by now.
    if (controller) saveOptionsInUse_ = controller->orviaBitmapOptions();
    struct Reset {
        std::optional<QVariantMap> &options;
        ~Reset() { options.reset(); }
    } reset{saveOptionsInUse_};
    return saveToFile(path, type, SaveOperationType::SaveAs, error);
}

bool GVDocument::saveDocumentOrAskWhere() {
    ns::Error error;
    const bool untitled = filePath().isEmpty();
    bool cancelled = false;
    const bool saved = untitled ? saveDocumentAsWithPanel(&error) : saveDocumentCommand(&error, &cancelled);
    if (saved || cancelled) return saved;
    // A cancelled panel has nothing to report; a failed write is shown and the changes stay.
    if (!untitled || !error.description().isEmpty())
        GVRunAlertPanel(KLLocalizedString("The document could not be saved."),
                        error.description().isEmpty() ? KLLocalizedString("The file could not be written.")
                                                      : error.description());
    return false;
}

bool GVDocument::saveDocumentCommand(ns::Error *error, bool *cancelled) {
    if (cancelled) *cancelled = false;
    askCanvasToCommitCurrentAccessory();
    const bool losesLayers =
        isFlatFileType() && !filePath().isEmpty() && baseGroup() && baseGroup()->countOfSubLayers() >= 2;
    if (losesLayers && !shownFormatLayerProblemError() &&
        !ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("hideLayersSaveWarning")) &&
        !inScriptCommand() && !shouldContinueAfterLayersWarning()) {
        if (cancelled) *cancelled = true;
        return false;
    }
    return saveDocument(error);
}
