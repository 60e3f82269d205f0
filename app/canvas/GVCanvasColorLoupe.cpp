// The eyedropper loupe. The samples are 8-bit screen pixels: captures of each screen through the
// window server (X11) and the canvas's own part on top of them.
#include "canvas/GVCanvasColorLoupe.h"

#include "canvas/GVCanvas.h"
#include "cg/WindowServices.h"
#include "document/GVDocument.h"
#include "ns/ColorPanel.h"
#include "ns/Event.h"
#include "ns/NotificationCenter.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <map>
#include <unistd.h>

namespace {

// Shorthand for the one defaults store that holds the loupe's size, its magnification and its
// switches.
ns::UserDefaults &prefs() {
    return ns::UserDefaults::standardUserDefaults();
}

// Maps a canvas to its open loupe. The keys serve only as identities and are never dereferenced
// here. A loupe opened without a canvas gets no entry.
std::map<const GVCanvas *, GVCanvasColorLoupeController *> &openLoupes() {
    static std::map<const GVCanvas *, GVCanvasColorLoupeController *> loupes;
    return loupes;
}

// Components of a colour in sRGB; an invalid colour reads as opaque black.
void components(const QColor &color, double *r, double *g, double *b, double *a) {
    if (!color.isValid()) {
        *r = *g = *b = 0;
        *a = 1;
        return;
    }
    // Converting first lets colours held in another model, such as HSV, be read through the RGB
    // accessors below.
    const QColor rgb = color.toRgb();
    *r = rgb.redF();
    *g = rgb.greenF();
    *b = rgb.blueF();
    *a = rgb.alphaF();
}

// Two lower-case hex digits for a component in 0 … 1. Values outside are clamped first, so the
// result can't grow to three digits. 0.2 gives 51 and "33"; 0.02 gives 5.1, rounded to 5 and
// padded to "05".
QString hexByte(double component) {
    return QStringLiteral("%1").arg(int(std::nearbyint(std::clamp(component, 0.0, 1.0) * 255)), 2, 16,
                                    QLatin1Char('0'));
}

bool isX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

// ---- Controller ----

GVCanvasColorLoupeController::ColorHooks &GVCanvasColorLoupeController::colorHooks() {
    static ColorHooks hooks;
    return hooks;
}

// Clamped as a 64-bit value before the narrowing to int, so a huge stored number ends at 1600
// instead of wrapping. 0 and negative numbers give 200.
int GVCanvasColorLoupeController::loupeSideForStoredRadius(qint64 radius) {
    return int(std::clamp<qint64>(radius, 200, 1600));
}

bool GVCanvasColorLoupeController::canRecordScreen() {
    cg::WindowServer *server = GVAppDelegate::screenshotSources().windowServer();
    return server && server->showsNamedWindowOfAnotherProcess();
}

GVCanvasColorLoupeController *GVCanvasColorLoupeController::controllerForCanvas(const GVCanvas *canvas) {
    // Uses find, since operator[] would add a null entry for each canvas merely asked about.
    auto it = openLoupes().find(canvas);
    return it == openLoupes().end() ? nullptr : it->second;
}

// The controller has no parent and looks after its own lifetime: cancelOperation schedules its
// deletion. Callers get a pointer they don't own, which goes stale some time after the loupe
// closes.
GVCanvasColorLoupeController *
GVCanvasColorLoupeController::showWithEvent(const ns::Event *event,
                                            const std::shared_ptr<GVDocument> &document, GVCanvas *canvas) {
    auto *controller = new GVCanvasColorLoupeController;
    const int side = loupeSideForStoredRadius(prefs().integerForKey(QStringLiteral("colorLoupeRadius")));
    // The panel refuses the keyboard focus, so keys typed elsewhere in the application reach the
    // loupe through the event observer set below.
    auto *panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                           Qt::WindowDoesNotAcceptFocus);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->resize(side, side);
    controller->panel_ = panel;
    controller->view_ = new GVCanvasColorLoupeView(QRect(0, 0, side, side), panel);
    controller->view_->colorController = controller;
    controller->canvas_ = canvas;
    // A QPointer that turns null when the canvas is destroyed. canvas() checks it before handing
    // out the raw pointer, which would otherwise dangle.
    controller->canvasGuard_ = canvas;
    if (canvas) openLoupes()[canvas] = controller;
    // Must come after the links above: it asks colorController for the canvas whose pixels go into
    // the samples.
    controller->view_->setupForDocument(document);
    // Holds the loupe at the event's location until a MouseMoved event or a move by the loupe
    // itself replaces it. It has to be set before mouseMoved, which reads it.
    if (event) controller->syntheticPointer_ = event->locationInWindow().toPoint();
    controller->mouseMoved();

