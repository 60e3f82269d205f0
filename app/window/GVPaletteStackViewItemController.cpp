// One section of the palette stack, its view with the separator foot, and the turning chevron.
#include "window/GVPaletteStackViewItemController.h"
#include "window/GVPaletteStackView.h"

#include "foundation/GVTheme.h"
#include "foundation/KLEventAdditions.h"
#include "ns/Animation.h"
#include "ns/View.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
// These two add 30 to the height of the held view. viewDidLoad and effectiveHeight must both use
// them, or a section's view would not match the room the stack gives it.
constexpr double kTitleBarHeight = 20;
constexpr double kFootHeight = 10;
} // namespace

// ---- GVPaletteStackViewToggleControl

GVPaletteStackViewToggleControl::GVPaletteStackViewToggleControl(QWidget *parent) : QWidget(parent) {
    setFixedSize(16, 16);
}

// Called for each step of the animation, so it has to ask for a repaint itself.
void GVPaletteStackViewToggleControl::setT(double t) {
    t_ = t;
    update();
}

// In the 16 x 16 control the open chevron runs (4, 8), (8, 4), (12, 8) and points up. At t = 0 it
// is turned 90 degrees clockwise about the centre to (8, 4), (12, 8), (8, 12) and points right; t
// = 0.5 gives 45 degrees.
QPolygonF GVPaletteStackViewToggleControl::chevron() const {
    const double w = width(), h = height();
    QPolygonF points{QPointF(4, h / 2), QPointF(w / 2, 4), QPointF(w - 4, h / 2)};
    if (1 - t_ > 0.00001) {
        QTransform turn;
        // QTransform applies the call written last first: the centre moves to the origin, the
        // points turn, and the centre moves back.
        turn.translate(w / 2, h / 2);
        turn.rotate((1 - t_) * 90);
        turn.translate(-w / 2, -h / 2);
        points = turn.map(points);
    }
    return points;
}

void GVPaletteStackViewToggleControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF points = chevron();
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(points);
    // The one-point light edge: the same chevron a point lower in a dark grey.
    painter.setPen(QPen(QColor::fromRgbF(0.4f, 0.4f, 0.4f), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(points.translated(0, 1));
}

void GVPaletteStackViewToggleControl::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (action) action(this);
}

// ---- GVPaletteStackViewItemView

GVPaletteStackViewItemView::GVPaletteStackViewItemView(QWidget *parent) : QWidget(parent) {}

void GVPaletteStackViewItemView::viewDidChangeEffectiveAppearance() {
    if (delegate_) delegate_->viewDidChangeEffectiveAppearance(this);
}

void GVPaletteStackViewItemView::paintEvent(QPaintEvent *) {
    // Two one-point lines across the foot (y up: 1 to 2 and 2 to 3 from the bottom edge).
    QPainter painter(this);
    const bool dark = KLIsDarkMode();
    const QColor top = dark ? QColor::fromRgbF(0, 0, 0, 0.5f) : QColor::fromRgbF(0, 0, 0, 0.15f);
    const QColor bottom = dark ? QColor::fromRgbF(1, 1, 1, 0.08f) : QColor::fromRgbF(1, 1, 1, 0.7f);
    const int h = height();
    // In a view 30 high the lines fill rows 28 and 27, and row 29 at the very edge stays free.
    painter.fillRect(QRectF(0, h - 2, width(), 1), top);
    painter.fillRect(QRectF(0, h - 3, width(), 1), bottom);
}

void GVPaletteStackViewItemView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The delegate answers by setting the palette of the title label, not of this view, so the
    // change does not come back here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        viewDidChangeEffectiveAppearance();
}

// ---- GVPaletteStackViewItemController

GVPaletteStackViewItemController *
GVPaletteStackViewItemController::itemControllerWithView(QWidget *view, const QString &name,
                                                         GVPaletteStackView *stack) {
    // The stack is the parent, so the section is destroyed with it. Its view is built only when
    // first asked for.
    auto *item = new GVPaletteStackViewItemController(stack);
    item->stackView_ = stack;
    item->name_ = name;
    item->containedView_ = view;
    return item;
}

