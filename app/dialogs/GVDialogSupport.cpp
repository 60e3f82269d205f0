#include "dialogs/GVDialogSupport.h"

#include "document/GVDocument.h"
#include "window/GVWindowController.h"

#include <QLocale>

QWidget *GVWindowForSheet(GVDocument &document) {
    auto controller = std::dynamic_pointer_cast<ns::WindowController>(document.windowController());
    return controller ? controller->window() : nullptr;
}

GVToolPaletteController *GVPaletteControllerForDocument(GVDocument &document) {
    auto controller = std::dynamic_pointer_cast<GVWindowController>(document.windowController());
    return controller ? controller->paletteController() : nullptr;
}

QString GVPixelSizeText(qint64 width, qint64 height) {
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return QStringLiteral("%1 × %2 px, %3 pixels")
        .arg(width)
        .arg(height)
        .arg(locale.toString(width * height));
}

unsigned long GVSupportedSizeUnit(qint64 storedUnit) {
    return storedUnit >= 0 && storedUnit <= 2 ? static_cast<unsigned long>(storedUnit) : 0;
}
