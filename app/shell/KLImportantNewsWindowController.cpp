#include "shell/KLImportantNewsWindowController.h"

#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLSystemInformation.h"
#include "ns/PropertyList.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVPreferenceRule.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

QString GVUniqueId() {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    QString identifier = defaults.stringForKey("uhid");
    if (!identifier.isEmpty()) return identifier;
    identifier = QString::fromLatin1(
                     QCryptographicHash::hash(KLStringUUID().toUtf8(), QCryptographicHash::Sha1).toHex())
                     .left(10);
    defaults.setObject(identifier, "uhid");
    return identifier;
}

#ifndef ORVIA_NEWS_URL
#define ORVIA_NEWS_URL ""
#endif

void GVCheckForKLNews(ns::UserDefaults &defaults) {
    if (!defaults.boolForKey("checkForImportantNews")) return;
    QString address = defaults.stringForKey("klNewsURL");
    if (address.isEmpty()) address = QStringLiteral(ORVIA_NEWS_URL);
    if (address.isEmpty()) return;
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    address += QStringLiteral("?arch=%1&u=%2&am=%3&fp=%4")
                   .arg(QSysInfo::currentCpuArchitecture(), GVUniqueId(),
                        dark ? QStringLiteral("d") : QStringLiteral("l"))
                   .arg(defaults.boolForKey("floatInspectors") ? 1 : 0);
    address += QStringLiteral("&fv=%1").arg(defaults.integerForKey("canvasLayout"));
    address +=
        QStringLiteral("&os=%1").arg(QString::fromLatin1(QUrl::toPercentEncoding(KLSystemVersionAsString())));
    address += QStringLiteral("&ac=%1").arg(
        QString::fromLatin1(QUrl::toPercentEncoding(QCoreApplication::applicationVersion())));
    KLImportantNewsWindowController::checkForNewsAtURL(QUrl(address));
}

namespace {
double &loadTimeout() {
    static double seconds = 60;
    return seconds;
}
QPointer<KLWhatsNewWindowController> &openWhatsNew() {
    static QPointer<KLWhatsNewWindowController> controller;
    return controller;
}
void centre(QWidget *window) {
    if (QScreen *screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}
} // namespace

// ---- Page view ----

KLPageView::KLPageView(QWidget *parent) : QWidget(parent), browser_(new QTextBrowser(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // Links never navigate inside the window: they open in the desktop's browser.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (url.isValid()) QDesktopServices::openUrl(url);
    });
}

void KLPageView::stopLoading() {
    ++generation_;
    loading_ = false;
}

void KLPageView::load(const QUrl &url, double timeoutSeconds) {
    const quint64 generation = ++generation_;
    loading_ = true;
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        const bool ok = file.open(QIODevice::ReadOnly);
        if (ok) browser_->setHtml(QString::fromUtf8(file.readAll()));
        QTimer::singleShot(0, this, [this, generation, ok] {
            if (generation != generation_) return;
            loading_ = false;
            emit finished(ok);
        });
        return;
    }
    if (!network_) network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(timeoutSeconds * 1000));
    QNetworkReply *reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] {
        reply->deleteLater();
        if (generation != generation_) return;
        loading_ = false;
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (ok) browser_->setHtml(QString::fromUtf8(reply->readAll()));
        emit finished(ok);
    });
}

// ---- What's new ----

