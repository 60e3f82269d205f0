#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class GVPrefsDockIconImageButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The preferences window. Its panes are shown one at a time; this holds the Halvik pane (the choice of
// the application icon) and the Advanced pane's button that installs or removes the `orvia`
// command-line tool. Main thread.
class GVPreferencesWindowController : public QWidget {
    Q_OBJECT
public:
    static inline const QString TolvarIconName = QStringLiteral("Orvia_512x512.png");
    static inline const QString TahoeIconName = QStringLiteral("OrviaSquircleIconIndexed512.png");
    static inline const QString IconDidChangeNotification =
        QStringLiteral("com.kestrelloom.Orvia8.OrviaIconJailBreakDidChange");

    explicit GVPreferencesWindowController(QWidget *parent = nullptr);
    ~GVPreferencesWindowController() override;
    // The shared window, made on first use.
    static GVPreferencesWindowController *sharedController();

    Q_INVOKABLE void loadHalvikPrefs(QObject *sender);
    Q_INVOKABLE void loadAdvancedPrefs(QObject *sender);
    QString selectedPaneIdentifier() const { return selectedPane_; }

    // ---- Application icon ----
    void updateDockIcons();
    Q_INVOKABLE void dockIconDidChangeAction(QObject *sender);
    // Emits the icon-change signal on the session bus and applies the icon to the running windows.
    static void postDockIconChangeNotification();
    GVPrefsDockIconImageButton *dockIconTolvar() const { return dockIconTolvar_; }
    GVPrefsDockIconImageButton *dockIconTahoe() const { return dockIconTahoe_; }

    // ---- Command-line tool ----
    void updateOrviaInstallButtonState();
    Q_INVOKABLE void installOrviaToolAction(QObject *sender);
    QPushButton *orviaToolInstallButton() const { return orviaToolInstallButton_; }
    QProgressBar *orviaToolInstallProgressSpinner() const { return orviaToolInstallProgressSpinner_; }

private:
    QWidget *makeHalvikPane();
    QWidget *makeAdvancedPane();
    void showPane(const QString &identifier, const QString &title);

    QStackedWidget *panes_ = nullptr;
    QWidget *halvikPane_ = nullptr;
    QWidget *advancedPane_ = nullptr;
    QString selectedPane_;
    bool dockIconsConfigured_ = false;
    GVPrefsDockIconImageButton *dockIconTolvar_ = nullptr;
    GVPrefsDockIconImageButton *dockIconTahoe_ = nullptr;
    QPushButton *orviaToolInstallButton_ = nullptr;
    QProgressBar *orviaToolInstallProgressSpinner_ = nullptr;
};
