/*
 * Builds a document in two steps, opens it, keeps its undo store and takes it down again. Creation
 * fills the settings from the user's preferences and starts a repeating timer; each tick posts a
 * notification that asks for pixel snapshots to be written to disk. makeWindowControllers() ends
 * the opening state by clearing the undo history, so it has to run after the content has been
 * read. close() undoes all this in a fixed order: layers first, then timer, write queue and undo
 * folder, and the undo manager last.
 */
#include "document/GVDocument.h"
#include "document/GVWindowControllerInterface.h"
#include "layers/GVCanvasInterface.h"

#include "document/GVImage.h"
#include "document/GVNewDocumentSize.h"
#include "document/GVUndoManager.h"
#include "foundation/GVLog.h"
#include "foundation/GVProfile.h"
#include "foundation/GVSizeStrings.h"
#include "foundation/KLFolders.h"
#include "foundation/KLNSStringAdditions.h"
#include "layers/GVGroupLayer.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

const QString GVDocumentDidOpenNotification = QStringLiteral("GVDocumentDidOpenNotification");
const QString GVDocumentWillCloseNotification = QStringLiteral("GVDocumentWillCloseNotification");

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// The default RGB colour space: the profile named by "DefaultRGBProfilePath" when it loads, else sRGB.
cg::ColorSpaceRef defaultColorSpace() {
    // The path only decides whether a profile is tried; the loading is done by
    // profileDefaultRGB(). A profile that loads but yields no colour space falls through to sRGB
    // like one that does not load.
    const QString path = defaults().stringForKey(QStringLiteral("DefaultRGBProfilePath"));
    if (!path.isEmpty()) {
        if (const GVProfile::Ref profile = GVProfile::profileDefaultRGB())
            if (auto space = profile->colorspace()) return space;
        // Static, so the failure is logged once per process and not for every new document.
        static bool logged = false;
        if (!logged) GVLog(QStringLiteral("Could not load default profile"));
        logged = true;
    }
    return cg::ColorSpace::sRGB();
}

// Makes the folder with mode 0700 when missing, and takes away the access of others from an existing
// one, so that undo pixels are readable by the user alone.
bool makePrivateFolder(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    // An existing entry is no failure here; the checks below decide whether it can be used.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at this path fails the S_ISDIR test even
    // when it points to a folder. A folder owned by another user is refused as well.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // 0077 covers the group and other bits: mode 0755 gives 0055 and is reset to 0700, while 0700
    // gives 0 and is left alone.
    if ((info.st_mode & 0077) != 0 && ::chmod(name.constData(), 0700) != 0) return false;
    return true;
}

} // namespace

// init() calls shared_from_this(), which works only once a shared_ptr owns the object, so this
// work cannot move into the constructor.
std::shared_ptr<GVDocument> GVDocument::create() {
    std::shared_ptr<GVDocument> document(new GVDocument());
    document->init();
    return document;
}

GVDocument::GVDocument() = default;

