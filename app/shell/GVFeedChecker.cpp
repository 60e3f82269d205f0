/*
 * Asks an update feed for its newest release and hands the answer to a callback. checkFeed drives
 * the work: fetchFeed tests the address, adds the request parameters and downloads through the
 * event loop under a time and a size limit, then newestInFeed picks the highest version from the
 * enclosures found in the XML. The functions are static and share no state except an identifier
 * kept in the user defaults. Comparing the result with the running build is left to the caller.
 */
#include "shell/GVFeedChecker.h"

#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLSystemInformation.h"
#include "ns/UserDefaults.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <memory>

// The first call creates the identifier and stores it, so even a call made only to display the
// parameters can write to the defaults; later calls reuse the stored one. Only key and value are
// sent. In dark mode the request carries am=d, while the display pair reads "Aqua Mode" and
// "Dark".
std::vector<GVFeedChecker::Parameter> GVFeedChecker::feedParameters() {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    QString unique = defaults.stringForKey("GVUniqueId");
    if (unique.isEmpty()) {
        unique = KLStringUUID();
        defaults.setObject(unique, "GVUniqueId");
    }
    const bool dark = KLIsDarkMode();
    const QString floating = defaults.boolForKey("floatInspectors") ? "1" : "0";
    const QString glass = defaults.boolForKey("palettesUseLiquidGlass") ? "1" : "0";
    const QString full = defaults.integerForKey("canvasLayout") != 0 ? "1" : "0";
    return {{"u", unique, "u", unique},
            {"arch", KLArchitecture(), "arch", KLArchitecture()},
            {"am", dark ? "d" : "l", "Aqua Mode", dark ? "Dark" : "Light"},
            {"fp", floating, "Floating Palettes", floating},
            {"lg", glass, "Liquid Glass Palettes", glass},
            {"fv", full, "Full Content View", full}};
}

QUrl GVFeedChecker::feedRequestURL(const QString &feed) {
    QUrl url(feed);
    // Starts from the query the address already has, so a feed ending in ?channel=a keeps that
    // item and the parameters follow it.
    QUrlQuery query(url);
    for (const Parameter &parameter : feedParameters())
        query.addQueryItem(parameter.key, parameter.value);
    url.setQuery(query);
    return url;
}

std::vector<GVFeedChecker::Newest> GVFeedChecker::enclosuresInFeed(const QByteArray &xml, bool *parsed) {
    std::vector<Newest> found;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("enclosure"))
            continue;
        QString version, shortVersion;
        // name() leaves out a namespace prefix, so a prefixed version attribute matches as well as
        // a plain one.
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            if (attribute.name() == QLatin1String("version")) version = attribute.value().toString();
            if (attribute.name() == QLatin1String("shortVersionString"))
                shortVersion = attribute.value().toString();
        }
        bool ok = false;
        // Only a whole number counts: "325" is kept, while "1.2" or a missing attribute drops the
        // enclosure.
        const qint64 number = version.toLongLong(&ok);
        if (ok) found.push_back({true, number, shortVersion});
    }
    if (parsed) *parsed = !reader.hasError();
    if (reader.hasError())
        GVLog(QStringLiteral("Could not parse the update feed: %1").arg(reader.errorString()));
    // After a syntax error this still holds the enclosures read before it; only `parsed` and the
    // log tell the difference.
    return found;
}

GVFeedChecker::Newest GVFeedChecker::newestInFeed(const QByteArray &xml) {
    Newest newest;
    // The first enclosure is taken whatever its number, and later ones must be strictly higher.
    // For 310, 325, 325 the first 325 wins; with no enclosures `found` stays false.
    for (const Newest &enclosure : enclosuresInFeed(xml))
        if (!newest.found || enclosure.version > newest.version) newest = enclosure;
    return newest;
}

bool GVFeedChecker::isAllowedFeedURL(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    // Plain http only to this machine (a local test server): nothing else may answer unencrypted.
    if (url.host() == QLatin1String("localhost")) return true;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

// A refused address calls `done` before this function returns; otherwise it is called later from
// the event loop. `context` must not be null: it owns the network manager and guards both
// connections, so `done` is never called if it is destroyed first.
void GVFeedChecker::fetchFeed(const QString &feed, QObject *context,
                              std::function<void(bool ok, const QByteArray &data)> done) {
    const QUrl url(feed);
    if (feed.isEmpty() || !url.isValid()) {
        GVLog("Can't find the update feed address");
        done(false, {});
        return;
    }
    if (!isAllowedFeedURL(url)) {
        GVLog(QStringLiteral("Not reading the update feed %1: only https addresses are read").arg(feed));
        done(false, {});
        return;
    }
    auto *network = new QNetworkAccessManager(context);
    QNetworkRequest request(feedRequestURL(feed));
    request.setTransferTimeout(kFeedTimeoutMilliseconds);
    // A redirect may not leave https (or this machine).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network->get(request);
    // Zero means no limit. The data is read only at the end, and a bounded buffer would stall the
    // transfer before that.
    reply->setReadBufferSize(0);
    auto tooLarge = std::make_shared<bool>(false);
    auto checkSize = [reply, tooLarge](qint64 received, qint64 total) {
        // An unknown length is reported as -1 and passes, so the received count has to catch it; a
        // declared length above 1048576 stops the transfer at the first progress report.
        if (*tooLarge || (received <= kMaximumFeedSize && total <= kMaximumFeedSize)) return;
        *tooLarge = true;
        // abort() emits finished, so the flag has to be set before this call.
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, context, checkSize);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, network, done, feed, tooLarge] {
        reply->deleteLater();
        network->deleteLater();
        // Tested before the error because an aborted reply also carries one, and the log should
        // name the size as the reason.
        if (*tooLarge || reply->bytesAvailable() > kMaximumFeedSize) {
            GVLog(QStringLiteral("Not reading the update feed %1: it is larger than 1 MiB").arg(feed));
            done(false, {});
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            GVLog(QStringLiteral("Could not read the update feed %1: %2").arg(feed, reply->errorString()));
            done(false, {});
            return;
        }
        done(true, reply->readAll());
    });
}

void GVFeedChecker::checkFeed(const QString &feed, QObject *context,
                              std::function<void(const Newest &)> done) {
    fetchFeed(feed, context, [done, feed](bool ok, const QByteArray &data) {
        if (!ok) {
            GVLog(QStringLiteral("Could not parse update URL %1").arg(feed));
            // A failed fetch and a feed without usable versions both arrive as `found` false; only
            // the log separates them.
            done({});
            return;
        }
        done(newestInFeed(data));
    });
}
