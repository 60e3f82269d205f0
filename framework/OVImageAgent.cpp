/*
 * Hands a picture to the editor as a file and tells a delegate when that file changes. A new
 * picture is encoded, written into a database file in a temporary folder and opened; an existing
 * file is opened as it is. Once opening succeeds, file-system events start a short timer, and the
 * delegate hears of it only if the contents hash differs. The result is fetched by reading the
 * file again. Closing ends the watch and removes the temporary folder if the agent made one; the
 * destructor does this too.
 */
#include "OVImageAgent.h"

#include "OVImage.h"
#include "ae/AppleEvent.h"
#include "ci/CIContext.h"
#include "ci/CIImage.h"
#include "database/KLDatabase.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"
#include "ns/Geometry.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <cstdio>

namespace {

// One opener for the whole process, created on first use. While it is empty, openFilesInEditor
// does the work.
OVImageAgent::Opener &installedOpener() {
    static OVImageAgent::Opener opener;
    return opener;
}

QByteArray encoded(const cg::ImageRef &image, const QString &type) {
    QByteArray data;
    const io::ImageDestinationRef destination = io::ImageDestination::createWithData(&data, type, 1);
    if (!destination) return {};
    destination->addImage(image);
    // The bytes count only once finalize succeeds; callers take an empty array as failure.
    if (!destination->finalize()) return {};
    return data;
}

// A file name of one component: the hint with its separators replaced, so that it cannot lead out of
// the agent's folder.
QString safeFileName(QString name) {
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // A zero character would end the name early in system calls.
    name.replace(QChar(0), QLatin1Char('-'));
    // These two name folders, not files. The null result makes the caller go on to its next choice
    // of name.
    if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
    return name;
}

// Size and hint are set before any file is written, since openNewImageInOrviaWithData reads both.
// The folder will be the agent's own, so it is marked for deletion.
std::shared_ptr<OVImageAgent> newImageAgent(QSizeF size, const QString &hint,
                                            std::shared_ptr<OVImageAgentDelegate> delegate) {
    auto agent = std::make_shared<OVImageAgent>();
    agent->setImageSize(size);
    agent->setDelegate(std::move(delegate));
    agent->setFileNameHint(hint);
    agent->setShouldDeleteOnDealloc(true);
    return agent;
}

} // namespace

// The order is the preference: openFilesInEditor sends to the first of these that is running.
QStringList OVImageAgent::applicationIdentifiers() {
    return {QStringLiteral("com.kestrelloom.OrviaZENITH4700"),
            QStringLiteral("com.kestrelloom.OrviaRQ"),
            QStringLiteral("com.kestrelloom.Orvia7"),
            QStringLiteral("com.kestrelloom.Orvia6"),
            QStringLiteral("com.kestrelloom.Orvia5"),
            QStringLiteral("com.kestrelloom.Orvia4"),
            ae::OrviaServiceName};
}

// Passing an empty function brings back the built-in way of opening.
void OVImageAgent::setOpener(Opener opener) {
    installedOpener() = std::move(opener);
}

bool OVImageAgent::openFilesInEditor(const QStringList &paths) {
    for (const QString &name : applicationIdentifiers())
        if (ae::EventManager::serviceIsRunning(name))
            return ae::EventManager::sendEvent(
                {QStringLiteral("aevt"), QStringLiteral("odoc"), {{ae::DirectObjectKeyword, paths}}}, name);
    QString program;
    // The application's folder is known only while an application object exists; without one, only
    // the search path is used.
    if (QCoreApplication::instance()) {
        const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/orvia"));
        if (beside.isFile() && beside.isExecutable()) program = beside.absoluteFilePath();
    }
    if (program.isEmpty()) program = QStandardPaths::findExecutable(QStringLiteral("orvia"));
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(paths);
    // The editor outlives this call, so it is kept off the caller's terminal and pipes.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // True means that the program was started, not that it has opened the files.
    return process.startDetached();
}

std::shared_ptr<OVImageAgent>
OVImageAgent::editCGImageInOrvia(const cg::ImageRef &image, const QString &hint,
                                 std::shared_ptr<OVImageAgentDelegate> delegate) {
    if (!image) return nullptr;
    // Encoded before the agent is made, so a failure gives null and leaves no folder behind. An
    // agent that is returned does not prove that an editor opened; the delegate is told when none
    // did.
    const QByteArray png = encoded(image, io::kTypePNG);
    if (png.isEmpty()) return nullptr;
    auto agent =
        newImageAgent(QSizeF(double(image->width()), double(image->height())), hint, std::move(delegate));
    agent->openNewImageInOrviaWithData(png, io::kTypePNG);
    return agent;
}

