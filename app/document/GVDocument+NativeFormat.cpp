// The native file's database: opening and creating it, the typed access to image_attributes, the one
// image-encoding rule of the file, the minimal writer and composite reader, colour text and the
// autosave preference.

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVLog.h"
#include "foundation/KLNSStringAdditions.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "ns/Error.h"
#include "ns/PropertyList.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// Encodings on several pool threads read the override while a test may be replacing it, so both
// accessors below take this mutex. A function-local static is built once, on first use, even when
// threads race to it.
std::mutex &encoderMutex() {
    static std::mutex mutex;
    return mutex;
}
// Hands out a reference to the one shared encoder, so callers must hold encoderMutex() for as long
// as they use that reference.
GVDocument::CompositeEncoder &encoderOverride() {
    static GVDocument::CompositeEncoder encoder;
    return encoder;
}

// No table declares a unique key, so SQLite accepts several rows with one name or id. Code that
// replaces a value has to delete the old row itself, as setAttribute does.
const char *const kCreateTables[] = {
    "create table image_attributes ( name text, value blob)",
    "create table layers (id text, parent_id text, sequence integer, uti text, name text, data blob)",
    "create table layer_attributes ( id text, name text, value blob)",
};

// Creates the three tables inside one transaction; false (and nothing committed) on failure.
bool createTables(KLDatabase &database, int pageSize) {
    // SQLite fixes the page size when the first content is written, so this must run before the
    // transaction that creates the tables. On a file that already has tables it would change
    // nothing.
    database.executeUpdate(QStringLiteral("PRAGMA page_size = %1").arg(pageSize));
    if (!database.beginTransaction()) return false;
    for (const char *statement : kCreateTables)
        database.executeUpdate(QString::fromLatin1(statement));
    if (database.lastErrorCode() != 0) {
        database.rollback();
        return false;
    }
    return database.commit();
}

} // namespace

// ---- Text forms -------------------------------------------------------------------------------------

QString GVStringFromNonColorMatchedColor(const QColor &color) {
    // An invalid colour gives a null string. Opaque red gives "{1.000000, 0.000000, 0.000000,
    // 1.000000}", which GVNonColorMatchedColorFromString reads back.
    if (!color.isValid()) return QString();
    const QColor rgb = color.toRgb();
    char buffer[128];
    // snprintf follows the C locale the program keeps for numbers.
    std::snprintf(buffer, sizeof buffer, "{%f, %f, %f, %f}", rgb.redF(), rgb.greenF(), rgb.blueF(),
                  rgb.alphaF());
    return QString::fromLatin1(buffer);
}

// Drops the first and last characters without checking that they are braces, then splits at the
// commas: "{1, 0, 0, 1}" leaves four parts. Any other number of parts gives an invalid colour,
// which callers can tell from black.
QColor GVNonColorMatchedColorFromString(const QString &text) {
    if (text.size() < 2) return QColor();
    const QStringList parts = text.mid(1, text.size() - 2).split(QLatin1Char(','));
    if (parts.size() != 4) return QColor();
    float c[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        c[i] = parts[i].trimmed().toFloat(&ok);
        // A part that is not a number counts as 0 and does not reject the colour. This holds for
        // alpha too: "{1, 0, 0, x}" reads as fully transparent red.
        if (!ok) c[i] = 0;
    }
    return QColor::fromRgbF(std::clamp(c[0], 0.f, 1.f), std::clamp(c[1], 0.f, 1.f),
                            std::clamp(c[2], 0.f, 1.f), std::clamp(c[3], 0.f, 1.f));
}

// ---- Autosave preference ------------------------------------------------------------------------------

int GVAutosaveBehavior() {
    // Returns 0 for "off", 2 for "all" and 1 for everything else, including a missing preference,
    // one that is not a string, and an unknown word.
    const QVariant value = defaults().objectForKey(QStringLiteral("autosaveBehavior"));
    if (value.typeId() != QMetaType::QString) return 1;
    const QString text = value.toString();
    if (text == QLatin1String("off")) return 0;
    if (text == QLatin1String("all")) return 2;
    return 1;
}

// The position in the table is the number GVAutosaveBehavior returns for that word. "orvia" has no
// test of its own there and comes back as 1 through the fallback. Numbers outside 0 to 2 leave the
// preference as it is.
void GVSetAutosaveBehavior(int behavior) {
    static const char *const names[] = {"off", "orvia", "all"};
    if (behavior < 0 || behavior > 2) return;
    defaults().setObject(QString::fromLatin1(names[behavior]), QStringLiteral("autosaveBehavior"));
}

