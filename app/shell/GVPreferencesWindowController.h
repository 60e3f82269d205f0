#pragma once

#include "ns/NotificationCenter.h"
#include "ns/Toolbar.h"

#include <QHash>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class GVPrefsDockIconImageButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QDialog;
namespace ns {
class ColorWell;
class PopUpButton;
class MenuItem;
} // namespace ns

// The hot key's stored form: the platform key code and modifier mask (256 Command, 512 Shift, 2048
// Option, 4096 Control) of a key combination; Command is Ctrl here. Invalid combinations give
// keyCode -1.
QVariantMap GVHotKeyComboFromKeySequence(const QKeySequence &sequence);
QKeySequence GVKeySequenceFromHotKeyCombo(const QVariantMap &combo);

// The preferences window: a toolbar of panes with an animated switch, controls bound to the
// preferences ("values." + key), pop-ups whose items and stored values it builds, the profile menu,
// the hot-key sheet, restart notices, the hidden "fussy" list, the application icon choice and the
// command-line tool button. One per process. Main thread.
class GVPreferencesWindowController : public QWidget, public ns::ToolbarDelegate {
    Q_OBJECT
public:
    static inline const QString TolvarIconName = QStringLiteral("Orvia_512x512.png");
    static inline const QString TahoeIconName = QStringLiteral("OrviaSquircleIconIndexed512.png");
    static inline const QString IconDidChangeNotification =
        QStringLiteral("com.kestrelloom.Orvia8.OrviaIconJailBreakDidChange");

    explicit GVPreferencesWindowController(QWidget *parent = nullptr);
    ~GVPreferencesWindowController() override;
    static GVPreferencesWindowController *sharedController();
    static GVPreferencesWindowController *sharedPreferencesController() { return sharedController(); }

    // Centres the window once, brings it forward; with Option held opens the hidden pane.
    void show();

    // ---- Panes ----
    Q_INVOKABLE void loadGeneralPrefs(QObject *sender);
    Q_INVOKABLE void loadAppearancePrefs(QObject *sender);
    Q_INVOKABLE void loadGuidesPrefs(QObject *sender);
    Q_INVOKABLE void loadAdvancedPrefs(QObject *sender);
    Q_INVOKABLE void loadFussyPrefs(QObject *sender);
    Q_INVOKABLE void loadHalvikPrefs(QObject *sender);
    Q_INVOKABLE void loadHotkeyPrefs(QObject *sender);
    Q_INVOKABLE void loadHidenPrefs(QObject *sender);
    Q_INVOKABLE void loadHiddenSuperFussyPrefs(QObject *sender);
    // The animated switch; requests during a switch are coalesced and the last one runs 0.2 s later.
    void loadPrefsView(QWidget *pane);
    QWidget *currentPane() const { return currentPane_; }
    QString selectedPaneIdentifier() const { return selectedPane_; }
    static bool isSwitchingPanes();
    ns::Toolbar *toolbar() const { return toolbar_; }
    QWidget *pane(const QString &name) const { return panes_.value(name); }

    // ToolbarDelegate
    ns::ToolbarItem *itemForItemIdentifier(ns::Toolbar *toolbar, const QString &identifier,
                                           bool willBeInserted) override;
    QStringList defaultItemIdentifiers(ns::Toolbar *toolbar) override;
    QStringList selectableItemIdentifiers(ns::Toolbar *toolbar) override {
        return defaultItemIdentifiers(toolbar);
    }

    // ---- Controls ----
    Q_INVOKABLE void updateMojaveAppearanceAction(QObject *sender);
    Q_INVOKABLE void tabBehaviorChangeAction(QObject *sender);
    Q_INVOKABLE void autosaveBehaviorChangeAction(QObject *sender);
    Q_INVOKABLE void defaultWorkingColorSpacePopUpButtonChanged(QObject *sender);
    Q_INVOKABLE void rendererPopUpButtonChanged(QObject *sender);
    Q_INVOKABLE void backingPopUpButtonChanged(QObject *sender);
    Q_INVOKABLE void fullScreenBackgroundColorChanged(QObject *sender);
    Q_INVOKABLE void colorSpacePopUpDidChangeAction(QObject *sender);
    Q_INVOKABLE void colorSpacePopUpFullPathDidChangeAction(QObject *sender);
    Q_INVOKABLE void fussyCheckboxClicked(QObject *sender);
    // The beta channel switch: stores "updateChannelBeta" from the checkbox and checks for updates
    // at once.
    Q_INVOKABLE void toggleBetaUpdatesAction(QObject *sender);
    // Shows the beta checkbox only when a feed address ("updateFeedURL") is set, on when
    // "updateChannelBeta" is on.
    void updateBetaUpdatesButton();
    QCheckBox *checkForBetaUpdatesButton() const { return checkForBetaUpdatesButton_; }
    Q_INVOKABLE void cancel(QObject *sender);
    // Asks first, then resets through the application (open documents are reviewed); never ends the
    // process at once.
    Q_INVOKABLE void resetPrefences(QObject *sender);
    void loadColorProfilesToPopup();
    void buildFussyPrefsView();
    void updateTabsBehaviorAvailability();
    void updateLGPaletteAvailability();
    void updatePrefs();