std::shared_ptr<OVImageAgent>
OVImageAgent::editCIImageInOrvia(const std::shared_ptr<const ci::CIImage> &image, const QString &hint,
                                 std::shared_ptr<OVImageAgentDelegate> delegate) {
    if (!image) return nullptr;
    const cg::ImageRef rendered = ci::CIContext::context()->createCGImage(image, image->extent());
    // A failed rendering arrives as a null image, which editCGImageInOrvia answers with null.
    return editCGImageInOrvia(rendered, hint, std::move(delegate));
}

std::shared_ptr<OVImageAgent>
OVImageAgent::editNSImageInOrvia(const QImage &image, const QString &hint,
                                 std::shared_ptr<OVImageAgentDelegate> delegate) {
    if (image.isNull()) return nullptr;
    const QByteArray tiff = encoded(cg::Image::createFromQImage(image), io::kTypeTIFF);
    if (tiff.isEmpty()) return nullptr;
    auto agent = newImageAgent(QSizeF(image.width(), image.height()), hint, std::move(delegate));
    agent->openNewImageInOrviaWithData(tiff, io::kTypeTIFF);
    return agent;
}

std::shared_ptr<OVImageAgent> OVImageAgent::editImageAtURL(const QUrl &url,
                                                           std::shared_ptr<OVImageAgentDelegate> delegate) {
    auto agent = std::make_shared<OVImageAgent>();
    agent->setDelegate(std::move(delegate));
    // The file belongs to the caller, so closing the agent must leave it in place.
    agent->setShouldDeleteOnDealloc(false);
    agent->setImagePath(url.isLocalFile() ? url.toLocalFile() : url.path());
    agent->openImageInOrvia();
    return agent;
}

void OVImageAgent::getOrviaFree() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://kestrelloom.com/orvia/free/")));
}

void OVImageAgent::getOrvia() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://kestrelloom.com/orvia/")));
}

OVImageAgent::OVImageAgent() = default;

OVImageAgent::~OVImageAgent() {
    closeUp();
}

QString OVImageAgent::makeUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Writes a complete one-layer image file and opens it. The size, resolution and composite rows are
// the ones OVImage looks up when the file is read back; the layer rows hold the same picture as a
// single layer.
void OVImageAgent::openNewImageInOrviaWithData(const QByteArray &data, const QString &uti) {
    const QString folderName = makeUUID();
    const QString layerId = makeUUID();
    QString name = safeFileName(fileNameHint_);
    // The name falls back from the hint to the application's name and then to a fresh UUID, so it
    // is not left empty.
    if (name.isEmpty()) name = safeFileName(QCoreApplication::applicationName());
    if (name.isEmpty()) name = makeUUID();
    const QString folder = QDir(QDir::tempPath()).filePath(folderName);
    // Recorded only when this call made the folder, because closeUp removes the recorded folder
    // with all its contents.
    if (QDir().mkdir(folder)) createdFolder_ = folder;
    imagePath_ = QDir(folder).filePath(QStringLiteral("%1.orvia").arg(name));

    auto database = KLDatabase::databaseWithPath(imagePath_);
    // A failure here ends in a log line; the delegate is not told.
    if (!database->open()) {
        ns::log(QStringLiteral("Could not create an orvia file at %1").arg(imagePath_));
        return;
    }
    const QString insertAttribute = QStringLiteral("insert into image_attributes (name, value) values (?,?)");
    database->executeUpdate(QStringLiteral("create table image_attributes ( name text, value blob)"));
    database->executeUpdate(QStringLiteral(
        "create table layers (id text, parent_id text, sequence integer, uti text, name text, data blob)"));
    database->executeUpdate(
        QStringLiteral("create table layer_attributes ( id text, name text, value blob)"));
    database->executeUpdate(insertAttribute, QStringLiteral("imageSize"), OVStringFromSize(imageSize_));
    database->executeUpdate(insertAttribute, QStringLiteral("dpi"), OVStringFromSize(QSizeF(72, 72)));
    // The encoded picture is stored twice: here as the flattened image, and below as the data of
    // the only layer.
    database->executeUpdate(insertAttribute, QStringLiteral("composite"), data);
    // The null parent puts the layer at the top level.
    database->executeUpdate(
        QStringLiteral("insert into layers (id, parent_id, sequence, uti, name, data) values (?,?,?,?,?,?)"),
        layerId, KLNullValue(), 0, uti, QStringLiteral("Background"), data);
    // The frame starts at the origin and has the size of the image, so the layer fills the canvas.
    database->executeUpdate(QStringLiteral("insert into layer_attributes (id, name, value) values (?,?, ?)"),
                            layerId, QStringLiteral("frame"),
                            ns::stringFromRect(QRectF(QPointF(0, 0), imageSize_)));
    // Closed before the editor is asked to open the file, so that this connection no longer holds
    // it.
    database->close();
    openImageInOrvia();
}

