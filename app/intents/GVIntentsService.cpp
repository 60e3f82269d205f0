/*
 * Exposes each automation intent as a D-Bus method that fills an intent object from plain
 * arguments and runs it. Most methods pass a lambda to one common gate, which checks the caller,
 * the paths and the busy flag, runs the lambda, and turns its result into files or an error reply.
 * Enumeration texts are parsed inside the lambda, so a bad one ends the call before the intent is
 * performed. The screenshot method handles its own reply because its result may come later, and
 * the preset name queries check only the caller.
 */
#include "intents/GVIntentsService.h"

#include "intents/GVAutoAdjustImage.h"
#include "intents/GVCallActionBarEntry.h"
#include "intents/GVCallFilterPreset.h"
#include "intents/GVCallGenericFilter.h"
#include "intents/GVChangeColorProfile.h"
#include "intents/GVCloseImage.h"
#include "intents/GVCompareImages.h"
#include "intents/GVCropImage.h"
#include "intents/GVExportImageWithPreset.h"
#include "intents/GVFlipImage.h"
#include "intents/GVNewImageFromClipboard.h"
#include "intents/GVOpenImage.h"
#include "intents/GVOverlayImage.h"
#include "intents/GVReplaceText.h"
#include "intents/GVResizeImage.h"
#include "intents/GVRotateImage.h"
#include "intents/GVScriptRun.h"
#include "intents/GVSetTextWithID.h"
#include "intents/GVTakeScreenshot.h"
#include "intents/GVTrimImage.h"
#include "intents/GVUndoIntent.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QPointer>
#include <unistd.h>

