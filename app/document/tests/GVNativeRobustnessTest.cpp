// Native files under hostile conditions: a disk that fills up during an in-place save, layer rows
// whose parents loop or are missing, sizes and numbers out of range, damaged and foreign files.

#include "DocumentTestSupport.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "foundation/KLAlert.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Operation = ns::Document::SaveOperationType;

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- A disk of limited size: an SQLite VFS over the default one whose writes fail with SQLITE_FULL,
// as a full disk makes them, once the files under a folder would grow beyond a budget.
class QuotaVfs {
public:
    explicit QuotaVfs(const QString &folder) : folder_(QDir(folder).absolutePath().toStdString()) {
        instance_ = this;
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.szOsFile = int(sizeof(File)) + base_->szOsFile;
        vfs_.zName = "orvia-quota";
        vfs_.xOpen = &open;
        vfs_.xDelete = &remove;
        methods_ = {};
        methods_.iVersion = 1;
        methods_.xClose = &close;
        methods_.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xRead(real(f), b, n, o);
        };
        methods_.xWrite = &write;
        methods_.xTruncate = &truncate;
        methods_.xSync = [](sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
        methods_.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        methods_.xLock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); };
        methods_.xUnlock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
        methods_.xCheckReservedLock = [](sqlite3_file *f, int *r) {
            return real(f)->pMethods->xCheckReservedLock(real(f), r);
        };
        methods_.xFileControl = [](sqlite3_file *f, int op, void *a) {
            return real(f)->pMethods->xFileControl(real(f), op, a);
        };
        methods_.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
        methods_.xDeviceCharacteristics = [](sqlite3_file *f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~QuotaVfs() {
        sqlite3_vfs_unregister(&vfs_);
        instance_ = nullptr;
    }
    // Lets the files grow by at most `bytes` from now on; negative for no limit.
    void setFreeBytes(qint64 bytes) { limit_ = bytes < 0 ? -1 : used() + bytes; }

private:
    struct File {
        sqlite3_file base;
        std::string path;
        bool counted;
    };
    static sqlite3_file *real(sqlite3_file *f) {
        return reinterpret_cast<sqlite3_file *>(reinterpret_cast<File *>(f) + 1);
    }
    static File *file(sqlite3_file *f) { return reinterpret_cast<File *>(f); }

    qint64 used() const {
        qint64 total = 0;
        for (const auto &[path, size] : sizes_)
            total += size;
        return total;
    }

    static int open(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags) {
        QuotaVfs &self = *instance_;
        File *wrapper = file(f);
        new (&wrapper->path) std::string(name ? name : "");
        wrapper->counted = name && std::string(name).rfind(self.folder_, 0) == 0;
        wrapper->base.pMethods = nullptr;
        const int rc = self.base_->xOpen(self.base_, name, real(f), flags, outFlags);
        if (rc != SQLITE_OK) {
            wrapper->path.~basic_string();
            return rc;
        }
        wrapper->base.pMethods = &self.methods_;
        if (wrapper->counted) {
            sqlite3_int64 size = 0;
            real(f)->pMethods->xFileSize(real(f), &size);
            self.sizes_[wrapper->path] = size;
        }
        return SQLITE_OK;
    }
    static int close(sqlite3_file *f) {
        const int rc = real(f)->pMethods->xClose(real(f));
        file(f)->path.~basic_string();
        return rc;
    }
    static int write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset) {
        QuotaVfs &self = *instance_;
        File *wrapper = file(f);
        if (wrapper->counted) {
            const qint64 size = self.sizes_[wrapper->path];
            const qint64 growth = std::max<qint64>(0, offset + amount - size);
            if (self.limit_ >= 0 && self.used() + growth > self.limit_) return SQLITE_FULL;
        }
        const int rc = real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
        if (rc == SQLITE_OK && wrapper->counted)
            self.sizes_[wrapper->path] = std::max<qint64>(self.sizes_[wrapper->path], offset + amount);
        return rc;
    }
    static int truncate(sqlite3_file *f, sqlite3_int64 size) {
        const int rc = real(f)->pMethods->xTruncate(real(f), size);
        if (rc == SQLITE_OK && file(f)->counted) instance_->sizes_[file(f)->path] = size;
        return rc;
    }
    static int remove(sqlite3_vfs *, const char *name, int syncDir) {
        QuotaVfs &self = *instance_;
        const int rc = self.base_->xDelete(self.base_, name, syncDir);
        if (rc == SQLITE_OK) self.sizes_.erase(name);
        return rc;
    }

    static inline QuotaVfs *instance_ = nullptr;
    std::string folder_;
    sqlite3_vfs *base_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    std::map<std::string, qint64> sizes_;
    qint64 limit_ = -1;
};

