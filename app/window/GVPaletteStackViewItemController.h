#pragma once

#include "ns/ViewController.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>

class GVPaletteStackView;
class GVPaletteStackViewItemController;

// The animated disclosure chevron of a palette-stack section. `t` is 1 open, 0 closed, fractions
// while it turns; setting it through ns::animator animates it. A press sends the action to the
// target at once, without tracking. Main thread.
class GVPaletteStackViewToggleControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double t READ t WRITE setT)
public:
    explicit GVPaletteStackViewToggleControl(QWidget *parent = nullptr);
    double t() const { return t_; }
    void setT(double t);
    bool acceptsFirstMouse() const { return true; }
    // The action the press sends (the section's toggle).
    std::function<void(GVPaletteStackViewToggleControl *)> action;
    // The chevron's points (control coordinates, Qt's y-down) for the present `t`.
    QPolygonF chevron() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    double t_ = 1;
};

// A section's view: a 20-point title bar at the top, the held view under it, a 10-point foot whose
// two separator lines it draws. Not flipped. Main thread.
class GVPaletteStackViewItemView : public QWidget {
    Q_OBJECT
public:
    explicit GVPaletteStackViewItemView(QWidget *parent = nullptr);
    GVPaletteStackViewItemController *effectiveViewChangeDelegate() const { return delegate_; }
    void setEffectiveViewChangeDelegate(GVPaletteStackViewItemController *delegate) { delegate_ = delegate; }
    void viewDidChangeEffectiveAppearance();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPointer<GVPaletteStackViewItemController> delegate_;
};

// One named, collapsible section of a GVPaletteStackView: title, disclosure control and the view the
// palette gives it (which stays the palette's). Open when made; its state lives as long as the stack
// keeps it. Main thread.
class GVPaletteStackViewItemController : public ns::ViewController {
    Q_OBJECT
public:
    static GVPaletteStackViewItemController *itemControllerWithView(QWidget *view, const QString &name,
                                                                    GVPaletteStackView *stack);

    QString name() const { return name_; }
    void setName(const QString &name) { name_ = name; }
    QWidget *containedView() const { return containedView_; }
    void setContainedView(QWidget *view) { containedView_ = view; }
    GVPaletteStackView *stackView() const { return stackView_; }
    void setStackView(GVPaletteStackView *stack) { stackView_ = stack; }
    GVPaletteStackViewToggleControl *toggleControl() const { return toggleControl_; }
    QLabel *titleTextField() const { return titleTextField_; }

    bool closed() const { return closed_; }
    void setClosed(bool closed);
    // 30 when closed, else the held view's height + 30 (30 without one).
    double effectiveHeight() const;
    // The control's action: Alt alone makes every section of the stack follow this one.
    void toggleDiscolsedAction(QObject *sender = nullptr);
    void viewDidChangeEffectiveAppearance(QObject *sender);

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    explicit GVPaletteStackViewItemController(QObject *parent = nullptr) : ns::ViewController(parent) {}

    QString name_;
    bool closed_ = false;
    QPointer<QWidget> containedView_;
    QPointer<GVPaletteStackView> stackView_;
    QPointer<GVPaletteStackViewToggleControl> toggleControl_;
    QPointer<QLabel> titleTextField_;
};
