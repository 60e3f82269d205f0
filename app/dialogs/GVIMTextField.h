#pragma once

#include "ns/TextField.h"

#include <QStringList>

// A field of the metadata window: a value field (or a row's label) that knows the key path it shows
// (`exifKey`) and the key paths an edit writes (`relatedKeys`). Taking the keyboard focus scrolls
// the field into view, so tabbing through a long section reveals it.
class GVIMTextField : public ns::TextField {
    Q_OBJECT
public:
    explicit GVIMTextField(QWidget *parent = nullptr);

    QString exifKey;
    QStringList relatedKeys;

protected:
    void focusInEvent(QFocusEvent *event) override;
};

// Scrolls the nearest enclosing scroll area so that the widget shows.
void GVIMScrollToVisible(QWidget *widget);
