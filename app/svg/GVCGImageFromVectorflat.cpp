/*
 * Turns SVG data into a bitmap by running a separate program on temporary files. The program's
 * path comes from the override if one is set, else from a search made once per process. A call
 * names its files with a fresh UUID inside a folder kept per user, so calls on several threads can
 * share the folder and clean up by name without touching one another's files. The override sits
 * behind a mutex and the time limit is atomic, because both may be changed while another thread
 * renders.
 */
#include "svg/GVCGImageFromVectorflat.h"

#include "foundation/GVLog.h"
#include "foundation/KLFileUtilities.h"
#include "io/ImageSource.h"
#include "ns/Dispatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex overrideMutex;
// Guarded by overrideMutex; a null string means no override.
QString pathOverride;
std::atomic<double> vectorflatTimeLimit{90.0};

// The user's own temporary folder for the program's files: created with mode 0700, and refused
// when it exists as anything else than a folder of ours that only we can enter.
QString privateTemporaryFolder() {
    const QString folder = QDir::tempPath() + QStringLiteral("/orvia-vectorflat-%1").arg(getuid());
    const QByteArray native = QFile::encodeName(folder);
    // An existing entry is no failure yet; the checks below decide whether it will do.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
    // lstat does not follow a symbolic link, so a link to a folder fails the directory test. Mode
    // 0755 leaves 0055 under the mask and is refused; 0700 leaves 0.
    struct stat info {};
    if (lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0077) != 0)
        return {};
    return folder;
}

} // namespace

void GVSetVectorflatPathForTesting(const QString &path) {
    std::lock_guard lock(overrideMutex);
    pathOverride = path;
}

void GVSetVectorflatTimeLimitForTesting(double seconds) {
    vectorflatTimeLimit.store(seconds);
}

QString GVVectorflatPath() {
    {
        std::lock_guard lock(overrideMutex);
        if (!pathOverride.isNull()) return pathOverride;
    }
    // Runs once, even with several threads arriving together, and the result is kept for the life
    // of the process, including a search that found nothing.
    static const QString found = [] {
        const QString here = QCoreApplication::applicationDirPath();
        for (const QString &candidate :
             {here + QStringLiteral("/vectorflat"), here + QStringLiteral("/../libexec/orvia/vectorflat")}) {
            const QFileInfo info(candidate);
            if (info.isFile() && info.isExecutable()) return info.absoluteFilePath();
        }
        return QString();
    }();
    return found;
}

cg::ImageRef GVCGImageFromVectorflat(const QByteArray &data, long scale) {
    if (ns::isMainThread()) {
        GVLog(QStringLiteral("GVCGImageFromVectorflat must not be called on the main thread"));
        return nullptr;
    }
    const QString program = GVVectorflatPath();
    // Checked on each call, because an override is not tested when set and a program found earlier
    // may since have been removed.
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) return nullptr;
    const QString folder = privateTemporaryFolder();
    if (folder.isEmpty()) {
        GVLog(QStringLiteral("No private temporary folder for SVG rendering"));
        return nullptr;
    }
    const QString uuid = KLStringUUID();
    const QString inputPath = folder + QStringLiteral("/%1-in.svg").arg(uuid);
    const QString outputPath = folder + QStringLiteral("/%1-out.png").arg(uuid);
    cg::ImageRef image;
    // The data reaches its final name on commit, so the program is started only on a complete
    // input file. A failure here skips the run but still reaches the cleanup.
    QSaveFile input(inputPath);
    if (input.open(QIODevice::WriteOnly) && input.write(data) == data.size() && input.commit()) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        // A scale of 2 is passed as "2x".
        process.start(program, {inputPath, outputPath, QStringLiteral("%1x").arg(scale)});
        if (process.waitForStarted()) {
            // The exit status is not examined: only a readable output file counts.
            if (!process.waitForFinished(int(vectorflatTimeLimit.load() * 1000))) {
                GVLog(QStringLiteral("vectorflat took too long and was stopped"));
                process.kill();
                // Waits without limit until the killed process is really gone; otherwise it could
                // still create files after the cleanup below.
                process.waitForFinished(-1);
            } else if (QFileInfo::exists(outputPath)) {
                if (auto source = io::ImageSource::createWithPath(outputPath))
                    image = source->createImageAtIndex(0);
            }
        }
    }
    // Also whatever a stopped program left half written beside its output.
    QDir dir(folder);
    // Runs for success and failure alike once the files are named; the UUID prefix covers input,
    // output and leftovers whose names begin with it.
    for (const QString &name :
         dir.entryList({uuid + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
    return image;
}
