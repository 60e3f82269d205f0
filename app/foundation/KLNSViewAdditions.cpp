/*
 * Moves, resizes, searches and measures widgets in ns coordinates, where y grows upwards and a
 * frame's y is its bottom edge. The geometry setters read ns::frame, change one side and write the
 * result back through setFrame. Questions that span several widgets go through Qt or window
 * coordinates: klVisibleRect clips a view by its ancestors, and the split view and mouse tests
 * build on its result. The only state kept here is the scale override, which wins over the primary
 * screen's ratio.
 */
#include "foundation/KLNSViewAdditions.h"

#include "foundation/GVGeometry.h"
#include "foundation/KLFoundation.h"
#include "ns/Log.h"
#include "ns/View.h"

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QWidget>
#include <QWindow>

namespace {

// Zero means no override; the function-local static makes the value ready at its first use.
double &mainScreenScaleOverride() {
    static double scale = 0;
    return scale;
}

// Window coordinates: the window's own, y up from its bottom edge.
QRectF rectToWindow(const QWidget *view, const QRectF &rect) {
    const QWidget *window = view->window();
    const QRectF qt = ns::convertRectToQt(view, rect).translated(view->mapTo(window, QPoint(0, 0)));
    // The flip needs the height too, since the origin moves from the top edge to the bottom one:
    // in a window 400 high, a rect at Qt y 50 and 100 high gets y 400 - 50 - 100 = 250.
    return QRectF(qt.x(), window->height() - qt.y() - qt.height(), qt.width(), qt.height());
}

// Undoes rectToWindow in reverse order: flip first, then shift from the window to the view, then
// convert to the view's own coordinates.
QRectF rectFromWindow(const QWidget *view, const QRectF &rect) {
    const QWidget *window = view->window();
    const QRectF qt(rect.x(), window->height() - rect.y() - rect.height(), rect.width(), rect.height());
    return ns::convertRectFromQt(view, qt.translated(-QPointF(view->mapTo(window, QPoint(0, 0)))));
}

void setFrame(QWidget *view, const QRectF &f) {
    ns::setFrame(view, f);
}

} // namespace

