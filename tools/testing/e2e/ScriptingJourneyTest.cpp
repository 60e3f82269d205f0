// Automation from another program: a script sent over the session bus (with gdbus, the desktop's own
// D-Bus client) flips the open photo, which the window shows; Ctrl+Z takes the flip back. Without the
// permission preference the program asks first, and Deny leaves the photo alone.
#include "Journey.h"

#include <QFile>
#include <thread>

namespace {

class ScriptingJourney : public Journey {
protected:
    // A do JavaScript event with the script's printed output as the reply: gdbus's printed answer.
    QString sendScript(const QString &script, int *status = nullptr) {
        QString quoted = script;
        quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return session().runInWorld(QStringLiteral("gdbus"),
                                    {"call", "--session", "--dest", "com.kestrelloom.Orvia", "--object-path",
                                     "/com/kestrelloom/Orvia", "--method",
                                     "com.kestrelloom.Orvia.Events.HandleEventWithReply", "sfri", "dojs",
                                     QStringLiteral("{'----': <'%1'>, 'rout': <true>}").arg(quoted)},
                                    status);
    }

    // Whether the window shows the photo of `quarters` mirrored left to right.
    bool waitForMirroredPhoto(const QString &title, int quarters, const QString &shot) {
        const e2e::Quarters q = e2e::photoQuarters(quarters);
        const e2e::Quarters mirrored{q[1], q[0], q[3], q[2]};
        QString why;
        const bool shown = E2ESession::waitUntil(
            [&] {
                const X11Display::Window window = session().windowTitled(title);
                const QImage screen = session().grabSettledScreen();
                if (window.id == 0 || screen.isNull()) return false;
                return e2e::findPhoto(screen, window.geometry, mirrored).shows(4.0 / 3.0, 0.1, &why);
            },
            15000);
        session().screenshot(shot);
        if (!shown) ADD_FAILURE() << "no mirrored photo: " << why.toStdString();
        return shown;
    }
};

TEST_F(ScriptingJourney, AScriptFromAnotherProgramFlipsThePhotoAndUndoTakesItBack) {
    writePreferences({QStringLiteral("enableScriptRun=true")});
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1600, 1200), 3);
    ASSERT_TRUE(launchWithPhoto(photo, 3, 4.0 / 3.0, 0.1));

    int status = -1;
    const QString answer =
        sendScript("var d = orvia.orderedDocuments()[0]; d.flipCanvasWithDirection_(\"horizontal\"); "
                   "print(d.layers().length); 'flipped'",
                   &status);
    EXPECT_EQ(status, 0) << answer.toStdString();
    EXPECT_EQ(answer, QStringLiteral("({'----': <'1\\nflipped\\n'>},)"));
    ASSERT_TRUE(waitForMirroredPhoto(titleOf(photo), 3, QStringLiteral("flipped-by-script")));

    // The flip is an ordinary step of the document: Ctrl+Z in its window takes it back.
    const X11Display::Window window = session().windowTitled(titleOf(photo));
    ASSERT_TRUE(session().activate(window));
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForPhoto(titleOf(photo), 3, 4.0 / 3.0, 0.1, QStringLiteral("undone")));
}

TEST_F(ScriptingJourney, WithoutPermissionTheProgramAsksAndDenyChangesNothing) {
    const QString photo = writeCameraJpeg(QStringLiteral("quay.jpg"), QSize(1600, 1200), 4);
    ASSERT_TRUE(launchWithPhoto(photo, 4, 4.0 / 3.0, 0.1));

    // gdbus waits for the answer while the program asks the person in front of it.
    QString answer;
    int status = -1;
    std::thread sender([&] {
        answer = sendScript("orvia.orderedDocuments()[0].flipCanvasWithDirection_(\"vertical\")", &status);
    });
    const X11Display::Window dialog = waitForDialog(15000);
    if (dialog.id == 0) {
        sender.join();
        FAIL() << "no question came: " << session().screenshot("no-question").toStdString();
    }
    const QString text = alertText();
    EXPECT_TRUE(mentions(text, QStringLiteral("Allow JavaScript?"))) << text.toStdString();
    EXPECT_TRUE(mentions(text, QStringLiteral("A 3rd party process is attempting to control Orvia")))
        << text.toStdString();
    // Deny is the default button.
    EXPECT_TRUE(pressReturnIn(dialog));
    sender.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(answer, QStringLiteral("({'----': <'Orvia JavaScript automation is disabled.\\n'>},)"));
    EXPECT_TRUE(waitForPhoto(titleOf(photo), 4, 4.0 / 3.0, 0.1, QStringLiteral("unchanged")));
}

} // namespace