// The tree as text: kind, name, opacity, mode and frame of each layer, children indented.
QString describe(const GVGroupLayer &group, int depth = 0) {
    QString text;
    for (const auto &layer : group.layers()) {
        const QRectF frame = layer->frame();
        text += QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("%1 '%2' o%3 m%4 {%5,%6,%7,%8}\n")
                                                           .arg(layer->className(), layer->layerName())
                                                           .arg(double(layer->opacity()))
                                                           .arg(layer->compositingMode())
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height());
        if (auto child = std::const_pointer_cast<GVLayer>(layer)->asGroup())
            text += describe(*child, depth + 1);
    }
    return text;
}

struct NativeRobustnessTest : ::testing::Test {
    QTemporaryDir temporary;
    QString path(const QString &name) const { return temporary.filePath(name); }
    void TearDown() override { GVSetDocumentMemoryBudget(0); }

    std::shared_ptr<GVDocument> documentWithLayers(int layers, QSizeF canvas = QSizeF(96, 64)) {
        auto document = GVDocument::create();
        document->setCanvasSize(canvas);
        document->makeWindowControllers();
        GVGroupLayer &base = *document->baseGroup();
        auto group = GVGroupLayer::layerWithSize(canvas, document->sharedDocument());
        group->setLayerName(QStringLiteral("Group"));
        base.addLayer(group);
        for (int i = 0; i < layers; ++i) {
            auto layer = GVBitmapLayer::layerWithImage(noiseImage(48, 40, unsigned(i + 1)),
                                                       QPointF(i * 3, i * 2), document->sharedDocument());
            layer->setLayerName(QStringLiteral("Layer %1").arg(i));
            (i % 2 ? *group : base).addLayer(layer);
        }
        document->removeAllUndoActions();
        return document;
    }

    // Opens the file; nullptr with the error's description in *message when it does not open.
    std::shared_ptr<GVDocument> open(const QString &file, QString *message = nullptr) {
        auto document = GVDocument::create();
        ns::Error error;
        if (!document->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error)) {
            if (message)
                *message = error.description() + QLatin1Char(' ') +
                           error.userInfo().value(QStringLiteral("NSLocalizedFailureReason")).toString();
            document->close();
            return nullptr;
        }
        return document;
    }

    void changeRows(const QString &file, const QStringList &statements) {
        auto db = KLDatabase::databaseWithPath(file);
        ASSERT_TRUE(db->open());
        for (const QString &statement : statements)
            ASSERT_TRUE(db->executeUpdate(statement)) << statement.toStdString();
        db->close();
    }
};

} // namespace

