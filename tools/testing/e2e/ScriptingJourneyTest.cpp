// Automation from another program: a script sent over the session bus (with gdbus, the desktop's own
// D-Bus client) flips the open photo, which the window shows; Ctrl+Z takes the flip back, and the same
// script sent with dbus-send flips it again. Document commands select the left half, fill it white and
// add a false-colour filter that turns the white magenta; Ctrl+Z takes the filter and then the fill
// back. Without the permission preference the program asks first, and Deny leaves the photo alone.
// Another program reads the canvas width and halves it with get and set events; Ctrl+Z brings the
// whole photo back. A script adds a layer from an image file; Ctrl+Z takes it away and Ctrl+Shift+Z
// brings it back with its file's name. The program started again from a terminal with a script hands
// it to the running copy and prints what it printed. Another program reads the kind and fill of a rectangle
// the person drew and turns every graphic of its layer magenta; Ctrl+Z takes it back.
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

    // A document command to the front document: gdbus's printed answer.
    QString sendCommand(const QString &eventID, const QString &parameters, int *status = nullptr) {
        return session().runInWorld(QStringLiteral("gdbus"),
                                    {"call", "--session", "--dest", "com.kestrelloom.Orvia", "--object-path",
                                     "/com/kestrelloom/Orvia", "--method",
                                     "com.kestrelloom.Orvia.Events.HandleEventWithReply", "Orvd", eventID,
                                     parameters},
                                    status);
    }

    // A get or set event: gdbus's printed answer.
    QString sendCore(const QString &eventID, const QString &parameters, int *status = nullptr) {
        return session().runInWorld(QStringLiteral("gdbus"),
                                    {"call", "--session", "--dest", "com.kestrelloom.Orvia", "--object-path",
                                     "/com/kestrelloom/Orvia", "--method",
                                     "com.kestrelloom.Orvia.Events.HandleEventWithReply", "core", eventID,
                                     parameters},
                                    status);
    }
    // The reference of a property of the front document, as gdbus writes it.
    static QString documentProperty(const QString &code) {
        return QStringLiteral("('obj ', <{'key': <''>, 'form': <'prop'>, 'seld': <'%1'>, 'from': <('obj ', "
                              "<{'key': <'documents'>, 'form': <'indx'>, 'seld': <0>, 'from': <('null', "
                              "<''>)>}>)>}>)")
            .arg(code);
    }

    // How much of the picture on screen shows the colour (pixels within a tolerance).
    int pixelsOf(const QString &, const QColor &color) {
        const QImage screen = session().grabSettledScreen();
        if (screen.isNull() || picture.isEmpty()) return 0;
        return e2e::countColor(screen.copy(picture), color, 12);
    }
    // Where the picture shows on screen (the interface around it has white of its own).
    QRect picture;

    // Waits until the window shows at least (or, with `atLeast` false, at most) that many pixels of
    // the colour; screenshot either way.
    bool waitForPixels(const QString &title, const QColor &color, int count, bool atLeast,
                       const QString &shot) {
        int seen = 0;
        const bool met = E2ESession::waitUntil(
            [&] {
                seen = pixelsOf(title, color);
                return atLeast ? seen >= count : seen <= count;
            },
            15000);
        session().screenshot(shot);
        if (!met)
            ADD_FAILURE() << shot.toStdString() << ": " << seen << " pixels of "
                          << color.name().toStdString();
        return met;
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

    // dbus-send, which sends only basic types, sends the same event with its parameters as text in
    // gdbus's form: the photo flips again.
    const QString sent = session().runInWorld(
        QStringLiteral("dbus-send"),
        {"--session", "--print-reply", "--dest=com.kestrelloom.Orvia", "/com/kestrelloom/Orvia",
         "com.kestrelloom.Orvia.Events.HandleEventWithParameterText", "string:sfri", "string:dojs",
         "string:{'----': <'orvia.orderedDocuments()[0].flipCanvasWithDirection_(\"horizontal\"); "
         "\\'again\\''>, 'rout': <true>}"},
        &status);
    EXPECT_EQ(status, 0) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("string \"again\n\""))) << sent.toStdString();
    EXPECT_TRUE(waitForMirroredPhoto(titleOf(photo), 3, QStringLiteral("flipped-by-dbus-send")));
}

