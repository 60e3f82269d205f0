#include "shell/GVFeedChecker.h"

#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLSystemInformation.h"
#include "ns/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QXmlStreamReader>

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
    QUrlQuery query(url);
    for (const Parameter &parameter : feedParameters())
        query.addQueryItem(parameter.key, parameter.value);
    url.setQuery(query);
    return url;
}

GVFeedChecker::Newest GVFeedChecker::newestInFeed(const QByteArray &xml) {
    Newest newest;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("enclosure"))
            continue;
        QString version, shortVersion;
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            if (attribute.name() == QLatin1String("version")) version = attribute.value().toString();
            if (attribute.name() == QLatin1String("shortVersionString"))
                shortVersion = attribute.value().toString();
        }
        bool ok = false;
        const qint64 number = version.toLongLong(&ok);
        if (ok && (!newest.found || number > newest.version)) newest = {true, number, shortVersion};
    }
    if (reader.hasError())
        GVLog(QStringLiteral("Could not parse the update feed: %1").arg(reader.errorString()));
    return newest;
}

void GVFeedChecker::checkFeed(const QString &feed, QObject *context,
                              std::function<void(const Newest &)> done) {
    const QUrl url(feed);
    if (feed.isEmpty() || !url.isValid()) {
        GVLog("Can't find the update feed address");
        done({});
        return;
    }
    auto *network = new QNetworkAccessManager(context);
    QNetworkReply *reply = network->get(QNetworkRequest(feedRequestURL(feed)));
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, network, done, feed] {
        reply->deleteLater();
        network->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            GVLog(QStringLiteral("Could not parse update URL %1").arg(feed));
            done({});
            return;
        }
        done(newestInFeed(reply->readAll()));
    });
}
