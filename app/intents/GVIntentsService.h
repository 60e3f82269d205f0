#pragma once

#include "intents/GVIntentFrame.h"

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <functional>

// The automation intents on the session bus: one interface, "com.kestrelloom.Orvia.Intents", on the
// object "/com/kestrelloom/Orvia/Intents" of the program's service, one method per intent with its
// parameters (files as absolute paths, enumerations as their raw texts, an empty text for a value left
// out) answering the intent's files. A failure answers the error "com.kestrelloom.Orvia.Intents.Error"
// whose message is the intent error's text ("Error: …"); arguments that do not read (a relative path,
// an unknown enumeration text) fail the same way before anything is opened. Only callers running as
// our own user are served, and one intent runs at a time (a call arriving while one runs, say during
// its save question, is refused). Main thread.
class GVIntentsService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrelloom.Orvia.Intents")
public:
    static inline const QString objectPath = QStringLiteral("/com/kestrelloom/Orvia/Intents");
    static inline const QString interfaceName = QStringLiteral("com.kestrelloom.Orvia.Intents");
    static inline const QString errorName = QStringLiteral("com.kestrelloom.Orvia.Intents.Error");

    explicit GVIntentsService(QObject *parent = nullptr) : QObject(parent) {}

public slots:
    QStringList ExportImageUsingPreset(const QStringList &images, const QString &preset,
                                       const QString &destinationPath, const QString &returning,
                                       bool closeAfterExport);
    QStringList OverlayImage(const QStringList &images, const QString &overlayImage, double opacity,
                             double angle, const QString &position, int x, int y);
    QStringList Undo(const QStringList &images);
    QStringList ResizeImage(const QStringList &images, const QString &resizeType, int width, int height,
                            int percentage, int longestEdge, const QString &algorithm);
    QStringList TrimImage(const QStringList &images, const QString &trimType);
    QStringList SetTextContentsWithScriptingID(const QStringList &images, const QString &scriptID,
                                               const QString &text, const QString &format);
    QStringList UseCommandBar(const QStringList &images, const QString &itemTitle);
    QStringList AutoEnhanceImage(const QStringList &images);
    QStringList RotateImage(const QStringList &images, double degrees);
    QStringList FlipImage(const QStringList &images, const QString &direction);
    QStringList CropImage(const QStringList &images, const QString &position, int x, int y, int width,
                          int height);
    QStringList ReplaceText(const QStringList &images, const QString &searchText, const QString &replaceText);
    void CloseImage(const QStringList &images);
    QStringList CloseAllImages(const QStringList &images);
    QStringList CompareImages(const QString &image1, const QString &image2);
    void RunJavaScript(const QString &javascript);
    QStringList OpenImage(const QStringList &images);
    QStringList ApplyFilterPreset(const QStringList &images, const QString &filterPreset);
    QStringList CallFilter(const QStringList &images, const QString &filter);
    QStringList ChangeColorProfile(const QStringList &images, const QString &colorProfile,
                                   const QString &matchingColors);
    // Answers when the screenshots are taken (after the delay, in seconds); the bus is not held.
    QStringList TakeLayeredScreenshot(bool useLayers, bool windowShadows, const QString &onlyFromApp,
                                      double delay);
    QStringList NewImageFromClipboard(const QString &fileType, const QString &fileName);
    // The options the automation offers: the export window's saved presets and the layer-style
    // presets, by name.
    QStringList ExportPresetNames();
    QStringList FilterPresetNames();

private:
    // Checks the caller and the paths, runs the intent (unless one runs already) and answers its
    // files, or sends the error reply.
    QStringList serve(const QStringList &paths, const std::function<GVIntentResult()> &intent);
    // False, after the refusal, for a caller running as another user.
    bool callerIsOurUser();
    void fail(const QString &text);
    bool running_ = false;
};

// Exports the intents on the session bus (nothing without one). Idempotent; main thread.
void GVIntentsRegister();
