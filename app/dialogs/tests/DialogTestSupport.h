#pragma once

#include "../../window/tests/WindowTestSupport.h"

#include "dialogs/GVDialogs.h"
#include "foundation/KLAlert.h"
#include "ns/PopUpButton.h"
#include "ns/Sheet.h"
#include "ns/Window.h"
#include "window/GVWindowController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QApplication>
#include <QStringList>
#include <gtest/gtest.h>

// A document of the size with one bitmap layer in a real document window over a fake canvas, with
// the dialogs installed.
struct DocumentWindowFixture {
    Modifiers noModifiers;
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    FakeCanvas *canvas = nullptr;
    std::shared_ptr<GVWindowController> controller;
    ns::ScreenOverride screen{QRectF(0, 0, 2560, 1440), QRectF(0, 25, 2560, 1415), 1};

    explicit DocumentWindowFixture(QSizeF size = QSizeF(1000, 500), double dpi = 72) {
        resetWindowTestState();
        ns::setScreenOverrideForTesting([this] { return screen; });
        GVRegisterWindowClasses();
        GVInstallDialogs();
        document = GVDocument::create();
        GVWindowController::setCanvasFactory([this](GVWindowController *, QWidget *parent) {
            auto made = std::make_shared<FakeCanvas>();
            canvas = made.get();
            return GVWindowCanvas{new QWidget(parent), made, {}, {}};
        });
        document->setCanvasSize(size);
        document->setDpi(QSizeF(dpi, dpi));
        layer = GVBitmapLayer::layerWithSize(size, document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        document->undoManager()->removeAllActions();
    }
    ~DocumentWindowFixture() {
        controller.reset();
        document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        ns::setScreenOverrideForTesting(nullptr);
        GVWindowServices::shared().reset();
        clearStoredPaletteSettings();
    }
    QWidget *window() const { return controller->window(); }
};

// Answers alerts automatically and records them: each alert takes the next planned answer (the first
// button when none is left).
struct AlertRecorder {
    struct Seen {
        QString message, informative;
        QStringList buttons;
    };
    std::vector<Seen> seen;
    std::vector<int> answers;
    KLAlert::Responder previous;
    AlertRecorder() {
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            seen.push_back({request.messageText, request.informativeText, request.buttonTitles});
            KLAlert::Response response;
            if (!answers.empty()) {
                response.modalResponse = answers.front();
                answers.erase(answers.begin());
            }
            return response;
        });
    }
    ~AlertRecorder() { KLAlert::setAutomaticResponder(previous); }
    QString lastInformative() const { return seen.empty() ? QString() : seen.back().informative; }
    QString lastMessage() const { return seen.empty() ? QString() : seen.back().message; }
};

// Chooses the item of the tag in a pop-up button as the user would.
inline void choose(ns::PopUpButton *popup, qint64 tag) {
    ASSERT_TRUE(popup->selectItemWithTag(tag));
    emit popup->activated(popup->selectedItem());
}

// Types the value into a number field and ends the editing as the user would.
inline void commit(KLPaletteNumberTextField *field, double value) {
    field->setDoubleValue(value);
    emit field->editingFinished();
}