    // Context object of the focus connection. Deleting it in cancelOperation disconnects the
    // handler, although the controller itself lives on for a moment.
    controller->observers_ = new QObject(controller);
    // The loupe ends when the keyboard goes to another window. The canvas's own window is not
    // another: a picker's eyedropper hands it the keyboard, and on a busy machine the window system
    // may pass it on only once the loupe already shows.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, controller->observers_,
                     [controller](QWindow *w) {
                         if (!w || !controller->panel_ || w == controller->panel_->windowHandle()) return;
                         if (GVCanvas *own = controller->canvas())
                             if (own->window()->windowHandle() == w) return;
                         controller->cancelOperation();
                     });
    ns::NotificationCenter::defaultCenter().addObserver(
        controller, GVCanvasScaleDidChangeNotification, nullptr,
        [controller](const ns::Notification &) { controller->rebuildSamplerBacking(); });
    if (ns::Application *app = ns::Application::sharedApplication()) app->setEventObserver(controller);
    panel->show();
    // Override cursors form a stack in Qt, so this one needs exactly one restore, which
    // cancelOperation performs.
    panel->raise();
    // The pointer is hidden while the loupe stands in for it.
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    return controller;
}

// Covers a controller deleted directly while the loupe is open: the cursor, the observers and the
// map entry are still released. After a normal close panel_ is null and nothing is left to do.
GVCanvasColorLoupeController::~GVCanvasColorLoupeController() {
    if (panel_) cancelOperation();
}

QPoint GVCanvasColorLoupeController::pointerLocation() const {
    return syntheticPointer_ ? *syntheticPointer_ : QCursor::pos();
}

// Only stores the position. Call mouseMoved afterwards to bring the panel and the view to it.
void GVCanvasColorLoupeController::setPointerLocation(QPoint point) {
    syntheticPointer_ = point;
}

void GVCanvasColorLoupeController::mouseMoved() {
    const QPoint point = pointerLocation();
    moveWindowToScreenLocation(point);
    if (view_) view_->centerImageAtScreenPoint(point);
}

// Puts the panel's middle on the point: with a side of 200, the point (500, 400) places the corner
// at (400, 300).
void GVCanvasColorLoupeController::moveWindowToScreenLocation(QPoint point) {
    if (!panel_) return;
    panel_->move(point - QPoint(panel_->width() / 2, panel_->height() / 2));
}

