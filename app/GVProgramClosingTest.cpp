// Closing a document window and quitting with unsaved changes: the question, and what each answer
// does to the windows, the documents and their files.

#include "GVProgramTestSupport.h"

#include "ns/Menu.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyCombination>
#include <QTemporaryDir>

namespace {

// Drives the whole program through its menu bar and windows and checks what closing and quitting
// do with unsaved changes. Each test opens documents, puts its prepared answers in an AlertAnswers
// and then sends the command. Afterwards it compares the questions recorded in asked with the
// state of the documents, their windows and their files. The answers must be in place before the
// command is sent, because the questions are asked while it runs. The files live in a temporary
// folder that goes away with the fixture.
class ClosingTest : public ProgramTest {
protected:
    QTemporaryDir folder;
    // An edited document with a file of its own (saved once, then changed).
    std::shared_ptr<GVDocument> openSavedAndEdited(const QString &name) {
        auto document = openUntitled(QSizeF(32, 24));
        EXPECT_TRUE(document->saveToFile(folder.filePath(name), QStringLiteral("com.kestrelloom.orvia"),
                                         ns::Document::SaveOperationType::SaveAs));
        // The change is counted after the save, so the document has both a file and something
        // unsaved to ask about.
        document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
        return document;
    }
    static bool closeThroughMenu() { return menuItem(QStringLiteral("performClose:"))->sendAction(); }
};

TEST_F(ClosingTest, TheQuestionNamesTheDocumentAndOffersSaveDontSaveAndCancel) {
    auto document = openSavedAndEdited(QStringLiteral("Sky.orvia"));
    AlertAnswers alerts({QStringLiteral("Cancel")});
    ASSERT_TRUE(closeThroughMenu());
    // An assertion, not an expectation: the lines below read asked[0], which must exist.
    ASSERT_EQ(alerts.asked.size(), 1);
    EXPECT_TRUE(alerts.asked[0].messageText.contains(QStringLiteral("\u201cSky.orvia\u201d")))
        << alerts.asked[0].messageText.toStdString();
    EXPECT_EQ(alerts.asked[0].buttonTitles,
              (QStringList{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")}));
}

// Each answer of the question asked by File > Close, for a document with a file.
TEST_F(ClosingTest, EachAnswerOfTheCloseQuestion) {
    struct Case {
        const char *answer;
        bool staysOpen;
        bool fileRewritten;
    };
    // Only Cancel leaves the document open and only Save touches the file. Don't Save closes it
    // with the old file in place.
    const Case cases[] = {
        {"Cancel", true, false},
        {"Don't Save", false, false},
        {"Save", false, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case gets its own file (answer0.orvia, answer1.orvia, answer2.orvia), so one case's
        // save cannot change the date another case reads.
        const QString name = QStringLiteral("answer%1.orvia").arg(n++);
        auto document = openSavedAndEdited(name);
        // The file is dated far back: a save dates it now.
        const QDateTime old = QDateTime::currentDateTime().addYears(-1);
        {
            QFile file(folder.filePath(name));
            // QFile sets a file time only on an open file. The enclosing block closes it again
            // before the program writes to the same path.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // A QPointer turns null if closing deletes the window, so the check below takes a deleted
        // window and a hidden one alike as closed.
        QPointer<QWidget> window = windowOf(document);
        AlertAnswers alerts({QString::fromUtf8(c.answer)});
        closeThroughMenu();
        spinEvents(20);
        EXPECT_EQ(alerts.asked.size(), 1);
        EXPECT_EQ(isOpen(document), c.staysOpen);
        EXPECT_EQ(window && window->isVisible(), c.staysOpen);
        if (c.staysOpen) {
            EXPECT_TRUE(document->isDocumentEdited());
        }
        // An untouched file still has the date of a year ago, below the limit of old plus one day.
        // A saved one is dated now, about 364 days above it. The day's margin absorbs rounding of
        // file times.
        EXPECT_EQ(QFileInfo(folder.filePath(name)).lastModified() > old.addDays(1), c.fileRewritten);
        // Only the Cancel case gets here with an open document. It is discarded so that the next
        // case starts without it.
        if (document && isOpen(document))
            GVApplication::sharedApplication()->closeAllDocuments(GVApplication::UnsavedChanges::Discard);
    }
}

TEST_F(ClosingTest, AnUnchangedDocumentClosesWithoutAQuestion) {
    auto document = openUntitled(QSizeF(32, 24), false);
    AlertAnswers alerts;
    closeThroughMenu();
    EXPECT_TRUE(alerts.asked.isEmpty());
    EXPECT_FALSE(isOpen(document));
}

TEST_F(ClosingTest, ASaveThatFailsKeepsTheWindowOpenAndShowsTheError) {
    auto document = openSavedAndEdited(QStringLiteral("Gone.orvia"));
    // The file's folder is taken away: the save cannot write.
    QDir(folder.path()).removeRecursively();
    // Two alerts are expected in this order: the close question, answered Save, then the error
    // report, dismissed with OK.
    AlertAnswers alerts({QStringLiteral("Save"), QStringLiteral("OK")});
    closeThroughMenu();
    EXPECT_TRUE(isOpen(document));
    EXPECT_TRUE(windowOf(document)->isVisible());
    // A failed save must not clear the change, or the next close would lose the work without
    // asking.
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_EQ(alerts.asked.size(), 2);
    EXPECT_EQ(alerts.asked[1].messageText, QStringLiteral("The document could not be saved."));
    EXPECT_FALSE(alerts.asked[1].informativeText.isEmpty());
}

TEST_F(ClosingTest, SavingAnUntitledDocumentAsksWhereAndCancellingThatPanelKeepsItOpen) {
    auto document = openUntitled(QSizeF(32, 24));
    QString proposed;
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &request) {
        proposed = request.proposedName;
        // An empty path stands for a cancelled panel.
        return QString();
    });
    {
        // This block ends the first set of answers before the second is made, so each counts its
        // own questions from zero.
        AlertAnswers alerts({QStringLiteral("Save")});
        closeThroughMenu();
        EXPECT_EQ(alerts.asked.size(), 1) << "a cancelled panel has nothing to report";
    }
    EXPECT_EQ(proposed, QStringLiteral("Untitled"));
    EXPECT_TRUE(isOpen(document));

    const QString path = folder.filePath(QStringLiteral("Chosen.orvia"));
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &) { return path; });
    AlertAnswers alerts({QStringLiteral("Save")});
    closeThroughMenu();
    EXPECT_FALSE(isOpen(document));
    // The document closed because it was really written: the chosen file exists and is not empty.
    EXPECT_TRUE(QFileInfo(path).size() > 0);
}

// The window's close button and Ctrl+W take the same road as File > Close.
TEST_F(ClosingTest, TheCloseButtonAndCtrlWAskToo) {
    // One document serves all three attempts: the first two are cancelled and leave it open for
    // the next, the last lets it go.
    auto document = openUntitled(QSizeF(32, 24));
    {
        AlertAnswers alerts({QStringLiteral("Cancel")});
        windowOf(document)->close();
        EXPECT_EQ(alerts.asked.size(), 1);
        EXPECT_TRUE(isOpen(document));
    }
    {
        AlertAnswers alerts({QStringLiteral("Cancel")});
        EXPECT_TRUE(
            ns::Menu::mainMenu()->performKeyEquivalent(QKeyCombination(Qt::ControlModifier, Qt::Key_W)));
        EXPECT_EQ(alerts.asked.size(), 1);
        EXPECT_TRUE(isOpen(document));
    }
    AlertAnswers alerts({QStringLiteral("Don't Save")});
    EXPECT_TRUE(ns::Menu::mainMenu()->performKeyEquivalent(QKeyCombination(Qt::ControlModifier, Qt::Key_W)));
    EXPECT_FALSE(isOpen(document));
}

// Quit asks about every edited document; Cancel on any of them keeps everything open and running.
TEST_F(ClosingTest, QuitAsksAboutEveryEditedDocument) {
    struct Case {
        QStringList answers;
        int questions;
        bool quits;
    };
    // Two documents are edited, so there are at most two questions, and the first Cancel ends the
    // asking: Cancel alone gives one, Don't Save then Cancel gives two.
    const Case cases[] = {
        {{QStringLiteral("Don't Save"), QStringLiteral("Cancel")}, 2, false},
        {{QStringLiteral("Cancel")}, 1, false},
        {{QStringLiteral("Don't Save"), QStringLiteral("Don't Save")}, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answers.join(',').toStdString());
        // The counter belongs to the fixture and outlives a pass of the loop, so each case sets it
        // back.
        quits = 0;
        auto first = openUntitled(QSizeF(20, 20));
        auto second = openUntitled(QSizeF(20, 20));
        // The unchanged document adds no question, but it must stay or go with the others.
        auto clean = openUntitled(QSizeF(20, 20), false);
        AlertAnswers alerts(c.answers);
        EXPECT_TRUE(
            ns::Menu::mainMenu()->performKeyEquivalent(QKeyCombination(Qt::ControlModifier, Qt::Key_Q)));
        EXPECT_EQ(alerts.asked.size(), c.questions);
        EXPECT_EQ(quits, c.quits ? 1 : 0);
        for (const auto &document : {first, second, clean})
            EXPECT_EQ(isOpen(document), !c.quits);
        if (!c.quits) {
            // Don't Save given for one document counts for nothing once a later question is
            // cancelled: its change is still there.
            EXPECT_TRUE(first->isDocumentEdited());
            EXPECT_TRUE(second->isDocumentEdited());
        }
        GVApplication::sharedApplication()->closeAllDocuments(GVApplication::UnsavedChanges::Discard);
    }
}

TEST_F(ClosingTest, ClosingTheLastDocumentOpensTheStartWindowWhenThePreferenceAsks) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    for (bool preference : {false, true}) {
        SCOPED_TRACE(preference);
        defaults.setBool(preference, QStringLiteral("showStartWindowWhenNoDocumentsOpen"));
        auto document = openUntitled(QSizeF(20, 20), false);
        closeThroughMenu();
        // Lets pending events run before looking, so a start window shown from the event loop is
        // seen too.
        spinEvents(20);
        bool startWindowShown = false;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->inherits("GVStartWindow") && window->isVisible()) {
                startWindowShown = true;
                // Closed here so that it is not left on screen for whatever runs next.
                window->close();
            }
        EXPECT_EQ(startWindowShown, preference);
    }
    // The standard defaults are shared beyond this test. The checks above are expectations, which
    // do not end the test early, so this line is reached even when one fails.
    defaults.removeObjectForKey(QStringLiteral("showStartWindowWhenNoDocumentsOpen"));
}

} // namespace

