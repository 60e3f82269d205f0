// Palette visibility: all palettes away and back (the floating windows and the system colour and
// font panels, remembering which panels were up), the other windows away while one inspector works
// alone, the option area's full-screen height, the small forwarded commands and the pen position
// text.
#include "window/GVPaletteWindows.h"
#include "window/GVToolPaletteController.h"

#include "document/GVDocument.h"
#include "ns/ColorPanel.h"
#include "ns/FontPanel.h"
#include "window/GVInspectorWindow.h"
#include "window/GVToolSwitcherController.h"
#include "window/GVToolsWindow.h"

#include <QLabel>
#include <cmath>

namespace {
// Shared by every palette controller: whether the panels were up when the palettes were last hidden.
bool colorWasUpFlag = false;
bool textWasUpFlag = false;
} // namespace

// The shared state is made on first use, even from const methods, so callers can use the reference
// without a null check. It belongs to this controller alone.
GVPaletteWindows &GVToolPaletteController::paletteWindows() const {
    if (!paletteWindows_) paletteWindows_ = std::make_shared<GVPaletteWindows>();
    return *paletteWindows_;
}

GVInspectorWindow *GVToolPaletteController::inspectorWindow() const {
    return paletteWindows().inspectorWindow;
}
GVToolsWindow *GVToolPaletteController::toolsWindow() const {
    return paletteWindows().toolsWindow;
}
bool GVToolPaletteController::colorWasUp() {
    return colorWasUpFlag;
}
bool GVToolPaletteController::textWasUp() {
    return textWasUpFlag;
}

// The inspector window is used only while it really holds the background container; otherwise the
// host's document window comes next, and last whatever window the container is in. The result is
// null before the views exist.
QWidget *GVToolPaletteController::windowForSheet() const {
    if (auto *inspector = inspectorWindow();
        inspector && backgroundContainerView_ && backgroundContainerView_->window() == inspector)
        return inspector;
    if (host_ && host_->hostWindow()) return host_->hostWindow();
    return backgroundContainerView_ ? backgroundContainerView_->window() : nullptr;
}

// An inspector that is fading out counts as hidden, so toggling during the fade brings the
// palettes back. A controller without an inspector window counts as hidden too.
bool GVToolPaletteController::palettesAreHidden() const {
    auto *inspector = inspectorWindow();
    return !inspector || !inspector->isVisible() || inspector->isFading();
}

void GVToolPaletteController::hidePalettes() {
    auto *inspector = inspectorWindow();
    // Hiding twice must not get past this point: the panels would already be closed, and both
    // flags would be overwritten with false and the panels forgotten.
    if (!inspector || !inspector->isVisible() || inspector->isFading()) return;
    inspector->orderOut();
    if (auto *tools = toolsWindow()) tools->orderOut();
    // The state is recorded before the panels close. Asking whether a panel exists comes first, so
    // that merely looking at its visibility does not create it.
    colorWasUpFlag =
        ns::ColorPanel::sharedColorPanelExists() && ns::ColorPanel::sharedColorPanel()->isVisible();
    textWasUpFlag = ns::FontPanel::sharedFontPanelExists() && ns::FontPanel::sharedFontPanel()->isVisible();
    if (ns::ColorPanel::sharedColorPanelExists()) ns::ColorPanel::sharedColorPanel()->close();
    if (ns::FontPanel::sharedFontPanelExists()) ns::FontPanel::sharedFontPanel()->orderOut();
    if (auto *canvas = currentCanvas()) canvas->updateCursors();
}

// The flags are read but not cleared; the next hide that goes through sets them again.
void GVToolPaletteController::showHiddenPalettes() {
    if (auto *inspector = inspectorWindow()) inspector->orderFront();
    if (auto *tools = toolsWindow()) tools->orderFront();
    if (colorWasUpFlag) ns::ColorPanel::sharedColorPanel()->orderFront();
    if (textWasUpFlag) ns::FontPanel::sharedFontPanel()->orderFront();
    if (auto *canvas = currentCanvas()) canvas->updateCursors();
}

void GVToolPaletteController::togglePalettesVisible(QObject *) {
    if (palettesAreHidden())
        showHiddenPalettes();
    else
        hidePalettes();
}

// Notes each window that is visible, then puts it away; a window that was already hidden is not
// noted and so does not appear at the end. restoreHiddenWindows() is the counterpart, and starting
// again begins a new list.
void GVToolPaletteController::beginInspectorPaletteExclusive() {
    auto &w = paletteWindows();
    w.savedPaletteState.clear();
    w.hasSavedPaletteState = true;
    if (auto *tools = toolsWindow(); tools && tools->isVisible()) {
        w.savedPaletteState.emplace_back(tools);
        tools->orderOut();
    }
    if (ns::ColorPanel::sharedColorPanelExists() && ns::ColorPanel::sharedColorPanel()->isVisible()) {
        w.savedPaletteState.emplace_back(ns::ColorPanel::sharedColorPanel()->window());
        ns::ColorPanel::sharedColorPanel()->close();
    }
    if (ns::FontPanel::sharedFontPanelExists() && ns::FontPanel::sharedFontPanel()->isVisible()) {
        w.savedPaletteState.emplace_back(ns::FontPanel::sharedFontPanel()->window());
        ns::FontPanel::sharedFontPanel()->orderOut();
    }
}

