#include "shell/GVPreferencesWindowController.h"

#include "ae/AppleEvent.h"
#include "foundation/GVPaletteToggleButton.h"
#include "foundation/KLAlert.h"
#include "ns/UserDefaults.h"
#include "shell/GVApplication.h"
#include "shell/GVShellInfo.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QImage iconImage(const QString &name) {
    QImage image(GVResourcesFolder() + QStringLiteral("/images/") + name);
    if (image.isNull()) {
        image = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
    }
    return image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

GVPreferencesWindowController::GVPreferencesWindowController(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("GVPreferencesWindow"));
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(this);
    panes_ = new QStackedWidget(this);
    layout->addWidget(panes_);
    halvikPane_ = makeHalvikPane();
    advancedPane_ = makeAdvancedPane();
    panes_->addWidget(halvikPane_);
    panes_->addWidget(advancedPane_);
}

GVPreferencesWindowController::~GVPreferencesWindowController() = default;

GVPreferencesWindowController *GVPreferencesWindowController::sharedController() {
    static QPointer<GVPreferencesWindowController> shared;
    if (!shared) shared = new GVPreferencesWindowController;
    return shared;
}

QWidget *GVPreferencesWindowController::makeHalvikPane() {
    auto *pane = new QWidget;
    auto *layout = new QHBoxLayout(pane);
    dockIconTolvar_ = new GVPrefsDockIconImageButton(pane);
    dockIconTahoe_ = new GVPrefsDockIconImageButton(pane);
    dockIconTolvar_->setImage(iconImage(TolvarIconName));
    dockIconTahoe_->setImage(iconImage(TahoeIconName));
    for (GVPrefsDockIconImageButton *button : {dockIconTolvar_, dockIconTahoe_}) {
        button->setToolTip(tr("Option click to reset to system default"));
        button->setFixedSize(72, 72);
        layout->addWidget(button);
    }
    return pane;
}

QWidget *GVPreferencesWindowController::makeAdvancedPane() {
    auto *pane = new QWidget;
    auto *layout = new QHBoxLayout(pane);
    orviaToolInstallButton_ = new QPushButton(pane);
    orviaToolInstallProgressSpinner_ = new QProgressBar(pane);
    orviaToolInstallProgressSpinner_->setRange(0, 1);
    orviaToolInstallProgressSpinner_->setTextVisible(false);
    orviaToolInstallProgressSpinner_->setFixedWidth(32);
    orviaToolInstallProgressSpinner_->hide();
    connect(orviaToolInstallButton_, &QPushButton::clicked, this,
            [this] { installOrviaToolAction(orviaToolInstallButton_); });
    layout->addWidget(orviaToolInstallButton_);
    layout->addWidget(orviaToolInstallProgressSpinner_);
    return pane;
}

void GVPreferencesWindowController::showPane(const QString &identifier, const QString &title) {
    selectedPane_ = identifier;
    setWindowTitle(title);
    panes_->setCurrentWidget(identifier == QLatin1String("Halvik") ? halvikPane_ : advancedPane_);
}

void GVPreferencesWindowController::loadHalvikPrefs(QObject *) {
    if (!dockIconsConfigured_) {
        dockIconsConfigured_ = true;
        for (GVPrefsDockIconImageButton *button : {dockIconTolvar_, dockIconTahoe_}) {
            button->setTarget(this);
            button->setAction(QStringLiteral("dockIconDidChangeAction:"));
            button->setBordered(false);
        }
        updateDockIcons();
    }
    showPane(QStringLiteral("Halvik"), tr("Halvik Mode"));
}

void GVPreferencesWindowController::loadAdvancedPrefs(QObject *) {
    updateOrviaInstallButtonState();
    showPane(QStringLiteral("Advanced"), tr("Advanced"));
}

void GVPreferencesWindowController::updateDockIcons() {
    const QString name = ns::UserDefaults::standardUserDefaults().stringForKey("iconJailBreakName");
    dockIconTolvar_->setSelected(name == TolvarIconName);
    dockIconTahoe_->setSelected(name == TahoeIconName);
}

void GVPreferencesWindowController::dockIconDidChangeAction(QObject *sender) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    if (QGuiApplication::keyboardModifiers() & Qt::AltModifier)
        defaults.removeObjectForKey("iconJailBreakName");
    else if (sender == dockIconTolvar_)
        defaults.setObject(TolvarIconName, "iconJailBreakName");
    else if (sender == dockIconTahoe_)
        defaults.setObject(TahoeIconName, "iconJailBreakName");
    updateDockIcons();
    postDockIconChangeNotification();
}

void GVPreferencesWindowController::postDockIconChangeNotification() {
    ae::EventManager::postDistributedNotification(IconDidChangeNotification);
    if (auto *app = GVApplication::sharedApplication()) app->updateTahoeIcon();
}

void GVPreferencesWindowController::updateOrviaInstallButtonState() {
    orviaToolInstallButton_->setText(GVApplication::orviaToolIsInstalled()
                                         ? tr("Uninstall `orvia` Command Line Tool")
                                         : tr("Install `orvia` Command Line Tool"));
}

void GVPreferencesWindowController::installOrviaToolAction(QObject *) {
    orviaToolInstallButton_->setEnabled(false);
    orviaToolInstallProgressSpinner_->setRange(0, 0);
    orviaToolInstallProgressSpinner_->show();
    const bool installed = GVApplication::orviaToolIsInstalled();
    QPointer<GVPreferencesWindowController> self(this);
    auto completion = [self, installed](bool success, const ns::Error &error) {
        if (!self) return;
        self->orviaToolInstallButton_->setEnabled(true);
        self->orviaToolInstallProgressSpinner_->setRange(0, 1);
        self->orviaToolInstallProgressSpinner_->hide();
        self->updateOrviaInstallButtonState();
        if (success) return;
        KLAlert alert;
        alert.setMessageText(installed ? tr("Tool Uninstall Failed") : tr("Tool Install Failed"));
        alert.setInformativeText(error.localizedDescription());
        alert.runModal();
    };
    if (installed)
        GVApplication::uninstallOrviaToolWithCompletionHandler(completion);
    else
        GVApplication::installOrviaToolWithCompletionHandler(completion);
}