namespace {

// An image opened from its file, then changed through the Layer menu: closing asks.
TEST_F(ClosingTest, AnOpenedPhotoWithANewLayerAsks) {
    auto source = openUntitled(QSizeF(40, 30), false);
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(
        source->saveToFile(path, QStringLiteral("public.jpeg"), ns::Document::SaveOperationType::SaveTo));
    // The source is closed so that the photo is open only as the document read from its file.
    GVApplication::sharedApplication()->closeAllDocuments(GVApplication::UnsavedChanges::Discard);
    delegate->openFiles({path});
    auto document = GVDocumentController::gvshared().documentForPath(path);
    ASSERT_TRUE(document);
    show(document);
    // Opening alone must not count as a change; otherwise the question below would prove nothing
    // about the new layer.
    EXPECT_FALSE(document->isDocumentEdited());
    ASSERT_TRUE(menuItem(QStringLiteral("addNewLayer:"))->sendAction());
    spinEvents(20);
    // The photo's own layer and the new one.
    EXPECT_EQ(document->layers().size(), 2u);
    EXPECT_TRUE(document->isDocumentEdited());
    AlertAnswers alerts({QStringLiteral("Cancel")});
    EXPECT_TRUE(ns::Menu::mainMenu()->performKeyEquivalent(QKeyCombination(Qt::ControlModifier, Qt::Key_W)));
    EXPECT_EQ(alerts.asked.size(), 1);
    EXPECT_TRUE(isOpen(document));
}

} // namespace
