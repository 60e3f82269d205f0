#pragma once

// The whole program in a test: the defaults and registrations main() makes, the application object,
// its delegate with the main menu, and document windows opened as the program opens them. Alerts are
// answered by the test.

#include "GVProgram.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/KLAlert.h"
#include "ns/Menu.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "window/GVWindowController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The delegate of the test process, made once as main() makes it (menus built).
inline GVAppDelegate *programDelegate() {
    static GVAppDelegate *delegate = [] {
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        GVAppDelegate::setupDefaults(defaults);
        GVRegisterProgram();
        auto *made = new GVAppDelegate(defaults, qApp);
        made->applicationWillFinishLaunching();
        return made;
    }();
    return delegate;
}

inline void spinEvents(int milliseconds = 50) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Answers the alerts in order with the buttons of these titles ("Cancel" once the list is used up)
// and keeps what each alert asked.
struct AlertAnswers {
    QStringList answers;
    QList<KLAlert::Request> asked;
    KLAlert::Responder previous;
    explicit AlertAnswers(QStringList titles = {}) : answers(std::move(titles)) {
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            asked << request;
            const QString wanted = answers.isEmpty() ? QStringLiteral("Cancel") : answers.takeFirst();
            const int index = int(request.buttonTitles.indexOf(wanted));
            return KLAlert::Response{KLAlert::FirstButtonReturn + std::max(index, 0), false};
        });
    }
    ~AlertAnswers() { KLAlert::setAutomaticResponder(previous); }
    QStringList messages() const {
        QStringList texts;
        for (const KLAlert::Request &request : asked)
            texts << request.messageText;
        return texts;
    }
};

// Each test starts with the program launched and no document open, and ends with every document
// closed without a question and the hooks it set cleared.
class ProgramTest : public ::testing::Test {
protected:
    GVAppDelegate *delegate = nullptr;
    int quits = 0;

    void SetUp() override {
        delegate = programDelegate();
        GVAppDelegate::commandHooks().terminate = [this] { ++quits; };
    }
    void TearDown() override {
        ns::setKeyWindowOverride(nullptr);
        if (auto *app = GVApplication::sharedApplication())
            app->closeAllDocuments(GVApplication::UnsavedChanges::Discard);
        GVAppDelegate::commandHooks().terminate = {};
        GVAppDelegate::commandHooks().runOpenPanel = {};
        GVDocument::setSavePanelRunner({});
        spinEvents(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static GVWindowController *controllerOf(const std::shared_ptr<GVDocument> &document) {
        return document ? dynamic_cast<GVWindowController *>(document->windowController().get()) : nullptr;
    }
    static QWidget *windowOf(const std::shared_ptr<GVDocument> &document) {
        GVWindowController *controller = controllerOf(document);
        return controller ? controller->window() : nullptr;
    }
    // The document window's title as the window system shows it (the modified mark resolved).
    static QString shownTitleOf(const std::shared_ptr<GVDocument> &document) {
        QWidget *window = windowOf(document);
        return window && window->windowHandle() ? window->windowHandle()->title() : QString();
    }
    // A new untitled document of the size, shown in its window, which becomes the key window of the
    // responder chain. `edited` leaves it with its change (as the program makes it), else unedited.
    std::shared_ptr<GVDocument> openUntitled(QSizeF size, bool edited = true) {
        auto document = GVDocumentController::gvshared().makeUntitledDocumentWithSize(size);
        if (!document) return nullptr;
        if (!edited) document->updateChangeCount(ns::Document::ChangeType::ChangeCleared);
        show(document);
        return document;
    }
    void show(const std::shared_ptr<GVDocument> &document) {
        if (auto *app = GVApplication::sharedApplication()) app->showDocument(document);
        ns::setKeyWindowOverride(windowOf(document));
        spinEvents(20);
    }
    static bool isOpen(const std::shared_ptr<GVDocument> &document) {
        const auto &open = GVDocumentController::gvshared().documents();
        return std::find(open.begin(), open.end(), document) != open.end() && !document->isClosed();
    }
    // The item of the main menu with the action (and tag), validated as before its menu opens.
    static ns::MenuItem *menuItem(const QString &action, qint64 tag = 0) {
        ns::Menu *main = ns::Menu::mainMenu();
        if (!main) return nullptr;
        for (ns::MenuItem *item : main->allItems())
            if (item->actionName() == action && (tag == 0 || item->tag() == tag)) {
                if (ns::Menu *menu = item->menu()) menu->updateItems();
                return item;
            }
        return nullptr;
    }
};
