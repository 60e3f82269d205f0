#pragma once

#include "cg/Image.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

class QFileSystemWatcher;
class QTimer;
class OVImageAgent;

namespace ci {
class CIImage;
}

// What an agent tells the program that handed the image over. Both messages are optional (the
// defaults do nothing); they arrive on the thread that made the agent.
class OVImageAgentDelegate {
public:
    virtual ~OVImageAgentDelegate() = default;
    // The watched file's contents changed (the editor saved it).
    virtual void orviaImageDidUpdate(OVImageAgent &) {}
    // No copy of the editor is running or installed.
    virtual void orviaIsNotInstalledForAgent(OVImageAgent &) {}
};

// Hands an image to the editor for editing and reports when the user has saved it there. An image is
// written as a new one-layer native file in a fresh folder of the temporary folder (removed again by
// `closeUp`); an existing file is opened where it is (and never removed). The file is opened in the
// running editor over the session bus, else in a new copy of the program `orvia`; the file's folder
// is then watched and each change of the file's contents reported to the delegate, at most once per
// latency period. The thread that makes the agent must run its event loop. Keep the agent for as
// long as reports are wanted; the delegate is held until `closeUp`.
class OVImageAgent {
public:
    // Opens a file in the editor: true when an editor was found to open it.
    using Opener = std::function<bool(const QString &path)>;

    // The editor's bus names tried in order, and the program started when none of them runs.
    static QStringList applicationIdentifiers();
    // Replaces how files reach the editor (tests); an empty function restores the default.
    static void setOpener(Opener opener);
    // Opens the files in the running editor (one open event to the first of the bus names that has
    // an owner), else in a new copy of the program orvia beside this program or on the search path.
    // False when there is neither.
    static bool openFilesInEditor(const QStringList &paths);

    // The image encoded as PNG (nothing when it cannot be encoded).
    static std::shared_ptr<OVImageAgent> editCGImageInOrvia(const cg::ImageRef &image,
                                                            const QString &fileNameHint,
                                                            std::shared_ptr<OVImageAgentDelegate> delegate);
    // The image rendered over its extent (nothing for an infinite or empty extent).
    static std::shared_ptr<OVImageAgent> editCIImageInOrvia(const std::shared_ptr<const ci::CIImage> &image,
                                                            const QString &fileNameHint,
                                                            std::shared_ptr<OVImageAgentDelegate> delegate);
    // The image encoded as TIFF (nothing for a null image).
    static std::shared_ptr<OVImageAgent> editNSImageInOrvia(const QImage &image, const QString &fileNameHint,
                                                            std::shared_ptr<OVImageAgentDelegate> delegate);
    // An existing native file, opened where it is; nothing is written or removed.
    static std::shared_ptr<OVImageAgent> editImageAtURL(const QUrl &url,
                                                        std::shared_ptr<OVImageAgentDelegate> delegate);
    static void getOrviaFree();
    static void getOrvia();

    OVImageAgent();
    ~OVImageAgent();
    OVImageAgent(const OVImageAgent &) = delete;
    OVImageAgent &operator=(const OVImageAgent &) = delete;

    // Writes the one-layer native file of the encoded image, then opens it.
    void openNewImageInOrviaWithData(const QByteArray &data, const QString &uti);
    // Opens `imagePath` in the editor and starts watching.
    void openImageInOrvia();
    // Watches the file's folder (and the file), replacing an earlier watch.
    void watchFile();
    static QString makeUUID();

    // The file as it is now, rendered at 1:1 (transparent background); `imageSize` becomes its size.
    cg::ImageRef createCGImage();
    std::shared_ptr<const ci::CIImage> CIImage();
    QImage NSImage();

    // Removes the folder the agent made (when asked to), forgets the delegate, the path and the
    // user information, and stops watching. A second call does nothing more.
    void closeUp();

    const std::shared_ptr<OVImageAgentDelegate> &delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<OVImageAgentDelegate> delegate) { delegate_ = std::move(delegate); }
    const QVariant &userInfo() const { return userInfo_; }
    void setUserInfo(const QVariant &info) { userInfo_ = info; }
    const QString &imagePath() const { return imagePath_; }
    void setImagePath(const QString &path) { imagePath_ = path; }
    const QString &fileNameHint() const { return fileNameHint_; }
    void setFileNameHint(const QString &hint) { fileNameHint_ = hint; }
    QSizeF imageSize() const { return imageSize_; }
    void setImageSize(QSizeF size) { imageSize_ = size; }
    bool shouldDeleteOnDealloc() const { return shouldDeleteOnDealloc_; }
    void setShouldDeleteOnDealloc(bool flag) { shouldDeleteOnDealloc_ = flag; }
    quint64 lastHash() const { return lastHash_; }
    void setLastHash(quint64 hash) { lastHash_ = hash; }
    // How long changes are gathered before one report (2 s).
    int latencyMilliseconds() const { return latencyMs_; }
    void setLatencyMilliseconds(int milliseconds) { latencyMs_ = milliseconds; }
    bool isWatching() const { return watcher_ != nullptr; }

    // The 64-bit hash of a file's contents; 0 when it cannot be read.
    static quint64 contentsHash(const QString &path);

private:
    void changesArrived();
    void reportChanges();
    void stopWatching();

    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::unique_ptr<QTimer> timer_;
    bool shouldDeleteOnDealloc_ = false;
    std::shared_ptr<OVImageAgentDelegate> delegate_;
    QVariant userInfo_;
    QString imagePath_;
    QString fileNameHint_;
    quint64 lastHash_ = 0;
    QSizeF imageSize_;
    int latencyMs_ = 2000;
    // The folder this agent made for a file it wrote: the only folder it ever removes.
    QString createdFolder_;
};
