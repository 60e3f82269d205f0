// The application object: folders, documents, error reports and the operations scripts reach.
#include "shell/GVApplication.h"

#include "shell/GVAppDelegate.h"

#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/GVLog.h"
#include "foundation/GVSimpleErrorReport.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLFolders.h"
#include "foundation/KLMeasurementFormatter.h"
#include "foundation/KLSystemInformation.h"
#include "ns/UserDefaults.h"
#include "ns/WindowController.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVFeedbackWindowController.h"
#include "shell/GVShellInfo.h"
#include "shell/GVStartWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFontDialog>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScrollArea>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <execinfo.h>

bool GVIsRunningAutomatedTest = false;

namespace {

// A weak reference, so a pin does not keep a closed document alive. Each thread has its own pin,
// and one that has expired counts as none.
thread_local std::weak_ptr<GVDocument> threadCurrentDocument;
thread_local bool threadTesting = false;
GVApplication::DocumentShower documentShower;

// Creates the folder with any missing parents; one that already exists counts as success. After a
// failure the caller gets either an empty string, meaning there is nothing to use, or the path
// itself, so that it can still be shown or tried.
QString createdFolder(const QString &path, bool emptyOnFailure) {
    if (path.isEmpty()) return {};
    if (!QDir().mkpath(path)) {
        GVLog(QStringLiteral("Sorry, I could not create the directory %1").arg(path));
        GVLog(QStringLiteral("err: could not create the folder"));
        return emptyOnFailure ? QString() : path;
    }
    return path;
}

// With a support folder of "/data/Orvia" and the name "Brushes" the result is
// "/data/Orvia/Brushes". When the support folder itself cannot be made the result is empty even
// with emptyOnFailure false, because there is no base to build a path on.
QString supportSubfolder(const QString &name, bool emptyOnFailure) {
    const QString support = GVApplication::orviaApplicationSupportFolder();
    if (support.isEmpty()) return {};
    return createdFolder(QDir(support).filePath(name), emptyOnFailure);
}

// One line for each frame of the calling thread, innermost first, at most 64. It has to run on the
// thread that met the error, before any hop to the main thread.
QString callStackSymbols() {
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    QStringList lines;
    // The symbol array is null when its memory could not be allocated; each frame then becomes
    // "?", so the depth of the stack still shows.
    for (int i = 0; i < count; ++i)
        lines << QString::fromLocal8Bit(symbols ? symbols[i] : "?");
    // The array and its strings are one allocation, so a single free releases them all; a null
    // pointer is allowed here.
    free(symbols);
    return lines.join("\n");
}

QString threadName() {
    return QThread::currentThread() == qApp->thread() ? "main" : "background";
}

} // namespace

GVApplication::GVApplication(int &argc, char **argv) : ns::Application(argc, argv) {
    setApplicationName("Orvia");
    setApplicationVersion(KLAppVersion());
    updateMojaveAppearance();
    imageCache_.installAsFilterImageCache();
    // Code below the application reports what it cannot make through the simple error report.
    GVSetSimpleErrorReporter([this](const QString &text) { reportSimpleError(text); });
    // Every field, ruler and label that formats lengths without a formatter of its own follows the
    // unit and resolution of the front document.
    KLMeasurementFormatter::setCurrentMeasurementFormatterProvider(
        []() -> std::shared_ptr<KLMeasurementFormatter> {
            // Looked up on each call instead of captured, so the provider follows changes of
            // document and also respects a document pinned on the calling thread. Null means there
            // is no document to take a formatter from.
            auto *app = GVApplication::sharedApplication();
            const auto document = app ? app->currentDocument() : nullptr;
            return document ? document->measurementFormatter() : nullptr;
        });
}

// Undoes the global registrations of the constructor. The error reporter captures this object and
// the filters use its image cache, so neither may stay installed once the object is gone.
GVApplication::~GVApplication() {
    GVSetSimpleErrorReporter({});
    KLMeasurementFormatter::setCurrentMeasurementFormatterProvider({});
    GVImageCache::uninstallFilterImageCache();
}

GVApplication *GVApplication::sharedApplication() {
    // Null before the application object exists, after it is gone, or when the running application
    // is of another class.
    return qobject_cast<GVApplication *>(QCoreApplication::instance());
}

QString GVApplication::orviaApplicationSupportFolder() {
    const QString folder = KLApplicationSupportFolder();
    return createdFolder(folder, true);
}
QString GVApplication::userBrushesFolder() {
    return supportSubfolder("Brushes", true);
}
QString GVApplication::workflowScriptsFolder() {
    return supportSubfolder("File Actions", true);
}
QString GVApplication::textStylesFolder() {
    return supportSubfolder("Text Styles", true);
}
// This folder, the actions folder and the pictures folder keep their path after a failed creation,
// so callers cannot take a non-empty result as proof that the folder exists.
QString GVApplication::orviaPluginsFolder() {
    return supportSubfolder("Plug-Ins", false);
}
QString GVApplication::actionsFolder() {
    return supportSubfolder("Actions", false);
}
QString GVApplication::orviaPicturesFolder() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The platform may name no pictures location; "Pictures" in the home folder stands in for it.
    if (pictures.isEmpty()) pictures = QDir::home().filePath("Pictures");
    return createdFolder(QDir(pictures).filePath("Orvia"), false);
}