bool GVAutosavesType(const QString &type) {
    switch (GVAutosaveBehavior()) {
    case 0:
        return false;
    case 2:
        return true;
    default:
        return ns::TypeIdentifier::conformsTo(type, GVOrviaTypeIdentifier);
    }
}

// ---- Replacing files ------------------------------------------------------------------------------------

QString GVTemporaryPathBeside(const QString &path) {
    const QFileInfo info(path);
    // The temporary file shares the target's folder because rename cannot cross file systems, and
    // the UUID keeps simultaneous saves apart. Both values go into one arg call, so a "%2" within
    // the file's name is not replaced. The pattern in GVRemoveLeftoverTemporaryFiles must follow
    // any change to this form.
    return info.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(info.fileName(), klStringWithUUID()));
}

int GVRemoveLeftoverTemporaryFiles(const QString &folder, int olderThanSeconds) {
    // Only names GVTemporaryPathBeside makes: a dot, the file's name, a UUID, ".tmp" (and SQLite's
    // journal beside it). A recent one may belong to a save still running in another process.
    static const QRegularExpression leftover(QStringLiteral(
        "^\\..+\\.\\{?[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}?"
        "\\.tmp(-journal)?$"));
    // With olderThanSeconds at 3600, a file modified half an hour ago lies after this limit and is
    // kept.
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-olderThanSeconds);
    int removed = 0;
    const QDir dir(folder);
    // The wildcards only narrow the listing; the regular expression decides. QDir::Hidden is
    // needed because the names begin with a dot, which hides them on Unix.
    for (const QFileInfo &info : dir.entryInfoList(
             {QStringLiteral(".*.tmp"), QStringLiteral(".*.tmp-journal")}, QDir::Files | QDir::Hidden)) {
        if (!leftover.match(info.fileName()).hasMatch() || info.lastModified() > limit) continue;
        if (QFile::remove(info.absoluteFilePath())) {
            GVLog(QStringLiteral("Removed %1, left by a save that did not finish")
                      .arg(info.absoluteFilePath()));
            // Counts only files really removed. A database and its journal are separate files here
            // and count as two.
            ++removed;
        }
    }
    return removed;
}

