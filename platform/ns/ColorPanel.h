#pragma once

#include "ns/Control.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QColorDialog;

namespace ns {

class ColorWell;

inline const QString ColorPanelColorDidChangeNotification =
    QStringLiteral("NSColorPanelColorDidChangeNotification");

// The application's shared colour panel: a modeless colour dialog made on first use. A colour the
// user picks goes to the active colour well when there is one, else as the action "changeColor:"
// (sender: the panel) to the panel's target or through the responder chain; every change posts
// ColorPanelColorDidChangeNotification with the panel as object. Main thread.
class ColorPanel : public QObject {
    Q_OBJECT
public:
    static ColorPanel *sharedColorPanel();
    static bool sharedColorPanelExists();

    QColor color() const;
    // Sets the panel's colour without sending the action (the notification is posted).
    void setColor(const QColor &color);
    bool showsAlpha() const;
    void setShowsAlpha(bool flag);

    bool isVisible() const;
    void orderFront();
    void close();
    // The panel's window (for placing it).
    QWidget *window() const;

    QObject *target() const { return target_; }
    void setTarget(QObject *target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString &action) { action_ = action; }
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool flag) { continuous_ = flag; }

    // The well the panel edits, or null.
    ColorWell *activeWell() const { return activeWell_; }

private:
    friend class ColorWell;
    ColorPanel();
    ~ColorPanel() override;
    void setActiveWell(ColorWell *well);
    void colorPicked(const QColor &color);

    QPointer<QColorDialog> dialog_;
    QPointer<QObject> target_;
    QString action_ = QStringLiteral("changeColor:");
    QPointer<ColorWell> activeWell_;
    bool continuous_ = true;
    bool settingColor_ = false;
};

// The plain colour well: shows its colour; clicking it activates it (the shared colour panel comes
// forward and edits it) or, when active, deactivates it. A colour from the panel sets the well's
// colour and sends its action. The colour is the well's user property (bindable as "value").
// Main thread.
class ColorWell : public QWidget, public TargetAction {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged USER true)
public:
    explicit ColorWell(QWidget *parent = nullptr);
    ~ColorWell() override;

    QColor color() const { return color_; }
    void setColor(const QColor &color);

    bool isActive() const { return active_; }
    // Makes the shared panel edit this well (it takes the well's colour); an exclusive activation
    // deactivates the well that was active.
    void activate(bool exclusive = true);
    void deactivate();
    bool isBordered() const { return bordered_; }
    void setBordered(bool flag);

    // Takes the colour of the sender (a colour panel) and sends the action.
    Q_INVOKABLE void changeColor(QObject *sender);

    QSize sizeHint() const override { return {44, 23}; }

signals:
    void colorChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QColor color_ = Qt::white;
    bool active_ = false;
    bool bordered_ = true;
};

} // namespace ns
