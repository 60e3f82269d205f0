#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace cg {

// A flat screenshot of the whole desktop through the desktop portal's Screenshot request
// (org.freedesktop.portal.Screenshot on the session bus): the only capture Wayland allows. The event
// loop runs while the portal answers, at most `timeoutMs`. A null image, with `error` set, when there
// is no portal, the user or the portal refused, or no answer came in time. The portal saves the
// picture as a file; once read, that file is removed when it is a plain file in the user's home or
// pictures folder (any other path the portal names is only read). Main thread.
QImage portalScreenshot(int timeoutMs = 30000, QString *error = nullptr);

// The receiver of the portal's answer (the Response signal of the request object).
class PortalResponse : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    uint code = 2;
    QVariantMap results;
public slots:
    void response(uint code, const QVariantMap &results);
signals:
    void done();
};

} // namespace cg