void GVDocument::init() {
    // Stays true until makeWindowControllers() has finished.
    isOpening_ = true;
    baseGroup_ = GVGroupLayer::layerWithSize(QSizeF(), shared_from_this());
    baseGroup_->setIsBaseGroup(true);
    setupUndoDatabase();
    setUndoManager(std::make_shared<GVUndoManager>());

    const QString directSize = defaults().stringForKey(QStringLiteral("directSize"));
    QSizeF size;
    // A size string that cannot be parsed falls back to the best size, and is removed below just
    // like one that was used.
    if (!directSize.isNull() && GVReadSizeString(directSize, &size)) {
        canvasSize_ = size;
    } else {
        canvasSize_ = GVBestSizeForNewDocument();
    }
    // The preference sizes one new document only.
    if (defaults().objectForKey(QStringLiteral("directSize")).isValid())
        defaults().removeObjectForKey(QStringLiteral("directSize"));

    dpi_ = QSizeF(72, 72);
    gridSpacing_ = defaults().objectForKey(QStringLiteral("defaultGridSpacing")).isValid()
                       ? defaults().integerForKey(QStringLiteral("defaultGridSpacing"))
                       : 20;
    showsGrid_ = defaults().boolForKey(QStringLiteral("defaultShowGrid"));
    scalesGrid_ = true;
    gridBlendMode_ = 0;
    showGuides_ = true;
    snapsToGrid_ = defaults().boolForKey(QStringLiteral("snapToGrid"));
    snapsToGuides_ = defaults().boolForKey(QStringLiteral("snapToGuides"));
    snapsToCanvasBounds_ = defaults().boolForKey(QStringLiteral("snapToCanvasBounds"));
    snapsToLayerBounds_ = defaults().boolForKey(QStringLiteral("snapToLayers"));
    snapsToShapes_ = defaults().boolForKey(QStringLiteral("snapToShapes"));
    snapsToSelection_ = defaults().boolForKey(QStringLiteral("snapToSelection"));
    snapsToCanvasRulers_ = defaults().boolForKey(QStringLiteral("snapToCanvasRulers"));
    colorSpace_ = defaultColorSpace();
    vacuumNextSave_ = true;
    currentSavingOperationTypeKL_ = ~quint64(0);
    undoWriteQueue_ = std::make_shared<ns::SerialQueue>(klStringWithUUID());
    workingColorSpaceName_ = defaults().stringForKey(QStringLiteral("defaultWorkingColorSpace"));
    sessionUUID_ = klStringWithUUID();
    // Comes last because the render options depend on the canvas size set above.
    updateRenderOptions();
}

// Covers a document dropped without close(). The observer's block captures a plain this and must
// not outlive the object. After close() the token and the queue are already empty, so both steps
// are skipped.
GVDocument::~GVDocument() {
    if (undoGroupObserver_ && undoManager())
        undoManager()->notificationCenter().removeObserver(undoGroupObserver_);
    if (undoWriteQueue_) undoWriteQueue_->waitUntilEmpty();
}

// Bottom first; empty once close() has released the base group.
std::vector<std::shared_ptr<GVLayer>> GVDocument::layers() const {
    return baseGroup_ ? baseGroup_->layers() : std::vector<std::shared_ptr<GVLayer>>{};
}

void GVDocument::setSaveLayerCompositeImage(bool flag) {
    if (flag == saveLayerCompositeImage_) return;
    saveLayerCompositeImage_ = flag;
    // The next save writes or removes every layer's composite.
    if (baseGroup_) baseGroup_->markAllLayersAsDirty();
}

bool GVDocument::isNativeType(const QString &type) {
    static const char *const editedInPlace[] = {
        "com.kestrelloom.orvia", "public.jpeg",        "public.jpeg-2000",  "public.tiff",      "public.png",
        "public.heic",           "com.compuserve.gif", "com.microsoft.bmp", "com.microsoft.ico"};
    for (const char *supertype : editedInPlace)
        if (ns::TypeIdentifier::conformsTo(type, QString::fromLatin1(supertype))) return true;
    return false;
}

// ---- Window and closing ---------------------------------------------------------------------------

namespace {
GVWindowControllerFactory &windowControllerFactory() {
    // Made on first use, so a factory can be installed during static initialisation whatever the
    // order of the source files.
    static GVWindowControllerFactory factory;
    return factory;
}
} // namespace

void GVSetWindowControllerFactory(GVWindowControllerFactory factory) {
    windowControllerFactory() = std::move(factory);
}
const GVWindowControllerFactory &GVCurrentWindowControllerFactory() {
    return windowControllerFactory();
}

