// Small commands of the canvas: modifier-key changes, the backdrop colour picker, the overlay surface
// on the clipboard, the slow zoom-out, the model-based fill tool and the image as desktop picture.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasColorLoupe.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "cg/Color.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVLog.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLFolders.h"
#include "foundation/KLTaskWrapper.h"
#include "ns/NotificationCenter.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

// ---- Modifier keys ----

void GVCanvas::flagsChanged(const GVEventPtr &event) {
    // Everything that reacts to a modifier key is updated here in turn: cursors, the first
    // selected layer, the running accessory, the loupe and the selection mode. None of them uses
    // up the event, so the later ones still see it.
    if (!event) return;
    updateCursors();
    const ns::Event system = systemEventFor(*event);
    if (auto document = this->document()) {
        const auto selected = document->selectedLayers();
        // With several layers selected only the first one hears of the change.
        if (!selected.empty()) selected.front()->flagsChanged(system, *this);
    }
    if (auto accessory = currentAccessory()) accessory->flagsChanged(event, this);

    // Option alone over the canvas with a painting tool shows the loupe while it is held.
    const int tool = selectedToolTag();
    // These tags decide which tools get the loupe on Option; for other tools the key falls through
    // to the branch that closes one.
    const bool paintingTool = tool == 12 || tool == 14 || tool == 17 || tool == 26;
    // Reduced to four keys so that the comparison below can be exact: Option with Caps Lock still
    // counts as Option alone, while Option with Shift does not.
    const quint64 modifiers = event->modifierFlags() & (ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask |
                                                        ns::Event::OptionKeyMask | ns::Event::CommandKeyMask);
    bool overCanvas = false;
    // The pointer is read from the system and not from the event, since a key can change while the
    // mouse rests. Without a scroll view the pointer never counts as over the canvas.
    if (scrollView_) {
        const QPoint global = QCursor::pos();
        overCanvas = scrollView_->rect().contains(scrollView_->mapFromGlobal(global));
    }
    if (paintingTool && overCanvas && !mouseLocationIsOverAPalette() &&
        modifiers == ns::Event::OptionKeyMask) {
        // Passing a non-null event makes the new loupe listen to flag changes, so releasing Option
        // closes it. If one is already open, the Alt modifier passed here keeps it open.
        showColorPickerWithEvent(&system, Qt::AltModifier);
    } else if (GVCanvasColorLoupeController *loupe =
                   GVCanvasColorLoupeController::controllerForCanvas(this)) {
        // A loupe opened without an event ignores key changes and stays until something else
        // closes it.
        if (!loupe->shouldIgnoreFlagEvents) loupe->cancelOperation();
    }
    if (window_ && window_->selectedToolTagIsSelectingTool())
        window_->updateSelectionModeStatesForModifierKeys();
}

// ---- Backdrop colour ----

void GVCanvas::changeBackgroundColorAction(QObject *) {
    if (!window_) return;
    // The picker can outlive the canvas, so the callback holds a QPointer and does nothing once
    // the canvas is gone.
    QPointer<GVCanvas> self(this);
    const QColor current = scrollView_ ? scrollView_->backgroundColor() : backdropColor();
    window_->showColorPickerForView(this, 2, current, [self](const QColor &color) {
        if (!self) return;
        self->setBackgroundColor(color);
        const cg::Color stored = cg::Color::fromQColor(color);
        // The colour is stored before the notification goes out, so an observer that reads the
        // preference finds the new value.
        ns::UserDefaults::standardUserDefaults().setObject(GVArchiveObject(QVariant::fromValue(stored)),
                                                           QStringLiteral("canvasBackdropColor"));
        ns::NotificationCenter::defaultCenter().postNotificationName(
            GVCanvasBackdropColorDidChangeNotification);
    });
}

// ---- Small commands ----

void GVCanvas::copySurfaceToClipboardAction(QObject *) {
    const cg::ImageRef image = HUDSurface().CGImage();
    if (!image) return;
    const QByteArray tiff = GVImageDataFromImageRefWithType(image, QStringLiteral("public.tiff"), {});
    // The image is encoded before the pasteboard is cleared, so a failure leaves the user's old
    // clipboard content in place.
    if (tiff.isEmpty()) return;
    ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
    pasteboard.clearContents();
    pasteboard.declareTypes({QStringLiteral("public.tiff")});
    pasteboard.setData(tiff, QStringLiteral("public.tiff"));
}

