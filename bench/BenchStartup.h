#pragma once

// The start of the benchmarks that run the program's own windows (they link orvia_startup).

#include "GVStartup.h"
#include "document/GVDocument.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"

#include <QSizeF>
#include <memory>

// Makes the program's start-up registrations and registers its preferences (the wide scrolling
// margin, layers scaled while they are composited below zoom 1 ...), then answers a new document of
// the canvas size with its window controllers.
inline std::shared_ptr<GVDocument> benchStartupDocument(QSizeF canvasSize) {
    GVRegisterAtStartup();
    ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
    auto document = GVDocument::create();
    document->makeWindowControllers();
    document->setCanvasSize(canvasSize);
    return document;
}