    ns::PopUpButton *mojaveAppearancePopUp() const { return mojaveAppearancePopUp_; }
    ns::PopUpButton *canvasLayoutPopUp() const { return canvasLayoutPopUp_; }
    ns::PopUpButton *tabsBehaviorPopup() const { return tabsBehaviorPopup_; }
    QLabel *tabsDisabledWarningTextField() const { return tabsDisabledWarningTextField_; }
    ns::PopUpButton *autosaveBehaviorOptions() const { return autosaveBehaviorOptions_; }
    ns::PopUpButton *defaultWorkingColorSpacePopUpButton() const {
        return defaultWorkingColorSpacePopUpButton_;
    }
    ns::PopUpButton *defaultColorSpacePopUpButton() const { return defaultColorSpacePopUpButton_; }
    ns::PopUpButton *rendererPopUpButton() const { return rendererPopUpButton_; }
    ns::PopUpButton *backingPopUpButton() const { return backingPopUpButton_; }
    ns::ColorWell *backgroundColorWell() const { return backgroundColorWell_; }
    QCheckBox *liquidGlassPalettesButton() const { return liquidGlassButton_; }
    QCheckBox *showPixelGridCheckbox() const { return showPixelGridCheckbox_; }
    QLabel *fullScreenHotKeyDescriptionField() const { return hotKeyDescription_; }
    int fussyLabelCount() const { return fussyLabelCount_; }

    // ---- Hot-key sheet ----
    Q_INVOKABLE void hitSetFullScreenHotKey(QObject *sender);
    // The sheet's editor (while it is up), for tests and the sheet itself.
    QKeySequenceEdit *hotKeyEditor() const { return hotKeyEditor_; }
    void hotKeySheetDidEndWithReturnCode(int code);
    bool inSheet() const { return inSheet_; }

    // ---- Application icon ----
    void updateDockIcons();
    Q_INVOKABLE void dockIconDidChangeAction(QObject *sender);
    static void postDockIconChangeNotification();
    GVPrefsDockIconImageButton *dockIconTolvar() const { return dockIconTolvar_; }
    GVPrefsDockIconImageButton *dockIconTahoe() const { return dockIconTahoe_; }

    // ---- Command-line tool ----
    void updateOrviaInstallButtonState();
    Q_INVOKABLE void installOrviaToolAction(QObject *sender);
    QPushButton *orviaToolInstallButton() const { return orviaToolInstallButton_; }
    QProgressBar *orviaToolInstallProgressSpinner() const { return orviaToolInstallProgressSpinner_; }

    // The keyboard modifiers the window acts on (the real ones unless a test sets them).
    static Qt::KeyboardModifiers modifierFlags();
    static void setModifierFlagsForTesting(std::optional<Qt::KeyboardModifiers> flags);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *makePane(const QString &name, int height);
    void buildGeneralPane();
    void buildAppearancePane();
    void buildAdvancedPane();
    void buildFiddlyPane();
    void buildHalvikPane();
    void buildHotkeyPane();
    void observeDefaults();
    void showPane(const QString &identifier, const QString &title, bool selectsToolbarItem = true);

    ns::Toolbar *toolbar_ = nullptr;
    QWidget *content_ = nullptr;
    QHash<QString, QWidget *> panes_;
    QPointer<QWidget> currentPane_;
    QPointer<QWidget> pendingPane_;
    QString selectedPane_;
    bool centred_ = false;
    bool dockIconsConfigured_ = false;
    bool inSheet_ = false;
    int fussyLabelCount_ = 0;
    bool fussyBuilt_ = false;
    bool autosaveAlertShown_ = false;
    std::vector<ns::ObserverToken> observers_;

    ns::PopUpButton *mojaveAppearancePopUp_ = nullptr;
    ns::PopUpButton *canvasLayoutPopUp_ = nullptr;
    ns::PopUpButton *tabsBehaviorPopup_ = nullptr;
    QLabel *tabsDisabledWarningTextField_ = nullptr;
    ns::PopUpButton *autosaveBehaviorOptions_ = nullptr;
    ns::PopUpButton *defaultWorkingColorSpacePopUpButton_ = nullptr;
    ns::PopUpButton *defaultColorSpacePopUpButton_ = nullptr;
    ns::PopUpButton *rendererPopUpButton_ = nullptr;
    QLabel *rendererLabel_ = nullptr;
    ns::PopUpButton *backingPopUpButton_ = nullptr;
    QLabel *backingLabel_ = nullptr;
    ns::ColorWell *backgroundColorWell_ = nullptr;
    QCheckBox *liquidGlassButton_ = nullptr;
    QCheckBox *checkForBetaUpdatesButton_ = nullptr;
    QCheckBox *showPixelGridCheckbox_ = nullptr;
    QLabel *hotKeyDescription_ = nullptr;
    QLabel *fussyRestartRequiredLabel_ = nullptr;
    QCheckBox *fussyProtoCheckbox_ = nullptr;
    QPointer<QDialog> hotKeySheet_;
    QPointer<QKeySequenceEdit> hotKeyEditor_;
    GVPrefsDockIconImageButton *dockIconTolvar_ = nullptr;
    GVPrefsDockIconImageButton *dockIconTahoe_ = nullptr;
    QPushButton *orviaToolInstallButton_ = nullptr;
    QProgressBar *orviaToolInstallProgressSpinner_ = nullptr;
};