// Answers false for the events the loupe uses up and true for those it leaves alone. Command
// combinations are left alone, except Command-period, which closes the loupe as Escape does.
bool GVCanvasColorLoupeController::shouldHandleEvent(ns::Application *, const ns::Event &event) {
    if (event.modifierFlags() & ns::Event::CommandKeyMask) {
        if (event.type() == ns::Event::KeyDown &&
            event.charactersIgnoringModifiers().toLower().startsWith(QLatin1Char('.'))) {
            cancelOperation();
            return false;
        }
        return true;
    }
    if (event.type() == ns::Event::MouseMoved) {
        // A real move ends the synthetic position, so pointerLocation follows the hardware pointer
        // again.
        syntheticPointer_.reset();
        mouseMoved();
        return false;
    }
    if (event.type() == ns::Event::KeyDown) {
        const bool shift = event.modifierFlags() & ns::Event::ShiftKeyMask;
        QKeyEvent key(QEvent::KeyPress, 0, shift ? Qt::ShiftModifier : Qt::NoModifier, event.characters());
        const quint16 code = event.keyCode();
        // Arrows by the platform's key codes: left 123, right 124, down 125, up 126; return 36, enter 76,
        // escape 53.
        const std::pair<quint16, int> keys[] = {
            {123, Qt::Key_Left},  {124, Qt::Key_Right}, {125, Qt::Key_Down}, {126, Qt::Key_Up},
            {36, Qt::Key_Return}, {76, Qt::Key_Enter},  {53, Qt::Key_Escape}};
        // Codes missing from the table keep 0. The view's keyDown then finds no matching case and
        // looks at the typed text, which is how "c" gets through.
        int qtKey = 0;
        for (auto [c, k] : keys)
            if (c == code) qtKey = k;
        QKeyEvent mapped(QEvent::KeyPress, qtKey, shift ? Qt::ShiftModifier : Qt::NoModifier,
                         event.charactersIgnoringModifiers());
        // The key may close the loupe, which nulls panel_ and view_; hence the fresh test before
        // mouseMoved. The controller itself is still valid here because its deletion is deferred.
        // Key presses without Command are used up even when they do nothing.
        if (view_) view_->keyDown(&mapped);
        if (panel_) mouseMoved();
        return false;
    }
    return true;
}

// Gathers bursts of scale changes: the first call starts the timer, and calls during the next 100
// ms are dropped because that refresh will cover them. Grabbing the screens and the canvas for
// each zoom step would be costly.
void GVCanvasColorLoupeController::rebuildSamplerBacking() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QPointer<GVCanvasColorLoupeController> self(this);
    QTimer::singleShot(100, this, [self] {
        if (!self) return;
        self->rebuildPending_ = false;
        // The loupe may have closed during the wait, with the controller still awaiting deletion;
        // view_ is null then. Passing nullptr keeps the document stored earlier.
        if (self->view_) {
            self->view_->setupForDocument(nullptr);
            self->view_->update();
        }
    });
}

// May be called repeatedly: panel_ doubles as the "open" flag, so a second call returns before it
// could restore the cursor twice.
void GVCanvasColorLoupeController::cancelOperation() {
    if (!panel_) return;
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    // Goes before the panel is hidden, so that a focus change caused by hiding can't call back
    // into this method.
    delete observers_;
    observers_ = nullptr;
    QGuiApplication::restoreOverrideCursor();
    // Has to read the zoom while view_ is still set. The next loupe starts with this value.
    if (view_) prefs().setObject(float(view_->zoomFactor()), QStringLiteral("lastCanvasColorPickerScale"));
    panel_->hide();
    // Deferred because the call can come from the view's own mouse or key handler; deleting the
    // panel at once would free the view, its child, while that handler runs.
    panel_->deleteLater();
    panel_ = nullptr;
    view_ = nullptr;
    // Searches by controller instead of by canvas, since the canvas may be gone by now. If another
    // loupe has taken over the canvas's entry, that entry stays.
    for (auto it = openLoupes().begin(); it != openLoupes().end();)
        it = it->second == this ? openLoupes().erase(it) : std::next(it);
    // Clears the observer only if it is still this controller, so that one installed later keeps
    // receiving events.
    if (ns::Application *app = ns::Application::sharedApplication())
        if (app->eventObserver() == this) app->setEventObserver(nullptr);
    deleteLater();
}

// ---- View ----

GVCanvasColorLoupeView::GVCanvasColorLoupeView(const QRect &frame, QWidget *parent) : QWidget(parent) {
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    // The stored value passes the same limits as a live zoom: a stored 0 starts at 2.
    zoomFactor_ = clampedZoomFactor(prefs().doubleForKey(QStringLiteral("lastCanvasColorPickerScale")));
}

double GVCanvasColorLoupeView::clampedZoomFactor(double factor) {
    // Only NaN differs from itself. std::clamp would let it through, as all comparisons with it
    // are false, and it would spoil the geometry in magnifiedImage.
    if (!(factor == factor)) return 4;
    return std::clamp(factor, 2.0, 100.0);
}