// Shrinks the view over two seconds without blocking. It starts from scale 1.0 whatever the scale
// was before.
void GVCanvas::scaleDownSlowly() {
    auto animation = std::make_shared<KLSimpleBlockAnimation>();
    animation->setDuration(2.0);
    animation->setAnimationCurve(ns::Animation::Curve::EaseIn);
    animation->setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
    animation->setFrameRate(60);
    QPointer<GVCanvas> self(this);
    // The animation keeps itself alive through its block until it ends.
    animation->animateWithBlock([self, keep = animation](float progress, KLSimpleBlockAnimation *running) {
        if (!self) {
            running->stopAnimation();
            return;
        }
        // Progress 0.5 gives scale 0.5, while progress 0.85 would give 0.15, which is not applied.
        // The view therefore stops shrinking just above 0.2, although the animation runs on to its
        // end.
        const double scale = 1.0 - double(progress);
        if (scale > 0.2) self->setScale(scale);
        self->setNeedsDisplay();
        if (progress >= 1.0f) running->stopAnimation();
    });
}

void GVCanvas::fsdebug(QObject *) {
    if (window_) window_->selectToolWithTag(50);
}

// ---- Desktop picture ----

namespace {

// Reports a desktop command that failed.
class DesktopPictureTask : public KLTaskWrapperController {
public:
    // The path is kept only for the message that is logged if the command fails.
    explicit DesktopPictureTask(QString path) : path_(std::move(path)) {}
    void processStarted(KLTaskWrapper *) override {}
    // Output arrives in pieces and is gathered here; it reaches the log only when the command ends
    // with a non-zero status.
    void appendOutput(const QByteArray &output, KLTaskWrapper *) override { output_ += output; }
    void processFinished(KLTaskWrapper *, int status) override {
        if (status != 0) {
            GVLog(QStringLiteral("Could not set the desktop image to: %1").arg(path_));
            GVLog(QString::fromUtf8(output_).trimmed());
        }
        // The wrapper is the caller of this method, so deleting it here would destroy it while it
        // is still running. The deletion waits for the next turn of the event loop, and the lambda
        // holds only the wrapper's pointer, not this controller.
        KLTaskWrapper *finished = task;
        task = nullptr;
        QTimer::singleShot(0, [finished] { delete finished; });
    }
    // Owned through this raw pointer from the start of the process until processFinished hands it
    // over for deletion.
    KLTaskWrapper *task = nullptr;

private:
    QString path_;
    QByteArray output_;
};

// Makes a single-quoted script literal: it's becomes 'it\'s'. Backslashes are doubled first; done
// after the quotes, that step would double the backslashes just added and the quote would end the
// string early.
QString javaScriptString(const QString &text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

// Only builds the argument lists and runs nothing. Each list is one command with the program name
// first, and an empty result means that the desktop is not supported.
std::vector<QStringList> GVCanvas::desktopPictureCommands(const QString &desktop, const QString &path) {
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    const QString name = desktop.toLower();
    auto has = [&name](const char *word) {
        // The desktop name can be a list separated by colons, and whole entries are compared:
        // "ubuntu:GNOME" matches gnome, but "gnome-classic" alone does not.
        return name.split(QLatin1Char(':')).contains(QLatin1String(word));
    };
    if (has("gnome") || has("unity") || has("budgie") || has("pantheon") || has("cinnamon")) {
        const QString schema = has("cinnamon") ? QStringLiteral("org.cinnamon.desktop.background")
                                               : QStringLiteral("org.gnome.desktop.background");
        std::vector<QStringList> commands = {
            {QStringLiteral("gsettings"), QStringLiteral("set"), schema, QStringLiteral("picture-uri"), uri}};
        // GNOME keeps a separate picture for its dark style, so both keys are set or the picture
        // would vanish when the style changes. Cinnamon gets the one key only.
        if (!has("cinnamon"))
            commands.push_back({QStringLiteral("gsettings"), QStringLiteral("set"), schema,
                                QStringLiteral("picture-uri-dark"), uri});
        return commands;
    }
    if (has("kde")) {
        // The script goes through all of Plasma's desktops, so each screen gets the picture. The
        // URI is quoted by javaScriptString because it lands inside script code.
        const QString script = QStringLiteral("desktops().forEach(function (d) { d.wallpaperPlugin = "
                                              "'org.kde.image'; d.currentConfigGroup = ['Wallpaper', "
                                              "'org.kde.image', 'General']; d.writeConfig('Image', %1); });")
                                   .arg(javaScriptString(uri));
        return {{QStringLiteral("dbus-send"), QStringLiteral("--session"),
                 QStringLiteral("--type=method_call"), QStringLiteral("--dest=org.kde.plasmashell"),
                 QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
                 QStringLiteral("string:") + script}};
    }
    // The path travels as an argument of the shell, "$1", and not as part of the script text, so
    // spaces and quotes in it do no harm. The word before it fills $0.
    if (has("xfce")) {
        // Every monitor's and workspace's picture: Xfce keeps one per pair.
        return {
            {QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("xfconf-query -c xfce4-desktop -l | grep '/last-image$' | while read -r p; do "
                            "xfconf-query -c xfce4-desktop -p \"$p\" -s \"$1\"; done"),
             QStringLiteral("orvia"), path}};
    }
    return {};
}

// One runner for the whole process, empty by default. Once set, it receives the commands and no
// process is started.
std::function<void(const QStringList &)> &GVCanvas::desktopCommandRunner() {
    static std::function<void(const QStringList &)> runner;
    return runner;
}

// Writes the image as a PNG into the support folder and points the desktop at it. The result says
// whether the commands were started, not whether they succeeded; a later failure appears only in
// the log.
bool GVCanvas::useAsDesktopPictureAction(QObject *) {
    auto document = this->document();
    if (!document) return false;
    const QDir folder(KLApplicationSupportFolder());
    QDir().mkpath(folder.path());
    const QString a = folder.filePath(QStringLiteral("Desktop Picture A.png"));
    const QString b = folder.filePath(QStringLiteral("Desktop Picture B.png"));
    // The desktop notices a new file name where it would keep showing a changed file.
    const bool useB = QFile::exists(a);
    // The two names take turns: if A exists, B is written and A removed; next time A is missing,
    // so A is written and B removed.
    const QString path = useB ? b : a;
    QFile::remove(useB ? a : b);
    const QByteArray png = document->bitmapUsingType(QStringLiteral("public.png"), {});
    // QSaveFile writes to a temporary file and renames it on commit, so the desktop never finds a
    // half-written picture under the final name.
    QSaveFile file(path);
    // The order matters: an empty encoding never opens the file, and a short write fails before
    // commit() could put it in place.
    if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() ||
        !file.commit()) {
        GVLog(QStringLiteral("Could not set the desktop image to: %1").arg(path));
        // With an empty encoding the file was never opened and has no error of its own to report,
        // hence the separate text.
        GVLog(png.isEmpty() ? QStringLiteral("The image could not be encoded") : file.errorString());
        return false;
    }
    // When the variable is not set, no desktop matches and the command ends in the unsupported
    // case below.
    const QString desktop =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    const std::vector<QStringList> commands = desktopPictureCommands(desktop, path);
    if (commands.empty()) {
        GVLog(QStringLiteral("Could not set the desktop image to: %1").arg(path));
        GVLog(QStringLiteral("The desktop does not let Orvia set its picture."));
        showNotificationWithString(tr("This desktop does not let Orvia set its picture."), 3);
        return false;
    }
    for (const QStringList &command : commands) {
        // The runner gets the command as built, before the program is looked up, so it works even
        // where the program is not installed.
        if (auto &runner = desktopCommandRunner()) {
            runner(command);
            continue;
        }
        QStringList arguments = command;
        const QString executable = QStandardPaths::findExecutable(arguments.first());
        if (executable.isEmpty()) {
            GVLog(QStringLiteral("Could not set the desktop image to: %1").arg(path));
            GVLog(QStringLiteral("%1 was not found").arg(arguments.first()));
            return false;
        }
        arguments.first() = executable;
        auto controller = std::make_shared<DesktopPictureTask>(path);
        // The task deletes its wrapper once the child has ended.
        controller->task = new KLTaskWrapper(controller, arguments);
        // The wrapper is stored in the controller before the start, because processFinished reads
        // it from there.
        controller->task->startProcess();
    }
    return true;
}
