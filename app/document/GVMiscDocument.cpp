/*
 * Turns one opened file into a finished job: an installed preset, a script run, an import window
 * or a new untitled image document. The path is stored first, because the jobs use it for names,
 * messages and reading their file again. Folders and applications are dealt with by type before
 * any bytes are read; other files are loaded whole, and their extension or type picks the job.
 * PSD, bitmap and PDF data go into an empty native document, then a loader, then a common
 * finishing step. Work belonging to higher layers goes through hooks in one shared services
 * object, which must be filled in before the open. A successful job queues this document's close.
 */
#include "document/GVMiscDocument.h"

#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLFolders.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "ns/NotificationCenter.h"
#include "ns/PropertyList.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <QUrl>

// Posted at the end of a layer-style install whether or not the list changed. It carries only its
// name, so observers have to read the presets again themselves.
const QString GVZaredaPresetsDidChangeNotification = QStringLiteral("GVZaredaPresetsDidChangeNotification");

namespace {

const QString kDesktopEntryType = QStringLiteral("org.freedesktop.desktop-entry");
// Side files are small; anything larger is not read into memory here.
constexpr qint64 kMaximumSideFileSize = qint64(2) << 30;
// 1 << 20 is 1,048,576 bytes. A larger entry is treated like one that names no icon.
constexpr qint64 kMaximumDesktopEntrySize = 1 << 20;

// Gives the result of ns::fail, so a bool method can fill in the error and leave in one return
// statement.
bool notSupported(ns::Error *error, const QString &what) {
    return ns::fail(error, ns::Error(QStringLiteral("Orvia"), 6,
                                     QStringLiteral("Opening %1 is not supported yet.").arg(what)));
}

bool conforms(const QString &type, const QString &supertype) {
    return ns::TypeIdentifier::conformsTo(type, supertype);
}

// Two of the identifiers are compared as plain text, so they are recognised even when the type
// system knows no conformance between them and the first.
bool isWebPType(const QString &type) {
    return conforms(type, QStringLiteral("org.webmproject.webp")) || type == QLatin1String("public.webp") ||
           type == QLatin1String("com.pixelmator-team.image.webp");
}

// The file name without its extension, made safe as a file name: "/" and ":" become "_".
QString friendlyFileName(const QString &name) {
    QString friendly = name;
    friendly.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
    return friendly;
}

// canonicalFilePath resolves symbolic links but is empty for a path that does not exist. The
// absolute path stands in then, so an install target that is not there yet can still be compared.
QString sameFile(const QString &path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The "Icon" entry of the "[Desktop Entry]" group; empty when there is none. Nothing else of the
// file is used: in particular its command is never run.
QString desktopEntryIcon(const QString &path) {
    QFile file(path);
    // QFile gives the size by name before opening, so an oversized file is turned away unopened.
    if (file.size() > kMaximumDesktopEntrySize || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches the flag off again. Without that, the Icon of a
            // later group such as "[Desktop Action New]" could be taken for the application's own.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#'))) continue;
        // Only the first "=" splits the line, so a value may contain more of them. "Icon = viewer"
        // gives "viewer", while a translated key such as "Icon[de]" does not match. An equals sign
        // at position 0 means there is no key, and the line is passed over.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == QLatin1String("Icon"))
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

// The icon as the desktop shows it: a file when the entry names an absolute path, else the icon of
// that name in the icon theme, at its largest size (up to 1024 pixels).
QImage desktopIconImage(const QString &icon) {
    if (icon.isEmpty()) return {};
    if (QDir::isAbsolutePath(icon)) {
        QImageReader reader(icon);
        return reader.read();
    }
    // From here on the text is a bare icon name that is pasted into file paths below. A slash or a
    // leading dot, as in "../x", could lead out of the icon folders, so such names give no image.
    if (icon.contains(QLatin1Char('/')) || icon.startsWith(QLatin1Char('.'))) return {};
    const QIcon themed = QIcon::fromTheme(icon);
    if (!themed.isNull()) {
        // The search starts from 512 and only grows: a theme offering 256, 512 and 1024 gives
        // 1024, and one offering only 256 leaves the request at 512. QIcon may return a smaller
        // pixmap than requested but does not enlarge one.
        QSize size(512, 512);
        for (const QSize &available : themed.availableSizes())
            if (available.width() > size.width() && available.width() <= 1024) size = available;
        const QImage image = themed.pixmap(size).toImage();
        if (!image.isNull()) return image;
    }
    // Without a desktop theme (a bare X server): the icon theme every desktop falls back to, largest
    // size first, then the plain pixmaps folder.
    static const char *const sizes[] = {"1024x1024", "512x512", "256x256", "128x128", "96x96",
                                        "64x64",     "48x48",   "32x32",   "24x24",   "16x16"};
    // Order decides the result, since the first readable candidate wins. Each data folder adds its
    // ten sizes and then its pixmaps file, eleven paths in all, so a small icon in an earlier
    // folder beats a large one in a later folder.
    QStringList candidates;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        for (const char *size : sizes)
            candidates
                << QStringLiteral("%1/icons/hicolor/%2/apps/%3.png").arg(data, QLatin1String(size), icon);
        candidates << QStringLiteral("%1/pixmaps/%2.png").arg(data, icon);
    }
    for (const QString &candidate : candidates) {
        if (!QFileInfo::exists(candidate)) continue;
        QImageReader reader(candidate);
        const QImage image = reader.read();
        // A file that exists but cannot be decoded does not end the search; the next candidate is
        // tried.
        if (!image.isNull()) return image;
    }
    return {};
}

// A filter chain's stored form: a list of one dictionary per filter.
bool isFilterParameterList(const QVariant &chain) {
    // The type has to be exactly a variant list, so a string list or a single dictionary is
    // refused. An empty list passes, because no element fails the test in the loop.
    if (chain.typeId() != QMetaType::QVariantList) return false;
    for (const QVariant &filter : chain.toList())
        if (filter.typeId() != QMetaType::QVariantMap) return false;
    return true;
}

} // namespace

// The hooks live in a function-local static, built on first use and shared by all documents of
// this class. The caller gets a reference it can change, and that is how hooks are installed.
GVMiscDocument::Services &GVMiscDocument::services() {
    static Services installed;
    return installed;
}

std::shared_ptr<GVMiscDocument> GVMiscDocument::create() {
    // The constructor is private, which rules out std::make_shared. Shared ownership is required
    // from the start, because scheduleClose calls shared_from_this.
    return std::shared_ptr<GVMiscDocument>(new GVMiscDocument());
}

GVMiscDocument::~GVMiscDocument() = default;

QString GVMiscDocument::layerStylePresetPath() {
    return QDir(KLApplicationSupportFolder()).filePath(QStringLiteral("LayerStyles.plist"));
}

bool GVMiscDocument::writeToFile(const QString &, const QString &, SaveOperationType, const QString &,
                                 ns::Error *error) {
    return ns::fail(error,
                    ns::Error(QStringLiteral("Orvia"), 6, QStringLiteral("This file is never saved.")));
}

// The flag keeps a second call from queuing a second close. The queued block holds a shared
// pointer to this document, which keeps it alive until close has run even if the opener has
// already let go of it.
void GVMiscDocument::scheduleClose() {
    if (closeScheduled_) return;
    closeScheduled_ = true;
    // The open call finishes first; the document goes at the next turn of the main loop.
    KLDispatchOnMainThreadAfterNextLoop([self = shared_from_this()] { self->close(); });
}

// ---- Reading ----------------------------------------------------------------------------------

bool GVMiscDocument::readFromFile(const QString &path, const QString &type, ns::Error *error) {
    // Must come before the reading: readFromData looks at the extension of filePath(), and the
    // preset jobs open that path again.
    setFilePath(QFileInfo(path).absoluteFilePath());
    return readFromFileWrapper(path, type, error);
}

bool GVMiscDocument::readFromFileWrapper(const QString &path, const QString &type, ns::Error *error) {
    // Covers callers that come here directly. A path that is already set is kept, so the jobs then
    // work with filePath() while the bytes come from the path argument.
    if (filePath().isEmpty()) setFilePath(QFileInfo(path).absoluteFilePath());
    // Tested ahead of the directory case, because an application bundle is a directory by type too
    // and would otherwise be closed there without its icon being looked for.
    if (conforms(type, kDesktopEntryType) || conforms(type, QStringLiteral("com.apple.application-bundle"))) {
        if (openDesktopEntry(path)) {
            scheduleClose();
            return true;
        }
        // An application without an icon opens nothing, as a folder.
        close();
        return true;
    }
    if (conforms(type, QStringLiteral("public.directory"))) {
        // Closes at once instead of at the next turn of the loop. The result is still true and the
        // error stays untouched, so a folder counts as a successful open that made no document.
        close();
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ns::fail(
            error,
            ns::Error(QStringLiteral("NSCocoaErrorDomain"), 260,
                      QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(path).fileName())));
    // Checked before readAll, so the size limit applies before memory is taken. A file of exactly
    // 2,147,483,648 bytes still passes.
    if (file.size() > kMaximumSideFileSize)
        return ns::fail(
            error, ns::Error(QStringLiteral("Orvia"), 7, QStringLiteral("The file is too large to open.")));
    return readFromData(file.readAll(), type, error);
}

bool GVMiscDocument::readFromData(const QByteArray &data, const QString &type, ns::Error *error) {
    const QString path = filePath();
    bool ok = false;
    // The extension comes first, so a preset is recognised even when its type is reported as
    // something more general. The brush and style jobs do not use the data argument; they read
    // filePath() as a property list.
    if (path.endsWith(QLatin1String(".ovbrush"), Qt::CaseInsensitive) ||
        conforms(type, QStringLiteral("com.kestrelloom.orviabrush"))) {
        ok = installBrushPreset(error);
    } else if (path.endsWith(QLatin1String(".ovstyle"), Qt::CaseInsensitive) ||
               conforms(type, QStringLiteral("com.kestrelloom.orvialayerstyle"))) {
        ok = installLayerStyle(error);
    } else if (type.contains(QStringLiteral("raw-image"))) {
        const auto &show = services().showRawImportWindow;
        // Returning here skips the scheduled close at the end, as any failed job does.
        if (!show) return notSupported(error, QStringLiteral("camera RAW files"));
        show(path);
        // Observers such as the start window react as to any opened document.
        ns::NotificationCenter::defaultCenter().postNotificationName(GVDocumentDidOpenNotification);
        ok = true;
    } else if (conforms(type, QStringLiteral("com.netscape.javascript-source"))) {
        ok = runScriptData(data, error);
    } else if (type.contains(QStringLiteral("com.adobe.photoshop-image"))) {
        ok = makeUntitledPSDDocumentFromData(data, type, error) != nullptr;
    } else if (type.contains(QStringLiteral("public.svg-image"))) {
        ok = makeUntitledSVGDocumentFromData(data, type, error);
    } else if (type.contains(QStringLiteral("com.apple.icns")) || isWebPType(type)) {
        ok = makeUntitledBitmapDocumentFromData(data, type, error) != nullptr;
    } else if (type.contains(QStringLiteral("com.adobe.photoshop.brush"))) {
        ok = loadABRData(data, error);
    } else if (type.contains(QStringLiteral("com.adobe.pdf")) ||
               type.contains(QStringLiteral("com.adobe.illustrator.ai-image"))) {
        ok = makeUntitledPDFDocumentFromData(data, type, error);
    } else {
        GVLog(QStringLiteral("Could not open up filetype: '%1'").arg(type));
        return ns::fail(error,
                        ns::Error(QStringLiteral("Orvia"), 6,
                                  QStringLiteral("Orvia cannot open files of the type “%1”.").arg(type)));
    }
    // Only success queues the close. After a failure the document stays as it is and the error
    // goes back to the caller.
    if (ok) scheduleClose();
    return ok;
}

// ---- Brush presets ----------------------------------------------------------------------------

bool GVMiscDocument::installBrushPreset(ns::Error *error) {
    const QString source = filePath();
    // A property list that is not a dictionary becomes an empty map here and so stops at the name
    // check below.
    const QVariantMap brush =
        ns::PropertyList::propertyListWithContentsOfFile(source, nullptr, error).toMap();
    const QString brushName = brush.value(QStringLiteral("brushName")).toString();
    if (brushName.isEmpty())
        return ns::fail(error, ns::Error(QStringLiteral("Orvia"), 9,
                                         QStringLiteral("The brush preset “%1” has no brush name.")
                                             .arg(QFileInfo(source).fileName())));
    const Services &hooks = services();
    // All three hooks are checked before the user is asked or a file is copied, so a preset is
    // never copied into the folder and then left unloaded for want of a hook.
    if (!hooks.loadBrushAtPath || !hooks.showBrushDesignerSelectingBrush || !hooks.userBrushesFolder)
        return notSupported(error, QStringLiteral("brush presets"));

    const QString folder = hooks.userBrushesFolder();
    // Only the last extension is dropped: "Ink: wet.v2.ovbrush" becomes "Ink_ wet.v2".
    const QString friendly = friendlyFileName(QFileInfo(source).completeBaseName());
    const QString installPath = QDir(folder).filePath(friendly + QStringLiteral(".ovbrush"));
    // When the opened file is already the installed preset, both asking and loading are skipped
    // and the designer just selects it. The empty folder is tested first because installPath is
    // then only a relative name that means nothing.
    if (folder.isEmpty() || sameFile(source) != sameFile(installPath)) {
        QString loadPath = source;
        const bool loadOnly = folder.isEmpty() || ns::UserDefaults::standardUserDefaults().boolForKey(
                                                      QStringLiteral("brushLoadOnly"));
        if (!loadOnly) {
            KLAlert alert;
            alert.setMessageText(KLLocalizedString("Install Brush?"));
            alert.setInformativeText(
                KLLocalizedString("Would you like to install the brush “%1”?").arg(brushName));
            alert.addButtonWithTitle(KLLocalizedString("Load and Install"));
            alert.addButtonWithTitle(KLLocalizedString("Load"));
            // Any answer but the first button loads the brush from where it is, so a dismissed
            // alert still loads it without copying.
            if (alert.runModal() == KLAlert::FirstButtonReturn) {
                QString target = installPath;
                // QFile::copy does not overwrite an existing file, so a free name is looked for
                // first: with "Ink.ovbrush" and "Ink-2.ovbrush" present, the copy becomes
                // "Ink-3.ovbrush".
                for (int n = 2; QFileInfo::exists(target); ++n)
                    target = QDir(folder).filePath(QStringLiteral("%1-%2.ovbrush").arg(friendly).arg(n));
                // A copy: the user's file stays where it was.
                if (QFile::copy(source, target))
                    loadPath = target;
                else
                    GVLog(QStringLiteral("Could not install the brush at '%1'; it is loaded from where it is")
                              .arg(target));
            }
        }
        hooks.loadBrushAtPath(loadPath);
    }
    // Selects by the name stored inside the preset, which may differ from the file name used for
    // installing.
    hooks.showBrushDesignerSelectingBrush(brushName);
    return true;
}

// ---- Layer styles -----------------------------------------------------------------------------

bool GVMiscDocument::installLayerStyle(ns::Error *error) {
    const QString listPath = layerStylePresetPath();
    QVariantMap presets;
    // A list file that does not exist counts as readable and empty, so the first style creates it.
    // One that exists but holds no dictionary clears the flag, which blocks the write below.
    bool listReadable = true;
    if (QFileInfo::exists(listPath)) {
        const QVariant list = ns::PropertyList::propertyListWithContentsOfFile(listPath);
        listReadable = list.typeId() == QMetaType::QVariantMap;
        presets = list.toMap();
    }
    // The style is filed under its file name without the last extension, so renaming the file
    // before opening it changes the preset's name.
    const QString name = QFileInfo(filePath()).completeBaseName();
    bool store = true;
    if (presets.contains(name)) {
        KLAlert alert;
        alert.setMessageText(KLLocalizedString("Replace Existing Style?"));
        alert.setInformativeText(
            KLLocalizedString("A layer style with the name “%1” already exists.").arg(name));
        alert.addButtonWithTitle(KLLocalizedString("Replace"));
        alert.addButtonWithTitle(KLLocalizedString("Cancel"));
        // Declining leaves the list alone but keeps ok true, so the open still succeeds and no
        // error is reported.
        store = alert.runModal() == KLAlert::FirstButtonReturn;
    }
    bool ok = true;
    if (store && !listReadable) {
        // The user's presets stay as they are rather than being replaced by this one style.
        GVLog(QStringLiteral("Could not read the layer styles in '%1'; the file was left as it is")
                  .arg(listPath));
        ok = ns::fail(error,
                      ns::Error(QStringLiteral("Orvia"), 10,
                                QStringLiteral("The layer styles file could not be read, so the style was "
                                               "not added.")));
    } else if (store) {
        const QVariantMap style = ns::PropertyList::propertyListWithContentsOfFile(filePath()).toMap();
        const QVariant chain = style.value(QStringLiteral("chain"));
        // Inserting replaces an entry of the same name or adds a new one. The other presets stay
        // in the map, which matters because the whole list is written back, not just this style.
        if (isFilterParameterList(chain))
            presets.insert(name, chain);
        else if (chain.isValid())
            GVLog(
                QStringLiteral("The layer style '%1' holds no list of filters; it was not added").arg(name));
        ns::Error writeError;
        if (!ns::PropertyList::writePropertyList(presets, listPath, ns::PropertyList::Format::XML,
                                                 &writeError)) {
            GVLog(QStringLiteral("Could not write to '%1'").arg(listPath));
            // Reported to the opener, which shows it: the style was not added.
            ok = ns::fail(error,
                          ns::Error(QStringLiteral("Orvia"), 11,
                                    QStringLiteral("The layer styles file “%1” could not be written: %2")
                                        .arg(listPath, writeError.description())));
        }
    }
    ns::NotificationCenter::defaultCenter().postNotificationName(GVZaredaPresetsDidChangeNotification);
    return ok;
}

// ---- Scripts ----------------------------------------------------------------------------------

bool GVMiscDocument::runScriptData(const QByteArray &data, ns::Error *error) {
    const QString script = QString::fromUtf8(data);
    // A script from a file is always confirmed, whatever the preferences say, and runs only on an
    // explicit "Run": Cancel is the default button and Escape or closing the alert runs nothing.
    KLAlert alert;
    alert.setMessageText(KLLocalizedString("Execute JavaScript?"));
    alert.setInformativeText(KLLocalizedString("Run the JavaScript? Orvia can not evaluate it for malicious "
                                               "code and it might damage your computer or data."));
    // The answer is matched by position: Run is the second button added. Swapping these two lines
    // without changing the test below would make Cancel run the script.
    alert.addButtonWithTitle(KLLocalizedString("Cancel"));
    alert.addButtonWithTitle(KLLocalizedString("Run"));
    // Declining counts as a successful open, so no error is reported and this document is closed
    // as usual. The hook is looked up only after consent.
    if (alert.runModal() != KLAlert::SecondButtonReturn) return true;
    const auto &run = services().runScript;
    if (!run) return notSupported(error, QStringLiteral("scripts"));
    return run(script, error);
}

// ---- Applications -----------------------------------------------------------------------------

bool GVMiscDocument::openDesktopEntry(const QString &path) {
    // Each step passes emptiness on: no Icon entry gives an empty name, that gives a null image,
    // and the caller then closes the document without opening anything.
    const QImage icon = desktopIconImage(desktopEntryIcon(path));
    if (icon.isNull()) return false;
    QByteArray png;
    QBuffer buffer(&png);
    // The controller takes encoded image data, so the icon is written as PNG into memory. The
    // buffer has to be open for writing before the save.
    buffer.open(QIODevice::WriteOnly);
    if (!icon.save(&buffer, "PNG")) return false;
    auto document = GVDocumentController::gvshared().newDocumentWithImageData(png);
    openedDocument_ = document;
    return document != nullptr;
}

// ---- Untitled image documents -----------------------------------------------------------------

std::shared_ptr<GVDocument>
GVMiscDocument::finishUntitledDocument(const std::shared_ptr<GVDocument> &document) {
    // Loading may have recorded undo steps, and undoing those would take the user back to an empty
    // document. They are cleared first, and then the document is marked as changed, so it counts
    // as edited with nothing to undo.
    document->removeAllUndoActions();
    document->updateChangeCount(ChangeType::ChangeDone);
    document->makeWindowControllers();
    // Making the window clears the undo again; the new image stays changed.
    if (!document->isDocumentEdited()) document->updateChangeCount(ChangeType::ChangeDone);
    GVDocumentController::gvshared().addDocument(document);
    // Held weakly, like the other document members: openedDocument() returns null once nobody else
    // owns the new document.
    openedDocument_ = document;
    return document;
}

namespace {
// The empty native document that the bitmap, PSD and PDF loaders fill. On failure it logs, beeps
// and copies the error when the caller wants one, so callers just return null.
std::shared_ptr<GVDocument> makeNativeUntitledDocument(ns::Error *error) {
    ns::Error made;
    auto document = GVDocumentController::gvshared().makeUntitledDocumentOfType(GVOrviaTypeIdentifier, &made);
    if (!document) {
        GVLog(made.description());
        QApplication::beep();
        if (error) *error = made;
    }
    return document;
}

bool readFailed(ns::Error *error, const QString &what) {
    // Only fills in a general message when the loader has not left a more exact one; an error that
    // is already set is kept.
    if (error && error->isNull())
        *error = ns::Error(QStringLiteral("Orvia"), 8, QStringLiteral("The %1 could not be read.").arg(what));
    return false;
}
} // namespace

std::shared_ptr<GVDocument> GVMiscDocument::makeUntitledBitmapDocumentFromData(const QByteArray &data,
                                                                               const QString &type,
                                                                               ns::Error *error) {
    if (type.contains(QStringLiteral("com.apple.icns"))) {
        notSupported(error, QStringLiteral("icon set files"));
        return nullptr;
    }
    auto document = makeNativeUntitledDocument(error);
    if (!document) return nullptr;
    const bool loaded =
        isWebPType(type) ? document->loadWebPDocument(data) : document->loadBitmapDocument(data);
    // The untitled document exists before its data is known to be readable, so a failed load has
    // to close it again. These loaders take no error argument, which leaves the message to
    // readFailed.
    if (!loaded) {
        document->close();
        readFailed(error, QStringLiteral("image"));
        return nullptr;
    }
    return finishUntitledDocument(document);
}

std::shared_ptr<GVDocument>
GVMiscDocument::makeUntitledPSDDocumentFromData(const QByteArray &data, const QString &, ns::Error *error) {
    auto document = makeNativeUntitledDocument(error);
    if (!document) return nullptr;
    // This loader gets the error itself, so its own explanation reaches the caller and readFailed
    // steps in only when it gave none.
    if (!document->loadPSDDocument(data, filePath(), error)) {
        document->close();
        readFailed(error, QStringLiteral("PSD file"));
        return nullptr;
    }
    psdDocument_ = document;
    return finishUntitledDocument(document);
}

bool GVMiscDocument::makeUntitledSVGDocumentFromData(const QByteArray &data, const QString &,
                                                     ns::Error *error) {
    const Services &hooks = services();
    const bool testing = GVIsTesting();
    // Under test, or with the preference set, both the Option key and the options sheet are
    // skipped and the document is built directly.
    if (!testing &&
        !ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("skipSVGOptionsOnOpen"))) {
        if (KLEventAdditions::onlyOptionKeyDown()) {
            // Checked here because the raster method returns nothing and would quietly do no work
            // without its hook.
            if (!hooks.renderSVGData) return notSupported(error, QStringLiteral("SVG files"));
            makeUntitledRasteredSVGDocumentFromData(data);
            return true;
        }
        if (!hooks.showSVGOptions) return notSupported(error, QStringLiteral("SVG files"));
        // The hook's result becomes the result of the open, so a false from it also keeps this
        // document from closing itself.
        return hooks.showSVGOptions(data, filePath(), error);
    }
    if (!hooks.makeDocumentFromSVGData) return notSupported(error, QStringLiteral("SVG files"));
    auto document = hooks.makeDocumentFromSVGData(data, filePath(), 1, 72, QColor(), error);
    if (!document) return readFailed(error, QStringLiteral("SVG file"));
    const QFileInfo info(filePath());
    // Saving is offered next to the source under its base name: "/art/logo.svg" proposes the
    // folder "/art" and the name "logo".
    document->setProposedSaveDirectoryURL(QUrl::fromLocalFile(info.absolutePath()));
    document->setProposedSaveFileName(info.completeBaseName());
    svgDocument_ = document;
    finishUntitledDocument(document);
    return true;
}

void GVMiscDocument::makeUntitledRasteredSVGDocumentFromData(const QByteArray &data) {
    const auto &render = services().renderSVGData;
    if (!render) return;
    // The callback may run after the open has returned and this document has closed, so it
    // captures nothing and fetches the services again. For the same reason a failure is shown in
    // an alert: there is no caller left to hand the error to. Documents made this way do not
    // appear in openedDocument().
    render(data, [](const cg::ImageRef &image, const ns::Error &error) {
        if (image) {
            auto document = GVDocumentController::gvshared().makeUntitledDocumentWithCGImage(image);
            if (const auto &show = services().showDocument; document && show) show(document);
            return;
        }
        KLAlert alert;
        alert.setMessageText(KLLocalizedString("The SVG file could not be read."));
        alert.setInformativeText(error.description());
        alert.runModal();
    });
}

bool GVMiscDocument::makeUntitledPDFDocumentFromData(const QByteArray &data, const QString &,
                                                     ns::Error *error) {
    // 288 is four times 72, so a page of 612 by 792 points comes out at 2448 by 3168 pixels. The
    // key takes precedence over the import window.
    if (KLEventAdditions::optionKeyDownInOrOutOfApp())
        return oldMakeUntitledPDFDocumentFromData(data, 288, error) != nullptr;
    if (const auto &show = services().showPDFImportWindow) {
        show(data, filePath());
        // True here means that the window has taken over the data, not that a document exists, so
        // gvDocument() and openedDocument() stay empty.
        return true;
    }
    // Without the import window: page 1 at the PDF's own 72 dots per inch.
    return oldMakeUntitledPDFDocumentFromData(data, 72, error) != nullptr;
}

std::shared_ptr<GVDocument> GVMiscDocument::oldMakeUntitledPDFDocumentFromData(const QByteArray &data,
                                                                               double resolution,
                                                                               ns::Error *error) {
    auto document = makeNativeUntitledDocument(error);
    if (!document) return nullptr;
    // The page number is fixed at 1, so later pages are not loaded on this path.
    if (!document->loadPDFDocument(data, 1, resolution, QColor())) {
        document->close();
        readFailed(error, QStringLiteral("PDF file"));
        return nullptr;
    }
    gvDocument_ = document;
    return finishUntitledDocument(document);
}

bool GVMiscDocument::loadABRData(const QByteArray &, ns::Error *error) {
    // The bytes are not used: the hook reads the brush set again from filePath(), which therefore
    // has to be set by now.
    const auto &load = services().loadABRBrushesAtPath;
    if (!load) return notSupported(error, QStringLiteral("brush sets"));
    // Kept local so that a refused set is only logged. The caller's error stays untouched, in
    // keeping with the true result.
    ns::Error ignored;
    // A set that holds no brush, or that the reader refuses, still opens: the reader logs what it skipped.
    if (!load(filePath(), &ignored) && !ignored.isNull()) GVLog(ignored.description());
    return true;
}