void GVCanvasColorLoupeView::changeZoomFactor(double factor) {
    zoomFactor_ = clampedZoomFactor(factor);
    update();
}

// Rebuilds the samples from scratch. The document is held weakly, so the loupe doesn't keep a
// closed one alive; once it is gone, the last bit depth stays in use.
void GVCanvasColorLoupeView::setupForDocument(const std::shared_ptr<GVDocument> &document) {
    if (document) doc_ = document;
    const auto doc = doc_.lock();
    if (doc) bitDepthMode = doc->bitDepthMode();
    // The screens, each at its place in screen pixels.
    const auto &sources = GVAppDelegate::screenshotSources();
    // The union of the screens becomes one image whose pixel (0, 0) is the union's top left
    // corner. With screens at x = -1280 and x = 0, that corner is at -1280: the left screen is
    // drawn at 0 and the right one at 1280.
    QRect all;
    const QList<GVAppDelegate::ScreenshotScreen> screens = sources.screens();
    for (const auto &screen : screens)
        all = all.united(screen.bounds);
    QImage composite;
    if (!all.isEmpty()) {
        composite = QImage(all.size(), QImage::Format_ARGB32_Premultiplied);
        // Parts that nothing covers stay at alpha 0, which magnifiedImage skips.
        composite.fill(Qt::transparent);
        QPainter painter(&composite);
        cg::WindowServer *server = sources.windowServer();
        if (server && prefs().boolForKey(QStringLiteral("colorLoupeSampleScreen")))
            for (const auto &screen : screens) {
                const QImage image = server->createImage(screen.bounds);
                if (!image.isNull()) painter.drawImage(screen.bounds.topLeft() - all.topLeft(), image);
            }
        // The canvas's part as it shows on screen.
        if (colorController && colorController->canvas() && colorController->canvas()->isVisible()) {
            GVCanvas *canvas = colorController->canvas();
            const QImage shown = canvas->grab().toImage();
            const double scale = canvas->devicePixelRatioF();
            const QPoint at = canvas->mapToGlobal(QPoint(0, 0)) * scale;
            // Source mode replaces the captured pixels, alpha included, instead of blending the
            // canvas with the capture beneath it.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(at - all.topLeft(), shown);
        }
    }
    samples_ = composite;
    samplesOrigin_ = all.topLeft();
    samplesScale_ = screens.isEmpty() ? 1 : screens.first().backingScale;
    update();
}

// The image stays until the next setupForDocument, which a scale change also triggers, puts fresh
// samples in its place.
void GVCanvasColorLoupeView::setSampleImage(const QImage &image, QPoint origin, double backingScale) {
    samples_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    samplesOrigin_ = origin;
    samplesScale_ = backingScale;
    update();
}

void GVCanvasColorLoupeView::centerImageAtScreenPoint(QPoint point) {
    // Repeated reports of the same point cost no repaint.
    if (point == screenPoint_) return;
    screenPoint_ = point;
    update();
}

// Turns the screen point into a sample position: (101, 40) at scale 1.5 gives (151, 60), less the
// origin. Rounding down instead of towards zero keeps points left of or above the main screen in
// the right pixel, as -1.5 must become -2. Outside the samples the answer is transparent black,
// "#00000000" in hex.
QColor GVCanvasColorLoupeView::currentColor() const {
    const QPoint p = QPoint(int(std::floor(screenPoint_.x() * samplesScale_)),
                            int(std::floor(screenPoint_.y() * samplesScale_))) -
                     samplesOrigin_;
    if (samples_.isNull() || !samples_.rect().contains(p)) return QColor(0, 0, 0, 0);
    return QColor::fromRgba(samples_.pixel(p));
}

QString GVCanvasColorLoupeView::hexValueForColor(const QColor &color, int) {
    double r, g, b, a;
    components(color, &r, &g, &b, &a);
    QString text = QStringLiteral("#") + hexByte(r) + hexByte(g) + hexByte(b);
    // Opaque colours stay at six digits: red is "#ff0000", and with alpha 128 it becomes
    // "#ff000080".
    if (a < 1) text += hexByte(a);
    return text;
}

