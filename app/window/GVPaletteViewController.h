#pragma once

#include "ns/ViewController.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class GVDocument;
class GVGraphic;
class GVPaletteCanvas;
class GVToolPaletteController;

extern const QString GVWindowPaletteSettingDidChangeNotification;

// The base of every option palette and inspector the tool palette shows in its option area, one at a
// time. It gives each a document, the way to the tool palette controller and the canvas, and the
// hooks the palette controller calls: the four load hooks (will-unload on the old, will-load on the
// new, the swap, did-unload on the old, did-load on the new), key appearance, theme changes, front
// window changes and jettison. The root view is a GVToolPaletteView whose palette delegate is the
// controller. Main thread.
//
// Palettes are made only through paletteViewControllerWithDocument of the registry below, by class
// name: the classes of later subsystems register their factories at start-up, and a name without a
// factory makes a placeholder (this base with the palette's title and no controls).
class GVPaletteViewController : public ns::ViewController {
    Q_OBJECT
public:
    explicit GVPaletteViewController(QObject *parent = nullptr);
    ~GVPaletteViewController() override;

    using Factory = std::function<GVPaletteViewController *()>;
    // Registers the factory of a palette class; a second registration replaces the first.
    static void registerPaletteClass(const QString &className, Factory factory);
    static void unregisterPaletteClass(const QString &className);
    static bool hasPaletteClass(const QString &className);
    // A new palette of the class (a placeholder titled `placeholderTitle` when the class has no
    // factory) given the document (may be null).
    static GVPaletteViewController *
    paletteViewControllerWithDocument(const QString &className, const std::shared_ptr<GVDocument> &document,
                                      const QString &placeholderTitle = {});

    QString className() const { return className_; }
    bool isPlaceholder() const { return placeholder_; }

    // The weak document; null for the floating palette's palettes, which follow the front document.
    std::shared_ptr<GVDocument> document() const { return document_.lock(); }
    void setDocument(const std::shared_ptr<GVDocument> &document) { document_ = document; }
    bool wantsLiquidGlassMetrics() const { return wantsLiquidGlassMetrics_; }
    void setWantsLiquidGlassMetrics(bool flag) { wantsLiquidGlassMetrics_ = flag; }

    // The tool palette controller that shows this palette: set by the controller that made it.
    virtual GVToolPaletteController *paletteController() const { return paletteController_; }
    void setPaletteController(GVToolPaletteController *controller);
    virtual std::shared_ptr<GVDocument> currentDocument() const;
    virtual GVPaletteCanvas *currentCanvas() const;

    // Hooks; the base does nothing (drawRect answers NO: nothing drawn into the overlay).
    virtual void resetCursorRectsInCanvas(GVPaletteCanvas *) {}
    virtual bool drawRectInSurfaceForCanvas(QRectF, GVPaletteCanvas *) { return false; }
    virtual void viewDidChangeEffectiveAppearance(QObject * /*sender*/) {}
    Q_INVOKABLE void viewDidChangeEffectiveAppearanceSlot(QObject *sender) {
        viewDidChangeEffectiveAppearance(sender);
    }
    virtual void updateKeyAppearance(double /*alpha*/) {}
    virtual void willLoadInPalette() {}
    virtual void didLoadInPalette() {}
    virtual void willUnloadInPalette() {}
    virtual void didUnloadInPalette() {}
    virtual void frontWindowChanged() {}
    virtual void windowPaletteSettingsChanged() {}
    // Stops every notification the palette observes; overrides unbind their own first.
    virtual void jettison();
    bool isJettisoned() const { return jettisoned_; }

    // What some palettes answer to the palette controller's per-tool updates (Part of the selection,
    // erase, touch-up, brush, blur-and-sharpen and red-eye palettes); the base does nothing.
    virtual void updateButtonStatesForSelectedTool() {}

    // What the shape palette asks of the text palette it embeds (the text palette answers them; the
    // base does nothing): set up the font controls once, show a graphic's text style, follow the
    // current document's font size.
    virtual void setupFontStuff() {}
    virtual void updatePaletteForGraphic(const std::shared_ptr<GVGraphic> & /*graphic*/) {}
    virtual void updateFontSizeForCurrentDocument() {}

protected:
    // Makes a GVToolPaletteView root (with the placeholder's title), becomes its palette delegate
    // and observes the palette-setting and theme notifications.
    void loadView() override;

private:
    QString className_;
    bool placeholder_ = false;
    QString placeholderTitle_;
    std::weak_ptr<GVDocument> document_;
    QPointer<GVToolPaletteController> paletteController_;
    bool wantsLiquidGlassMetrics_ = false;
    bool jettisoned_ = false;
};
