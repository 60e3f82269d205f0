#pragma once

#include "ns/Responder.h"
#include "window/GVFilterCommands.h"
#include "window/GVLayerCommands.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class GVCanvas;
class GVWindowController;

// The document window's commands of the main menu's Layer, Filter and View menus, in the window's
// responder chain right after its controller: the layer commands (on the current or selected layers,
// never on a right-clicked row, since none is clicked while the main menu is open), the Filter
// menu's layer filters and "Last Filter", the zoom steps and full screen that need an item's tag,
// and the canvas's rulers and data-merge palette whichever view has the keyboard. Every item is
// validated (enabled and titled) by the layer commands' rules, the rulers' by the canvas, before its
// menu opens and before its shortcut fires. Main thread.
class GVWindowMenuCommands : public QObject,
                             public ns::Responder,
                             public GVLayerCommandsHost,
                             public GVFilterCommandsHost {
    Q_OBJECT
public:
    explicit GVWindowMenuCommands(GVWindowController *controller);
    ~GVWindowMenuCommands() override;

    // Every action answered here.
    static QStringList actionNames();
    // The window controller's own actions whose items the layer commands' rules enable or title.
    static bool isTitledWindowAction(const QString &action);

    GVLayerCommands *layerCommands() const { return layerCommands_.get(); }
    // The window's canvas view; null when the window shows another kind of canvas.
    GVCanvas *documentCanvas() const;
    GVFilterCommands &filterCommands() { return filterCommands_; }

    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;
    bool validateMenuItem(ns::MenuItem *item) override;

    // ---- GVLayerCommandsHost ----
    std::shared_ptr<GVDocument> commandDocument() const override;
    GVLayersListController *commandLayersList() const override;
    bool endCurrentAccessoryWidgetForAction(const QString &action) override;
    void beginEditingNameForLayer(const std::shared_ptr<GVLayer> &layer) override;
    double canvasScale() const override;
    bool isInFullScreen() const override;

    // ---- GVFilterCommandsHost ----
    std::shared_ptr<GVDocument> filterDocument() const override { return commandDocument(); }
    std::shared_ptr<GVLayer> layerListClickedOrCurrentRow() const override;
    cg::Color frontColor() const override;
    cg::Color backColor() const override;
    void showLayerFiltersForLayer(const std::shared_ptr<GVLayer> &layer, bool showBrowser) override;
    void askToCommitCurrentAccessory() override;
    QString chooseFileForFilterInput(const QString &title, const QString &nameFilter) override;

private:
    QPointer<GVWindowController> controller_;
    std::unique_ptr<GVLayerCommands> layerCommands_;
    GVFilterCommands filterCommands_;
};