void GVApplication::setThreadCurrentDocument(const std::shared_ptr<GVDocument> &document) {
    threadCurrentDocument = document;
}

std::shared_ptr<GVDocument> GVApplication::currentDocument() const {
    // The pin wins over the open documents. Locking it yields a strong reference, so the document
    // stays alive while the caller works with it.
    if (auto pinned = threadCurrentDocument.lock()) return pinned;
    const auto &documents = GVDocumentController::gvshared().documents();
    // The most recently opened document stands for the front one until windows order them.
    return documents.empty() ? nullptr : documents.back();
}

std::vector<std::shared_ptr<GVDocument>> GVApplication::allDocuments() const {
    return GVDocumentController::gvshared().documents();
}

void GVApplication::enumerateDocumentsUsingBlock(
    const std::function<void(const std::shared_ptr<GVDocument> &, size_t, bool &)> &block) const {
    // A copy of the list, so the block may open or close documents without disturbing the
    // iteration. Documents opened meanwhile are not visited, and ones closed meanwhile still are.
    const auto documents = allDocuments();
    bool stop = false;
    for (size_t i = 0; i < documents.size() && !stop; ++i)
        block(documents[i], i, stop);
}

std::shared_ptr<GVDocument> GVApplication::makeUntitledDocumentWithSize(QSizeF size) {
    return GVDocumentController::gvshared().makeUntitledDocumentWithSize(size);
}

// Review here asks nothing: the first edited document makes the call return false. Asking the user
// is the work of reviewUnsavedDocuments, after which terminate calls this with Discard.
bool GVApplication::closeAllDocuments(UnsavedChanges unsaved) {
    const auto documents = allDocuments();
    if (unsaved == UnsavedChanges::Review) {
        // All documents are checked before any is closed, so a refusal leaves the whole set open.
        // With three documents and only the last edited, none closes.
        for (const auto &document : documents)
            if (document->isDocumentEdited()) {
                GVLog(QStringLiteral("Not closing the documents: %1 has unsaved changes")
                          .arg(document->displayName()));
                return false;
            }
    }
    // The loop runs over the copy taken above, since removeDocument changes the controller's own
    // list, and the copy keeps each document alive through its close and removal.
    for (const auto &document : documents) {
        document->close();
        GVDocumentController::gvshared().removeDocument(document.get());
    }
    return true;
}

QByteArray GVApplication::tiffDataForOpenDocumentWithUUID(const QString &identifier, double timeoutSeconds) {
    if (identifier.isEmpty()) {
        GVLog("No docUUID given for pngDataForOpenDocumentAtPath");
        return {};
    }
    // Shared between the caller and the queued work. After a timeout the caller returns while the
    // work may still run later, so these results cannot live on the caller's stack.
    struct Shared {
        QSemaphore done;
        QByteArray data;
        // Tells an unknown UUID from a document that was found but gave no image data; the two are
        // logged differently.
        bool found = false;
    };
    auto shared = std::make_shared<Shared>();
    auto work = [shared, identifier] {
        for (const auto &document : GVDocumentController::gvshared().documents()) {
            if (document->sessionUUID() != identifier) continue;
            shared->found = true;
            shared->data = document->bitmapUsingType("public.tiff", {{"Compression", 1}});
            break;
        }
        // Released after the loop whether or not a document matched, so a waiting thread learns of
        // a miss at once and does not sit out the timeout.
        shared->done.release();
    };
    // On the main thread the work runs directly. Queuing it and then waiting would block the very
    // event loop that has to run it, and the call would end in a timeout.
    if (QThread::currentThread() == thread()) {
        work();
    } else {
        QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
        // The wait is in milliseconds: the default of 10.0 seconds becomes 10000. A successful
        // acquire also guarantees that the results written on the main thread are visible here.
        if (!shared->done.tryAcquire(1, int(timeoutSeconds * 1000))) {
            GVLog(QStringLiteral("Timed out waiting for the main thread to render %1").arg(identifier));
            return {};
        }
    }
    if (!shared->found) {
        GVLog(QStringLiteral("Can't find open document for %1").arg(identifier));
        return {};
    }
    if (shared->data.isEmpty()) GVLog(QStringLiteral("Could not get image for %1").arg(identifier));
    return shared->data;
}

