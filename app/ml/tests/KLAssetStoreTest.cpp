// The asset store against a local HTTP server: a shared download, verification of the checksum and
// size (a mismatch keeps nothing), server errors, cancelling, a present asset, unusable URLs and
// unsafe or damaged archives.

#include "ml/KLAssetStore.h"
#include "ml/KLZipArchive.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "AssetTestSupport.h"

using namespace asset_test;

namespace {

// Collects what one request reports. The blocks capture `this`, so a `Result` must stay where it
// is and outlive the request; the tests keep them as locals and wait for `done`.
struct Result {
    bool done = false;
    QString folder;
    ns::Error error;
    std::vector<std::tuple<int, double, qint64, qint64>> progress;
    KLAssetDownloadHandle::Progress progressBlock() {
        return [this](int phase, double fraction, qint64 written, qint64 total) {
            progress.emplace_back(phase, fraction, written, total);
        };
    }
    KLAssetDownloadHandle::Completion completionBlock() {
        return [this](const QString &f, const ns::Error &e) {
            // A request completes exactly once, also when it is cancelled or joins another one; a
            // second call fails here instead of overwriting the first result.
            EXPECT_FALSE(done) << "completed twice";
            done = true;
            folder = f;
            error = e;
        };
    }
};

QStringList entriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A store in an empty temporary folder with an archive ready to serve. The order of the members
// matters: the store needs `base`, and `sha` is computed from `zip`.
struct StoreFixture {
    QTemporaryDir base;
    FakeServer server;
    std::shared_ptr<KLAssetStore> store = KLAssetStore::createWithBaseDirectory(base.path());
    // One entry sits in a subfolder, so unpacking has to create `model` before it can write the
    // file.
    QByteArray zip = storedZip({{"model/weights.bin", QByteArray(3000, 'w')}, {"README", "data only"}});
    QByteArray sha = QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex();
};

} // namespace

TEST(KLAssetStore, SubfolderNamesAndFolders) {
    EXPECT_EQ(KLAssetStore::subfolderNameForURL(QUrl("https://host/models/LaMa.mlmodel.zip")),
              "LaMa.mlmodel");
    // The suffix is matched without regard to case, and `.zip` is the only one removed here:
    // `avifenc.tar` below keeps its own.
    EXPECT_EQ(KLAssetStore::subfolderNameForURL(QUrl("https://host/models/LaMa.mlmodel.ZIP")),
              "LaMa.mlmodel");
    EXPECT_EQ(KLAssetStore::subfolderNameForURL(QUrl("https://host/tools/avifenc.tar")), "avifenc.tar");
    EXPECT_EQ(KLAssetStore::subfolderNameForURL(QUrl("https://host/")), "");
    EXPECT_EQ(KLAssetStore::subfolderNameForURL(QUrl("https://host")), "");
    // Removing the suffix leaves nothing, so the name is empty just as for a URL without a path.
    // An empty name would make the asset's folder the base directory itself.
    EXPECT_EQ(KLAssetStore::subfolderNameForURL(QUrl("https://host/a/.zip")), "");
    auto store = KLAssetStore::createWithBaseDirectory(QStringLiteral("/tmp/base"));
    EXPECT_EQ(store->folderPathForURL(QUrl("https://host/models/LaMa.mlmodel.zip")),
              "/tmp/base/LaMa.mlmodel");
    // The archive is written beside the asset's folder and not inside it, so the folder holds
    // nothing of an unfinished transfer.
    EXPECT_EQ(KLAssetStore::tempZipPathForFolderPath("/tmp/base/LaMa.mlmodel"),
              "/tmp/base/LaMa.mlmodel.zip.tmp");
}

