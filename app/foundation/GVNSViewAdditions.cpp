/*
 * Answers questions about a view's window, pointer and formatter, and builds shadows and styled
 * copies of fields and labels. The view's top-level window decides whether it draws as active, and
 * a view without a native window draws as active but never contains the pointer. Both klcopy
 * overloads share copyLook and then add what is specific to their widget class.
 */
#include "foundation/GVNSViewAdditions.h"

#include "foundation/KLNSViewAdditions.h"
#include "ns/View.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

bool klShouldDrawKey(const QWidget *view) {
    const QWidget *window = view->window();
    if (!window->windowHandle()) return true;
    if (window->property(GVPaletteWindowProperty).toBool()) return true;
    return window == QApplication::activeWindow();
}

std::shared_ptr<KLMeasurementFormatter> currentOrviaMeasurementFormatter(const QWidget *view) {
    // This cast goes sideways from QWidget to the interface, so it succeeds only for views whose
    // class also inherits the provider.
    if (const auto *provider = dynamic_cast<const GVMeasurementFormatterProvider *>(view))
        return provider->currentOrviaMeasurementFormatter();
    return nullptr;
}

bool GVMouseIsInView(const QWidget *view) {
    if (!view->window()->windowHandle()) return false;
    const QPointF local = ns::convertPointFromQt(view, view->mapFromGlobal(QCursor::pos()));
    return ns::pointInRect(local, ns::bounds(view));
}

QGraphicsDropShadowEffect *shadowWidthRadius(double radius, double x, double y, const QColor &color) {
    auto *shadow = new QGraphicsDropShadowEffect;
    shadow->setBlurRadius(radius);
    // Qt's y axis points down, so the offset is negated: y = 2 becomes −2, which puts the shadow 2
    // units above.
    shadow->setOffset(x, -y);
    shadow->setColor(color);
    return shadow;
}

namespace {

void copyLook(const QWidget *from, QWidget *to) {
    // Geometry is relative to the parent, so the copy lands exactly over its prototype because
    // klcopy gives both the same parent.
    to->setGeometry(from->geometry());
    to->setFont(from->font());
    to->setPalette(from->palette());
    to->setAutoFillBackground(from->autoFillBackground());
    to->setForegroundRole(from->foregroundRole());
    to->setBackgroundRole(from->backgroundRole());
}

} // namespace

QLineEdit *klcopy(const QLineEdit *prototype) {
    // Qt keeps a child added to an already visible parent hidden until it is shown, so the caller
    // must show the copy.
    auto *copy = new QLineEdit(prototype->parentWidget());
    copyLook(prototype, copy);
    copy->setReadOnly(prototype->isReadOnly());
    copy->setFrame(prototype->hasFrame());
    copy->setAlignment(prototype->alignment());
    return copy;
}

QLabel *klcopy(const QLabel *prototype) {
    auto *copy = new QLabel(prototype->parentWidget());
    copyLook(prototype, copy);
    copy->setFrameStyle(prototype->frameStyle());
    copy->setAlignment(prototype->alignment());
    copy->setTextInteractionFlags(prototype->textInteractionFlags());
    return copy;
}
