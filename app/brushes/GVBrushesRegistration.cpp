#include "brushes/GVBrushesRegistration.h"
#include "brushes/GVBrushPaletteViewController.h"
#include "brushes/GVBrushToolPaletteViewControllers.h"

#include "brushes/GVBitmapLayer+VelocityBrushing.h"
#include "brushes/GVBrushDesignerController.h"
#include "brushes/KLPlotterScriptRegistration.h"
#include "canvas/GVCanvas.h"
#include "document/GVDocument.h"
#include "document/GVMiscDocument.h"
#include "foundation/KLFolders.h"
#include "ns/NotificationCenter.h"
#include "shell/GVAppDelegate.h"
#include "tools/GVCloneAccessory.h"
#include "tools/GVToolsCanvasOperations.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QApplication>
#include <QPointer>

namespace {

// The shown brush of the designer as the window's key handling and tool switcher see it.
class DesignerBrushSettings : public GVBrushSettingsInterface {
public:
    double brushSize() const override { return designer()->brush()->brushSize(); }
    void setBrushSize(double size) override { designer()->brush()->setBrushSize(size); }
    double layerBlendOpacity() const override { return designer()->brush()->layerBlendOpacity(); }
    void setLayerBlendOpacity(double percent) override { designer()->brush()->setLayerBlendOpacity(percent); }

private:
    static GVBrushDesignerController *designer() { return GVBrushDesignerController::sharedBrushDesigner(); }
};

// The tools' canvas operations with the brush size of the designer's shown brush.
class BrushesCanvasOperations : public GVToolsCanvasOperations {
public:
    double brushSize() const override {
        return GVBrushDesignerController::sharedBrushDesigner()->brush()->brushSize();
    }
    void setBrushSize(double size) override {
        GVBrushDesignerController::sharedBrushDesigner()->brush()->setBrushSize(size);
    }
};

int selectedToolOfDocument(const void *object) {
    const auto *document = static_cast<const GVDocument *>(object);
    if (!document) return -1;
    auto controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
    GVToolPaletteController *palette = controller ? controller->paletteController() : nullptr;
    return palette ? int(palette->selectedToolTag()) : -1;
}

} // namespace

void GVBrushesRegister() {
    GVBitmapLayerVelocityBrushing::install();
    // Scripts and plug-ins paint with the plotter engine.
    KLPlotterRegisterScriptClasses();
    GVRegisterBrushPaletteClasses();
    GVRegisterBrushToolPaletteClasses();
    GVCanvas::setSharedToolOperations(std::make_shared<BrushesCanvasOperations>());

    static DesignerBrushSettings settings;
    GVWindowServices::shared().sharedBrush = [] {
        return static_cast<GVBrushSettingsInterface *>(&settings);
    };

    // The clone accessory's marker and preview follow the clone brush.
    GVCloneBrushHooks &clone = GVCloneBrushHooks::shared();
    clone.brushSize = [] {
        return GVBrushDesignerController::sharedBrushDesigner()->cloneBrush()->brushSize();
    };
    clone.brushMask = [] {
        return GVBrushDesignerController::sharedBrushDesigner()->cloneBrush()->brushMask();
    };
    clone.layerBlendOpacity = [] {
        return GVBrushDesignerController::sharedBrushDesigner()->cloneBrush()->layerBlendOpacity();
    };
    clone.observeBrushSize = [](std::function<void()> changed) {
        return QObject::connect(GVBrushDesignerController::sharedBrushDesigner()->cloneBrush().get(),
                                &GVBrushState::brushChanged, std::move(changed));
    };

    GVAppDelegate::hooks().showBrushDesigner = [] {
        QWidget *front = QApplication::activeWindow();
        // The designer shows the brush of the tool selected in the document window in front.
        QPointer<GVCanvas> canvas = front ? front->findChild<GVCanvas *>() : nullptr;
        GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
        designer->selectedToolTagHook = [canvas] { return canvas ? canvas->selectedToolTag() : -1; };
        designer->showForDocument(front);
    };

    // Brush preset files opened from outside: installed in the user's "Brushes" folder by the
    // document, then shown in the designer (the brush library's list is the designer's own later).
    GVMiscDocument::Services &misc = GVMiscDocument::services();
    misc.userBrushesFolder = [] { return KLApplicationSupportSubfolder(QStringLiteral("Brushes")); };
    static GVBrushStatePtr lastOpened;
    misc.loadBrushAtPath = [](const QString &path) {
        lastOpened = GVBrushState::brushWithPath(path);
        // The preset library lists the file too, so its menus offer it at once.
        GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
        if (designer->brushInfo().isEmpty()) designer->loadBrushes();
        if (designer->loadBrushAtPath(path))
            ns::NotificationCenter::defaultCenter().postNotificationName(
                GVBrushDesignerController::BrushDidChangeNotification, designer);
    };
    misc.loadABRBrushesAtPath = [](const QString &path, ns::Error *error) {
        return GVBrushDesignerController::sharedBrushDesigner()->loadABRBrushesAtPath(path, error);
    };
    misc.showBrushDesignerSelectingBrush = [](const QString &name) {
        GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
        if (!designer->selectBrushWithName(name) && lastOpened && lastOpened->brushName() == name) {
            // The shown brush takes the preset's settings and keeps its tool.
            designer->brush()->loadDictionaryRep(lastOpened->dictionaryRep());
            designer->brush()->postChangeNotif();
        }
        designer->showForDocument(QApplication::activeWindow());
    };

    // The shown brush follows the selected tool of the document window in front.
    static bool observing = false;
    if (!observing) {
        observing = true;
        ns::NotificationCenter::defaultCenter().addObserverForName(
            QStringLiteral("GVToolDidChangeNotification"), nullptr, [](const ns::Notification &notification) {
                if (!GVBrushDesignerController::sharedBrushDesignerExists()) return;
                const int tag = selectedToolOfDocument(notification.object());
                if (tag >= 0) GVBrushDesignerController::sharedBrushDesigner()->switchBrushToToolTag(tag);
            });
    }
}