TEST(KLAssetStore, TwoRequestsShareOneVerifiedDownloadAndThenTheAssetIsPresent) {
    StoreFixture f;
    f.server.answers["/models/segment.mlmodel.zip"] = {200, f.zip};
    const QUrl url = f.server.url("/models/segment.mlmodel.zip");
    Result first, second;
    auto a = f.store->downloadAssetFromURL(url, first.progressBlock(), first.completionBlock(),
                                           {f.sha, f.zip.size()});
    // Made before the event loop has run, so it finds the first request still pending and joins
    // it. The server sees a single request, as counted below.
    auto b = f.store->downloadAssetFromURL(url, second.progressBlock(), second.completionBlock(),
                                           {f.sha, f.zip.size()});
    // Completion always arrives later through the event loop, so a caller can store the returned
    // handle before its block runs. The present asset below keeps to the same rule.
    EXPECT_FALSE(first.done) << "never before the request returns";
    ASSERT_TRUE(waitFor([&] { return first.done && second.done; }));
    EXPECT_TRUE(first.error.isNull()) << first.error.localizedDescription().toStdString();
    EXPECT_EQ(first.folder, f.store->folderPathForURL(url));
    EXPECT_EQ(second.folder, first.folder);
    EXPECT_EQ(f.server.requests["/models/segment.mlmodel.zip"], 1);
    ASSERT_FALSE(first.progress.empty());
    // The last report belongs to phase 1, which follows the transfer in phase 0, and ends at
    // exactly 1.0.
    EXPECT_EQ(std::get<0>(first.progress.back()), 1);
    EXPECT_EQ(std::get<1>(first.progress.back()), 1.0);
    EXPECT_EQ(entriesOf(first.folder), (QStringList{".download-complete", "README", "model"}));
    // The marker is an empty file; what counts is that it exists, not what it holds.
    EXPECT_EQ(QFileInfo(QDir(first.folder).filePath(".download-complete")).size(), 0);
    EXPECT_FALSE(QFileInfo(QDir(first.folder).filePath("README")).isExecutable());
    EXPECT_EQ(entriesOf(f.base.path()), QStringList{"segment.mlmodel"}) << "no temporary archive left";
    EXPECT_TRUE(f.store->isAssetDownloadedFromURL(url));

    // A present asset completes at once with its folder, without a download or progress.
    Result again;
    auto c = f.store->downloadAssetFromURL(url, again.progressBlock(), again.completionBlock());
    // There is no transfer to stop for a present asset, so the handle comes back already
    // cancelled, while the completion still delivers the folder without an error. `isCancelled`
    // therefore does not mean that the request failed.
    EXPECT_TRUE(c->isCancelled());
    EXPECT_FALSE(again.done);
    ASSERT_TRUE(waitFor([&] { return again.done; }));
    EXPECT_EQ(again.folder, first.folder);
    EXPECT_TRUE(again.progress.empty());
    EXPECT_EQ(f.server.requests["/models/segment.mlmodel.zip"], 1);

    ns::Error error;
    EXPECT_TRUE(f.store->deleteAssetForURL(url, &error));
    EXPECT_FALSE(f.store->isAssetDownloadedFromURL(url));
    // Deleting is repeatable: an asset that is not there counts as success.
    EXPECT_TRUE(f.store->deleteAssetForURL(url, &error)) << "nothing to remove";
}

TEST(KLAssetStore, ADownloadThatFailsItsChecksumOrSizeIsRefusedAndNothingIsKept) {
    // `sizeDelta` is added to the true size to get the expected one. With 10 the server sends ten
    // bytes fewer than expected, with -10 ten bytes more.
    struct Case {
        const char *name;
        bool wrongChecksum;
        qint64 sizeDelta;
    };
    for (const Case &c : {Case{"checksum", true, 0}, Case{"shorter than expected", false, 10},
                          Case{"longer than expected", false, -10}}) {
        // A new fixture for each case, so leftovers of one case cannot hide or cause a failure in
        // the next.
        StoreFixture f;
        f.server.answers["/m.zip"] = {200, f.zip};
        Result r;
        // Sixty-four hex digits have the form of a SHA-256, so the refusal comes from comparing
        // the sums and not from a malformed value. The size cases use the right sum and fail on
        // the length alone.
        const KLAssetExpectation expectation{c.wrongChecksum ? QByteArray(64, 'a') : f.sha,
                                             f.zip.size() + c.sizeDelta};
        f.store->downloadAssetFromURL(f.server.url("/m.zip"), r.progressBlock(), r.completionBlock(),
                                      expectation);
        ASSERT_TRUE(waitFor([&] { return r.done; })) << c.name;
        EXPECT_EQ(r.error.domain(), KLAssetStoreErrorDomain) << c.name;
        EXPECT_EQ(r.error.code(), KLAssetStoreErrorVerification) << c.name;
        EXPECT_TRUE(r.folder.isEmpty()) << c.name;
        // Covers the temporary archive as well as the asset's folder, since both would lie
        // directly in the base directory.
        EXPECT_TRUE(entriesOf(f.base.path()).isEmpty())
            << c.name << ": " << entriesOf(f.base.path()).join(",").toStdString();
        EXPECT_FALSE(f.store->isAssetDownloadedFromURL(f.server.url("/m.zip"))) << c.name;
    }
}