void GVDocument::makeWindowControllers() {
    // The test of the owned controller keeps a second call from making a second window. A factory
    // may also answer none, and the document then opens without one.
    if (windowControllerFactory() && !ownedWindowController_) {
        ownedWindowController_ = windowControllerFactory()(shared_from_this());
        if (ownedWindowController_) setWindowController(ownedWindowController_);
    }
    // A new image starts with no unsaved change.
    if (baseGroup_ && baseGroup_->layers().empty()) updateChangeCount(ChangeType::ChangeCleared);
    if (baseGroup_) baseGroup_->setDocument(shared_from_this());
    // The stored canvas selection comes back into the canvas's mask (GVDocument+CanvasSelection.cpp).
    if (storeDb_) readCanvasSelectionFromDatabase(*storeDb_);
    if (storeDb_)
        if (auto shownOn = canvas()) shownOn->readMeasuringRulersFromDatabase(*storeDb_);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDocumentDidOpenNotification, this);
    // Registered once, even when this method runs again. The block is called just before an undo
    // group closes, while the group can still take a name.
    if (!undoGroupObserver_ && undoManager())
        undoGroupObserver_ = undoManager()->notificationCenter().addObserverForName(
            ns::UndoManager::WillCloseUndoGroupNotification, undoManager(),
            [this](const ns::Notification &) { undoManagerWillCloseGroup(); });
    // Drops whatever reading the file and the observers of the notification above have recorded,
    // so the user cannot undo past the opened state.
    removeAllUndoActions();
    isOpening_ = false;
    if (ownedWindowController_) ownedWindowController_->documentDidMakeWindow();
}

void GVDocument::close() {
    // A repeated or re-entrant call goes straight to the base class; the teardown below runs once.
    if (isClosing_) {
        GVDocumentInterface::close();
        return;
    }
    isClosing_ = true;
    // Keeps the document alive through its own closing, whoever drops it meanwhile.
    auto keepAlive = shared_from_this();
    removeSharedFiles();
    // The window goes with its document.
    if (auto controller = std::move(ownedWindowController_)) controller->documentWillClose();
    if (baseGroup_) baseGroup_->documentIsClosing();
    baseGroup_.reset();
    // The canvas's selection mask holds the document too (GVDocument+CanvasSelection.cpp).
    detachCanvasSelection();

    // The timer goes before the wait below, so that no further tick can ask for writes while the
    // queue is drained.
    if (undoWriteTimer_) undoWriteTimer_->stop();
    undoWriteTimer_.reset();
    // Writes still queued finish before their folder goes.
    if (undoWriteQueue_) undoWriteQueue_->waitUntilEmpty();
    undoWriteQueue_.reset();
    // The path is empty when no snapshot ever needed the package, and there is then nothing to
    // remove.
    if (!theUndoPackage_.isEmpty() && QFileInfo::exists(theUndoPackage_) &&
        !QDir(theUndoPackage_).removeRecursively())
        GVLog(QStringLiteral("Could not remove undo package at %1").arg(theUndoPackage_));

    // Has to come before setHasUndoManager(false), because the observer is removed through the
    // undo manager's own notification center.
    if (undoGroupObserver_ && undoManager())
        undoManager()->notificationCenter().removeObserver(undoGroupObserver_);
    undoGroupObserver_ = {};
    // Observers see a document without layers or undo folder, but its database handle is still
    // open.
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDocumentWillCloseNotification, this);
    storeDb_.reset();
    GVDocumentInterface::close();
    setHasUndoManager(false);
}

// ---- Undo -----------------------------------------------------------------------------------------

GVUndoManager *GVDocument::gvUndoManager() {
    // The cast relies on init() having installed a GVUndoManager; replacing it with another kind
    // of manager would break every caller. Null stays null after close().
    return static_cast<GVUndoManager *>(undoManager());
}

int GVDocument::undoWriteInterval() const {
    const qint64 seconds = defaults().objectForKey(QStringLiteral("undoWriteFrequencySec")).isValid()
                               ? defaults().integerForKey(QStringLiteral("undoWriteFrequencySec"))
                               : 10;
    // Clamped in seconds before the multiplication: 0 becomes 2000 ms, 10 gives 10000 ms, and the
    // upper limit of one day gives 86400000 ms, which still fits an int.
    return int(std::clamp<qint64>(seconds, 2, 24 * 3600) * 1000);
}