QString GVCanvasColorLoupeView::codeStringForColor(const QColor &color) {
    double r, g, b, a;
    components(color, &r, &g, &b, &a);
    constexpr double epsilon = 1.1920928955078125e-07;
    // Equal channels take the shorter white form: 128 in all three gives colorWithWhite:0.501961.
    // Neighbouring 8-bit values lie about 0.0039 apart, far above the tolerance, so nearly grey
    // samples still get the RGB form.
    if (std::abs(r - g) <= epsilon && std::abs(g - b) <= epsilon && std::abs(r - b) <= epsilon)
        return QString::asprintf("[NSColor colorWithWhite:%f alpha:%f]", r, a);
    return QString::asprintf("[NSColor colorWithRed:%f green:%f blue:%f alpha:%f]", r, g, b, a);
}

// One channel value of 128 reads 128, 32896 or 0.501961 for depths 0, 1 and 2. An unknown depth
// gives an empty string, which leaves the label's second line blank. Invalid colours count as
// opaque black, as in components.
QString GVCanvasColorLoupeView::valueTextForColor(const QColor &color, int depth) {
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(0, 0, 0);
    switch (depth) {
    case 0:
        return QString::asprintf("(%d %d %d %d)", rgb.red(), rgb.green(), rgb.blue(), rgb.alpha());
    case 1: {
        const QRgba64 v = rgb.rgba64();
        return QString::asprintf("(%d %d %d %d)", v.red(), v.green(), v.blue(), v.alpha());
    }
    case 2:
        return QString::asprintf("(%.6f %.6f %.6f %.6f)", rgb.redF(), rgb.greenF(), rgb.blueF(),
                                 rgb.alphaF());
    default:
        return {};
    }
}

bool GVCanvasColorLoupeView::isNearBottom() const {
    const QScreen *screen = QGuiApplication::screenAt(screenPoint_);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    // QRect's bottom() is one less than top plus height, hence the + 1. On a screen 1080 high that
    // starts at 0, the label is raised once y exceeds 920.
    return screenPoint_.y() > screen->geometry().bottom() + 1 - 160;
}

QImage GVCanvasColorLoupeView::magnifiedImage() const {
    const double s = devicePixelRatioF();
    const int side = int(width() * s);
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // Needed before the clamping below: an empty image would give an upper limit of -1, below the
    // lower limit 0, which std::clamp doesn't allow.
    if (samples_.isNull()) return out;
    // Each sample pixel becomes a sharp square of zoomFactor device pixels, the pointer's pixel in the
    // middle.
    const double z = zoomFactor_;
    const QPointF centre(side / 2.0, side / 2.0);
    const QPoint pointer = QPoint(int(std::floor(screenPoint_.x() * samplesScale_)),
                                  int(std::floor(screenPoint_.y() * samplesScale_))) -
                           samplesOrigin_;
    // Samples needed on either side of the pointer's, plus one for squares cut by the edge. With a
    // side of 200 and zoom 4 that is 25 + 1 = 26, so 53 samples a side cover 212 pixels.
    const int reach = int(std::ceil(side / z / 2)) + 1;
    QPainter painter(&out);
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p = pointer + QPoint(dx, dy);
            // Outside the samples the nearest edge pixel repeats.
            const QPoint clamped(std::clamp(p.x(), 0, samples_.width() - 1),
                                 std::clamp(p.y(), 0, samples_.height() - 1));
            const QRgb pixel = samples_.pixel(clamped);
            // Nothing is drawn for transparent samples, so paintEvent's checkerboard shows
            // through.
            if (qAlpha(pixel) == 0) continue;
            // The half step centres the square of the pointer's pixel: with a side of 200 and zoom
            // 4 it spans 98 to 102.
            painter.fillRect(QRectF(centre.x() + (dx - 0.5) * z, centre.y() + (dy - 0.5) * z, z, z),
                             QColor::fromRgba(pixel));
        }
    return out;
}

