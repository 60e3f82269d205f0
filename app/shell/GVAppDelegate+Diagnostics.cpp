// Looking after the installation: crash reports offered once, the review prompt, the check that the
// program was not moved, and the fill benchmark.
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/GVTracour.h"
#include "foundation/KLAlert.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLFolders.h"
#include "foundation/KLSystemInformation.h"
#include "layers/GVBitmapLayer.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVFeedbackWindowController.h"
#include "shell/KLReviewRequester.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

namespace {

QString &executablePathAtLaunch() {
    // Read once, on the first call, and then kept, because the later check compares against this
    // remembered path. applicationFilePath() needs the application object to exist by then.
    static QString path = QCoreApplication::applicationFilePath();
    return path;
}

// The reports are appended straight after this text, so it ends with a blank line below the
// heading.
const char *const CrashMessageHead =
    "Looks like you've had a crash in the past.  Could you please send the information below to us, by "
    "pressing the "
    "\"Send\" button below?\n\nIf you remember what you were doing to cause the crash, please enter that "
    "information as well.\n\nWhat I was doing when Orvia crashed:\n\n\n\n"
    "--------------------------------------------------------------------------------\n"
    "Crash report information, please don't delete:\n\n";

} // namespace

QStringList GVAppDelegate::pathsToCrashReportFile(const QString &folder) {
    // Taken before the folder is read, so a report written during the scan is newer than the
    // stored check time and is found next time.
    const QDateTime now = QDateTime::currentDateTime();
    // 1209600 seconds are 14 days of 86400. The later of this limit and the last check applies: a
    // check three days ago leaves three days to search, one a month ago leaves 14.
    QDateTime cutOff = now.addSecs(-1209600);
    const QDateTime lastCheck = defaults_.objectForKey("lastCrashReportCheck").toDateTime();
    if (lastCheck.isValid() && lastCheck > cutOff) cutOff = lastCheck;
    QStringList paths;
    int matching = 0;
    const QDir dir(folder.isEmpty() ? KLCrashReportFolder() : folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        const QString name = entry.fileName();
        if (!name.startsWith(QLatin1String("Orvia_")) && !name.startsWith(QLatin1String("Orvia-"))) continue;
        // Counted before the date test, so the traced number includes old reports and can be
        // larger than the number of paths returned.
        ++matching;
        // The birth time where the file system keeps one, else the modification time; a report copied
        // in keeps its older modification time, so the earlier of the two dates it.
        QDateTime born = entry.birthTime();
        const QDateTime modified = entry.lastModified();
        if (!born.isValid() || (modified.isValid() && modified < born)) born = modified;
        if (born > cutOff) paths << entry.absoluteFilePath();
    }
    // Stored even when nothing was found. A second call therefore returns only reports newer than
    // this one, and the caller must use the list it gets.
    defaults_.setObject(now, "lastCrashReportCheck");
    if (GVTracourShouldTrace) GVTracour::trace(QStringLiteral("%1 crash reports").arg(matching));
    return paths;
}

void GVAppDelegate::checkForPreviousCrash(const QString &folder) {
    // Returns before the folder is searched, so the time of the last check is not moved while the
    // check is switched off.
    if (defaults_.boolForKey("skipCrashReportCheck")) return;
    const QStringList paths = pathsToCrashReportFile(folder);
    if (paths.isEmpty()) return;
    QString message = QString::fromUtf8(CrashMessageHead);
    for (const QString &path : paths) {
        QFile file(path);
        // A report that cannot be opened adds nothing, but the window still appears with the rest.
        if (file.open(QIODevice::ReadOnly)) message += QString::fromUtf8(file.readAll());
    }
    const QString title = QStringLiteral("Orvia Crash Report");
    defaults_.setObject(title, "feedbackTitle");
    defaults_.setObject(message, "feedbackMessage");
    GVFeedbackWindowController::showFeedbackWindowControllerWithTitle(title, message);
}

void GVAppDelegate::checkForAReview() {
    if (!defaults_.boolForKey("askForReview")) return;
    // The count from before this call is compared, so starting from 0 the request comes on the
    // 15th call. Because the test is for equality and the counter keeps rising, later calls do not
    // ask again. Calls made while askForReview is off are not counted.
    const qint64 count = defaults_.integerForKey("reviewCheckCount");
    defaults_.setObject(count + 1, "reviewCheckCount");
    if (count == 14) KLDispatchAsyncOnMainThreadAfter([] { KLReviewRequester::requestReview(); }, 2.0);
}

void GVAppDelegate::setExecutablePathAtLaunch(const QString &path) {
    // Replaces the remembered path that applicationDidBecomeActive() tests for existence.
    executablePathAtLaunch() = path;
}

