// The download sheet of a model: refused without a model runtime or a verified location, the
// confirmation, the progress label, one download at a time, and a finished download that leaves the
// compiled model and the marker only.

#include "ml/GVAssetDownloadUtils.h"

#include "GVStartup.h"
#include "document/GVDocument.h"
#include "document/GVSuperRes.h"
#include "foundation/KLAlert.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "AssetTestSupport.h"

using namespace asset_test;

namespace {

// Points the shared helper at a temporary folder and a local server for the length of one test.
// The helper, the user defaults and the alert responder outlive the fixture, so what the
// constructor sets, the destructor has to put back, or the next test would inherit it. The
// destructor body runs before the members are destroyed, so the helper has let go of the store in
// `base` before that folder is deleted.
struct UtilsFixture {
    QTemporaryDir base;
    FakeServer server;
    GVAssetDownloadUtils &utils = GVAssetDownloadUtils::sharedAssetHelper();
    std::shared_ptr<GVDocument> document = GVDocument::create();
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    KLAlert::Responder previous;
    QStringList alerts;
    // Read by the responder when an alert comes up, not when it is installed, so a test can change
    // the answer after construction.
    int answer = KLAlert::FirstButtonReturn;
    QByteArray zip = storedZip({{"LaMa.mlmodel", QByteArray(2000, 'm')}});

    UtilsFixture() {
        GVRegisterAtStartup();
        utils.setAssetStore(KLAssetStore::createWithBaseDirectory(base.path()));
        // The block captures `this`, so it must be replaced before the fixture goes away; the
        // destructor does so by putting `previous` back.
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            alerts << request.messageText;
            return KLAlert::Response{answer};
        });
        defaults.setObject(server.url("/").toString(), QStringLiteral("assetDownloadBaseURL"));
        // The table maps an asset's path to the SHA-256 in hex of its archive. The hash is taken
        // from the same bytes the server hands out below, so verification passes as long as both
        // use `zip`.
        defaults.setObject(QVariantMap{{GVAssetDownloadUtils::GVAssetLaMaModelV1URL,
                                        QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex()}},
                           QStringLiteral("assetDownloadChecksums"));
        server.answers["/models/LaMa.mlmodel.zip"] = {200, zip};
    }
    ~UtilsFixture() {
        // A download still running at the end gets up to two seconds to finish, because the
        // compiler, the store and the document it uses are taken away in the next lines.
        waitFor([this] { return !utils.segmentDownloadHandle(); }, 2000);
        utils.setModelCompiler(nullptr);
        utils.setAssetStore(KLAssetStore::create());
        KLAlert::setAutomaticResponder(previous);
        defaults.removeObjectForKey(QStringLiteral("assetDownloadBaseURL"));
        defaults.removeObjectForKey(QStringLiteral("assetDownloadChecksums"));
        document->close();
    }
    // A stand-in compiler: the compiled folder holds a copy of the model file.
    void installCompiler() {
        // `QFile::copy` does not overwrite, so this compiler reports failure when `model.bin`
        // already exists in the destination.
        utils.setModelCompiler([](const QString &model, const QString &destination, ns::Error *) {
            return QDir().mkpath(destination) && QFile::copy(model, QDir(destination).filePath("model.bin"));
        });
    }
};

// The hidden filter matters: without it the `.download-complete` marker would not be listed, and
// an "empty folder" check could pass with dot files left behind.
QStringList entriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A megabyte is 1,000,000 bytes here and fractions are cut off, not rounded: 47,700,000 gives 47
// and 95,400,000 gives 95, where units of 1,048,576 would give 45 and 90. One byte short of a
// megabyte still reads 0.
TEST(GVAssetDownloadUtils, TheProgressLabelCountsWholeMegabytes) {
    EXPECT_EQ(GVAssetDownloadUtils::progressLabel("Downloading Model", 47700000, 95400000),
              QStringLiteral("Downloading Model (47 of 95 MB)"));
    EXPECT_EQ(GVAssetDownloadUtils::progressLabel("Downloading Model", 999999, 1000000),
              QStringLiteral("Downloading Model (0 of 1 MB)"));
}

TEST(GVAssetDownloadUtils, AbsentModelsHaveNoURLAndOnlyHTTPSOrTheLoopbackIsALocation) {
    UtilsFixture f;
    EXPECT_FALSE(f.utils.hasLaMaModel());
    EXPECT_TRUE(f.utils.laMaModelURL().isEmpty());
    EXPECT_TRUE(f.utils.superResModelURL().isEmpty());
    EXPECT_TRUE(f.utils.imageSegmentModelURL().isEmpty());
    EXPECT_TRUE(f.utils.avifToolURL().isEmpty());
    f.defaults.setObject(QStringLiteral("http://example.org/assets"), QStringLiteral("assetDownloadBaseURL"));
    // The base address is read from the defaults at call time, so changing the preference is
    // enough; plain http to another host yields an invalid URL.
    EXPECT_FALSE(GVAssetDownloadUtils::urlForAsset(GVAssetDownloadUtils::GVAssetLaMaModelV1URL).isValid());
    f.defaults.setObject(QStringLiteral("https://example.org/assets"),
                         QStringLiteral("assetDownloadBaseURL"));
    // The asset path is appended to the base even though the base has no trailing slash. Ordinary
    // relative URL resolution would drop `assets` and give `/models/LaMa.mlmodel.zip`.
    EXPECT_EQ(GVAssetDownloadUtils::urlForAsset(GVAssetDownloadUtils::GVAssetLaMaModelV1URL),
              QUrl("https://example.org/assets/models/LaMa.mlmodel.zip"));
}