// POSIX rename swaps the name in one step, so another process opening the target finds either the
// old file or the new one. It fails when the two paths are on different file systems.
bool GVReplaceFile(const QString &from, const QString &to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool GVWriteDataReplacingFile(const QByteArray &bytes, const QString &path, ns::Error *error) {
    const QString temporary = GVTemporaryPathBeside(path);
    QFile file(temporary);
    // The order matters: flush hands Qt's buffer to the system, and fsync then waits until the
    // system has stored it. Renaming before that could leave the final name on incomplete data
    // after a power cut. NewOnly refuses a temporary file that already exists.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(bytes) == bytes.size() &&
              file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (ok) ok = GVReplaceFile(temporary, path);
    if (!ok) {
        // The rename is the last step that can fail, so on any failure the file at path still has
        // its earlier content and only the temporary one is removed.
        QFile::remove(temporary);
        if (error)
            *error = ns::Error(QStringLiteral("Orvia"), 2,
                               QStringLiteral("Could not write the file %1.").arg(path));
    }
    return ok;
}

// ---- The document's database ------------------------------------------------------------------------------

bool GVDocument::isOrviaType(const QString &type) {
    return type == GVOrviaTypeIdentifier || type == GVOrviaTypeName;
}

bool GVDocument::setupDBAtURL(const QString &path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Asking again for the file already open keeps its connection. For any other path the old
    // connection is closed first, so if the new file is then refused the document has no database
    // at all.
    if (storeDb_) {
        if (QFileInfo(storeDb_->databasePath()).absoluteFilePath() == absolute && storeDb_->isOpen())
            return true;
        storeDb_->close();
        storeDb_.reset();
    }
    auto database = KLDatabase::databaseWithPath(absolute);
    if (!database || !database->open()) {
        GVLog(QStringLiteral("Can't open the db at %1").arg(absolute));
        return false;
    }
    // The rollback journal stays on disk: a save interrupted at any point leaves the previous
    // content, which a journal in memory could not promise.
    database->resetFirstFailure();
    // SQLite reads a file's header only when it is first queried, so a file that is not a database
    // shows up here rather than at open. The failure record was cleared just before, so a failure
    // seen below comes from these two queries.
    const bool exists = !database
                             ->stringForQuery(QStringLiteral(
                                 "select name from SQLITE_MASTER where name = 'image_attributes'"))
                             .isNull();
    // The count tells a new, empty file (0 objects, tables are created) from a foreign database
    // (objects but no image_attributes, refused).
    const int objects = database->intForQuery(QStringLiteral("select count(*) from SQLITE_MASTER"));
    // Tables are made only in a file that has none: anything else without ours is another program's
    // database (or not a database at all) and is left exactly as it is.
    if (database->firstFailure() || (!exists && objects > 0)) {
        GVLog(QStringLiteral("Not an Orvia database, or a damaged one: %1 (%2)")
                  .arg(absolute, database->firstFailure() ? database->firstFailure()->description()
                                                          : QStringLiteral("no image attributes")));
        database->close();
        return false;
    }
    if (!exists && !createTables(*database, 8192)) {
        GVLog(QStringLiteral("Can't create the file database at %1").arg(absolute));
        return false;
    }
    // SQLite does not store this setting in the file, so it is made again for each connection.
    database->executeUpdate(QStringLiteral("PRAGMA synchronous=1"));
    // Set only once every check has passed, so the attribute accessors find either no database or
    // one that has image_attributes.
    storeDb_ = database;
    return true;
}

QString GVDocument::stringForAttribute(const QString &key) const {
    if (!storeDb_) return QString();
    return storeDb_->stringForQuery(QStringLiteral("select value from image_attributes where name = ?"), key);
}

// False also stands for a missing database, so a caller that must tell a stored false from an
// absent value uses hasBool.
bool GVDocument::boolForAttribute(const QString &key) const {
    return storeDb_ &&
           storeDb_->boolForQuery(QStringLiteral("select value from image_attributes where name = ?"), key);
}

int GVDocument::intForAttribute(const QString &key) const {
    if (!storeDb_) return 0;
    return storeDb_->intForQuery(QStringLiteral("select value from image_attributes where name = ?"), key);
}

double GVDocument::floatForAttribute(const QString &key) const {
    if (!storeDb_) return 0;
    return storeDb_->doubleForQuery(QStringLiteral("select value from image_attributes where name = ?"), key);
}

QByteArray GVDocument::dataForAttribute(const QString &key) const {
    if (!storeDb_) return QByteArray();
    return storeDb_->dataForQuery(QStringLiteral("select value from image_attributes where name = ?"), key);
}

// Only the row's presence counts, so an attribute stored with a null value would still exist.
bool GVDocument::attributeExists(const QString &key) const {
    if (!storeDb_) return false;
    auto results =
        storeDb_->executeQuery(QStringLiteral("select value from image_attributes where name = ?"), key);
    const bool found = results && results->next();
    // An unfinished select would keep SQLite's read lock on the file, so the results are closed
    // before returning.
    if (results) results->close();
    return found;
}

// The value is set to false before the lookup, so the caller's variable is defined even when the
// result is false.
bool GVDocument::hasBool(bool *value, const QString &key) const {
    *value = false;
    if (!attributeExists(key)) return false;
    *value = boolForAttribute(key);
    return true;
}

// A missing attribute and unreadable data both give an invalid variant; only the unreadable one is
// logged.
QVariant GVDocument::propertyListForAttribute(const QString &key) const {
    const QByteArray data = dataForAttribute(key);
    if (data.isEmpty()) return QVariant();
    ns::Error error;
    const QVariant list = ns::PropertyList::propertyListWithData(data, nullptr, &error);
    if (!list.isValid())
        GVLog(QStringLiteral("Error reading property list for attribute '%1'\n%2")
                  .arg(key, error.description()));
    return list;
}

// Deletes before inserting, because the table would otherwise keep both rows. A null or invalid
// value therefore just removes the attribute. No transaction is opened here: a caller that needs
// both statements to take effect together must have one running.
bool GVDocument::setAttribute(const QString &key, const QVariant &value) {
    if (!storeDb_) return false;
    bool ok = storeDb_->executeUpdate(QStringLiteral("delete from image_attributes where name = ?"), key);
    if (value.isValid() && !value.isNull())
        ok = storeDb_->executeUpdate(
                 QStringLiteral("insert into image_attributes (name, value) values (?,?)"), key, value) &&
             ok;
    return ok;
}

bool GVDocument::setAttributePropertyList(const QString &key, const QVariant &propertyList) {
    if (!propertyList.isValid()) return setAttribute(key, QVariant());
    const QByteArray data =
        ns::PropertyList::dataWithPropertyList(propertyList, ns::PropertyList::Format::XML);
    // The list is serialized before the stored row is touched, so one that cannot be written
    // leaves the earlier value in place.
    if (data.isEmpty()) return false;
    return setAttribute(key, data);
}

// ---- Image data of the file ------------------------------------------------------------------------------

void GVDocument::setCompositeEncoderForTesting(CompositeEncoder encoder) {
    std::lock_guard<std::mutex> guard(encoderMutex());
    encoderOverride() = std::move(encoder);
}

// Returns a copy, so the mutex is free again before the encoder runs and encodings on different
// threads do not wait for each other.
GVDocument::CompositeEncoder GVDocument::compositeEncoderForTesting() {
    std::lock_guard<std::mutex> guard(encoderMutex());
    return encoderOverride();
}

QString GVDocument::compositeDataType() const {
    QString type = io::kTypePNG;
    const QVariant preference = defaults().objectForKey(QStringLiteral("bitmapLayerSaveUTI"));
    if (preference.isValid()) {
        const QString asked = preference.toString();
        if (asked == io::kTypeTIFF || asked == io::kTypePNG)
            type = asked;
        else
            GVLog(QStringLiteral(
                      "Invalid UTI (%1) for bitmapLayerSaveUTI pref (in composite). Switching to PNG.")
                      .arg(asked));
    }
    // Tested after the preference so that it overrides a request for PNG, whose samples hold at
    // most 16 bits.
    if (bitsPerComponent() > 16) {
        GVLog(QStringLiteral("Force saving composite data as tiff as BPC is greater than 16"));
        type = io::kTypeTIFF;
    }
    return type;
}

// Pool threads call this for several images at once, so it must not depend on document state. An
// empty result means failure to the callers, and a null image gives the same.
QByteArray GVDocument::encodeImageDataForFile(const cg::ImageRef &image, const QString &type, bool layerRow) {
    if (!image) return QByteArray();
    // Rows are read back by the layers, which take opaque RGB as their own opaque pixels; the composite
    // and thumbnail keep their alpha channel for every reader.
    const QVariantMap properties{
        {io::kPropertyTIFFDictionary, QVariantMap{{io::kPropertyTIFFCompression, 5}}},
        {io::kDestinationFastEncoding, true},
        {io::kDestinationOmitOpaqueAlpha, layerRow}};
    if (const CompositeEncoder encoder = compositeEncoderForTesting())
        return encoder(image, type, properties);
    return GVImageDataFromImageRefWithType(image, type, properties);
}

QByteArray GVDocument::saveableDataForImageComposite(const cg::ImageRef &image) {
    if (!image) return QByteArray();
    return encodeImageDataForFile(image, compositeDataType());
}

// Scales the longer side to 256 and rounds the other down: 1024 x 512 gives 256 x 128. A smaller
// canvas would be enlarged, 64 x 32 also giving 256 x 128, so startNativeFileEncodings asks only
// when a side exceeds 256.
QSize GVDocument::thumbnailSizeForCanvas(QSizeF canvas) {
    const double w = canvas.width(), h = canvas.height();
    int tw, th;
    if (w > h) {
        const float scale = float(256.0 / w);
        tw = 256;
        th = int(std::floor(float(float(h) * scale)));
    } else {
        const float scale = float(256.0 / h);
        th = 256;
        tw = int(std::floor(float(float(w) * scale)));
    }
    // A very narrow canvas would otherwise lose a side: 4096 x 10 scales to a height of 0.625,
    // rounded down to 0 and raised here to 2.
    return QSize(std::max(tw, 2), std::max(th, 2));
}

// ---- Minimal native file and its composite
// ------------------------------------------------------------------

bool GVWriteCGImageToOrviaFile(const cg::ImageRef &image, const QString &path) {
    if (!image) return false;
    // Encoding comes before any file is made, so a failure here leaves nothing to clean up.
    const QByteArray png = GVImageDataFromImageRefWithType(image, io::kTypePNG, {});
    if (png.isEmpty()) return false;
    // The new file is made beside the old one and takes its place only when complete.
    const QString temporary = GVTemporaryPathBeside(path);
    bool ok = false;
    {
        // The enclosing block closes and releases the connection before the finished file is
        // renamed.
        auto database = KLDatabase::databaseWithPath(temporary);
        if (!database || !database->open()) return false;
        if (!createTables(*database, 2048)) {
            GVLog(QStringLiteral("Can't create the file database at %1").arg(path));
            database->close();
            QFile::remove(temporary);
            return false;
        }
        const QSizeF size(image->width(), image->height());
        // This identifier is all that ties the frame attribute to its layer row, as the tables
        // declare no foreign key.
        const QString layerId = klStringWithUUID();
        ok = database->beginTransaction();
        ok = ok &&
             database->executeUpdate(
                 QStringLiteral("insert into layers (id, parent_id, uti, name, data) values (?,?,?,?,?)"),
                 layerId, QVariant::fromValue(nullptr), io::kTypePNG, QFileInfo(path).fileName(), png);
        // For a 640 x 480 image the frame reads "{{0, 0}, {640, 480}}". decodeRowsAhead takes a
        // row's size from this attribute and skips rows without a usable one.
        ok = ok && database->executeUpdate(
                       QStringLiteral("insert into layer_attributes (id, name, value) values (?,?, ?)"),
                       layerId, QStringLiteral("frame"),
                       QStringLiteral("{{0, 0}, {%1, %2}}").arg(image->width()).arg(image->height()));
        // The same PNG bytes serve as the layer's data and as the composite, so
        // GVCreateImageFromOrviaFilePath can show the picture without reading any layer.
        ok = ok && database->executeUpdate(
                       QStringLiteral("insert into image_attributes (name, value) values (?,?)"),
                       GVImageCompositeTag, png);
        ok = ok && database->executeUpdate(
                       QStringLiteral("insert into image_attributes (name, value) values (?,?)"),
                       GVImageSizeDatabaseTag, GVSizeString(size));
        ok = ok && database->commit();
        // The first failure skips all later statements and the commit. The transaction may never
        // have begun, so it is rolled back only if one is open.
        if (!ok && database->inTransaction()) database->rollback();
        database->close();
    }
    if (ok) ok = GVReplaceFile(temporary, path);
    if (!ok) QFile::remove(temporary);
    return ok;
}

namespace {

// The name is spelled out in the query, so it must stay equal to the GVImageCompositeTag the
// writers use. A file that cannot be opened gives empty data, which the caller logs as a missing
// composite.
QByteArray storedComposite(const QString &path, int flags) {
    auto database = KLDatabase::databaseWithPath(path);
    if (!database || !database->openWithFlags(flags)) return QByteArray();
    database->setLogsErrors(false);
    const QByteArray data =
        database->dataForQuery(QStringLiteral("select value from image_attributes where name = 'composite'"));
    database->close();
    return data;
}

} // namespace

cg::ImageRef GVCreateImageFromOrviaFilePath(const QString &path) {
    if (!QFileInfo::exists(path)) {
        GVLog(QStringLiteral("Could not open Orvia file at %1").arg(path));
        return nullptr;
    }
    QByteArray data;
    // A journal beside the file is left by a save that was interrupted: the file may hold part of
    // that save until the journal is rolled back. The reader must not change the file, so the file
    // and its journal are copied to a private folder and the copy is rolled back and read there.
    const QString journal = path + QStringLiteral("-journal");
    // A missing journal also has size 0, and an empty one holds nothing to roll back, so both
    // cases read the file directly.
    if (QFileInfo(journal).size() > 0) {
        // The folder and the copies in it are deleted when this goes out of scope, by which time
        // the composite is already in data.
        QTemporaryDir copy;
        const QString copied = copy.filePath(QStringLiteral("preview.orvia"));
        // SQLite finds a journal by name, the database's own plus "-journal", so the copy has to
        // be named after the copied file. Rolling back writes to the database, hence the
        // read-write flag for the copy.
        if (copy.isValid() && QFile::copy(path, copied) &&
            QFile::copy(journal, copied + QStringLiteral("-journal")))
            data = storedComposite(copied, SQLITE_OPEN_READWRITE);
    } else {
        data = storedComposite(path, SQLITE_OPEN_READONLY);
    }
    if (data.isEmpty()) {
        GVLog(QStringLiteral("Missing composite in %1").arg(path));
        return nullptr;
    }
    return GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(data, nullptr, QString());
}