double KLMainScreenBackingScaleFactor() {
    if (mainScreenScaleOverride() > 0) return mainScreenScaleOverride();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void KLSetMainScreenBackingScaleFactorForTesting(double scale) {
    // Zero or a negative scale brings the primary screen's ratio back.
    mainScreenScaleOverride() = scale;
}

double klHiDPIScale(const QWidget *view) {
    // Until the window has a native handle the main screen's scale stands in, so the answer can
    // change once the window has been created.
    if (view && view->window()->windowHandle()) return view->devicePixelRatioF();
    return KLMainScreenBackingScaleFactor();
}

bool klIsHiDPI(const QWidget *view) {
    return klHiDPIScale(view) > 1;
}

void klOffsetBy(QWidget *view, QPointF d) {
    setFrame(view, ns::frame(view).translated(d));
}

void klOffsetXBy(QWidget *view, double dx) {
    klOffsetBy(view, {dx, 0});
}

void klOffsetYBy(QWidget *view, double dy) {
    klOffsetBy(view, {0, dy});
}

void klMoveSiblingsBelowBy(QWidget *view, QPointF delta) {
    QWidget *parent = view->parentWidget();
    if (!parent) return;
    // Bottom edges are compared, and strictly: the view itself and siblings level with it stay
    // put, while a sibling that starts lower moves even if it overlaps the view.
    const double y = ns::frame(view).y();
    for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (ns::frame(sibling).y() < y) klOffsetBy(sibling, delta);
}

void klSetWidthGrowingRight(QWidget *view, double width) {
    QRectF f = ns::frame(view);
    f.setWidth(width);
    setFrame(view, f);
}

void klGrowWidthRight(QWidget *view, double d) {
    klSetWidthGrowingRight(view, ns::frame(view).width() + d);
}

void klGrowWidthLeft(QWidget *view, double d) {
    const QRectF f = ns::frame(view);
    // The right edge stays: x 10 and width 100 grown by 5 become x 5 and width 105, still ending
    // at 110. A negative d shrinks from the left.
    setFrame(view, QRectF(f.x() - d, f.y(), f.width() + d, f.height()));
}

void klSetWidthGrowingLeft(QWidget *view, double width) {
    klGrowWidthLeft(view, width - ns::frame(view).width());
}

void klGrowHeightTop(QWidget *view, double d) {
    klSetHeightGrowingTop(view, ns::frame(view).height() + d);
}

// Since y is the bottom edge, changing the height alone moves the top.
void klSetHeightGrowingTop(QWidget *view, double height) {
    QRectF f = ns::frame(view);
    f.setHeight(height);
    setFrame(view, f);
}

void klSetHeightGrowingBottom(QWidget *view, double height) {
    const QRectF f = ns::frame(view);
    // Lowers y by the growth to hold the top edge: y 20 and height 30 set to height 50 give y 0,
    // and the top remains at 50.
    setFrame(view, QRectF(f.x(), f.y() - (height - f.height()), f.width(), height));
}

void klSetFrameX(QWidget *view, double x) {
    QRectF f = ns::frame(view);
    f.moveLeft(x);
    setFrame(view, f);
}

void klSetFrameY(QWidget *view, double y) {
    QRectF f = ns::frame(view);
    // QRectF's top is its smaller y, here the bottom edge; moveTop keeps the height, which setTop
    // would change.
    f.moveTop(y);
    setFrame(view, f);
}

double klWidth(const QWidget *view) {
    return ns::frame(view).width();
}

void klCenterInParentView(QWidget *view) {
    const QRectF outer = view->parentWidget() ? ns::bounds(view->parentWidget()) : QRectF();
    setFrame(view, KLCenterRectInRect(ns::bounds(view), outer));
}

QPointF klConvertPointToWindow(const QWidget *view, QPointF point) {
    return rectToWindow(view, QRectF(point, QSizeF(0, 0))).topLeft();
}

QPointF klConvertPointFromWindow(const QWidget *view, QPointF point) {
    return rectFromWindow(view, QRectF(point, QSizeF(0, 0))).topLeft();
}

// The search starts at the parent, so the view itself is no match, unlike in
// klFirstSubViewOfClass.
QWidget *firstParentViewOfClass(const QWidget *view, const QMetaObject *cls) {
    if (!cls || !view) return nullptr;
    for (QWidget *p = view->parentWidget(); p; p = p->parentWidget())
        if (p->metaObject()->inherits(cls)) return p;
    return nullptr;
}

// Depth-first, testing a view before its children, so a match deep in the first child wins over
// the second child.
QWidget *klFirstSubViewOfClass(QWidget *view, const QMetaObject *cls) {
    if (!cls || !view) return nullptr;
    if (view->metaObject()->inherits(cls)) return view;
    for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (QWidget *found = klFirstSubViewOfClass(child, cls)) return found;
    return nullptr;
}

QRectF klVisibleRect(const QWidget *view) {
    QRect visible = view->rect();
    QPoint offset(0, 0);
    for (const QWidget *w = view; w && !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        const QWidget *parent = w->parentWidget();
        if (!parent) break;
        // offset is the view's position within this parent, so the shift brings the parent's rect
        // into view coordinates. A view 60 wide at x -20 in a parent 100 wide sees that parent
        // from 20 to 119 and keeps 20 to 59.
        visible &= parent->rect().translated(-offset);
    }
    return ns::convertRectFromQt(view, QRectF(visible));
}

QRectF visibleRectInSplitView(const QWidget *view) {
    QRectF r = rectToWindow(view, klVisibleRect(view));
    const auto *split = firstParentViewOfClass<QSplitter>(view);
    if (!split) return rectFromWindow(view, r);
    for (int i = 0; i < split->count(); ++i) {
        const QWidget *pane = split->widget(i);
        // The pane holding the view cannot cover it, and a hidden pane covers nothing.
        if (pane == view || pane->isAncestorOf(view) || pane->isHidden()) continue;
        const QRectF q = rectToWindow(pane, ns::bounds(pane));
        if (!q.intersects(r)) continue;
        const double e = q.x() + q.width();
        if (r.width() * 0.5 > e) r.setX(r.x() + e); // the right edge stays: the width shrinks by e
        // Both tests use r as already trimmed by earlier panes. With r from 0 to 1000, a pane from
        // 0 to 200 leaves x 200 and width 800; one from 800 to 1000 then passes 800 > 400 and
        // leaves width 600.
        if (q.x() > r.width() * 0.5) r.setWidth(r.width() - q.width());
    }
    return rectFromWindow(view, r);
}

bool klMouseIsInView(const QWidget *view) {
    if (!view->window()->windowHandle()) return false;
    const QPointF local = ns::convertPointFromQt(view, view->mapFromGlobal(QCursor::pos()));
    // Tests the clipped rect, so a cursor over a part cut off by an ancestor counts as outside.
    return ns::pointInRect(local, klVisibleRect(view));
}

bool klPrefersCompactControlSizeMetrics(const QWidget *view) {
    // A property that was never set reads as false.
    return view->property("klPrefersCompactControlSizeMetrics").toBool();
}

void klSetPrefersCompactControlSizeMetrics(QWidget *view, bool prefers) {
    view->setProperty("klPrefersCompactControlSizeMetrics", prefers);
}

// The offsets add to the current frames, so a second call on the same view shifts its controls
// again.
void klTransmorgifyLiquidGlassToPreControlsForLayoutCompat(QWidget *view) {
    if (KLHasLiquidGlass()) return;
    for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QComboBox *>(child)) {
            // Lowers the box by 1 and widens it on both sides: x 10 and width 100 end as x 8 and
            // width 105. Its children are not visited, so the line edit inside an editable box
            // keeps its place.
            klOffsetYBy(child, -1);
            klGrowWidthLeft(child, 2);
            klGrowWidthRight(child, 3);
        } else if (auto *button = qobject_cast<QPushButton *>(child)) {
            if (!button->isFlat()) {
                klGrowWidthLeft(child, 6);
                klGrowWidthRight(child, 6);
            }
        } else if (auto *field = qobject_cast<QLineEdit *>(child); field && !field->isReadOnly()) {
            klOffsetYBy(child, 1);
        } else if (!qobject_cast<QAbstractButton *>(child)) {
            // Containers and read-only line edits are searched further; buttons other than push
            // buttons stay as they are, with their children.
            klTransmorgifyLiquidGlassToPreControlsForLayoutCompat(child);
        }
    }
}

void klDumpFonts(const QWidget *view) {
    klDumpFontsWithDepth(view, 0);
}

void klDumpFontsWithDepth(const QWidget *view, int depth) {
    QString text;
    if (const auto *field = qobject_cast<const QLineEdit *>(view))
        text = field->text();
    else if (const auto *label = qobject_cast<const QLabel *>(view))
        text = label->text();
    else
        text = QString();
    // Other widgets print nothing but still add a level, so the indent of two spaces per level
    // shows the real nesting.
    if (qobject_cast<const QLineEdit *>(view) || qobject_cast<const QLabel *>(view))
        ns::log(QString(2 * depth, ' ') + '"' + text + "\" font: " + view->font().toString());
    for (const QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        klDumpFontsWithDepth(child, depth + 1);
}

void tmSetTarget(ns::TargetAction &control, QObject *target, const QString &action) {
    control.setTarget(target);
    control.setAction(action);
}