namespace {

// An optional text of the bus: the empty text is no value.
std::optional<QString> optionalText(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Parses an enumeration argument into `value`; false with the failure result when it does not read.
template <typename E, size_t N>
bool readEnum(const GVAppEnum<E, N> &table, const QString &text, std::optional<E> *value,
              GVIntentResult *failed) {
    // Parsing resets the value first, so an empty text succeeds and clears whatever default the
    // intent's member had.
    QString reason;
    if (table.parseArgument(text, value, &reason)) return true;
    *failed = GVIntentResult::failure(reason);
    return false;
}

} // namespace

bool GVIntentsService::callerIsOurUser() {
    // Calls made directly from within the process carry no bus message, and there is no sender to
    // look up.
    if (!calledFromDBus()) return true;
    const auto uid = connection().interface()->serviceUid(message().service());
    // The value of a failed reply cannot be told from a genuine user id, so validity is tested
    // first. A failed lookup counts as a refusal.
    if (uid.isValid() && uid.value() == getuid()) return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only our own user is served."));
    return false;
}

void GVIntentsService::fail(const QString &text) {
    // A direct caller gets no error text, only the empty list that the methods return.
    if (calledFromDBus()) sendErrorReply(errorName, text);
}

// The intent runs before this returns, which is why the lambdas may capture their method's
// arguments by reference.
QStringList GVIntentsService::serve(const QStringList &paths, const std::function<GVIntentResult()> &intent) {
    if (!callerIsOurUser()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only our own user is served."));
        return {};
    }
    // A relative path would be resolved against this process's working directory, not the
    // caller's. Empty paths pass, since they stand for a value left out.
    for (const QString &path : paths)
        if (!path.isEmpty() && !QDir::isAbsolutePath(path)) {
            fail(KLIntentError::message(QStringLiteral("The path “%1” is not absolute.").arg(path))
                     .localizedText());
            return {};
        }
    // An intent may run a nested event loop, for example for a save question, and a further bus
    // call can then arrive here on the same thread.
    if (running_) {
        fail(KLIntentError::message(QStringLiteral("Another automation intent is running.")).localizedText());
        return {};
    }
    running_ = true;
    const GVIntentResult result = intent();
    // Cleared before the outcome is looked at, so a failed intent does not block the next call.
    running_ = false;
    if (!result.succeeded()) {
        // The error is present here, because succeeded() is false only when it is set.
        fail(result.error->localizedText());
        return {};
    }
    return result.files;
}

QStringList GVIntentsService::ExportImageUsingPreset(const QStringList &images, const QString &preset,
                                                     const QString &destinationPath, const QString &returning,
                                                     bool closeAfterExport) {
    // The destination joins the list only to be checked as absolute; the intent still receives the
    // images alone.
    return serve(images + QStringList{destinationPath}, [&] {
        GVExportImageWithPreset intent;
        GVIntentResult failed;
        if (!readEnum(GVExportImageWithPreset::returningValues(), returning, &intent.inputImageReturning,
                      &failed))
            return failed;
        intent.inputImages = images;
        intent.inputExportPresetType = optionalText(preset);
        intent.inputDestinationPath = optionalText(destinationPath);
        intent.inputCloseAfterExport = closeAfterExport;
        return intent.perform();
    });
}

QStringList GVIntentsService::OverlayImage(const QStringList &images, const QString &overlayImage,
                                           double opacity, double angle, const QString &position, int x,
                                           int y) {
    return serve(images + QStringList{overlayImage}, [&] {
        GVOverlayImage intent;
        std::optional<GVCropPositionTypeAppEnum> place;
        GVIntentResult failed;
        // Parsed into a local optional so that an empty position can become the center below,
        // while an unknown text still fails.
        if (!readEnum(GVCropPositionTypes(), position, &place, &failed)) return failed;
        intent.inputImages = images;
        intent.inputOverlayImage = optionalText(overlayImage);
        intent.inputOpacity = opacity;
        intent.inputAngle = angle;
        intent.inputPosition = place.value_or(GVCropPositionTypeAppEnum::center);
        intent.inputX = x;
        intent.inputY = y;
        return intent.perform();
    });
}

QStringList GVIntentsService::Undo(const QStringList &images) {
    return serve(images, [&] {
        GVUndoIntent intent;
        intent.inputImages = images;
        return intent.perform();
    });
}

QStringList GVIntentsService::ResizeImage(const QStringList &images, const QString &resizeType, int width,
                                          int height, int percentage, int longestEdge,
                                          const QString &algorithm) {
    return serve(images, [&] {
        GVResizeImage intent;
        GVIntentResult failed;
        // The second table is read only if the first succeeded, so with two bad texts the error
        // names the resize type.
        if (!readEnum(GVResizeImage::resizeTypes(), resizeType, &intent.inputResizeType, &failed) ||
            !readEnum(GVResizeImage::resizeAlgorithms(), algorithm, &intent.inputResizeAlgorithm, &failed))
            return failed;
        intent.inputImages = images;
        intent.inputWidth = width;
        intent.inputHeight = height;
        intent.inputPercentage = percentage;
        intent.inputLongestEdge = longestEdge;
        return intent.perform();
    });
}

QStringList GVIntentsService::TrimImage(const QStringList &images, const QString &trimType) {
    return serve(images, [&] {
        GVTrimImage intent;
        GVIntentResult failed;
        if (!readEnum(GVTrimImage::trimTypes(), trimType, &intent.inputTrimType, &failed)) return failed;
        intent.inputImages = images;
        return intent.perform();
    });
}

QStringList GVIntentsService::SetTextContentsWithScriptingID(const QStringList &images,
                                                             const QString &scriptID, const QString &text,
                                                             const QString &format) {
    return serve(images, [&] {
        GVSetTextWithID intent;
        GVIntentResult failed;
        // Only the format can fail to parse. The scripting ID and the text are handed on as given,
        // even when empty, so an empty text stays a real value and not a missing one.
        if (!readEnum(GVSetTextWithID::formats(), format, &intent.inputFormat, &failed)) return failed;
        intent.inputImages = images;
        intent.inputScriptID = scriptID;
        intent.inputText = text;
        return intent.perform();
    });
}

QStringList GVIntentsService::UseCommandBar(const QStringList &images, const QString &itemTitle) {
    return serve(images, [&] {
        GVCallActionBarEntry intent;
        intent.inputImages = images;
        intent.inputActionTitle = itemTitle;
        return intent.perform();
    });
}

QStringList GVIntentsService::AutoEnhanceImage(const QStringList &images) {
    return serve(images, [&] {
        GVAutoAdjustImage intent;
        intent.inputImages = images;
        return intent.perform();
    });
}

QStringList GVIntentsService::RotateImage(const QStringList &images, double degrees) {
    return serve(images, [&] {
        GVRotateImage intent;
        intent.inputImages = images;
        intent.inputDegrees = degrees;
        return intent.perform();
    });
}

QStringList GVIntentsService::FlipImage(const QStringList &images, const QString &direction) {
    return serve(images, [&] {
        GVFlipImage intent;
        GVIntentResult failed;
        // An empty direction replaces the member's default of vertical with no value, which the
        // intent treats as a horizontal flip.
        if (!readEnum(GVFlipImage::flipDirections(), direction, &intent.inputFlipDirection, &failed))
            return failed;
        intent.inputImages = images;
        return intent.perform();
    });
}

QStringList GVIntentsService::CropImage(const QStringList &images, const QString &position, int x, int y,
                                        int width, int height) {
    return serve(images, [&] {
        GVCropImage intent;
        GVIntentResult failed;
        // Unlike the overlay, an empty position is passed on as no value, leaving the choice to
        // the intent.
        if (!readEnum(GVCropPositionTypes(), position, &intent.inputPosition, &failed)) return failed;
        intent.inputImages = images;
        intent.inputX = x;
        intent.inputY = y;
        intent.inputWidth = width;
        intent.inputHeight = height;
        return intent.perform();
    });
}

QStringList GVIntentsService::ReplaceText(const QStringList &images, const QString &searchText,
                                          const QString &replaceText) {
    return serve(images, [&] {
        GVReplaceText intent;
        intent.inputImages = images;
        intent.inputSearchText = searchText;
        intent.inputReplaceText = replaceText;
        return intent.perform();
    });
}

void GVIntentsService::CloseImage(const QStringList &images) {
    // The returned files are dropped because the method has no return value, but a failure still
    // reaches the bus caller as an error reply.
    serve(images, [&] {
        GVCloseImage intent;
        intent.inputImages = images;
        return intent.perform();
    });
}

QStringList GVIntentsService::CloseAllImages(const QStringList &images) {
    return serve(images, [&] {
        GVCloseAllImages intent;
        intent.inputImages = images;
        return intent.perform();
    });
}

QStringList GVIntentsService::CompareImages(const QString &image1, const QString &image2) {
    // Both paths go through the absolute path check, but an empty one passes it and reaches the
    // intent as an empty text.
    return serve({image1, image2}, [&] {
        GVCompareImages intent;
        intent.inputImage1 = image1;
        intent.inputImage2 = image2;
        return intent.perform();
    });
}

void GVIntentsService::RunJavaScript(const QString &javascript) {
    // There are no paths to check, so only the caller and busy checks apply. An empty script
    // becomes no value.
    serve({}, [&] {
        GVScriptRun intent;
        intent.javascript = optionalText(javascript);
        return intent.perform();
    });
}

QStringList GVIntentsService::OpenImage(const QStringList &images) {
    return serve(images, [&] {
        GVOpenImage intent;
        intent.inputImages = images;
        return intent.perform();
    });
}

QStringList GVIntentsService::ApplyFilterPreset(const QStringList &images, const QString &filterPreset) {
    return serve(images, [&] {
        GVCallFilterPreset intent;
        intent.inputImages = images;
        intent.inputFilterPresetSCType = optionalText(filterPreset);
        return intent.perform();
    });
}

QStringList GVIntentsService::CallFilter(const QStringList &images, const QString &filter) {
    return serve(images, [&] {
        GVCallGenericFilter intent;
        intent.inputImages = images;
        intent.inputFilter = optionalText(filter);
        return intent.perform();
    });
}

QStringList GVIntentsService::ChangeColorProfile(const QStringList &images, const QString &colorProfile,
                                                 const QString &matchingColors) {
    // The profile is checked along with the images, so it must be an absolute path or empty; a
    // bare profile name is refused.
    return serve(images + QStringList{colorProfile}, [&] {
        GVChangeColorProfile intent;
        GVIntentResult failed;
        if (!readEnum(GVChangeColorProfile::matchTypes(), matchingColors, &intent.inputMatchColorsType,
                      &failed))
            return failed;
        intent.inputImages = images;
        intent.inputColorProfileType = optionalText(colorProfile);
        return intent.perform();
    });
}

QStringList GVIntentsService::TakeLayeredScreenshot(bool useLayers, bool windowShadows,
                                                    const QString &onlyFromApp, double delay) {
    // The common gate is not used because it expects a result on return, while this intent
    // delivers its result through a callback. The caller and busy checks are therefore repeated
    // here.
    if (!callerIsOurUser()) return {};
    if (running_) {
        fail(KLIntentError::message(QStringLiteral("Another automation intent is running.")).localizedText());
        return {};
    }
    GVTakeScreenshot intent;
    intent.inputUseLayers = useLayers;
    intent.inputAddShadow = windowShadows;
    intent.inputAppName = optionalText(onlyFromApp);
    intent.inputDelay = delay;
    const bool overBus = calledFromDBus();
    QDBusMessage call;
    // QDBusConnection has no default constructor, so a direct call builds one that it never sends
    // on.
    QDBusConnection bus = overBus ? connection() : QDBusConnection(QString());
    if (overBus) {
        // Keeps Qt from answering with this method's return value. The message and connection are
        // copied because the call's context is gone once the slot returns, and the callback needs
        // both to reply.
        setDelayedReply(true);
        call = message();
    }
    // Set before the intent starts, because the callback may run inside perform(); setting it
    // afterwards would leave the service busy for good.
    running_ = true;
    // A direct call gets the files when they come at once (no delay); the bus always gets its reply.
    auto answer = std::make_shared<QStringList>();
    // The service may be deleted during the delay. The callback then skips the flag but can still
    // reply through its own copies.
    QPointer<GVIntentsService> self(this);
    intent.perform([self, overBus, call, bus, answer](const GVIntentResult &result) mutable {
        if (self) self->running_ = false;
        if (overBus)
            bus.send(call.createReply(QVariant::fromValue(result.files)));
        else
            *answer = result.files;
    });
    // Still empty for a direct call whose screenshots are delayed; over the bus this value is
    // ignored.
    return *answer;
}

QStringList GVIntentsService::NewImageFromClipboard(const QString &fileType, const QString &fileName) {
    return serve({}, [&] {
        GVNewImageFromClipboard intent;
        intent.inputFileType = optionalText(fileType);
        intent.inputFileName = optionalText(fileName);
        return intent.perform();
    });
}

QStringList GVIntentsService::ExportPresetNames() {
    // The busy flag is not consulted, so the names can be asked for while an intent runs.
    if (!callerIsOurUser()) return {};
    return GVExportImageWithPreset::suggestedPresetNames();
}

QStringList GVIntentsService::FilterPresetNames() {
    if (!callerIsOurUser()) return {};
    return GVCallFilterPreset::suggestedPresetNames();
}

void GVIntentsRegister() {
    static GVIntentsService *service = nullptr;
    if (service) return;
    // Without a session bus the pointer stays null, so a later call tries again.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    service = new GVIntentsService;
    // Every public slot of the class becomes callable on the bus, so adding one extends the
    // interface.
    if (!bus.registerObject(GVIntentsService::objectPath, service, QDBusConnection::ExportAllSlots)) {
        delete service;
        // Reset so that the check at the top does not take a failed registration for a finished
        // one.
        service = nullptr;
    }
}
