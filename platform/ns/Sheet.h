#pragma once

#include <functional>

class QWidget;

namespace ns {

// Sheets: a window shown as a window-modal dialog over a parent window. The sheet is made a
// transient child of the parent (Qt::Sheet where the platform has it, else Qt::Dialog), window
// modal, and placed centred horizontally just below the parent's top edge. The parent then refuses
// input while the other windows keep working. Main thread.

// Response codes of a sheet's end.
enum ModalResponse {
    ModalResponseOK = 1,
    ModalResponseCancel = 0,
    ModalResponseStop = -1000,
    ModalResponseAbort = -1001,
    // A modal session still running.
    ModalResponseContinue = -1002
};

// Shows `sheet` on `parent`. One sheet at a time per window: a second sheet waits until the one on
// screen has ended. The handler runs exactly once, with the code given to endSheet (or Abort when the
// sheet window was closed or destroyed by other means).
using SheetCompletionHandler = std::function<void(int returnCode)>;
void beginSheet(QWidget *parent, QWidget *sheet, SheetCompletionHandler handler = {});
// Hides the sheet and runs its handler with the code; nothing when the sheet is not attached or
// waiting. A waiting sheet is taken from the queue (its handler runs too).
void endSheet(QWidget *sheet, int returnCode = ModalResponseStop);
// The sheet on screen over the window; null when none.
QWidget *attachedSheet(const QWidget *parent);
// The window a sheet (shown or waiting) belongs to; null for anything else.
QWidget *sheetParent(const QWidget *sheet);

// Window level: while the application is active the window stays above the document windows
// (Qt::WindowStaysOnTopHint); when the application goes inactive it drops back to the normal level.
// Undone when the window is destroyed.
void setFloatsWhileApplicationActive(QWidget *window, bool flag);
bool floatsWhileApplicationActive(const QWidget *window);
// Whether the window is at the floating level now.
bool isAtFloatingLevel(const QWidget *window);

} // namespace ns