TEST_F(ScriptingJourney, AScriptAddsANamedLayerThatUndoTakesAwayAndRedoBringsBackNamed) {
    writePreferences({QStringLiteral("enableScriptRun=true")});
    const QString photo = writeCameraJpeg(QStringLiteral("jetty.jpg"), QSize(1600, 1200), 4);
    const QString stamp = writeCameraJpeg(QStringLiteral("stamp.jpg"), QSize(200, 150), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 4, 4.0 / 3.0, 0.1));
    const QString names = QStringLiteral(
        "orvia.orderedDocuments()[0].layers().map(function (l) { return l.layerName(); }).join('|')");
    // Waits until the script reads these layer names; the last answer either way.
    const auto waitForNames = [&](const QString &expected) {
        QString answer;
        E2ESession::waitUntil(
            [&] {
                answer = sendScript(names);
                return answer == QStringLiteral("({'----': <'%1\\n'>},)").arg(expected);
            },
            15000);
        return answer;
    };

    int status = -1;
    const QString added = sendScript(
        QStringLiteral("orvia.orderedDocuments()[0].addLayerWithImagePath_('%1').layerName()").arg(stamp),
        &status);
    EXPECT_EQ(status, 0) << added.toStdString();
    EXPECT_EQ(added.toStdString(), "({'----': <'stamp.jpg\\n'>},)");
    session().screenshot(QStringLiteral("layer-added-by-script"));

    const X11Display::Window window = session().windowTitled(titleOf(photo));
    ASSERT_TRUE(session().activate(window));
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_EQ(waitForNames(QStringLiteral("jetty")).toStdString(), "({'----': <'jetty\\n'>},)");
    session().screenshot(QStringLiteral("layer-undone"));
    // Redo brings the layer back with the name it was made with.
    session().key(QStringLiteral("ctrl+shift+z"));
    EXPECT_EQ(waitForNames(QStringLiteral("jetty|stamp.jpg")).toStdString(),
              "({'----': <'jetty|stamp.jpg\\n'>},)");
    session().screenshot(QStringLiteral("layer-redone"));
}

TEST_F(ScriptingJourney, AScriptGivenToALaterStartRunsInTheRunningCopyWhichPrintsItsOutput) {
    writePreferences({QStringLiteral("enableScriptRun=true")});
    const QString photo = writeCameraJpeg(QStringLiteral("wharf.jpg"), QSize(1600, 1200), 2);
    ASSERT_TRUE(launchWithPhoto(photo, 2, 4.0 / 3.0, 0.1));

    // From a terminal: the program started again with a script hands it to the running copy, which
    // flips the photo, and prints what the script printed.
    int status = -1;
    const QString printed = session().runInWorld(
        QStringLiteral(ORVIA_E2E_PROGRAM),
        {QStringLiteral("-skrivent"),
         QStringLiteral(
             "orvia.orderedDocuments()[0].flipCanvasWithDirection_('horizontal'); print('flipped')")},
        &status);
    EXPECT_EQ(status, 0) << printed.toStdString();
    EXPECT_EQ(printed.toStdString(), "flipped");
    ASSERT_TRUE(waitForMirroredPhoto(titleOf(photo), 2, QStringLiteral("flipped-from-a-later-start")));

    // A script file that cannot be read: the reason, and exit status 1.
    const QString missing =
        session().runInWorld(QStringLiteral(ORVIA_E2E_PROGRAM),
                             {QStringLiteral("-skrivent"), session().filePath("missing.js")}, &status);
    EXPECT_EQ(status, 1) << missing.toStdString();
    EXPECT_EQ(missing.toStdString(), "Error: Could not read the file.");
    // One running copy still: the later starts ended.
    EXPECT_TRUE(session().isRunning());
}