// Draws everything in device pixels into an image of its own, so lengths meant in points are
// multiplied by s. Only at the end does the image get its pixel ratio and go onto the widget at
// its normal size.
void GVCanvasColorLoupeView::paintEvent(QPaintEvent *) {
    const double s = devicePixelRatioF();
    const int side = int(width() * s);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // This painter ends with the block, before the finished image is given its ratio and
        // drawn.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(side / 2.0, side / 2.0);
        const double radius = c.x() - 4;
        // The disc: checkerboard and the magnified pixels, transparent outside.
        QPainterPath disc;
        disc.addEllipse(c, radius, radius);
        p.setClipPath(disc);
        const int cell = int(10 * s);
        for (int y = 0; y < side; y += cell)
            for (int x = 0; x < side; x += cell)
                p.fillRect(x, y, cell, cell, ((x / cell + y / cell) % 2) ? QColor(204, 204, 204) : Qt::white);
        p.drawImage(0, 0, magnifiedImage());
        // The ring and the label reach outside the disc and would be cut off by its clip.
        p.setClipping(false);

        const QColor k = currentColor();
        const QRectF e(0, 0, side, side);
        const double ring = 10 * s;
        // Takes only the RGB part, so the ring is opaque even where the sample is transparent.
        p.setPen(QPen(QColor(k.red(), k.green(), k.blue()), ring));
        // A pen covers half its width on either side of its path. At scale 1 the inset is 5 + 4 =
        // 9, and the ring fills the band from 4 to 14; the two thin grey circles below trace those
        // edges.
        p.drawEllipse(e.adjusted(ring / 2 + 4, ring / 2 + 4, -(ring / 2 + 4), -(ring / 2 + 4)));
        p.setPen(QPen(QColor(77, 77, 77), 0.5 * s));
        p.drawEllipse(e.adjusted(ring + 4, ring + 4, -(ring + 4), -(ring + 4)));
        p.drawEllipse(e.adjusted(4, 4, -4, -4));
        const double z = zoomFactor_;
        // The inverse of the centre colour: a white pixel gets a black frame, a black one a white
        // frame.
        p.setPen(QPen(QColor(255 - k.red(), 255 - k.green(), 255 - k.blue()), 1));
        p.drawRect(QRectF(c.x() - z / 2, c.y() - z / 2, z, z).toAlignedRect());

        // The label, raised when the loupe is near the bottom of its screen (y grows downwards here).
        const double b = labelBase(isNearBottom(), s);
        // Measured up from the bottom edge. At scale 1 and a side of 400, the base 20 puts the top
        // of the box at 400 - 38 - 36 = 326, and the raised base 300 puts it at 46.
        const QRectF box(std::floor((side - 110 * s) / 2), side - (b + 18 * s) - 36 * s, 110 * s, 36 * s);
        p.setPen(QPen(Qt::black, 0.5 * s));
        p.setBrush(QColor(0, 0, 0, 166));
        p.drawRoundedRect(box, 10 * s, 10 * s);
        QFont bold = font();
        bold.setBold(true);
        bold.setPixelSize(int(16 * s));
        p.setFont(bold);
        p.setPen(Qt::white);
        // The hex text is centred in the band from 2 to 22 of the box's 36 points; the channel
        // values start at 22 beneath it.
        p.drawText(box.adjusted(0, 2 * s, 0, -14 * s), Qt::AlignCenter, hexValueForColor(k));
        bold.setPixelSize(std::max(1, int(8 * s)));
        p.setFont(bold);
        p.drawText(box.adjusted(0, 22 * s, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                   valueTextForColor(k, bitDepthMode));
    }
    image.setDevicePixelRatio(s);
    QPainter(this).drawImage(0, 0, image);
}

// Shared by the arrow keys and dragging. The new position must be stored before mouseMoved, which
// reads it back. With "retinaPrecisionForLoupe" set, the real pointer stays where it is and only
// the loupe moves.
void GVCanvasColorLoupeView::moveBy(QPoint delta) {
    if (!colorController) return;
    const QPoint target = colorController->pointerLocation() + delta;
    // The pointer itself moves on X11; the loupe follows the synthetic position everywhere.
    if (isX11() && !prefs().boolForKey(QStringLiteral("retinaPrecisionForLoupe"))) QCursor::setPos(target);
    colorController->setPointerLocation(target);
    colorController->mouseMoved();
}