void GVDocument::setupUndoDatabase() {
    undoWriteTimer_ = std::make_unique<QTimer>();
    undoWriteTimer_->setInterval(undoWriteInterval());
    // Capturing this is sound because the document owns the timer and destroys it with itself.
    QObject::connect(undoWriteTimer_.get(), &QTimer::timeout, [this] { sendUndoWriteNotifications(); });
    undoWriteTimer_->start();
}

void GVDocument::sendUndoWriteNotifications() {
    ns::NotificationCenter::defaultCenter().postNotificationName(GVImageWriteToDatabaseNotification, this);
}

QString GVDocument::undoBundlePath() {
    if (!theUndoPackage_.isEmpty()) return theUndoPackage_;
    const QString folder = QDir(KLTemporaryFolder()).filePath(QStringLiteral("com.kestrelloom.Orvia"));
    // Stored before the folders are made, so after a failure later calls answer the same path
    // without another attempt or beep.
    theUndoPackage_ = QDir(folder).filePath(QStringLiteral("Orvia-%1.undopkg").arg(klStringWithUUID()));
    // The parent comes first, since mkdir makes one level only; when it fails the package is not
    // tried.
    if (!makePrivateFolder(folder) || !makePrivateFolder(theUndoPackage_)) {
        QApplication::beep();
        GVLog(QStringLiteral("Could not create undo package!"));
    }
    return theUndoPackage_;
}

void GVDocument::alertUndoDatabaseSizeAction() {
    if (!theUndoPackage_.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(theUndoPackage_));
}

void GVDocument::setUndoActionNameSecondary(const QString &name) {
    // With "Crop" pending, a secondary "Move" is ignored. The test is for null, so an empty but
    // non-null name also counts as pending.
    if (undoActionName_.isNull()) undoActionName_ = name;
}

void GVDocument::undoManagerWillCloseGroup() {
    if (!undoActionName_.isNull())
        if (ns::UndoManager *manager = undoManager()) manager->setActionName(undoActionName_);
    // Cleared even when no manager took it, so that the name cannot pass to the next step.
    undoActionName_ = QString();
}

void GVDocument::removeAllUndoActions() {
    if (ns::UndoManager *manager = undoManager()) manager->removeAllActions();
    // A name still pending belonged to the removed steps and would otherwise label the next one.
    undoActionName_ = QString();
}

void GVDocument::undoToBeginning() {
    ns::UndoManager *manager = undoManager();
    // Bounded, so that a step that cannot be undone ends the loop.
    for (int n = manager ? manager->undoCount() + 1 : 0; n > 0 && manager->canUndo(); --n)
        manager->undo();
}

void GVDocument::redoToEnd() {
    ns::UndoManager *manager = undoManager();
    // The count is taken before the first redo: with three steps the loop runs at most three
    // times, and sooner ends when canRedo() turns false.
    for (int n = manager ? manager->redoCount() : 0; n > 0 && manager->canRedo(); --n)
        manager->redo();
}

void GVDocument::undoSnapshotCouldNotBeRead(const QString &path) {
    GVLog(QStringLiteral("The undo history of %1 was cleared: the saved undo step %2 could not be read back.")
              .arg(displayName(), path));
    ns::UndoManager *manager = undoManager();
    if (!manager) return;
    removeAllUndoActions();
    // An undo or redo being replayed records its inverse when it ends; that goes as well.
    if (manager->isUndoing() || manager->isRedoing()) {
        // The inverse is recorded only after this call has returned, so the second clearing waits
        // for a later turn of the main loop. The weak pointer lets the document go away in the
        // meantime.
        std::weak_ptr<GVDocumentInterface> weak = weak_from_this();
        ns::dispatchAsyncMain([weak] {
            if (auto document = std::static_pointer_cast<GVDocument>(weak.lock()))
                document->removeAllUndoActions();
        });
    }
}