TEST_F(ScriptingJourney, OrviacliRunsAScriptFileInTheRunningCopyAndPrintsItsOutput) {
    writePreferences({QStringLiteral("enableScriptRun=true")});
    const QString photo = writeCameraJpeg(QStringLiteral("quay.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));

    // From a terminal: orviacli -js with a script file; the running copy flips the photo and the tool
    // prints what the script printed, then its value.
    const QString script = session().filePath(QStringLiteral("flip.js"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "orvia.orderedDocuments()[0].flipCanvasWithDirection_('horizontal'); print('flipped'); 'done'");
    }
    int status = -1;
    const QString printed =
        session().runInWorld(QStringLiteral(ORVIA_E2E_CLI_PROGRAM), {QStringLiteral("-js"), script}, &status);
    EXPECT_EQ(status, 0) << printed.toStdString();
    EXPECT_EQ(printed.trimmed().toStdString(), "flipped\ndone");
    ASSERT_TRUE(waitForMirroredPhoto(titleOf(photo), 1, QStringLiteral("flipped-by-orviacli")));

    // A file that names no image: the message and status 1, and nothing reaches the copy.
    const QString missing = session().runInWorld(QStringLiteral(ORVIA_E2E_CLI_PROGRAM),
                                                 {session().filePath(QStringLiteral("none.png"))}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(missing.trimmed(),
              QStringLiteral("Error: image file does not exist: `%1`.").arg(session().filePath("none.png")));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(ScriptingJourney, CommandsFillASelectionAndAddAFilterAndUndoTakesThemBack) {
    writePreferences({QStringLiteral("enableScriptRun=true")});
    const QString photo = writeCameraJpeg(QStringLiteral("jetty.jpg"), QSize(1600, 1200), 5);
    ASSERT_TRUE(launchWithPhoto(photo, 5, 4.0 / 3.0, 0.1));
    const QString title = titleOf(photo);
    const QColor white(255, 255, 255), magenta(255, 0, 255);
    picture = e2e::findPhoto(session().grabSettledScreen(), session().windowTitled(title).geometry,
                             e2e::photoQuarters(5))
                  .bounds;
    ASSERT_GT(picture.width(), 200) << "the photo shows";
    EXPECT_LT(pixelsOf(title, white), 2000) << "the photo has no white of its own";

    int status = -1;
    // The left half of the photo (canvas y runs up from the bottom), then a white fill of it.
    QString answer = sendCommand("SFrm", "{'Rect': <[<0>, <0>, <800>, <1200>]>}", &status);
    EXPECT_EQ(status, 0) << answer.toStdString();
    answer = sendCommand("Fill", "{'Colr': <[<65535>, <65535>, <65535>]>}", &status);
    EXPECT_EQ(status, 0) << answer.toStdString();
    // The picture is fitted in the window: its left half is a large white area.
    ASSERT_TRUE(waitForPixels(title, white, 40000, true, QStringLiteral("filled-by-command")));

    // A false-colour filter whose light end is magenta, given as a record with a hexadecimal text.
    answer = sendCommand(
        "AFlt",
        "{'Name': <'CIFalseColor'>, 'Prms': <('reco', <{'usrf': <[<'inputColor1'>, <'#ff00ff'>]>}>)>}",
        &status);
    EXPECT_EQ(status, 0) << answer.toStdString();
    EXPECT_TRUE(waitForPixels(title, magenta, 40000, true, QStringLiteral("filter-added")));
    EXPECT_LT(pixelsOf(title, white), 2000) << "the white turned magenta";

    // Ctrl+Z in the window takes the filter back, then the fill.
    const X11Display::Window window = session().windowTitled(title);
    ASSERT_TRUE(session().activate(window));
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForPixels(title, magenta, 2000, false, QStringLiteral("filter-undone")));
    EXPECT_TRUE(waitForPixels(title, white, 40000, true, QStringLiteral("fill-still-there")));
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForPhoto(title, 5, 4.0 / 3.0, 0.1, QStringLiteral("fill-undone")));
}

TEST_F(ScriptingJourney, AnotherProgramReadsAndSetsTheCanvasWidthAndUndoTakesItBack) {
    const QString photo = writeCameraJpeg(QStringLiteral("pier.jpg"), QSize(1600, 1200), 2);
    ASSERT_TRUE(launchWithPhoto(photo, 2, 4.0 / 3.0, 0.1));
    const QString title = titleOf(photo);
    const QString width = documentProperty(QStringLiteral("Wdth"));

    int status = -1;
    QString answer = sendCore("getd", QStringLiteral("{'----': <%1>}").arg(width), &status);
    EXPECT_EQ(status, 0) << answer.toStdString();
    EXPECT_EQ(answer, QStringLiteral("({'----': <1600.0>},)"));
    // Half the width: the canvas keeps the photo's left half where it was.
    answer = sendCore("setd", QStringLiteral("{'----': <%1>, 'data': <800.0>}").arg(width), &status);
    EXPECT_EQ(status, 0) << answer.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("errn"))) << answer.toStdString();
    EXPECT_EQ(sendCore("getd", QStringLiteral("{'----': <%1>}").arg(width)),
              QStringLiteral("({'----': <800.0>},)"));
    session().screenshot(QStringLiteral("half-width-by-event"));
    // Below one pixel is refused and changes nothing.
    answer = sendCore("setd", QStringLiteral("{'----': <%1>, 'data': <0.5>}").arg(width));
    EXPECT_TRUE(answer.contains(QStringLiteral("'errn': <-10000>"))) << answer.toStdString();

    // The change is an ordinary step of the document: Ctrl+Z in its window brings the whole photo back.
    const X11Display::Window window = session().windowTitled(title);
    ASSERT_TRUE(session().activate(window));
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForPhoto(title, 2, 4.0 / 3.0, 0.1, QStringLiteral("width-undone")));
    EXPECT_EQ(sendCore("getd", QStringLiteral("{'----': <%1>}").arg(width)),
              QStringLiteral("({'----': <1600.0>},)"));
}