TEST(GVAssetDownloadUtils, WithoutAModelRuntimeOrAChecksumNothingIsDownloaded) {
    UtilsFixture f;
    // The fixture installs no compiler, so this first call stops at the missing runtime, before
    // any confirmation is asked.
    f.utils.downloadLaMaModelForDocument(*f.document);
    EXPECT_EQ(f.alerts, QStringList{"Model Not Available"});
    f.installCompiler();
    f.defaults.removeObjectForKey(QStringLiteral("assetDownloadChecksums"));
    f.utils.downloadLaMaModelForDocument(*f.document);
    // With a compiler but no checksum the call ends in one more alert. Just the count is checked,
    // so the wording of the second alert is free to change.
    EXPECT_EQ(f.alerts.size(), 2);
    EXPECT_FALSE(f.utils.segmentDownloadHandle());
    EXPECT_EQ(f.server.requests["/models/LaMa.mlmodel.zip"], 0);
    EXPECT_TRUE(entriesOf(f.base.path()).isEmpty());
}

TEST(GVAssetDownloadUtils, CancelInTheConfirmationChangesNothing) {
    UtilsFixture f;
    f.installCompiler();
    f.answer = KLAlert::SecondButtonReturn;
    f.utils.downloadLaMaModelForDocument(*f.document);
    EXPECT_EQ(f.alerts, QStringList{"Download Model?"});
    EXPECT_FALSE(f.utils.segmentDownloadHandle());
    // The predicate never holds, so this is a plain wait of 100 ms. It gives a request started by
    // mistake time to reach the server before the count is read.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(f.server.requests["/models/LaMa.mlmodel.zip"], 0);
    EXPECT_TRUE(entriesOf(f.base.path()).isEmpty());
}

TEST(GVAssetDownloadUtils, ADownloadLeavesTheCompiledModelAndTellsTheFeaturesOnce) {
    UtilsFixture f;
    f.installCompiler();
    int posted = 0;
    auto &center = ns::NotificationCenter::defaultCenter();
    auto token = center.addObserver(&f, GVAssetDownloadUtilsModelDidDownloadNotification, nullptr,
                                    [&posted](const ns::Notification &) { ++posted; });
    f.utils.downloadLaMaModelForDocument(*f.document);
    // The handle is what marks a download as running. It has to be set as soon as the call
    // returns, because the second request below is turned away on the strength of it.
    ASSERT_TRUE(f.utils.segmentDownloadHandle());
    // A second request while one runs is refused without a question.
    f.utils.downloadSegmentModelForDocument(*f.document);
    EXPECT_EQ(f.alerts, QStringList{"Download Model?"});
    ASSERT_TRUE(waitFor([&] { return !f.utils.segmentDownloadHandle(); }));
    // Checked straight after the handle is cleared: by then the notification must be out and the
    // model in place, so whoever sees the handle empty can use the result.
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(f.utils.hasLaMaModel());
    const QString folder = QFileInfo(f.utils.laMaModelURL()).path();
    // The unpacked `LaMa.mlmodel` must be gone once it is compiled; leaving it would keep a second
    // copy of the model on disk.
    EXPECT_EQ(entriesOf(folder), (QStringList{".download-complete", "LaMa.mlmodelc"}));
    EXPECT_EQ(f.server.requests["/models/LaMa.mlmodel.zip"], 1);
    // The observer block refers to the local `posted`, so it has to be removed before the test
    // returns.
    center.removeObserver(token);
}

TEST(GVAssetDownloadUtils, AFailedCompileDeletesTheAssetShowsTheErrorAndStillTells) {
    UtilsFixture f;
    // The caller may pass no error object, hence the check before writing. The archive itself
    // downloads and verifies here; the failure comes afterwards, from the compile step.
    f.utils.setModelCompiler([](const QString &, const QString &, ns::Error *error) {
        if (error) *error = ns::Error("test", 1, "not a model");
        return false;
    });
    int posted = 0;
    auto &center = ns::NotificationCenter::defaultCenter();
    auto token = center.addObserver(&f, GVAssetDownloadUtilsModelDidDownloadNotification, nullptr,
                                    [&posted](const ns::Notification &) { ++posted; });
    f.utils.downloadLaMaModelForDocument(*f.document);
    ASSERT_TRUE(waitFor([&] { return !f.utils.segmentDownloadHandle(); }));
    EXPECT_EQ(f.alerts, (QStringList{"Download Model?", "Error processing"}));
    // The notification tells that the run has ended, not that a model exists. An observer has to
    // ask `hasLaMaModel`, which is false here.
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(f.utils.hasLaMaModel());
    EXPECT_TRUE(entriesOf(f.base.path()).isEmpty());
    center.removeObserver(token);
}