void OVImageAgent::openImageInOrvia() {
    if (imagePath_.isEmpty()) {
        std::fputc('\a', stderr);
        ns::log(QStringLiteral("I don't have an image path to open"));
        return;
    }
    const Opener &opener = installedOpener();
    // An installed opener replaces the built-in search completely; its false is not followed by a
    // second attempt. The watch starts only after a success.
    if (opener ? opener(imagePath_) : openFilesInEditor({imagePath_})) {
        watchFile();
        return;
    }
    if (delegate_) delegate_->orviaIsNotInstalledForAgent(*this);
}

void OVImageAgent::watchFile() {
    // One watch at a time: a new one replaces the old.
    stopWatching();
    watcher_ = std::make_unique<QFileSystemWatcher>();
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { reportChanges(); });
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged,
                     [this](const QString &) { changesArrived(); });
    QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged,
                     [this](const QString &) { changesArrived(); });
    // The folder is watched because a save may replace the file by a rename, which ends the watch
    // on the old file.
    watcher_->addPath(QFileInfo(imagePath_).absolutePath());
    // The file itself too: a save that rewrites it in place changes no entry of the folder.
    if (QFileInfo::exists(imagePath_)) watcher_->addPath(imagePath_);
}

void OVImageAgent::changesArrived() {
    // A running timer is not restarted, so a steady run of events cannot put the report off. With
    // a latency of 100 ms, events at 0, 40 and 90 ms give one report at 100 ms.
    if (timer_ && !timer_->isActive()) timer_->start(latencyMs_);
}

// A fixed seed keeps the values comparable from one call to the next. A file that cannot be opened
// gives 0, which reportChanges compares like any other hash.
quint64 OVImageAgent::contentsHash(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray contents = file.readAll();
    return quint64(qHashBits(contents.constData(), size_t(contents.size()), 0x4f727661));
}

void OVImageAgent::reportChanges() {
    // A file replaced by a rename is a new file to watch.
    if (watcher_ && QFileInfo::exists(imagePath_) && !watcher_->files().contains(imagePath_))
        watcher_->addPath(imagePath_);
    const quint64 hash = contentsHash(imagePath_);
    // The folder watch also fires for other files in it, and a file may be rewritten with the same
    // bytes; neither is reported.
    if (hash == lastHash_) return;
    lastHash_ = hash;
    // The last step, after the new hash is stored, because the delegate may close the agent during
    // this call.
    if (delegate_) delegate_->orviaImageDidUpdate(*this);
}

void OVImageAgent::stopWatching() {
    // A delegate may close the agent from inside a report: the timer and the watcher go once the
    // event that is being delivered is over.
    if (timer_) {
        timer_->stop();
        // The connected functions hold a plain pointer to this agent, and the timer lives on until
        // the event loop deletes it. Cutting the connections first keeps a late event from
        // reaching an agent that is gone; the watcher below is treated alike.
        timer_->disconnect();
        timer_.release()->deleteLater();
    }
    if (watcher_) {
        watcher_->disconnect();
        watcher_.release()->deleteLater();
    }
}

// Reads the file afresh on each call, so it gives the state last saved. The remembered size
// changes only when rendering succeeds.
cg::ImageRef OVImageAgent::createCGImage() {
    const std::shared_ptr<OVImage> image = OVImage::imageWithFilePath(imagePath_);
    cg::ImageRef rendered = image->createCGImage();
    if (rendered) imageSize_ = QSizeF(double(rendered->width()), double(rendered->height()));
    return rendered;
}

std::shared_ptr<const ci::CIImage> OVImageAgent::CIImage() {
    const cg::ImageRef rendered = createCGImage();
    return rendered ? ci::CIImage::imageWithCGImage(rendered) : nullptr;
}

QImage OVImageAgent::NSImage() {
    const cg::ImageRef rendered = createCGImage();
    return rendered ? rendered->toQImage(QImage::Format_ARGB32_Premultiplied) : QImage();
}

// May run twice, since the destructor calls it after an explicit close: the folder, path and
// delegate are cleared, so the second run finds nothing to do.
void OVImageAgent::closeUp() {
    // Both conditions are needed: for a file opened by URL no folder was recorded, and an owner
    // may have chosen to keep the files.
    if (shouldDeleteOnDealloc_ && !createdFolder_.isEmpty()) QDir(createdFolder_).removeRecursively();
    createdFolder_.clear();
    delegate_.reset();
    imagePath_.clear();
    userInfo_ = QVariant();
    stopWatching();
}