TEST_F(ScriptingJourney, AnotherProgramRecoloursADrawnRectangleAndUndoTakesItBack) {
    const QString photo = writeCameraJpeg(QStringLiteral("slip.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = titleOf(photo);
    const QRect place = e2e::findPhoto(session().grabSettledScreen(), session().windowTitled(title).geometry,
                                       e2e::photoQuarters(1))
                            .bounds;
    ASSERT_GT(place.width(), 200) << "the photo shows";
    auto at = [&](double fx, double fy) {
        return QPoint(place.left() + int(place.width() * fx), place.top() + int(place.height() * fy));
    };
    const QPoint centre = at(0.3, 0.3);
    const QColor photoThere = session().grabScreen().pixelColor(centre);

    // The person draws a rectangle with the rectangle tool on a new shape layer.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("r"));
    session().drag(at(0.2, 0.2), at(0.4, 0.4));
    QColor drawn;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            drawn = session().grabScreen().pixelColor(centre);
            return !near(drawn, photoThere, 30);
        },
        10000))
        << "no rectangle: " << session().screenshot(QStringLiteral("no-rectangle")).toStdString();
    session().screenshot(QStringLiteral("rectangle-drawn"));

    // Another program names it: the first rectangle of the last (topmost) layer of the front document.
    const QString layer = QStringLiteral(
        "('obj ', <{'key': <'scriptingLayers'>, 'form': <'indx'>, 'seld': <('abso', <'last'>)>, 'from': "
        "<('obj ', "
        "<{'key': <'documents'>, 'form': <'indx'>, 'seld': <0>, 'from': <('null', <''>)>}>)>}>)");
    const QString rectangle =
        QStringLiteral("('obj ', <{'key': <'rectangles'>, 'form': <'indx'>, 'seld': <0>, 'from': <%1>}>)")
            .arg(layer);
    auto propertyOf = [](const QString &code, const QString &owner) {
        return QStringLiteral("('obj ', <{'key': <''>, 'form': <'prop'>, 'seld': <'%1'>, 'from': <%2>}>)")
            .arg(code, owner);
    };
    int status = -1;
    QString answer =
        sendCore("getd", QStringLiteral("{'----': <%1>}").arg(propertyOf("Kind", rectangle)), &status);
    EXPECT_EQ(status, 0) << answer.toStdString();
    EXPECT_EQ(answer, QStringLiteral("({'----': <'Rectangle'>},)"));
    const QString fillQuery = QStringLiteral("{'----': <%1>}").arg(propertyOf("FClr", rectangle));
    const QString fillBefore = sendCore("getd", fillQuery, &status);
    EXPECT_EQ(status, 0) << fillBefore.toStdString();
    EXPECT_TRUE(fillBefore.contains(QStringLiteral("'----': <["))) << fillBefore.toStdString();

    // The fill of every graphic of that layer becomes magenta: the window shows it.
    const QString everyGraphic =
        QStringLiteral(
            "('obj ', <{'key': <'graphics'>, 'form': <'indx'>, 'seld': <('abso', <'all '>)>, 'from': <%1>}>)")
            .arg(layer);
    answer = sendCore("setd",
                      QStringLiteral("{'----': <%1>, 'data': <[<65535>, <0>, <65535>]>}")
                          .arg(propertyOf("FClr", everyGraphic)),
                      &status);
    EXPECT_EQ(status, 0) << answer.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("errn"))) << answer.toStdString();
    const QColor magenta(255, 0, 255);
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return near(session().grabScreen().pixelColor(centre), magenta); }, 10000))
        << "not magenta: " << session().grabScreen().pixelColor(centre).name().toStdString();
    session().screenshot(QStringLiteral("recoloured-by-event"));
    const QString fillAfter = sendCore("getd", fillQuery);
    EXPECT_TRUE(fillAfter.contains(QStringLiteral("<[<65535>, <0>, <65535>, <65535>]>")))
        << fillAfter.toStdString();

    // A colour of two numbers is refused with its reason and changes nothing.
    answer = sendCore(
        "setd", QStringLiteral("{'----': <%1>, 'data': <[<1>, <2>]>}").arg(propertyOf("FClr", rectangle)));
    EXPECT_TRUE(answer.contains(QStringLiteral("'errn': <-10000>"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("Invalid color, must be a list of 3 or 4 integers")))
        << answer.toStdString();
    EXPECT_TRUE(near(session().grabScreen().pixelColor(centre), magenta));

    // The change is an ordinary step of the document: Ctrl+Z in its window brings the colour back.
    const X11Display::Window window = session().windowTitled(title);
    ASSERT_TRUE(session().activate(window));
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(
        E2ESession::waitUntil([&] { return near(session().grabScreen().pixelColor(centre), drawn); }, 10000))
        << "the colour did not come back: " << session().grabScreen().pixelColor(centre).name().toStdString();
    session().screenshot(QStringLiteral("recolouring-undone"));
    EXPECT_EQ(sendCore("getd", fillQuery), fillBefore);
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
