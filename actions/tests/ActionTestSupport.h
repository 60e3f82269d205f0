/*
 * Lets a test run the real actions and their scripts with no editor and no waiting. The
 * constructor replaces two settings shared by the whole process, the script event sender and the
 * finder's environment, and the destructor puts the former ones back, so fakes may nest but must
 * end in reverse order. Events then pile up in `sent`, while starts, pauses and beeps are only
 * counted.
 */
#pragma once

#include "DKAppleScript.h"
#include "DKGrabber.h"

#include "ae/AppleEvent.h"
#include "ae/ObjectReference.h"
#include "ns/Error.h"

#include <QList>
#include <QStringList>
#include <functional>

// Stands in for the editor: records every event the scripts send, answers an open with a reference
// to a document of its own, and can fail the commands it is told to.
class FakeEditor {
public:
    struct Sent {
        QString application;
        ae::AppleEvent event;
        QString code() const { return event.eventClass + event.eventID; }
        QVariant parameter(const QString &code) const { return event.parameters.value(code); }
    };

    // Both hooks capture `this`, so the object must stay where it was built.
    FakeEditor() {
        previous_ =
            DKAppleScript::setEventSender([this](const QString &application, const ae::AppleEvent &event,
                                                 QVariantMap *reply, ns::Error *error) {
                // Recorded before the failure check, so a refused command still shows in `sent`.
                sent.append({application, event});
                const QString code = event.eventClass + event.eventID;
                if (failing.contains(code)) {
                    if (error) *error = ns::Error(QStringLiteral("test"), -10000, QStringLiteral("refused"));
                    return false;
                }
                // Only the first path is answered: "/a.png" gets the document with the ID
                // "doc:/a.png".
                if (code == QLatin1String("aevtodoc") && reply)
                    reply->insert(ae::DirectObjectKeyword,
                                  documentReference(event.directObject().toList().value(0).toString()));
                return true;
            });
        previousEnvironment_ = DKGrabber::setEnvironment(
            {[] { return QStringLiteral("/opt/orvia/orvia"); }, [this](const QString &) { return running; },
             [this](const QString &) {
                 // A start does not set `running`, so a test of a late connection has to supply
                 // its own isRunning.
                 ++launches;
                 return true;
             },
             [this](int ms) { slept += ms; }, [this] { ++beeps; }});
    }
    ~FakeEditor() {
        DKAppleScript::setEventSender(std::move(previous_));
        DKGrabber::setEnvironment(std::move(previousEnvironment_));
    }

    static QVariant documentReference(const QString &path) {
        return ae::ObjectReference::uniqueID(QStringLiteral("documents"), QStringLiteral("doc:") + path)
            .descriptor();
    }
    // The codes of the events sent, in order ("aevtodoc", "coresave" …).
    QStringList codes() const {
        QStringList list;
        for (const Sent &s : sent)
            list << s.code();
        return list;
    }
    QList<Sent> sentWithCode(const QString &code) const {
        QList<Sent> list;
        for (const Sent &s : sent)
            if (s.code() == code) list << s;
        return list;
    }

    QList<Sent> sent;
    // Eight-letter codes, event class then event ID, as code() gives them.
    QStringList failing;
    bool running = true;
    int launches = 0;
    // Milliseconds asked for, summed up.
    int slept = 0;
    int beeps = 0;

private:
    DKAppleScript::EventSender previous_;
    DKGrabber::Environment previousEnvironment_;
};