// Replaces the shower for the whole process; an empty function brings back the plain view of
// showDocument.
void GVApplication::setDocumentShower(DocumentShower shower) {
    documentShower = std::move(shower);
}

void GVApplication::showDocument(const std::shared_ptr<GVDocument> &document) {
    if (documentShower) {
        documentShower(document);
        return;
    }
    // Until the document window is installed: a plain view of the composite.
    auto *window = new QScrollArea();
    window->setAttribute(Qt::WA_DeleteOnClose);
    // This property is what isDocumentWindow looks for, so a window without it is not recognised
    // as a document window.
    window->setProperty("gvDocument", document->sessionUUID());
    window->setWindowTitle(ns::escapedWindowTitle(document->displayName()));
    auto *label = new QLabel();
    if (const cg::ImageRef image = document->newCGImage())
        label->setPixmap(QPixmap::fromImage(image->toQImage()));
    window->setWidget(label);
    window->resize(900, 700);
    // The handler must not own the document, or the window would keep it alive. If the document
    // has already gone when the window is destroyed, the lock fails and nothing is left to close.
    std::weak_ptr<GVDocument> weak = document;
    connect(window, &QObject::destroyed, this, [weak] {
        if (auto closing = weak.lock()) {
            closing->close();
            GVDocumentController::gvshared().removeDocument(closing.get());
        }
    });
    window->show();
}

void GVApplication::setPreference(const QVariant &value, const QString &key) {
    // An invalid value is ignored rather than stored, so this call cannot be used to remove a
    // preference.
    if (value.isValid() && !key.isEmpty()) ns::UserDefaults::standardUserDefaults().setObject(value, key);
}

void GVApplication::setPreferenceInteger(qint64 value, const QString &key) {
    if (!key.isEmpty()) ns::UserDefaults::standardUserDefaults().setInteger(value, key);
}

void GVApplication::updateMojaveAppearance() {
    setForcedAppearance(ns::UserDefaults::standardUserDefaults().stringForKey("mojaveAppearance"));
}

void GVApplication::updateTahoeIcon() {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey("skipTahoeIconInAppCheck")) return;
    const QString name = defaults.stringForKey("iconJailBreakName");
    QIcon icon = QIcon::fromTheme(name.isEmpty() ? QStringLiteral("orvia") : name);
    // A name that the icon theme does not know gives a null icon, and the present window icon then
    // stays.
    if (!icon.isNull()) setWindowIcon(icon);
}

void GVApplication::orderFrontFontPanel() {
    // One panel is shared by all calls. Closing it merely hides it, so the next call shows the
    // same dialog again with its state; a new one is made only if the old one was deleted.
    static QPointer<QFontDialog> panel;
    if (!panel) {
        panel = new QFontDialog();
        panel->setOption(QFontDialog::NoButtons);
        panel->setWindowTitle(tr("Fonts"));
    }
    panel->show();
    panel->raise();
}

namespace {

// The box deletes itself on close and the QPointer then turns null, so a non-null value means the
// box still exists.
QPointer<QMessageBox> &aboutBox() {
    static QPointer<QMessageBox> box;
    return box;
}

// The about link of the held keys: 1 Alt+Ctrl, 2 Ctrl, 3 Meta, 4 Alt; 0 for any other combination.
int aboutLinkForHeldKeys() {
    using E = KLEventAdditions;
    // Masking drops modifiers outside these four, so they do not spoil a match. Shift is kept in
    // the mask on purpose: Ctrl with Shift equals none of the combinations below and gives 0.
    const quint32 held = E::currentInputState().modifiers &
                         (E::CommandKeyBit | E::OptionKeyBit | E::ControlKeyBit | E::ShiftKeyBit);
    if (held == (E::OptionKeyBit | E::CommandKeyBit)) return 1;
    if (held == E::CommandKeyBit) return 2;
    if (held == E::ControlKeyBit) return 3;
    if (held == E::OptionKeyBit) return 4;
    return 0;
}

} // namespace

void GVApplication::orderFrontStandardAboutPanel() {
    if (const int link = aboutLinkForHeldKeys()) {
        const QString address =
            ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("aboutLink%1").arg(link));
        const QUrl url(address);
        // A link that is unset or not a valid address falls through to the ordinary about box, so
        // the command still does something with the keys held.
        if (!address.isEmpty() && url.isValid()) {
            if (const auto &open = GVAppDelegate::commandHooks().openURL)
                open(url);
            else
                QDesktopServices::openUrl(url);
            return;
        }
    }
    GVStartWindow::closeWelcomeWindow();
    if (QMessageBox *shown = aboutBox()) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    auto *box =
        new QMessageBox(QMessageBox::NoIcon, tr("About Orvia"),
                        tr("Orvia %1 (%2)\nA layered image editor.").arg(KLAppVersion()).arg(GVBuildNumber()),
                        QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    aboutBox() = box;
    box->show();
}