TEST(KLAssetStore, ServerErrorsUnusableURLsAndBadArchivesCompleteWithTheirCodes) {
    StoreFixture f;
    f.server.answers["/gone.zip"] = {404, "not here"};
    f.server.answers["/corrupt.zip"] = {200, "this is not a zip archive at all"};
    // One entry climbs out of the target folder and the next names an absolute path. Both archives
    // are well formed, so the refusal has to come from looking at the entry names.
    f.server.answers["/unsafe.zip"] = {200, storedZip({{"../escape.txt", "x"}})};
    f.server.answers["/absolute.zip"] = {200, storedZip({{"/etc/owned", "x"}})};
    Result gone, corrupt, unsafe, absolute, unusable;
    f.store->downloadAssetFromURL(f.server.url("/gone.zip"), gone.progressBlock(), gone.completionBlock());
    f.store->downloadAssetFromURL(f.server.url("/corrupt.zip"), corrupt.progressBlock(),
                                  corrupt.completionBlock());
    f.store->downloadAssetFromURL(f.server.url("/unsafe.zip"), unsafe.progressBlock(),
                                  unsafe.completionBlock());
    f.store->downloadAssetFromURL(f.server.url("/absolute.zip"), absolute.progressBlock(),
                                  absolute.completionBlock());
    // The root has no last path component to name a folder after. The handle is cancelled from the
    // start, yet the completion still runs with its own error code, so a caller needs no separate
    // path for it.
    auto h = f.store->downloadAssetFromURL(f.server.url("/"), unusable.progressBlock(),
                                           unusable.completionBlock());
    EXPECT_TRUE(h->isCancelled());
    ASSERT_TRUE(
        waitFor([&] { return gone.done && corrupt.done && unsafe.done && absolute.done && unusable.done; }));
    EXPECT_EQ(gone.error.code(), KLAssetStoreErrorHTTPStatus);
    EXPECT_EQ(gone.error.userInfo().value("statusCode").toInt(), 404);
    // A damaged archive and a forbidden entry name are reported alike: the unpacking code, exit
    // code 1 and a text under `stderr`.
    for (Result *r : {&corrupt, &unsafe, &absolute}) {
        EXPECT_EQ(r->error.code(), KLAssetStoreErrorUnpacking);
        EXPECT_EQ(r->error.userInfo().value("exitCode").toInt(), 1);
        EXPECT_FALSE(r->error.userInfo().value("stderr").toString().isEmpty());
    }
    EXPECT_EQ(unusable.error.code(), KLAssetStoreErrorUnusableURL);
    EXPECT_EQ(unusable.error.localizedDescription(), QStringLiteral("URL has no usable last path component"));
    EXPECT_TRUE(entriesOf(f.base.path()).isEmpty()) << entriesOf(f.base.path()).join(",").toStdString();
    // Looks one level above the base directory, where `../escape.txt` could have landed; a listing
    // of the base would not show it.
    EXPECT_FALSE(QFileInfo::exists(QDir(f.base.path()).filePath("../escape.txt")));
}

TEST(KLAssetStore, CancellingOneOfTwoHandlesLeavesTheOtherAndCancellingTheLastStopsTheDownload) {
    StoreFixture f;
    f.server.answers["/shared.zip"] = {200, f.zip};
    Result kept, dropped;
    const QUrl url = f.server.url("/shared.zip");
    auto a = f.store->downloadAssetFromURL(url, kept.progressBlock(), kept.completionBlock());
    auto b = f.store->downloadAssetFromURL(url, dropped.progressBlock(), dropped.completionBlock());
    // Waits until the second handle is attached to the running operation, so that cancelling it is
    // a real withdrawal from a shared download.
    ASSERT_TRUE(waitFor([&] { return b->operation() != nullptr; }));
    b->cancel();
    ASSERT_TRUE(waitFor([&] { return kept.done && dropped.done; }));
    // The cancelled handle still gets its completion, with the cancelled code, while the other one
    // goes on to a finished asset.
    EXPECT_EQ(dropped.error.code(), KLAssetStoreErrorCancelled);
    EXPECT_TRUE(kept.error.isNull());
    EXPECT_TRUE(f.store->isAssetDownloadedFromURL(url));

    f.server.answers["/stalled.zip"] = {200, f.zip, true, true};
    Result only;
    const QUrl stalled = f.server.url("/stalled.zip");
    auto c = f.store->downloadAssetFromURL(stalled, only.progressBlock(), only.completionBlock());
    // Cancelled while the server holds the rest of the archive back.
    ASSERT_TRUE(waitFor([&] { return c->operation() && f.server.requests["/stalled.zip"] == 1; }));
    // Lets part of the archive arrive, so the cancel strikes in the middle of the transfer, with a
    // temporary file probably already begun.
    waitFor([] { return false; }, 100);
    c->cancel();
    // Also waits for the operation count to reach zero, because the completion may come before the
    // operation has cleared away its file.
    ASSERT_TRUE(waitFor([&] { return only.done && f.store->activeOperationCount() == 0; }));
    EXPECT_EQ(only.error.code(), KLAssetStoreErrorCancelled);
    EXPECT_FALSE(
        QFileInfo::exists(KLAssetStore::tempZipPathForFolderPath(f.store->folderPathForURL(stalled))));
    EXPECT_FALSE(QFileInfo::exists(f.store->folderPathForURL(stalled)));
}

TEST(KLAssetStore, AnUnknownTotalReportsFractionZeroWhileTheDataArrives) {
    StoreFixture f;
    // The third value keeps the server from announcing a length. No expected size is passed
    // either, so the store has no total to divide by.
    f.server.answers["/nolength.zip"] = {200, f.zip, false};
    Result r;
    f.store->downloadAssetFromURL(f.server.url("/nolength.zip"), r.progressBlock(), r.completionBlock());
    ASSERT_TRUE(waitFor([&] { return r.done; }));
    EXPECT_TRUE(r.error.isNull()) << r.error.localizedDescription().toStdString();
    for (const auto &[phase, fraction, written, total] : r.progress) {
        // The rule concerns the transfer alone; phase 1 reports a fraction of its own and is left
        // out.
        if (phase == 0) {
            EXPECT_EQ(fraction, 0.0);
        }
    }
}
