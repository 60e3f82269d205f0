#pragma once

#include "ns/Control.h"

#include <QMetaObject>
#include <QPointF>
#include <QRectF>

class QWidget;

// Frame arithmetic and hierarchy questions on widgets for palettes, inspectors and dialogs that lay
// themselves out by hand. Frames follow the platform convention of ns/View.h (in the parent's
// coordinates, y up unless the parent is flipped); each operation keeps the edge its name says and
// changes nothing else. Main thread.

// The backing scale: the device pixel ratio of the widget's window; without a window, the main
// screen's backing scale factor.
double klHiDPIScale(const QWidget *view);
bool klIsHiDPI(const QWidget *view);
// The primary screen's device pixel ratio, unless a test set another value (0 restores).
double KLMainScreenBackingScaleFactor();
void KLSetMainScreenBackingScaleFactorForTesting(double scale);

void klOffsetBy(QWidget *view, QPointF delta);
void klOffsetXBy(QWidget *view, double dx);
void klOffsetYBy(QWidget *view, double dy);
// Moves every sibling whose frame y is below the receiver's by delta (receiver and siblings at or
// above its y stay).
void klMoveSiblingsBelowBy(QWidget *view, QPointF delta);
void klSetWidthGrowingRight(QWidget *view, double width);
void klGrowWidthRight(QWidget *view, double delta);
void klGrowWidthLeft(QWidget *view, double delta);
// The right edge stays.
void klSetWidthGrowingLeft(QWidget *view, double width);
void klGrowHeightTop(QWidget *view, double delta);
void klSetHeightGrowingTop(QWidget *view, double height);
// The top edge stays.
void klSetHeightGrowingBottom(QWidget *view, double height);
void klSetFrameX(QWidget *view, double x);
void klSetFrameY(QWidget *view, double y);
double klWidth(const QWidget *view);
// Centres the view's bounds in the parent's bounds (the zero rectangle without a parent).
void klCenterInParentView(QWidget *view);
// Between the view's coordinates and its window's (y up from the window's bottom edge).
QPointF klConvertPointToWindow(const QWidget *view, QPointF point);
QPointF klConvertPointFromWindow(const QWidget *view, QPointF point);

// The nearest ancestor that is a kind of the class; null for a null class or when none is.
QWidget *firstParentViewOfClass(const QWidget *view, const QMetaObject *cls);
template <class T> T *firstParentViewOfClass(const QWidget *view) {
    return static_cast<T *>(firstParentViewOfClass(view, &T::staticMetaObject));
}
// The view itself when it is a kind of the class, else the first match depth-first, or null.
QWidget *klFirstSubViewOfClass(QWidget *view, const QMetaObject *cls);
template <class T> T *klFirstSubViewOfClass(QWidget *view) {
    return static_cast<T *>(klFirstSubViewOfClass(view, &T::staticMetaObject));
}

// The visible rectangle: the bounds clipped by every ancestor, in the view's coordinates.
QRectF klVisibleRect(const QWidget *view);
// The part of the view not covered by the other panes of the split view (QSplitter) it sits in: a
// pane overlapping the view's left half covers it from the window's left edge, a pane starting right
// of its middle covers its right side. In the view's coordinates.
QRectF visibleRectInSplitView(const QWidget *view);
// Whether the pointer is in the view's visible rectangle (low edges inside, high edges outside).
bool klMouseIsInView(const QWidget *view);

// The compact control metrics flag, stored on the widget.
bool klPrefersCompactControlSizeMetrics(const QWidget *view);
void klSetPrefersCompactControlSizeMetrics(QWidget *view, bool prefers);
// Adjusts a layout made for the glass style to the older control metrics: pop-up buttons move down
// 1 and grow 2 left and 3 right; bordered push buttons grow 6 on each side; editable text fields move
// up 1; other views are processed recursively (buttons and fields are not descended into).
void klTransmorgifyLiquidGlassToPreControlsForLayoutCompat(QWidget *view);

// Logs the text and font of every text field and label in the tree, indented by depth.
void klDumpFonts(const QWidget *view);
void klDumpFontsWithDepth(const QWidget *view, int depth);

// A control's target, then its action (the action name as the responder chain routes it).
void tmSetTarget(ns::TargetAction &control, QObject *target, const QString &action);
