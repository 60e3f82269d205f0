/*
 * Checks that GVInstallDialogs() leaves both a drawing scale hook and a menu target on
 * GVSurfaceRulerController, and that each copes with a request lacking canvas and ruler: the menu
 * action still counts as sent, and the hook returns when given three nulls.
 */
#include "dialogs/GVRulerDrawingScale.h"
#include "canvas/GVSurfaceRuler.h"
#include "dialogs/GVDialogs.h"
#include "ns/Control.h"
#include "ns/Menu.h"

#include <gtest/gtest.h>

TEST(GVRulerDrawingScale, TheDialogsInstallTheRulersDrawingScale) {
    GVInstallDialogs();
    EXPECT_TRUE(GVSurfaceRulerController::drawingScaleHook());
    QObject *target = GVSurfaceRulerController::drawingScaleMenuTarget();
    ASSERT_TRUE(target);
    // An item without a canvas or ruler opens nothing (and does not fail).
    ns::MenuItem item("Assign Drawing Scale", "showControllerFromMenuItem:");
    item.setRepresentedObject(QVariantMap{{"location", "{1, 2}"}});
    EXPECT_TRUE(ns::sendAction("showControllerFromMenuItem:", target, &item));
    GVSurfaceRulerController::drawingScaleHook()(nullptr, nullptr, nullptr);
}