QWidget *GVApplication::aboutPanel() {
    return aboutBox().data();
}

void GVApplication::beginAutomatedTest() {
    threadTesting = true;
    GVIsRunningAutomatedTest = true;
}

void GVApplication::endAutomatedTest() {
    threadTesting = false;
    GVIsRunningAutomatedTest = false;
}

bool GVApplication::isRunningAutomatedTest() {
    return GVIsRunningAutomatedTest;
}

// Rethrowing is the way to get at the type and text behind an exception_ptr. The pointer must not
// be null. Anything not derived from std::exception carries no readable text and gets a fixed
// reason.
void GVApplication::reportException(const std::exception_ptr &exception) {
    QString name = "std::exception", reason;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &caught) {
        reason = QString::fromUtf8(caught.what());
    } catch (...) {
        name = "unknown";
        reason = "an exception of an unknown type";
    }
    reportExceptionText(name, reason);
}

void GVApplication::reportExceptionText(const QString &name, const QString &reason) {
    // Thread name and stack are taken here, on the calling thread, because the window code runs
    // later on the main thread. The values go in through one arg call, so a "%1" inside a reason
    // stays as it is and is not filled in.
    const QString text =
        QStringLiteral("Internal exception thrown.\nVersion: %1 (%2)\nName: %3\nReason: %4\nUserInfo: "
                       "%5\nThread: %6\nStack:\n%7\n")
            .arg(KLAppVersion(), QString::number(GVBuildNumber()), name, reason, "{}", threadName(),
                 callStackSymbols());
    reportSimpleError(text, true);
}

void GVApplication::reportSimpleError(const QString &text) {
    // Adds the caller's stack to the text. The overload with the restart flag adds none, so
    // reportExceptionText, which has already included one, calls that overload directly.
    reportSimpleError(QStringLiteral("%1\n%2").arg(text, callStackSymbols()), false);
}

void GVApplication::reportSimpleError(const QString &text, bool shouldRestart) {
    const QString message = QStringLiteral("\n\n\n---Please do no delete below this line---\n") + text;
    // Any thread: the window work goes to the main thread, 0.25 s later.
    QMetaObject::invokeMethod(
        this,
        [this, message, shouldRestart] {
            QTimer::singleShot(250, this, [this, message, shouldRestart] {
                // The flag is read and written on the main thread alone, so it needs no lock. It
                // catches a report that arrives while the window is still being set up, for
                // example through a nested event loop.
                if (reporting_) {
                    GVLog("An error was reported while the previous report was being shown: " +
                          message.left(200));
                    return;
                }
                reporting_ = true;
                try {
                    auto *controller = GVFeedbackWindowController::showFeedbackWindowControllerWithTitle(
                        QStringLiteral("Orvia %1 %2/%3")
                            .arg(tr("Internal Error"), KLAppVersion(), QString::number(GVBuildNumber())),
                        message);
                    controller->setRequireEmail(false);
                    controller->setExplanation(tr("Orvia has encountered an internal error. It would greatly "
                                                  "help us if you could send this to "
                                                  "us "
                                                  "along with any additionaly information you can provide, "
                                                  "such as how you were using Orvia."));
                    controller->setHeading(tr("Internal Error"));
                    controller->moveCaretToStart();
                    if (shouldRestart) GVLogUp("Please restart Orvia after sending in the report.");
                } catch (...) {
                    GVLog("The error report itself failed; it is not reported again.");
                }
                reporting_ = false;
            });
        },
        Qt::QueuedConnection);
}

// Documents without changes are passed over. The first answer that forbids closing ends the
// review, so later documents are not asked about. Nothing is closed here, which is why a cancelled
// quit leaves the documents open.
bool GVApplication::reviewUnsavedDocuments() {
    for (const auto &document : allDocuments()) {
        if (!document->isDocumentEdited()) continue;
        // The user sees which image the question is about.
        showDocument(document);
        if (!document->canCloseDocument()) return false;
    }
    return true;
}

void GVApplication::terminate(QObject *) {
    if (!reviewUnsavedDocuments()) return;
    // Every change was saved or given up: the windows close without asking again.
    closeAllDocuments(UnsavedChanges::Discard);
    // An installed hook takes over the quit entirely; the plain terminate below, with its signal
    // and the writing of the defaults, then runs only if the hook calls it.
    if (const auto &quit = GVAppDelegate::commandHooks().terminate)
        quit();
    else
        terminate();
}

void GVApplication::terminate() {
    // The signal comes before the synchronize so that preferences set by directly connected slots
    // are still written out before the event loop is told to stop.
    emit willTerminate();
    ns::UserDefaults::standardUserDefaults().synchronize();
    quit();
}

bool GVApplication::isDocumentWindow(const QWidget *window) const {
    return window && window->property("gvDocument").isValid();
}
