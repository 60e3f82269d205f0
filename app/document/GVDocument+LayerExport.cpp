// Layers written to files of their own: the current layer through a save panel, and every layer
// (and, when masks are not applied, every mask) into one folder. Within one run names are made
// unique ("Name 2.png"), so that no layer's file replaces another's, and no name leads outside the
// folder.

#include "document/GVDocument.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "io/ImageTypes.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFileServices.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace {

// A file name not yet used in this run: "Name.png", then "Name 2.png", "Name 3.png", ...
QString uniqueName(const QString &stem, const QString &extension, QSet<QString> &used) {
    const QString safeStem = GVSafeFileName(stem);
    auto nameOf = [&](int n) {
        const QString numbered = n == 1 ? safeStem : QStringLiteral("%1 %2").arg(safeStem).arg(n);
        return extension.isEmpty() ? numbered : numbered + QLatin1Char('.') + extension;
    };
    // Names are compared in lower case, since on a file system that ignores case "sky.png" would
    // replace "Sky.png". With "Sky" written first, a layer named "sky" gets "sky 2.png"; the
    // returned name keeps its own case.
    int n = 1;
    while (used.contains(nameOf(n).toLower()))
        ++n;
    used.insert(nameOf(n).toLower());
    return nameOf(n);
}

// One run shares this by reference through all levels of recursion. Nested groups write into the
// same flat folder, so a fresh set per group would let two groups' layers take the same name.
struct ExportRun {
    QSet<QString> used;
    int written = 0;
};

// Walks the group depth first. A failed export is logged and the walk goes on, so the count in run
// can be lower than the number of names taken.
void exportGroup(GVDocument &document, const std::shared_ptr<GVGroupLayer> &group, const QString &type,
                 const QString &extension, const QString &folder, const QVariantMap &options,
                 ExportRun &run) {
    // A missing key reads as false, so empty options mean that masks get files of their own.
    const bool masksApart = !options.value(QStringLiteral("applyMask")).toBool();
    const QDir dir(folder);
    auto writeMask = [&](const std::shared_ptr<GVLayer> &layer) {
        if (!masksApart || !layer->mask()) return;
        // Mask names come from the same set as layer names: the mask of "Sky" becomes "Sky
        // mask.png", or "Sky mask 2.png" if a layer has already taken that.
        const QString name =
            uniqueName(QStringLiteral("%1 mask").arg(layer->layerName()), extension, run.used);
        ns::Error error;
        if (layer->mask()->exportToURL(QUrl::fromLocalFile(dir.filePath(name)), type, &error, options))
            ++run.written;
        else
            GVLog(QStringLiteral("Could not export mask %1").arg(layer->description()));
    };
    // A nested group has no picture file here, only its mask; the base group's mask is not written
    // at all.
    if (!group->isBaseGroup()) writeMask(group);
    for (const auto &layer : group->childrenSnapshot()) {
        if (!layer) continue;
        if (auto child = layer->asGroup()) {
            exportGroup(document, child, type, extension, folder, options, run);
            continue;
        }
        const QString name = uniqueName(layer->layerName(), extension, run.used);
        ns::Error error;
        if (layer->exportToURL(QUrl::fromLocalFile(dir.filePath(name)), type, &error, options))
            ++run.written;
        else
            GVLog(QStringLiteral("Could not export %1").arg(layer->description()));
        writeMask(layer);
    }
}

} // namespace

QString GVDocument::fileNameExtensionForType(const QString &type, SaveOperationType) const {
    QString extension = ns::TypeIdentifier::preferredFilenameExtension(type);
    if (extension.isEmpty()) extension = exportFileExtensionForType(type);
    // The user's setting overrides whatever was found, for these two types only: with it on, JPEG
    // files end in "jpg" and TIFF files in "tif". The type is matched without regard to case.
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("shortExtensions"))) {
        const QString t = type.toLower();
        if (t == QLatin1String("public.jpeg")) extension = QStringLiteral("jpg");
        if (t == QLatin1String("public.tiff")) extension = QStringLiteral("tif");
    }
    return extension;
}

// Returns the number of files written, masks included, and 0 for a null group. Each call starts
// with an empty set of names, so files left in the folder by an earlier run are not looked at.
int GVDocument::exportLayersInGroup(const std::shared_ptr<GVGroupLayer> &group, const QString &type,
                                    const QString &folder, const QVariantMap &options) {
    if (!group) return 0;
    ExportRun run;
    exportGroup(*this, group, type, fileNameExtensionForType(type, SaveOperationType::SaveTo), folder,
                options, run);
    return run.written;
}

// Empty options leave "applyMask" off, so masks are written as separate PNG files beside their
// layers.
void GVDocument::exportAllLayersToFolder(const QString &folder) {
    exportLayersInGroup(baseGroup_, io::kTypePNG, folder, {});
}

void GVDocument::layerExportAction() {
    // The on-canvas operation in progress ends first, as before a save.
    askCanvasToCommitCurrentAccessory();
    const auto layer = currentLayer();
    if (!layer) {
        GVLog(QStringLiteral("Could not find the curent layer in `layerExportAction:`!"));
        return;
    }
    QString name = layer->layerName().isEmpty() ? KLLocalizedString("Untitled") : layer->layerName();
    if (!name.endsWith(QLatin1String(".png"))) name += QStringLiteral(".png");
    SavePanelRequest panel;
    panel.title = KLLocalizedString("Export Layer");
    prepareSavePanel(panel, true, layer);
    panel.proposedName = name;
    // The accessory may be dropped when the panel hides; its choice is read afterwards.
    const auto controller = currentSaveController_;
    const QString chosen = runSavePanel(panel);
    if (!chosen.isEmpty() && controller) {
        // The controller takes in the panel's outcome before its format and options are read
        // below.
        controller->panelDidRun(panel);
        ns::Error error;
        if (!layer->exportToURL(QUrl::fromLocalFile(chosen), controller->selectedFormatType(), &error,
                                controller->orviaBitmapOptions())) {
            QString message = KLLocalizedString("Sorry, but I could not export the layer.");
            if (!error.description().isEmpty()) message += QStringLiteral("\n\n%1").arg(error.description());
            GVRunAlertPanel(KLLocalizedString("Could Not Export"), message, KLLocalizedString("OK"));
        }
    }
    // Reached after a cancel and a failed export too, so no controller is left for the next panel.
    currentSaveController_.reset();
}

void GVDocument::exportAllLayersAction() {
    SavePanelRequest panel;
    panel.title = KLLocalizedString("Export Layers");
    panel.prompt = KLLocalizedString("Export Layers");
    panel.chooseDirectory = true;
    currentSaveController_ = saveOptionsControllerForDocument(*this, panel);
    currentSaveController_->setIsForExport(true);
    currentSaveController_->rebuildFormats(
        {{QStringLiteral("includePDF"), baseGroup_ && baseGroup_->layersCanExportAsCleanPDF()}});
    currentSaveController_->commitToPanel(panel);
    const auto controller = currentSaveController_;
    const QString folder = runSavePanel(panel);
    if (!folder.isEmpty() && controller) {
        controller->panelDidRun(panel);
        const QString type = controller->selectedFormatType();
        // Remembered only once a folder was chosen; a cancelled panel keeps the earlier choice.
        ns::UserDefaults::standardUserDefaults().setObject(type, QStringLiteral("lastLayersExportUTI"));
        exportLayersInGroup(baseGroup_, type, folder, controller->orviaBitmapOptions());
    }
    currentSaveController_.reset();
}