void GVAppDelegate::applicationDidBecomeActive() {
    // The running program's file, as it was at launch, must still be there.
    if (QFileInfo::exists(executablePathAtLaunch())) return;
    const QString name = QCoreApplication::applicationName();
    KLAlert alert;
    alert.setMessageText(tr("%1 has been moved or renamed").arg(name));
    alert.setInformativeText(
        tr("To prevent errors, %1 must be relaunched.\n\nIf you cannot quit immediately, click "
           "Continue, then quit and relaunch as soon as possible to avoid problems.")
            .arg(name));
    alert.addButtonWithTitle(tr("Quit"));
    alert.addButtonWithTitle(tr("Continue (Not Recommended)"));
    // Quit was added first and so is the first button; changing the order above would swap the
    // meanings. Any other answer lets the program go on, and the alert returns at the next
    // activation while the file is missing.
    if (alert.runModal() == KLAlert::FirstButtonReturn) {
        if (const auto &terminate = commandHooks().terminate)
            terminate();
        else if (auto *app = GVApplication::sharedApplication())
            app->terminate();
    }
}

QString GVAppDelegate::runFillBenchmark(const QList<int> &sides) {
    // The software renderer is the only one there is; both pixel backings are timed.
    const QStringList renderers = {QStringLiteral("sw")};
    const QStringList backings = {QStringLiteral("cg"), QStringLiteral("io")};
    // Kept as variants because an invalid one records that the key had no value, which restore()
    // below must tell apart from a stored value.
    const QVariant savedRenderer = defaults_.objectForKey("renderer86");
    const QVariant savedBacking = defaults_.objectForKey("pixelBacking86");
    auto *app = GVApplication::sharedApplication();
    QString report;
    std::map<std::pair<QString, QString>, double> sums;
    for (int side : sides)
        for (const QString &renderer : renderers)
            for (const QString &backing : backings) {
                // The settings are written before the document is made, so that it is created
                // under the combination being timed.
                defaults_.setObject(renderer, "renderer86");
                defaults_.setObject(backing, "pixelBacking86");
                QElapsedTimer timer;
                timer.start();
                // The timed span covers creating the document, five fills, releasing the contexts
                // and closing, not the fills alone.
                if (app) {
                    auto document = app->makeUntitledDocumentWithSize(QSizeF(side, side));
                    if (document) {
                        auto layer = std::dynamic_pointer_cast<GVBitmapLayer>(document->currentBitmapLayer());
                        // A layer that is not a bitmap layer makes the cast null and skips the
                        // fills. The hue follows the clock in steps of 10 ms and wraps at 360,
                        // within the range fromHsv() accepts.
                        for (int i = 0; i < 5 && layer; ++i)
                            layer->fillSelectionWithColor(QColor::fromHsv(
                                int(QDateTime::currentMSecsSinceEpoch() / 10 % 360), 200, 220));
                        if (layer) layer->killContexts();
                        document->close();
                        GVDocumentController::gvshared().removeDocument(document.get());
                    }
                }
                const double seconds = timer.nsecsElapsed() / 1e9;
                report += QStringLiteral("%1MP %2/%3 %4 seconds\n")
                              .arg(QString::number(side * double(side) / 1e6, 'f', 1), renderer, backing,
                                   QString::number(seconds, 'f', 3));
                // A missing entry starts at 0, so each pair adds up its times over all the sides.
                sums[{renderer, backing}] += seconds;
            }
    double smallest = 0;
    for (const auto &[pair, sum] : sums)
        smallest = smallest == 0 ? sum : std::min(smallest, sum);
    for (const QString &renderer : renderers)
        for (const QString &backing : backings) {
            // The fastest pair is shown as 1.00x and the others relative to it: sums of 2 and 3
            // seconds give 1.00x and 1.50x. With no sides the sums are 0 and the factor is fixed
            // at 1, which avoids dividing by zero.
            const double sum = sums[{renderer, backing}];
            report += QStringLiteral("%1 + %2: %3 seconds (%4x)\n")
                          .arg(renderer.toUpper(), backing.toUpper(), QString::number(sum, 'f', 2),
                               QString::number(smallest > 0 ? sum / smallest : 1.0, 'f', 2));
        }
    // A key that had no value is removed again, so that the benchmark leaves no setting behind.
    auto restore = [this](const QVariant &value, const QString &key) {
        if (value.isValid())
            defaults_.setObject(value, key);
        else
            defaults_.removeObjectForKey(key);
    };
    restore(savedRenderer, "renderer86");
    restore(savedBacking, "pixelBacking86");
    return report;
}

void GVAppDelegate::performPerfTestsAction(QObject *) {
    // Five sides with two backings make ten runs, from 9.0MP for 3000 up to 49.0MP for 7000. The
    // calls are made directly, so the window opens only when all are done.
    const QString report = runFillBenchmark({3000, 4000, 5000, 6000, 7000});
    auto *window = GVFeedbackWindowController::showFeedbackWindowControllerWithTitle(
        QStringLiteral("Fill Performance Run %1").arg(GVHardwareModel()), {});
    // The report goes above whatever text the window already holds.
    window->setFeedbackText(report + QStringLiteral("\n") + window->text());
}