void GVPaletteStackViewItemController::loadView() {
    auto *view = new GVPaletteStackViewItemView;
    toggleControl_ = new GVPaletteStackViewToggleControl(view);
    toggleControl_->move(2, 2);
    toggleControl_->action = [this](GVPaletteStackViewToggleControl *control) {
        toggleDiscolsedAction(control);
    };
    titleTextField_ = new QLabel(view);
    titleTextField_->setGeometry(20, 2, 200, 16);
    setView(view);
}

// Sizes the section from the held view's geometry, which must be read before that view is moved
// inside. A held view of 180 x 100 at x = 6 gives a section of 180 x 130 at x = 6, with the held
// view at (0, 20). Without a held view the section is 100 x 30.
void GVPaletteStackViewItemController::viewDidLoad() {
    auto *itemView = static_cast<GVPaletteStackViewItemView *>(view());
    toggleControl_->setT(1);
    QRectF held(0, 0, 100, 0);
    if (containedView_) held = QRectF(containedView_->geometry());
    itemView->resize(int(held.width()), int(held.height() + kTitleBarHeight + kFootHeight));
    itemView->move(int(held.x()), itemView->y());
    if (containedView_) {
        containedView_->setParent(itemView);
        // y = 10 from the section's foot: directly under the title bar.
        containedView_->setGeometry(0, int(kTitleBarHeight), int(held.width()), int(held.height()));
        containedView_->show();
    }
    // The title starts at x = 20, so taking off 24 leaves 4 free at the right: 156 in a section
    // 180 wide.
    titleTextField_->resize(std::max(0, itemView->width() - 24), 16);
    if (!name_.isEmpty()) {
        QFont font = titleTextField_->font();
        font.setBold(true);
        font.setPointSizeF(12);
        titleTextField_->setFont(font);
        titleTextField_->setText(name_);
    }
    itemView->setEffectiveViewChangeDelegate(this);
    // Later colour changes arrive through the delegate; this call sets the first colours.
    viewDidChangeEffectiveAppearance(itemView);
}

void GVPaletteStackViewItemController::viewDidChangeEffectiveAppearance(QObject *) {
    if (!titleTextField_) return;
    const float white = KLIsDarkMode() ? 0.75f : 0.25f;
    QPalette palette = titleTextField_->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(white, white, white, 1));
    titleTextField_->setPalette(palette);
}

// Answers from the closed flag, not from the view's present height, so the stack gets the final
// height even while an animation is running.
double GVPaletteStackViewItemController::effectiveHeight() const {
    if (closed_ || !containedView_) return kTitleBarHeight + kFootHeight;
    return containedView_->height() + kTitleBarHeight + kFootHeight;
}

// Order matters: the flag changes first because the stack reads effectiveHeight, and the view is
// loaded so that the control exists before it is animated. Setting the present state again does
// nothing, so no layout is started.
void GVPaletteStackViewItemController::setClosed(bool closed) {
    if (closed == closed_) return;
    closed_ = closed;
    view();
    if (stackView_) stackView_->stackItemDidToggle(this);
    ns::AnimationContext::runAnimationGroup([&](ns::AnimationContext &context) {
        context.allowsImplicitAnimation = true;
        if (toggleControl_) ns::animator::setValue(toggleControl_, "t", closed ? 0 : 1);
        // The held view only fades and keeps its height, which effectiveHeight needs for opening
        // again. The shrinking section clips it meanwhile.
        if (containedView_) ns::animator::setAlphaValue(containedView_, closed ? 0 : 1);
    });
}

void GVPaletteStackViewItemController::toggleDiscolsedAction(QObject *) {
    // The target is fixed once from this section, so with Alt all sections end alike: pressing an
    // open one among open, closed and open closes the two open ones and leaves the other as it is.
    const bool target = !closed_;
    if (KLEventAdditions::onlyOptionKeyDown() && stackView_) {
        // This is a copy of the list, so the loop does not depend on the stack's own vector while
        // sections are toggled.
        const auto sections = stackView_->itemControllers();
        for (GVPaletteStackViewItemController *section : sections)
            section->setClosed(target);
        return;
    }
    setClosed(target);
}