KLWhatsNewWindowController::KLWhatsNewWindowController(const QUrl &url)
    : QWidget(nullptr, Qt::Window), releaseNotesURL_(url), page_(new KLPageView(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 520);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(page_);
    auto *buttons = new QHBoxLayout;
    openWebsite_ = new QPushButton(tr("Open in Browser"), this);
    auto *close = new QPushButton(tr("Close"), this);
    buttons->addStretch();
    buttons->addWidget(openWebsite_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(openWebsite_, &QPushButton::clicked, this, [this] { openWebsiteAction(this); });
    connect(close, &QPushButton::clicked, this, [this] { closeWindowAction(this); });
    centre(this);
}

KLWhatsNewWindowController *KLWhatsNewWindowController::openController() {
    return openWhatsNew();
}

KLWhatsNewWindowController *KLWhatsNewWindowController::showWindowWithURL(const QUrl &url) {
    if (!openWhatsNew()) openWhatsNew() = new KLWhatsNewWindowController(url);
    openWhatsNew()->loadWebURL(url);
    return openWhatsNew();
}

void KLWhatsNewWindowController::loadWebURL(const QUrl &url) {
    releaseNotesURL_ = url;
    openWebsite_->setEnabled(url.isValid() && !url.isEmpty());
    if (url.isValid() && !url.isEmpty()) page_->load(url, 60);
    show();
    raise();
}

void KLWhatsNewWindowController::openWebsiteAction(QObject *) {
    if (releaseNotesURL_.isValid()) QDesktopServices::openUrl(releaseNotesURL_);
}

void KLWhatsNewWindowController::closeWindowAction(QObject *) {
    close();
}

void KLWhatsNewWindowController::closeEvent(QCloseEvent *event) {
    page_->stopLoading();
    if (openWhatsNew() == this) openWhatsNew() = nullptr;
    QWidget::closeEvent(event);
}

// ---- News ----

void KLImportantNewsWindowController::setLoadTimeout(double seconds) {
    loadTimeout() = seconds;
}

KLImportantNewsWindowController::KLImportantNewsWindowController()
    : QWidget(nullptr, Qt::Window), page_(new KLPageView(this)) {
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(600, 400);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(page_);
    auto *buttons = new QHBoxLayout;
    auto *later = new QPushButton(tr("Remind Me Later"), this);
    auto *website = new QPushButton(tr("Open Website"), this);
    auto *close = new QPushButton(tr("Close"), this);
    buttons->addWidget(later);
    buttons->addStretch();
    buttons->addWidget(website);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(later, &QPushButton::clicked, this, [this] { remindMeLaterAction(this); });
    connect(website, &QPushButton::clicked, this, [this] { openWebsiteAction(this); });
    connect(close, &QPushButton::clicked, this, [this] { closeWindowAction(this); });
    connect(page_, &KLPageView::finished, this, [this](bool ok) {
        if (closed_) return;
        if (!ok) {
            GVLog(QStringLiteral("The news page did not load; the news window is closed"));
            closeWindowAction(nullptr);
            return;
        }
        allLoaded_ = true;
        show();
        raise();
        activateWindow();
    });
}

void KLImportantNewsWindowController::loadWebURL(const QUrl &url) {
    if (windowHeightFromPlist > 200) resize(width(), int(windowHeightFromPlist));
    if (windowWidthFromPlist > 200) resize(int(windowWidthFromPlist), height());
    centre(this);
    page_->load(url, loadTimeout());
    // A page that never finishes loading does not keep the window (and the controller) forever.
    QPointer<KLImportantNewsWindowController> self(this);
    QTimer::singleShot(int(loadTimeout() * 1000) + 100, this, [self] {
        if (self && !self->allLoaded_ && !self->closed_) {
            GVLog(QStringLiteral("The news page did not finish loading in time; the news window is closed"));
            self->closeWindowAction(nullptr);
        }
    });
}

void KLImportantNewsWindowController::remindMeLaterAction(QObject *) {
    ns::UserDefaults::standardUserDefaults().setObject(-1, "lastKLNewsCheckVersion");
    closeWindowAction(nullptr);
}

void KLImportantNewsWindowController::openWebsiteAction(QObject *) {
    if (loadWebsiteURL_.isValid()) QDesktopServices::openUrl(loadWebsiteURL_);
    closeWindowAction(nullptr);
}

void KLImportantNewsWindowController::closeWindowAction(QObject *) {
    if (closed_) return;
    closed_ = true;
    page_->stopLoading();
    close();
    // Released once the current event has been handled.
    GVRemoveOpenObject(this);
}

KLImportantNewsWindowController *
KLImportantNewsWindowController::handleNewsPropertyList(const QVariant &list) {
    const QVariantMap news = list.toMap();
    if (!news.contains(QStringLiteral("version"))) {
        GVLog(QStringLiteral("News dictionary is missing a version"));
        return nullptr;
    }
    const qint64 version = news.value(QStringLiteral("version")).toLongLong();
    if (news.contains(QStringLiteral("sysVersion"))) {
        const QString required = news.value(QStringLiteral("sysVersion")).toString();
        if (KLSystemVersion() < KLSystemVersionToHex(required)) {
            GVLog(QStringLiteral("This system version is too old for the news update (%1 required)")
                      .arg(required));
            return nullptr;
        }
    }
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // Outside entries pass the same rule as preference links: no addresses, paths, credentials or
    // script switches; registered keys keep their types.
    const QVariantMap entries = news.value(QStringLiteral("d")).toMap();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        GVApplyExternalPreference(defaults, it.key(), it.value());

    if (defaults.integerForKey("lastKLNewsCheckVersion") >= version) return nullptr;
    const QString action = news.value(QStringLiteral("action")).toString();
    if (!news.contains(QStringLiteral("action"))) {
        GVLog(QStringLiteral("Missing action from KL news."));
        return nullptr;
    }
    if (action != QLatin1String("loadurl")) {
        GVLog(QStringLiteral("Unknown KL news action: %1").arg(action));
        return nullptr;
    }
    if (!news.contains(QStringLiteral("url"))) {
        GVLog(QStringLiteral("Missing url from KL news."));
        return nullptr;
    }
    if (!news.contains(QStringLiteral("loadWebsiteURL"))) {
        GVLog(QStringLiteral("Missing loadWebsiteURL from KL news."));
        return nullptr;
    }
    if (auto *delegate = qobject_cast<GVAppDelegate *>(ns::applicationDelegate()))
        delegate->closeWelcomeWindow();
    auto *controller = new KLImportantNewsWindowController;
    GVAddOpenObject(controller);
    if (const qint64 height = news.value(QStringLiteral("windowHeight")).toLongLong())
        controller->windowHeightFromPlist = height;
    if (const qint64 width = news.value(QStringLiteral("windowWidth")).toLongLong())
        controller->windowWidthFromPlist = width;
    controller->newsDictionary_ = news;
    controller->loadWebsiteURL_ = QUrl(news.value(QStringLiteral("loadWebsiteURL")).toString());
    controller->loadWebURL(QUrl(news.value(QStringLiteral("url")).toString()));
    defaults.setObject(version, "lastKLNewsCheckVersion");
    return controller;
}

void KLImportantNewsWindowController::checkForNewsAtURL(
    const QUrl &url, std::function<void(KLImportantNewsWindowController *)> done) {
    auto *network = new QNetworkAccessManager;
    QNetworkReply *reply = network->get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, network, [network, reply, done] {
        KLImportantNewsWindowController *controller = nullptr;
        if (reply->error() != QNetworkReply::NoError) {
            GVLog(QStringLiteral("error fetching news: %1").arg(reply->errorString()));
        } else {
            ns::Error error;
            const QVariant list = ns::PropertyList::propertyListWithData(reply->readAll(), nullptr, &error);
            if (!list.isValid())
                GVLog(QStringLiteral("error unserializing property list from news fetch: %1")
                          .arg(error.localizedDescription()));
            else
                controller = handleNewsPropertyList(list);
        }
        reply->deleteLater();
        network->deleteLater();
        if (done) done(controller);
    });
}
