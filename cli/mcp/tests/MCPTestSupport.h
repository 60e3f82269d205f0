#pragma once

#include "GVMCPServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// A script runner that records every script and answers each with the same output, or fails.
struct FakeRunner {
    QStringList scripts;
    QString output;
    bool succeeds = true;
    QString error;

    GVScriptRunner runner() {
        return [this](const QString &script, QString *out, QString *err) {
            scripts << script;
            if (!succeeds) {
                *err = error;
                return false;
            }
            *out = output;
            return true;
        };
    }
};

inline QJsonObject parsedObject(const QByteArray &text) {
    return QJsonDocument::fromJson(text).object();
}
