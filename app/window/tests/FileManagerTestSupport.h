#pragma once

// The desktop's file manager as the window tests stand it up on a private session bus.

#include <QObject>
#include <QString>
#include <QStringList>

// A test service for "org.freedesktop.FileManager1": it records the items it is asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};
