#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

// The newer-version check against the update feed (an RSS file whose "enclosure" elements carry a
// "version" (build number) and a "shortVersionString" attribute). It reads, compares and tells; it
// downloads and installs nothing: Orvia comes with the system's packages. Main thread.
class GVFeedChecker : public QObject {
    Q_OBJECT
public:
    struct Parameter {
        QString key, value, displayKey, displayValue;
    };
    // The parameters sent with a feed request; each shown value is the value actually sent.
    static std::vector<Parameter> feedParameters();
    // The feed address with the parameters as its query.
    static QUrl feedRequestURL(const QString &feed);

    struct Newest {
        bool found = false;
        qint64 version = 0;
        QString shortVersion;
    };
    // The highest enclosure version in the feed's XML.
    static Newest newestInFeed(const QByteArray &xml);
    // Every enclosure with a readable version, in the feed's order; *parsed (when given) false when
    // the text is not well-formed XML.
    static std::vector<Newest> enclosuresInFeed(const QByteArray &xml, bool *parsed = nullptr);

    // Whether a feed address may be read: https, or plain http to this machine (loopback) only.
    static bool isAllowedFeedURL(const QUrl &url);
    // The longest wait for a feed and the most it may hold.
    static constexpr int kFeedTimeoutMilliseconds = 30000;
    static constexpr qint64 kMaximumFeedSize = qint64(1) << 20;
    // Reads the feed (with its request parameters) through the event loop; `done` gets the data, or
    // ok false for an address that may not be read, a transfer error, the time limit or a feed
    // beyond the size cap (each logged).
    static void fetchFeed(const QString &feed, QObject *context,
                          std::function<void(bool ok, const QByteArray &data)> done);

    // Fetches the feed and answers with the newest release (found false when none was readable).
    static void checkFeed(const QString &feed, QObject *context, std::function<void(const Newest &)> done);
};