// The colour is read once, so the hook and the colour panel receive the same value. Closing comes
// last, and its deferred deletion leaves this view valid until the calling event handler has
// returned.
void GVCanvasColorLoupeView::commitColor(Qt::KeyboardModifiers modifiers) {
    const QColor color = currentColor();
    if (auto &set = GVCanvasColorLoupeController::colorHooks().setActiveColor) set(color);
    if (ns::ColorPanel::sharedColorPanelExists()) ns::ColorPanel::sharedColorPanel()->setColor(color);
    if (!(modifiers & Qt::AltModifier) && colorController) colorController->cancelOperation();
}

// Puts both text and a colour on the clipboard, so a paste target can take either. The clipboard
// becomes the owner of the mime data; it must not be deleted here.
void GVCanvasColorLoupeView::copyColor(bool codeForm) {
    const QColor color = currentColor();
    const QString text = codeForm ? codeStringForColor(color) : hexValueForColor(color, bitDepthMode);
    auto *data = new QMimeData;
    data->setText(text);
    data->setColorData(color);
    QGuiApplication::clipboard()->setMimeData(data);
    if (colorController && colorController->canvas())
        colorController->canvas()->showNotificationWithString(
            (codeForm ? tr("Code color %1 copied to clipboard.") : tr("Hex color %1 copied to clipboard."))
                .arg(text),
            2);
}

void GVCanvasColorLoupeView::keyDown(QKeyEvent *event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int step = shift ? 5 : 1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitColor(event->modifiers());
        return;
    case Qt::Key_Left:
        moveBy({-step, 0});
        return;
    case Qt::Key_Right:
        moveBy({step, 0});
        return;
    case Qt::Key_Up:
        moveBy({0, -step});
        return;
    case Qt::Key_Down:
        moveBy({0, step});
        return;
    case Qt::Key_Escape:
        if (colorController) colorController->cancelOperation();
        return;
    default:
        break;
    }
    // Compared in lower case because Shift, which selects the code form, turns the text into "C".
    if (event->text().toLower().startsWith(QLatin1Char('c'))) copyColor(shift);
}

void GVCanvasColorLoupeView::mousePressEvent(QMouseEvent *event) {
    lastDrag_ = event->globalPosition().toPoint();
    if (auto &change = GVCanvasColorLoupeController::colorHooks().changeColor) change(currentColor());
}

void GVCanvasColorLoupeView::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint now = event->globalPosition().toPoint();
    // The colour is reported after the move, so the hook gets the pixel now under the centre.
    // Updating lastDrag_ makes each event contribute just its own step.
    moveBy(now - lastDrag_);
    lastDrag_ = now;
    if (auto &change = GVCanvasColorLoupeController::colorHooks().changeColor) change(currentColor());
}

// Releasing picks the colour, so a plain click is enough; with Alt held the loupe stays open for
// another pick.
void GVCanvasColorLoupeView::mouseReleaseEvent(QMouseEvent *event) {
    commitColor(event->modifiers());
}

void GVCanvasColorLoupeView::wheelEvent(QWheelEvent *event) {
    if (!(event->modifiers() & Qt::ShiftModifier)) return;
    // Qt reports 120 for one notch of a common wheel. The larger axis counts, since holding Shift
    // makes some systems deliver the scroll as horizontal.
    const QPointF delta = QPointF(event->angleDelta()) / 120.0;
    double d = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (prefs().boolForKey(QStringLiteral("flipScrollZoom"))) d = -d;
    // Each notch changes the zoom by 5 % of its present value: from 4, one notch up gives 4.2 and
    // one down 3.8. changeZoomFactor applies the limits.
    changeZoomFactor(float(zoomFactor_ + zoomFactor_ * 0.05 * d));
}
