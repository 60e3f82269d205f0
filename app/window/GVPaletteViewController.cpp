/*
 * Makes tool palettes by class name from a table of factories and gives them their shared base.
 * When no factory yields a palette, a plain base object marked as a placeholder stands in and
 * shows just its title. loadView builds the root view and registers the observers for palette
 * settings and theme, so these do not run before the view is loaded. The document and canvas in
 * use are found through the tool palette controller.
 */
#include "window/GVPaletteViewController.h"

#include "document/GVDocument.h"
#include "ns/NotificationCenter.h"
#include "shell/GVUI.h"
#include "window/GVToolPaletteController.h"
#include "window/GVToolPaletteView.h"

#include <QLabel>
#include <QVBoxLayout>

const QString GVWindowPaletteSettingDidChangeNotification =
    QStringLiteral("GVWindowPaletteSettingDidChangeNotification");

namespace {

// A static inside a function is built on first use, so a class may register during static
// initialisation, whatever the order of the source files.
std::map<QString, GVPaletteViewController::Factory> &factories() {
    static std::map<QString, GVPaletteViewController::Factory> table;
    return table;
}

} // namespace

GVPaletteViewController::GVPaletteViewController(QObject *parent) : ns::ViewController(parent) {}

GVPaletteViewController::~GVPaletteViewController() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void GVPaletteViewController::registerPaletteClass(const QString &className, Factory factory) {
    // Registering a name again replaces its earlier factory.
    factories()[className] = std::move(factory);
}

void GVPaletteViewController::unregisterPaletteClass(const QString &className) {
    factories().erase(className);
}

bool GVPaletteViewController::hasPaletteClass(const QString &className) {
    return factories().count(className) > 0;
}

GVPaletteViewController *GVPaletteViewController::paletteViewControllerWithDocument(
    const QString &className, const std::shared_ptr<GVDocument> &document, const QString &placeholderTitle) {
    GVPaletteViewController *palette = nullptr;
    auto it = factories().find(className);
    // A missing name, an empty factory and a factory that returns null all lead to the
    // placeholder, so callers get an object in each case.
    if (it != factories().end() && it->second) palette = it->second();
    if (!palette) {
        palette = new GVPaletteViewController;
        palette->placeholder_ = true;
        palette->placeholderTitle_ = placeholderTitle;
    }
    // Set before the view is first loaded, because loadView uses it as the root's object name.
    palette->className_ = className;
    palette->setDocument(document);
    return palette;
}

void GVPaletteViewController::setPaletteController(GVToolPaletteController *controller) {
    paletteController_ = controller;
}

std::shared_ptr<GVDocument> GVPaletteViewController::currentDocument() const {
    // A document that is closing is passed over in favour of the controller's current one. Without
    // a controller the answer is null.
    if (auto doc = document(); doc && !doc->isClosing()) return doc;
    return paletteController_ ? paletteController_->currentDocument() : nullptr;
}

GVPaletteCanvas *GVPaletteViewController::currentCanvas() const {
    return paletteController_ ? paletteController_->currentCanvas() : nullptr;
}

void GVPaletteViewController::loadView() {
    auto *root = new GVToolPaletteView;
    root->setObjectName(className_.isEmpty() ? QStringLiteral("GVToolPaletteView") : className_);
    if (placeholder_) {
        // A palette whose class has not come yet: its title and nothing else.
        auto *layout = new QVBoxLayout(root);
        auto *title = new QLabel(placeholderTitle_, root);
        title->setObjectName(QStringLiteral("paletteTitle"));
        layout->addWidget(title);
        layout->addStretch();
        root->setPaletteTitle(title);
    }
    root->setPaletteDelegate(this);
    setView(root);
    auto &center = ns::NotificationCenter::defaultCenter();
    center.addObserver(this, GVWindowPaletteSettingDidChangeNotification, nullptr,
                       [this](const ns::Notification &) { windowPaletteSettingsChanged(); });
    center.addObserver(this, GVUIThemeDidChangeNotification, nullptr,
                       [this](const ns::Notification &) { viewDidChangeEffectiveAppearance(nullptr); });
}

void GVPaletteViewController::jettison() {
    // The handlers capture this object, so they are removed here and a discarded palette that
    // still exists no longer reacts. The destructor does the same for palettes that were never
    // jettisoned.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    jettisoned_ = true;
}