// A disk that fills up at any point of an in-place save leaves the file with exactly its old layers
// and composite, not grown, and the error says that the disk is full.
TEST_F(NativeRobustnessTest, FullDiskDuringInPlaceSaveKeepsTheOldFile) {
    QuotaVfs disk(temporary.path());
    auto document = documentWithLayers(4);
    const QString file = path(QStringLiteral("full.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::SaveAs));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::Save)); // compacted once
    auto reference = open(file);
    ASSERT_TRUE(reference);
    const QString oldTree = describe(*reference->baseGroup());
    reference->close();
    const QByteArray oldComposite = [&] {
        auto db = KLDatabase::databaseWithPath(file);
        db->openWithFlags(SQLITE_OPEN_READONLY);
        return db->dataForQuery(
            QStringLiteral("select value from image_attributes where name = 'composite'"));
    }();
    const qint64 oldSize = QFileInfo(file).size();

    // New layers and changed ones: the save rewrites most of the file.
    for (int i = 0; i < 3; ++i) {
        auto layer = GVBitmapLayer::layerWithImage(noiseImage(64, 48, unsigned(100 + i)), QPointF(i, i),
                                                   document->sharedDocument());
        layer->setLayerName(QStringLiteral("New %1").arg(i));
        document->baseGroup()->addLayer(layer);
    }
    document->baseGroup()->layers().front()->setOpacity(0.5f);
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);

    int failures = 0;
    bool saved = false;
    for (qint64 free = 0; free < 4 * oldSize + (1 << 20) && !saved; free += 3000) {
        disk.setFreeBytes(free);
        ns::Error error;
        saved = document->saveToFile(file, GVOrviaTypeIdentifier, Operation::Save, &error);
        disk.setFreeBytes(-1);
        if (saved) break;
        ++failures;
        EXPECT_TRUE(error.description().contains(QStringLiteral("disk is full")))
            << error.description().toStdString();
        EXPECT_LE(QFileInfo(file).size(), oldSize) << free;
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal"))) << free;
        auto reopened = open(file);
        ASSERT_TRUE(reopened) << free;
        EXPECT_EQ(describe(*reopened->baseGroup()).toStdString(), oldTree.toStdString()) << free;
        EXPECT_EQ(reopened->dataForAttribute(GVImageCompositeTag), oldComposite) << free;
        reopened->close();
        EXPECT_TRUE(document->isDocumentEdited());
    }
    EXPECT_TRUE(saved);
    EXPECT_GT(failures, 5);
    auto reopened = open(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(describe(*reopened->baseGroup()).toStdString(), describe(*document->baseGroup()).toStdString());
    reopened->close();
    document->close();
}

// The same on a real full disk, where the machine lets the test mount a small one.
TEST_F(NativeRobustnessTest, FullTmpfsDuringInPlaceSaveKeepsTheOldFile) {
    const QString mountPoint = path(QStringLiteral("disk"));
    QDir().mkpath(mountPoint);
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "no small disk can be mounted here";
    struct Unmount {
        QString point;
        ~Unmount() { ::umount2(QFile::encodeName(point).constData(), MNT_DETACH); }
    } unmount{mountPoint};

    auto document = documentWithLayers(4);
    const QString file = QDir(mountPoint).filePath(QStringLiteral("full.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::SaveAs));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::Save));
    auto reference = open(file);
    ASSERT_TRUE(reference);
    const QString oldTree = describe(*reference->baseGroup());
    reference->close();
    const qint64 oldSize = QFileInfo(file).size();
    const QStringList oldFolder =
        QDir(mountPoint).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // New layers of noise, whose pixels do not compress: the save's pages outgrow SQLite's page cache,
    // so that it writes some into the file before the disk fills.
    for (int i = 0; i < 6; ++i) {
        auto layer = GVBitmapLayer::layerWithImage(noiseImage(400, 300, unsigned(200 + i)), QPointF(0, 0),
                                                   document->sharedDocument());
        document->baseGroup()->addLayer(layer);
    }
    int failures = 0;
    for (qint64 free : {0, 8192, 24576, 65536, 1 << 19, 1 << 20, 3 << 19, 1 << 21, 5 << 19}) {
        // Everything but `free` bytes of the disk is taken by a filler file.
        const QString filler = QDir(mountPoint).filePath(QStringLiteral("filler"));
        QFile::remove(filler);
        struct statvfs stats {};
        ASSERT_EQ(::statvfs(QFile::encodeName(mountPoint).constData(), &stats), 0);
        const qint64 available = qint64(stats.f_bavail) * qint64(stats.f_frsize);
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        for (qint64 written = 0; written + 4096 <= available - free && fill.write(block) == 4096;)
            written += 4096;
        fill.close();
        ns::Error error;
        const bool saved = document->saveToFile(file, GVOrviaTypeIdentifier, Operation::Save, &error);
        // The folder as the save left it, before anything else opens the file.
        const QStringList folder =
            QDir(mountPoint).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const qint64 size = QFileInfo(file).size();
        QFile::remove(filler);
        if (saved) break;
        ++failures;
        EXPECT_TRUE(error.description().contains(QStringLiteral("disk is full")))
            << error.description().toStdString();
        // The failed save leaves no journal and no grown file: the folder looks as before.
        EXPECT_EQ(size, oldSize) << free;
        QStringList withoutFiller = folder;
        withoutFiller.removeAll(QStringLiteral("filler"));
        EXPECT_EQ(withoutFiller.join(' ').toStdString(), oldFolder.join(' ').toStdString()) << free;
        auto reopened = open(file);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(describe(*reopened->baseGroup()).toStdString(), oldTree.toStdString());
        reopened->close();
    }
    EXPECT_GT(failures, 0);
    document->close();
}

// Rows whose parent chain loops, repeats an identifier or names a missing parent are attached to the
// top level once, and the user is told; the file is not written to.
TEST_F(NativeRobustnessTest, LoopingAndOrphanedRowsAreAttachedToTheBaseGroup) {
    auto document = documentWithLayers(4);
    const QString file = path(QStringLiteral("loops.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::SaveAs));
    const QString groupId = document->baseGroup()->layers().front()->layerId();
    document->close();

    QStringList statements{
        // The group listed once more, under itself.
        QStringLiteral("insert into layers (id, parent_id, sequence, uti, name) values ('%1', '%1', 9, "
                       "'com.orvia.group', 'Again')")
            .arg(groupId),
        // Two groups that are each other's parent, reachable from nowhere.
        QStringLiteral("insert into layers (id, parent_id, sequence, uti, name) values ('a', 'b', 0, "
                       "'com.orvia.group', 'A')"),
        QStringLiteral("insert into layers (id, parent_id, sequence, uti, name) values ('b', 'a', 0, "
                       "'com.orvia.group', 'B')"),
        // A layer whose parent does not exist.
        QStringLiteral("update layers set parent_id = 'nowhere' where name = 'Layer 2'"),
    };
    // A chain of groups far deeper than any document needs.
    for (int i = 1; i <= 400; ++i)
        statements << QStringLiteral("insert into layers (id, parent_id, sequence, uti, name) values ('d%1', "
                                     "%2, 0, 'com.orvia.group', 'Deep %1')")
                          .arg(i)
                          .arg(i == 1 ? QStringLiteral("NULL") : QStringLiteral("'d%1'").arg(i - 1));
    changeRows(file, statements);
    const QByteArray before = fileBytes(file);

    QString message;
    auto reopened = open(file, &message);
    ASSERT_TRUE(reopened) << message.toStdString();
    GVGroupLayer &base = *reopened->baseGroup();
    EXPECT_GT(base.repairedLayerCount(), 0);
    QStringList topNames;
    for (const auto &layer : base.layers())
        topNames << layer->layerName();
    EXPECT_TRUE(topNames.contains(QStringLiteral("A"))) << topNames.join(',').toStdString();
    EXPECT_TRUE(topNames.contains(QStringLiteral("Layer 2")));
    EXPECT_FALSE(topNames.contains(QStringLiteral("Again")));
    // Every row is in the tree exactly once.
    QSet<QString> ids;
    for (const auto &layer : base.allLayers())
        EXPECT_FALSE(ids.contains(layer->layerId())) << layer->layerId().toStdString();
    for (const auto &layer : base.allLayers())
        ids.insert(layer->layerId());
    EXPECT_TRUE(ids.contains(QStringLiteral("b")));
    EXPECT_TRUE(ids.contains(QStringLiteral("d400")));
    EXPECT_EQ(fileBytes(file), before);

    // Saving stores the repaired tree; it then opens without repairs.
    ASSERT_TRUE(reopened->saveToFile(file, GVOrviaTypeIdentifier, Operation::Save));
    const QString repaired = describe(base);
    reopened->close();
    auto again = open(file, &message);
    ASSERT_TRUE(again) << message.toStdString();
    EXPECT_EQ(again->baseGroup()->repairedLayerCount(), 0);
    EXPECT_EQ(describe(*again->baseGroup()).toStdString(), repaired.toStdString());
    again->close();
}

// Numbers from rows are bounded together and checked: a frame claiming more pixels than its row holds,
// opacity that is not a number or out of range, unknown modes, a bit depth near the integer limit, a
// canvas beyond the memory budget.
TEST_F(NativeRobustnessTest, SizesAndNumbersFromRowsAreBounded) {
    auto document = documentWithLayers(2, QSizeF(8, 8));
    const QString file = path(QStringLiteral("numbers.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::SaveAs));
    document->close();
    changeRows(
        file,
        {QStringLiteral("update layer_attributes set value = '{{0, 0}, {4096, 4096}}' where name = 'frame' "
                        "and id = (select id from layers where name = 'Layer 0')"),
         QStringLiteral("update layer_attributes set value = 'nan' where name = 'opacity' and id = (select "
                        "id from layers where name = 'Layer 1')"),
         QStringLiteral("update layer_attributes set value = 7.5 where name = 'opacity' and id = (select id "
                        "from layers where name = 'Group')"),
         QStringLiteral("update layer_attributes set value = 'noSuchMode' where name = 'blendMode'"),
         QStringLiteral("delete from image_attributes where name = 'bitsPerPixel'"),
         QStringLiteral("update image_attributes set value = 1073741824 where name = 'bitsPerComponent'")});
    // A grey profile can not be a document's colour space.
    const auto grey = cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericGrayGamma2_2);
    ASSERT_TRUE(grey);
    {
        auto db = KLDatabase::databaseWithPath(file);
        ASSERT_TRUE(db->open());
        ASSERT_TRUE(db->executeUpdate(
            QStringLiteral("update image_attributes set value = ? where name = 'colorProfile'"),
            grey->iccData()));
        db->close();
    }
    // 'nan' text reads as 0 through SQLite; a real NaN is stored as NULL. Both must give a usable value.
    QString message;
    auto reopened = open(file, &message);
    ASSERT_TRUE(reopened) << message.toStdString();
    for (const auto &layer : reopened->baseGroup()->allLayers()) {
        EXPECT_TRUE(std::isfinite(layer->opacity()));
        EXPECT_GE(layer->opacity(), 0.f);
        EXPECT_LE(layer->opacity(), 1.f);
        EXPECT_EQ(layer->compositingMode(), layer->isGroup() ? 0 : 0);
        // The frame claiming more pixels than its row holds leaves its layer empty at the canvas size;
        // the others keep their stored size, however far they reach beyond the tiny canvas.
        const auto bitmap = std::dynamic_pointer_cast<const GVBitmapLayer>(layer);
        if (!bitmap) continue;
        EXPECT_EQ(bitmap->isDamaged(), layer->layerName() == QStringLiteral("Layer 0"));
        EXPECT_EQ(layer->bounds().size(), bitmap->isDamaged() ? QSizeF(8, 8) : QSizeF(48, 40));
    }
    EXPECT_EQ(reopened->bitDepthMode(), 2);
    ASSERT_TRUE(reopened->colorSpace());
    EXPECT_EQ(reopened->colorSpace()->model(), cg::ColorSpaceModel::RGB);
    reopened->close();

    GVLayer probe;
    QVariantMap legacy{{QStringLiteral("opacity"), std::nan("")}, {QStringLiteral("compositingMode"), 4242}};
    probe.loadPropertyListRepresentation(legacy);
    EXPECT_EQ(probe.opacity(), 1.f);
    EXPECT_EQ(probe.compositingMode(), 0);

    // A canvas whose picture alone exceeds the budget is refused with a clear error.
    GVSetDocumentMemoryBudget(8 * 8 * 4 - 1);
    EXPECT_FALSE(open(file, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("memory"))) << message.toStdString();
    // So are layers that together exceed it.
    auto big = documentWithLayers(3, QSizeF(64, 64));
    const QString bigFile = path(QStringLiteral("budget.orvia"));
    ASSERT_TRUE(big->saveToFile(bigFile, GVOrviaTypeIdentifier, Operation::SaveAs));
    big->close();
    GVSetDocumentMemoryBudget(20000); // above the canvas's 16384 bytes, below the layers' 23040
    EXPECT_FALSE(open(bigFile, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("memory"))) << message.toStdString();
}

// A layer whose stored pixels cannot be decoded: the file opens, and the alert names the file opened,
// not the name of an untitled document.
TEST_F(NativeRobustnessTest, ALayerThatCannotBeReadIsToldWithTheNameOfTheFile) {
    auto document = documentWithLayers(2);
    document->baseGroup()->allLayers().back()->setLayerName(QStringLiteral("Lighthouse"));
    const QString file = path(QStringLiteral("harbour.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::SaveAs));
    document->close();
    changeRows(file,
               {QStringLiteral("update layers set data = substr(data, 1, 100) where name = 'Lighthouse'")});
    QStringList alerts;
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.informativeText;
        return KLAlert::Response{};
    });
    QString message;
    auto reopened = open(file, &message);
    EXPECT_TRUE(reopened) << message.toStdString();
    // Alerts that earlier openings left waiting may come too: only this file's counts.
    const auto told = [&] { return alerts.filter(QStringLiteral("“Lighthouse”")); };
    spinUntil([&] { return !told().isEmpty(); }, 5000);
    KLAlert::setAutomaticResponder(std::move(previous));
    if (reopened) reopened->close();
    ASSERT_EQ(told().size(), 1) << alerts.join('\n').toStdString();
    EXPECT_TRUE(told()[0].contains(QStringLiteral("of “harbour.orvia”"))) << told()[0].toStdString();
}

// Damaged and foreign files are refused with a message that says so, and are never written to.
TEST_F(NativeRobustnessTest, DamagedAndForeignFilesAreRefusedUntouched) {
    auto document = documentWithLayers(3, QSizeF(300, 300));
    const QString good = path(QStringLiteral("good.orvia"));
    ASSERT_TRUE(document->saveToFile(good, GVOrviaTypeIdentifier, Operation::SaveAs));
    document->close();
    const QByteArray bytes = fileBytes(good);

    auto writeFile = [&](const QString &name, const QByteArray &content) {
        const QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return file;
    };
    struct Case {
        const char *name;
        QString file;
    };
    std::vector<Case> cases{
        {"truncated", writeFile(QStringLiteral("truncated.orvia"), bytes.left(bytes.size() / 2))},
        {"header only", writeFile(QStringLiteral("header.orvia"), bytes.left(100))},
        {"damaged legacy",
         writeFile(QStringLiteral("legacy.orvia"), QByteArray("bplist00\xd1\x01\x02garbage", 19))},
        {"legacy without content", writeFile(QStringLiteral("legacy2.orvia"),
                                             QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>"))},
    };
    // A database of another program.
    const QString foreign = path(QStringLiteral("foreign.orvia"));
    {
        auto db = KLDatabase::databaseWithPath(foreign);
        ASSERT_TRUE(db->open());
        ASSERT_TRUE(db->executeUpdate(QStringLiteral("create table notes (text text)")));
        db->close();
    }
    cases.push_back({"foreign database", foreign});
    // A layers table whose pages cannot be read.
    const QString corrupt = path(QStringLiteral("corrupt.orvia"));
    QFile::copy(good, corrupt);
    {
        auto db = KLDatabase::databaseWithPath(corrupt);
        ASSERT_TRUE(db->open());
        const int root =
            db->intForQuery(QStringLiteral("select rootpage from sqlite_master where name = 'layers'"));
        const int pageSize = db->intForQuery(QStringLiteral("pragma page_size"));
        db->close();
        QFile out(corrupt);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        out.seek(qint64(root - 1) * pageSize);
        out.write(QByteArray(pageSize, '\x5a'));
    }
    cases.push_back({"corrupt layers table", corrupt});

    for (const Case &c : cases) {
        const QByteArray before = fileBytes(c.file);
        QString message;
        auto opened = open(c.file, &message);
        EXPECT_FALSE(opened) << c.name;
        if (opened) opened->close();
        EXPECT_TRUE(message.contains(QStringLiteral("damaged"))) << c.name << ": " << message.toStdString();
        EXPECT_EQ(fileBytes(c.file), before) << c.name;
    }
}

// The temporary files of a killed Save As are removed by the next save to that folder (unless they may
// belong to a save still running); the preview reader reads a file beside a hot journal as it was
// before the interrupted save, without changing it.
TEST_F(NativeRobustnessTest, LeftoversOfKilledSavesAreCleanedAndHotJournalsRead) {
    auto document = documentWithLayers(2);
    const QString file = path(QStringLiteral("picture.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::SaveAs));
    const QString stale = path(QStringLiteral(".picture.orvia.0f8e2a1c-1111-4a2b-9c3d-abcdefabcdef.tmp"));
    const QString staleJournal = stale + QStringLiteral("-journal");
    const QString recent = path(QStringLiteral(".other.orvia.1f8e2a1c-1111-4a2b-9c3d-abcdefabcdef.tmp"));
    const QString unrelated = path(QStringLiteral(".notes.tmp"));
    for (const QString &name : {stale, staleJournal, recent, unrelated}) {
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("left over");
        out.close();
        if (name != recent) {
            ASSERT_TRUE(out.open(QIODevice::ReadWrite));
            out.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        }
    }
    document->baseGroup()->layers().front()->setOpacity(0.5f);
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::Save));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(QFile::exists(staleJournal));
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(unrelated));
    document->close();

    // A save killed halfway: a child process changes the composite with a tiny page cache (so that
    // changed pages reach the file) and dies before committing, leaving a hot journal.
    const cg::ImageRef before = GVCreateImageFromOrviaFilePath(file);
    ASSERT_TRUE(before);
    const pid_t child = fork();
    if (child == 0) {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) _exit(1);
        sqlite3_exec(
            db,
            "pragma cache_size = 1; begin exclusive; update image_attributes set value = "
            "randomblob(200000) where name = 'composite'; update layers set data = randomblob(100000);",
            nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_GT(QFileInfo(file + QStringLiteral("-journal")).size(), 0);
    const QByteArray fileBefore = fileBytes(file),
                     journalBefore = fileBytes(file + QStringLiteral("-journal"));
    const cg::ImageRef preview = GVCreateImageFromOrviaFilePath(file);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(samePixels(preview, before));
    EXPECT_EQ(fileBytes(file), fileBefore);
    EXPECT_EQ(fileBytes(file + QStringLiteral("-journal")), journalBefore);
}

// An in-place save while another program holds a read lock waits a short while, then fails with a
// message that names the cause; once the lock is gone it succeeds.
TEST_F(NativeRobustnessTest, InPlaceSaveWaitsForAReaderThenFailsClearly) {
    auto document = documentWithLayers(2);
    const QString file = path(QStringLiteral("busy.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::SaveAs));
    EXPECT_GE(document->saveBusyTimeout(), 2.0);
    document->setSaveBusyTimeout(0.3);
    auto reader = KLDatabase::databaseWithPath(file);
    ASSERT_TRUE(reader->open());
    ASSERT_TRUE(reader->executeUpdate(QStringLiteral("begin")));
    auto rows = reader->executeQuery(QStringLiteral("select id from layers"));
    ASSERT_TRUE(rows && rows->next());

    document->baseGroup()->layers().front()->setOpacity(0.25f);
    ns::Error error;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::Save, &error));
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_TRUE(error.description().contains(QStringLiteral("another program")))
        << error.description().toStdString();
    rows->close();
    reader->executeUpdate(QStringLiteral("commit"));
    reader->close();
    EXPECT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::Save));
    auto reopened = open(file);
    ASSERT_TRUE(reopened);
    EXPECT_FLOAT_EQ(reopened->baseGroup()->layers().front()->opacity(), 0.25f);
    reopened->close();
    document->close();
}
