#pragma once

#include <QRectF>
#include <cstddef>

class QWidget;

// A layout aid for any window: finds every text field whose text is wider than the room its cell has
// to draw it, logs "Truncated: "<text>" in <parent>" for each and paints the field's background light
// red (1.0, 0.8, 0.8) so that it stands out. The text fields are the line edits (ns::TextField and
// any QLineEdit) and the labels (QLabel), which the platform's text fields also stand for. Nothing is
// restored afterwards; a second run reports the same fields again. Main thread.

// Examines every view below the window (the window itself is not tested). Answers the number of
// truncated fields found.
size_t searchForTruncatedTextFields(QWidget *window);
// Examines the views below the view, depth first in the order of its children: a view before the
// views inside it, and everything inside one child before the next child. Hidden views count.
size_t searchForTruncatedTextFieldsInView(QWidget *view);
// The truncation test: a field with text whose natural one-line width is strictly greater than the
// width of its drawing rectangle. Heights are not compared. False for anything that is not a field.
bool isTextFieldTruncated(QWidget *field);
// The rectangle a field draws its text in (its cell's drawing rectangle for the bounds; for a line
// edit without a cell its contents less its text margins, for a label its contents less its margin
// and indent). Empty for a widget that is not a text field.
QRectF textFieldDrawingRect(QWidget *field);