void GVToolPaletteController::restoreHiddenWindows() {
    auto &w = paletteWindows();
    for (const auto &window : w.savedPaletteState) {
        // The entries are guarded pointers: a window deleted in the meantime reads null and is
        // passed over.
        if (!window) continue;
        // The tools window and the two system panels come back through their own orderFront(), the
        // same way they are shown elsewhere; plain show() is left for other widgets.
        if (auto *panel = qobject_cast<GVFloatingPanel *>(window.data()))
            panel->orderFront();
        else if (ns::ColorPanel::sharedColorPanelExists() &&
                 window == ns::ColorPanel::sharedColorPanel()->window())
            ns::ColorPanel::sharedColorPanel()->orderFront();
        else if (ns::FontPanel::sharedFontPanelExists() &&
                 window == ns::FontPanel::sharedFontPanel()->window())
            ns::FontPanel::sharedFontPanel()->orderFront();
        else
            window->show();
    }
    w.savedPaletteState.clear();
    w.hasSavedPaletteState = false;
}

std::vector<QWidget *> GVToolPaletteController::savedPaletteWindows() const {
    std::vector<QWidget *> windows;
    // A window deleted since it was saved appears as a null entry, so callers must check what they
    // get.
    for (const auto &window : paletteWindows().savedPaletteState)
        windows.push_back(window);
    return windows;
}

// Full screen: the option area gives up 8 points at its top, and takes them back on leaving.
void GVToolPaletteController::windowWillEnterFullScreen() {
    auto &w = paletteWindows();
    if (toolInspectorContainerView_ && w.fullScreenShrink == 0) {
        QMargins margins = toolInspectorContainerView_->contentsMargins();
        // A top margin of 0 becomes 8 and the amount is noted in fullScreenShrink. Entering again
        // while it is not 0 adds nothing, so the margin cannot grow twice.
        margins.setTop(margins.top() + 8);
        toolInspectorContainerView_->setContentsMargins(margins);
        w.fullScreenShrink = 8;
    }
    layoutToolButtonsPalette();
    updateKeyAppearance();
}

void GVToolPaletteController::windowWillExitFullScreen() {
    auto &w = paletteWindows();
    if (toolInspectorContainerView_ && w.fullScreenShrink != 0) {
        QMargins margins = toolInspectorContainerView_->contentsMargins();
        // Takes off the noted amount instead of setting a fixed margin, so 8 goes back to 0 and a
        // margin that was 5 before goes from 13 back to 5.
        margins.setTop(margins.top() - w.fullScreenShrink);
        toolInspectorContainerView_->setContentsMargins(margins);
        w.fullScreenShrink = 0;
    }
    layoutToolButtonsPalette();
    updateKeyAppearance();
}

void GVToolPaletteController::toggleFullScreenAction(QObject *) {
    if (host_) host_->gvtoggleFullScreen();
}

void GVToolPaletteController::toggleQuickMaskAction(QObject *) {
    if (auto *canvas = currentCanvas()) canvas->tryToPerform(QStringLiteral("toggleQuickMask:"));
}

void GVToolPaletteController::increaseBrushSizeAction(QObject *) {
    // Passes the character to the tool switcher as if it had been typed, so the command and the
    // key share one path; the next method does the same with the opening bracket.
    switcher_->selectToolWithCharacter(u']', currentDocument().get(), false);
}

void GVToolPaletteController::decreaseBrushSizeAction(QObject *) {
    switcher_->selectToolWithCharacter(u'[', currentDocument().get(), false);
}

// The pointer's place in the image, each coordinate truncated toward zero.
void GVToolPaletteController::setPenPosition(QPointF point) {
    auto &w = paletteWindows();
    // 12.9 and -0.5 give "12,0": truncation drops the fraction, where rounding down would turn
    // -0.5 into -1. The text is kept even when there is no label to show it.
    w.penXY = QStringLiteral("%1,%2").arg(qint64(std::trunc(point.x()))).arg(qint64(std::trunc(point.y())));
    if (w.penPositionLabel) w.penPositionLabel->setText(w.penXY);
}

void GVToolPaletteController::clearPenPosition() {
    auto &w = paletteWindows();
    w.penXY = QString();
    if (w.penPositionLabel) w.penPositionLabel->setText(QString());
}

QString GVToolPaletteController::penXY() const {
    return paletteWindows().penXY;
}
QLabel *GVToolPaletteController::penPositionLabel() const {
    return paletteWindows().penPositionLabel;
}

void GVToolPaletteController::debugToggleHideCursorLocation() {
    if (auto *label = penPositionLabel()) label->setVisible(!label->isVisible());
}
