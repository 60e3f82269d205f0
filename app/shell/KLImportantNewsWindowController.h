#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QNetworkAccessManager;
class QPushButton;
class QTextBrowser;
class QTimer;

namespace ns {
class UserDefaults;
}

// The launch's news check: while "checkForImportantNews" is on, fetches the news list from
// "klNewsURL" or else the build's news address (none by default: then nothing is fetched), with the
// installation's details as the query.
void GVCheckForKLNews(ns::UserDefaults &defaults);

// The installation's identifier: 10 lower-case hexadecimal digits, made once and kept in "uhid".
QString GVUniqueId();

// Shows a page in a text browser: the page is fetched (or read from a file) and shown as HTML; every
// link opens in the desktop's browser. Main thread.
class KLPageView : public QWidget {
    Q_OBJECT
public:
    explicit KLPageView(QWidget *parent = nullptr);
    // Loads the page; `finished(ok)` follows. Loads taking longer than `timeoutSeconds` fail.
    void load(const QUrl &url, double timeoutSeconds = 60);
    void stopLoading();
    QTextBrowser *browser() const { return browser_; }
    bool isLoading() const { return loading_; }

signals:
    void finished(bool ok);

private:
    QTextBrowser *browser_;
    QNetworkAccessManager *network_ = nullptr;
    bool loading_ = false;
    quint64 generation_ = 0;
};

// The what's-new window: a release-notes page with an open-website and a close button. At most one is
// open; showing another address reuses it. Main thread.
class KLWhatsNewWindowController : public QWidget {
    Q_OBJECT
public:
    static KLWhatsNewWindowController *showWindowWithURL(const QUrl &url);
    static KLWhatsNewWindowController *openController();

    void loadWebURL(const QUrl &url);
    QUrl releaseNotesURL() const { return releaseNotesURL_; }
    Q_INVOKABLE void openWebsiteAction(QObject *sender);
    Q_INVOKABLE void closeWindowAction(QObject *sender);
    KLPageView *pageView() const { return page_; }
    QPushButton *openWebsiteButton() const { return openWebsite_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit KLWhatsNewWindowController(const QUrl &url);
    QUrl releaseNotesURL_;
    KLPageView *page_;
    QPushButton *openWebsite_;
};

// The news window, driven by a property list fetched at launch (see checkForNewsAtURL). Main thread.
class KLImportantNewsWindowController : public QWidget {
    Q_OBJECT
public:
    // Fetches the list and acts on it: "d" entries go through the outside-preference rule; a newer
    // "version" opens the window on "url" (shown once its page has loaded, closed when it does not
    // load within 60 s). `done` (optional) is called at the end with the window made, or null.
    static void checkForNewsAtURL(const QUrl &url,
                                  std::function<void(KLImportantNewsWindowController *)> done = {});
    // Acts on a fetched list (the second half of the check).
    static KLImportantNewsWindowController *handleNewsPropertyList(const QVariant &list);

    void loadWebURL(const QUrl &url);
    Q_INVOKABLE void remindMeLaterAction(QObject *sender);
    Q_INVOKABLE void openWebsiteAction(QObject *sender);
    Q_INVOKABLE void closeWindowAction(QObject *sender);

    bool allLoaded() const { return allLoaded_; }
    QUrl loadWebsiteURL() const { return loadWebsiteURL_; }
    QVariantMap newsDictionary() const { return newsDictionary_; }
    qint64 windowHeightFromPlist = 0;
    qint64 windowWidthFromPlist = 0;
    KLPageView *pageView() const { return page_; }
    // Seconds the page may take to load (60).
    static void setLoadTimeout(double seconds);

private:
    KLImportantNewsWindowController();
    KLPageView *page_;
    bool allLoaded_ = false;
    QUrl loadWebsiteURL_;
    QVariantMap newsDictionary_;
    bool closed_ = false;
};
