/*
 * Gives a picker test a known starting state and cleans up after it. The constructor clears the
 * preferences and redirects the swatch file before it opens the picker, and from then on the
 * chosen colours collect in a list. The destructor closes the picker before it undoes both.
 */
#pragma once

#include "color/GVColorPickerController.h"
#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>

// A picker opened beside a shown anchor widget, with the picker's preferences and swatch file of
// its own; closed and its preferences removed at the end.
struct OpenPicker {
    QTemporaryDir folder;
    QWidget anchor;
    GVColorPickerController *picker = nullptr;
    std::vector<cg::Color> received;

    explicit OpenPicker(const cg::Color &start = cg::Color::rgb(1, 0, 0), cg::ColorSpaceRef space = {},
                        QWidget *view = nullptr) {
        clearPreferences();
        GVColorPickerController::setSwatchesFilePath(folder.filePath(QStringLiteral("Swatches.plist")));
        anchor.resize(40, 40);
        anchor.show();
        picker = GVColorPickerController::showPickerOnView(view ? view : &anchor, start,
                                                           space ? space : cg::ColorSpace::sRGB(), 8);
        // Opening may yield no picker, so tests check the pointer. The callback captures this
        // object, which must not be moved or copied.
        if (picker)
            picker->setColorChangeAction(
                [this](GVColorPickerController *, const cg::Color &color) { received.push_back(color); });
    }
    ~OpenPicker() {
        if (picker && picker->popover()) picker->popover()->close();
        // Runs pending deleteLater calls now, while the anchor and the folder still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVColorPickerController::setSwatchesFilePath({});
        clearPreferences();
    }
    static void clearPreferences() {
        auto &d = ns::UserDefaults::standardUserDefaults();
        for (const char *key :
             {"GVColorPickerInputMode", "lastHueSegmentCount", "lastHueModeIsHS", "lastColorPickerSize"})
            d.removeObjectForKey(QString::fromLatin1(key));
    }
};
