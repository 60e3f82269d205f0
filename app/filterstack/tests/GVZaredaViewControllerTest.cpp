// The filter palette over a document with a bitmap layer: its rows, the input rows chosen from the
// attribute dictionaries, the number rows' display rules, writing through the layer with undo, and
// following changes through the value observation.

#include "ZaredaPaletteTestSupport.h"

using namespace filterstacktest;
using namespace zaredatest;

namespace {

TEST_F(ZaredaPaletteTest, NoFiltersShowsTheNoticeAndDisablesFlatten) {
    EXPECT_TRUE(palette->filterControllers().empty());
    EXPECT_FALSE(palette->needToAddFiltersView()->isHidden());
    // There is nothing to flatten in an empty chain. Two conditions besides this one keep the
    // button off: a locked layer and a group layer, each tested on its own further down.
    EXPECT_FALSE(palette->commitButton()->isEnabled());
    // A new layer's chain is not shown until a filter switches it on.
    EXPECT_EQ(palette->showHideTitle(), QStringLiteral("Enable Filter"));
    // The title depends on this flag and not on whether there are filters: with none in the chain
    // it still turns from Enable to Disable, in the singular.
    layer->setShowStyleChain(true);
    EXPECT_EQ(palette->showHideTitle(), QStringLiteral("Disable Filter"));
}

TEST_F(ZaredaPaletteTest, RowsFollowTheChainInOrderAndNewFiltersGoToRowZero) {
    add(QStringLiteral("CIGaussianBlur"));
    add(QStringLiteral("CIColorInvert"));
    ASSERT_EQ(palette->filterControllers().size(), 2u);
    // The filter added last is on top, so the rows run opposite to the order of adding.
    EXPECT_EQ(row(0)->filter()->name(), QStringLiteral("CIColorInvert"));
    EXPECT_EQ(row(1)->filter()->name(), QStringLiteral("CIGaussianBlur"));
    // The separator belongs to the top of a row, and the first row has nothing above it to be
    // parted from.
    EXPECT_TRUE(row(0)->sepView()->isHidden());
    EXPECT_FALSE(row(1)->sepView()->isHidden());
    EXPECT_TRUE(palette->needToAddFiltersView()->isHidden());
    EXPECT_TRUE(palette->commitButton()->isEnabled());
    // Plural for two filters. No test code sets the flag here; adding a filter switched the chain
    // on.
    EXPECT_EQ(palette->showHideTitle(), QStringLiteral("Disable Filters"));
    EXPECT_EQ(row(0)->nameLabel()->text(), QStringLiteral("Color Invert"));
    // The link runs both ways: the row knows its filter and the filter knows the editor now
    // showing it. Comparing addresses makes sure it is this very row and not an equal one.
    EXPECT_EQ(row(0)->filter()->zaredaViewController().get(), row(0));
}

TEST_F(ZaredaPaletteTest, ASliderGestureIsOneUndoStepAndUndoRefreshesTheRow) {
    add(QStringLiteral("CIGaussianBlur"));
    auto *radius = input<GVZaredaAttributeScalarViewController>(0, ci::kCIInputRadiusKey);
    ASSERT_TRUE(radius);
    EXPECT_EQ(radius->textField()->text(), QStringLiteral("10 px"));
    const int stepsBefore = undo()->undoCount();
    // Pressed and released mark the two ends of the gesture. The three moves between them lie in
    // separate events, which would otherwise close an undo group after each move.
    emit radius->slider()->sliderPressed();
    for (double v : {20.4, 30.9, 42.5}) {
        radius->slider()->setDoubleValue(v);
        // The handler is called directly with the value, so the test does not depend on the slider
        // emitting a signal when it is set from code.
        radius->sliderDidChange(v);
        endEvent();
    }
    emit radius->slider()->sliderReleased();
    endEvent();
    // Range 0 to 100 moves in whole steps.
    EXPECT_DOUBLE_EQ(row(0)->filter()->valueForKey(ci::kCIInputRadiusKey).toDouble(), 42);
    EXPECT_EQ(radius->textField()->text(), QStringLiteral("42 px"));
    EXPECT_EQ(undo()->undoCount(), stepsBefore + 1);
    undo()->undo();
    // Undo goes back to the value before the gesture, 10, and not to 20 or 30 from the moves
    // between. The field and the slider follow although nothing here reloads the row.
    EXPECT_DOUBLE_EQ(row(0)->filter()->valueForKey(ci::kCIInputRadiusKey).toDouble(), 10);
    EXPECT_EQ(radius->textField()->text(), QStringLiteral("10 px"));
    EXPECT_DOUBLE_EQ(radius->slider()->doubleValue(), 10);
}

TEST_F(ZaredaPaletteTest, TheFieldWritesThroughTheLayer) {
    add(QStringLiteral("CIGaussianBlur"));
    auto *radius = input<GVZaredaAttributeScalarViewController>(0, ci::kCIInputRadiusKey);
    ASSERT_TRUE(radius);
    // The text is typed without its unit; the row adds it when it shows the accepted value again.
    radius->textField()->setText(QStringLiteral("12.5"));
    radius->textFieldDidChange();
    endEvent();
    // The whole steps apply to the slider alone: on the same input the field keeps the half, and
    // the slider then stands at 12.5 as well.
    EXPECT_DOUBLE_EQ(row(0)->filter()->valueForKey(ci::kCIInputRadiusKey).toDouble(), 12.5);
    EXPECT_EQ(radius->textField()->text(), QStringLiteral("12.5 px"));
    EXPECT_DOUBLE_EQ(radius->slider()->doubleValue(), 12.5);
    // Text that is no number changes nothing and shows the stored value again.
    radius->textField()->setText(QStringLiteral("abc"));
    radius->textFieldDidChange();
    // The handler puts the stored value back by itself; no event has to end and no reload is
    // needed.
    EXPECT_EQ(radius->textField()->text(), QStringLiteral("12.5 px"));
}

TEST_F(ZaredaPaletteTest, ResetIsOneUndoStepAndUndoRestoresEveryInput) {
    defineFilter(
        QStringLiteral("GVTestTwoNumbers"),
        {{QStringLiteral("inputA"), number(QStringLiteral("A"), ci::kCIAttributeTypeScalar, 1, 0, 10)},
         {QStringLiteral("inputB"), number(QStringLiteral("B"), ci::kCIAttributeTypeScalar, 2, 0, 10)}});
    auto filter = add(QStringLiteral("GVTestTwoNumbers"));
    ASSERT_TRUE(filter);
    // The two writes are separate events and so two undo steps. The reset that follows is compared
    // with the count taken after both.
    layer->setStyleChainValue(5.0, QStringLiteral("inputA"), filter);
    endEvent();
    layer->setStyleChainValue(7.0, QStringLiteral("inputB"), filter);
    endEvent();
    const int steps = undo()->undoCount();
    // Both inputs change back within a single event, 5 to 1 and 7 to 2, which makes one undo step
    // for the two.
    row(0)->resetFilter();
    endEvent();
    EXPECT_DOUBLE_EQ(filter->valueForKey(QStringLiteral("inputA")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(filter->valueForKey(QStringLiteral("inputB")).toDouble(), 2);
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    undo()->undo();
    EXPECT_DOUBLE_EQ(filter->valueForKey(QStringLiteral("inputA")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(filter->valueForKey(QStringLiteral("inputB")).toDouble(), 7);
    // A reset of inputs already at their defaults adds no step.
    row(0)->resetFilter();
    endEvent();
    // After the undo the count is back at its start. The first reset changes both inputs and adds
    // one step; this second one finds the defaults in place and adds none, so the total is one
    // more than the start and not two.
    row(0)->resetFilter();
    endEvent();
    EXPECT_EQ(undo()->undoCount(), steps + 1);
}

TEST_F(ZaredaPaletteTest, DeletingRebuildsTheRowsAndUndoBringsTheFilterBackWithANewEditor) {
    add(QStringLiteral("CIGaussianBlur"));
    GVZaredaFilterViewController *old = row(0);
    auto filter = old->filter();
    // The rows are rebuilt by this click, so the plain pointer to the old row must not be used
    // after it. The filter was taken out beforehand for the comparison at the end.
    old->deleteButton()->click();
    endEvent();
    EXPECT_TRUE(palette->filterControllers().empty());
    EXPECT_TRUE(layer->styleChain().empty());
    undo()->undo();
    ASSERT_EQ(palette->filterControllers().size(), 1u);
    // Undo puts back the same filter object, not a copy of it. Its editor is a different matter:
    // the row was built anew, and the filter has to point to the new one.
    EXPECT_EQ(row(0)->filter(), filter);
    EXPECT_EQ(filter->zaredaViewController().get(), row(0));
}

TEST_F(ZaredaPaletteTest, AfterCleanupAChangeNoLongerReachesTheRemovedRow) {
    auto filter = add(QStringLiteral("CIGaussianBlur"));
    auto editor = palette->filterControllers()[0];
    auto *radius = dynamic_cast<GVZaredaAttributeScalarViewController *>(
        editor->controllerForKey(ci::kCIInputRadiusKey));
    ASSERT_TRUE(radius);
    QPointer<QLineEdit> field = radius->textField();
    // Checked before the cleanup, because a count of zero afterwards would say nothing if the row
    // had not been observing at all.
    EXPECT_GT(ci::valueObserverCount(*filter->cifilter()), 0u);
    // Cleanup has to drop the input rows and their observers together. An observer left behind
    // would be called by the next change and reach a row that is gone.
    editor->cleanup();
    EXPECT_TRUE(editor->attributeControllers().empty());
    EXPECT_EQ(ci::valueObserverCount(*filter->cifilter()), 0u);
    filter->cifilter()->setValue(33.0, ci::kCIInputRadiusKey); // must not reach the released row
    palette->reloadStyleChain();
    endEvent();
    ASSERT_TRUE(row(0));
    // The input row has to be looked up again, since the earlier one was released by the cleanup.
    // It shows 33 because a new row reads its value from the filter, which took the change with no
    // row listening.
    auto *fresh = input<GVZaredaAttributeScalarViewController>(0, ci::kCIInputRadiusKey);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->textField()->text(), QStringLiteral("33 px"));
}

TEST_F(ZaredaPaletteTest, TheEnableSwitchIsUndoableAndALockedLayerDisablesEnabledFiltersOnly) {
    // New filters go to row zero, so the blur ends up in row 1 and the invert filter, added
    // second, in row 0. The row numbers below rely on this order.
    auto on = add(QStringLiteral("CIGaussianBlur"));
    auto off = add(QStringLiteral("CIColorInvert"));
    row(0)->enableButton()->click();
    endEvent();
    EXPECT_FALSE(off->isEnabled());
    // Undo and redo are both tried, and the redo also leaves the filter switched off, as the part
    // on locking needs it.
    undo()->undo();
    EXPECT_TRUE(off->isEnabled());
    undo()->redo();
    EXPECT_FALSE(off->isEnabled());
    layer->setLocked(true);
    // The controls are brought in line with the lock by this call, so it is repeated after
    // unlocking.
    palette->validateButtons();
    GVZaredaFilterViewController *disabledRow = row(0), *enabledRow = row(1);
    // On a locked layer the row of a filter that is switched off can still be enabled or deleted,
    // but not reset. The row of an active filter has all three buttons disabled, and its slider
    // with them.
    EXPECT_TRUE(disabledRow->enableButton()->isEnabled());
    EXPECT_TRUE(disabledRow->deleteButton()->isEnabled());
    EXPECT_FALSE(disabledRow->resetButton()->isEnabled());
    EXPECT_FALSE(enabledRow->enableButton()->isEnabled());
    EXPECT_FALSE(enabledRow->deleteButton()->isEnabled());
    // The same row object is checked again after unlocking, so the controls have to come back
    // without the rows being rebuilt.
    auto *radius = input<GVZaredaAttributeScalarViewController>(1, ci::kCIInputRadiusKey);
    ASSERT_TRUE(radius);
    EXPECT_FALSE(radius->slider()->isEnabled());
    EXPECT_FALSE(palette->commitButton()->isEnabled());
    layer->setLocked(false);
    palette->validateButtons();
    EXPECT_TRUE(radius->slider()->isEnabled());
    EXPECT_TRUE(on->isEnabled());
}

TEST_F(ZaredaPaletteTest, FlattenIsOneUndoStepAndRecordsTheLastAppliedChain) {
    add(QStringLiteral("CIColorInvert"));
    const int steps = undo()->undoCount();
    palette->commitButton()->click();
    endEvent();
    EXPECT_TRUE(layer->styleChain().empty());
    EXPECT_TRUE(palette->filterControllers().empty());
    // Flattening empties the chain and applies it to the layer, yet it is a single step, so one
    // undo has to bring back both.
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Flatten Layer Filters"));
    const auto last = GVLayer::lastAppliedFilterChain();
    // An ASSERT and not an EXPECT: the optional is read on the next line, and reading an empty one
    // is undefined.
    ASSERT_TRUE(last.has_value());
    ASSERT_EQ(last->size(), 1);
    // The recorded chain holds plain dictionaries and not filter objects, so the name is read from
    // the map.
    EXPECT_EQ(last->front().toMap().value(QStringLiteral("name")).toString(),
              QStringLiteral("CIColorInvert"));
}

TEST_F(ZaredaPaletteTest, AGroupLayerCannotBeFlattened) {
    auto group = GVGroupLayer::layerWithSize(QSizeF(16, 16), document);
    document->baseGroup()->addLayer(group);
    // The palette shows the chain of the selected layer, so the group has to be selected before
    // the reload.
    document->selectLayer(group);
    auto filter = GVZaredaFilter::imageFilterWithName(QStringLiteral("CIColorInvert"));
    group->insertStyleChainFilter(filter, 0);
    endEvent();
    palette->reloadStyleChain();
    // Makes sure that the palette does show the group's filter. Without it the button could be
    // disabled merely because the chain is empty.
    ASSERT_EQ(palette->filterControllers().size(), 1u);
    EXPECT_FALSE(palette->commitButton()->isEnabled());
}

TEST_F(ZaredaPaletteTest, NewFilterDefaultsFollowTheCanvas) {
    struct Case {
        const char *filter;
        const char *key;
        double value;
    };
    const Case cases[] = {{"CIRadialGradient", "inputRadius0", 3},
                          {"CIRadialGradient", "inputRadius1", 399},
                          {"CIVignetteEffect", "inputRadius", 399}};
    for (const Case &c : cases) {
        // The filter is made directly and not added to a layer, so the values come from the one
        // call under test.
        auto filter = GVZaredaFilter::imageFilterWithName(QString::fromLatin1(c.filter));
        if (!filter) {
            // Records the failure and moves on, so one filter that is not registered does not hide
            // the results of the others.
            ADD_FAILURE() << c.filter << " is not registered";
            continue;
        }
        palette->applyZaredaDefaultsToFilter(*filter);
        EXPECT_DOUBLE_EQ(filter->valueForKey(QString::fromLatin1(c.key)).toDouble(), c.value)
            << c.filter << " " << c.key;
    }
    auto blur = GVZaredaFilter::imageFilterWithName(QStringLiteral("CIZoomBlur"));
    // Unlike the filters in the table, this one may be absent or have no centre input; the check
    // is then passed over without a failure. Where it runs, the centre's Y of 300 is half the
    // 600-pixel canvas height.
    if (blur && blur->inputKeys().contains(ci::kCIInputCenterKey)) {
        palette->applyZaredaDefaultsToFilter(*blur);
        const ci::CIVector v = blur->valueForKey(ci::kCIInputCenterKey).value<ci::CIVector>();
        EXPECT_DOUBLE_EQ(v.X(), 500);
        EXPECT_DOUBLE_EQ(v.Y(), 300);
    }
}

// ---- Which input gets which row ----

TEST(ZaredaInputChoice, TheAttributeDictionaryChoosesTheRow) {
    // There is no fixture here, so the test does its own registration. The editor classes are
    // looked up by name, and without the second call the expected rows could not be made.
    registerOnce();
    GVRegisterFilterPaletteClasses();
    const QVariantMap integer = number(QStringLiteral("N"), ci::kCIAttributeTypeInteger, 0, 0, 10);
    QVariantMap withMenu = integer;
    // The menu options turn an integer input from a slider row into a popup. The input is
    // otherwise the same, so the difference comes from this key alone.
    withMenu[QStringLiteral("GVMenuOptions")] = QVariantList{QStringLiteral("One"), QStringLiteral("Two")};
    QVariantMap integerWithBlend = integer;
    // The blend key counts only when the input has no type: with the integer type it is ignored
    // and a number row is made, while the last case, with the key and no type, gets the blend
    // popup.
    integerWithBlend[QStringLiteral("GVUsesBlendMenu")] = true;
    QVariantMap hidden = number(QStringLiteral("H"), ci::kCIAttributeTypeScalar, 0, 0, 1);
    hidden[QStringLiteral("GVHideController")] = true;
    // Both inputs name an editor class that does not exist, with different results. The scalar
    // falls back to the row for its type; the rectangle has no row by type to fall back on and
    // gets none.
    const QVariantMap rectUnregistered{
        {QStringLiteral("GVInputKeyControllerClassName"), QStringLiteral("GVNoSuchEditor")},
        {ci::kCIAttributeType, ci::kCIAttributeTypeRectangle}};
    QVariantMap namedScalar = number(QStringLiteral("S"), ci::kCIAttributeTypeScalar, 0, 0, 1);
    namedScalar[QStringLiteral("GVInputKeyControllerClassName")] = QStringLiteral("GVNoSuchEditor");
    struct Case {
        const char *what;
        QVariantMap attributes;
        QString key;
        QString expected; // empty: no row
    };
    const Case cases[] = {
        {"integer with menu options", withMenu, QStringLiteral("inputMode"),
         QStringLiteral("GVZaredaAttributePopupViewController")},
        {"integer with the blend key", integerWithBlend, QStringLiteral("inputMode"),
         QStringLiteral("GVZaredaAttributeScalarViewController")},
        {"scalar", number(QStringLiteral("S"), ci::kCIAttributeTypeScalar, 0, 0, 1), QStringLiteral("inputS"),
         QStringLiteral("GVZaredaAttributeScalarViewController")},
        {"distance", number(QStringLiteral("D"), ci::kCIAttributeTypeDistance, 0, 0, 1),
         QStringLiteral("inputD"), QStringLiteral("GVZaredaAttributeScalarViewController")},
        {"angle", number(QStringLiteral("A"), ci::kCIAttributeTypeAngle, 0, 0, 1),
         QStringLiteral("inputAngle"), QStringLiteral("GVZaredaAttributeAngleViewController")},
        {"hidden", hidden, QStringLiteral("inputH"), QString()},
        {"the image input", number(QStringLiteral("I"), ci::kCIAttributeTypeScalar, 0, 0, 1),
         ci::kCIInputImageKey, QString()},
        {"rectangle naming a missing class", rectUnregistered, QStringLiteral("inputRectangle"), QString()},
        {"scalar naming a missing class", namedScalar, QStringLiteral("inputS"),
         QStringLiteral("GVZaredaAttributeScalarViewController")},
        {"no type with the blend key",
         QVariantMap{{ci::kCIAttributeClass, QStringLiteral("NSNumber")},
                     {QStringLiteral("GVUsesBlendMenu"), true}},
         QStringLiteral("inputMode"), QStringLiteral("GVZaredaAttributeBlendModePopupViewController")},
    };
    for (const Case &c : cases) {
        auto editor = GVZaredaFilterViewController::controllerForInput(c.attributes, c.key);
        // No editor gives an empty name, so one comparison covers a missing row, a wrong row and a
        // row where none is wanted.
        EXPECT_EQ(editor ? editor->className() : QString(), c.expected) << c.what;
    }
}

TEST_F(ZaredaPaletteTest, AFilterWithOnlyHiddenInputsIsAHeader34PointsHigh) {
    QVariantMap hidden = number(QStringLiteral("H"), ci::kCIAttributeTypeScalar, 0, 0, 1);
    hidden[QStringLiteral("GVHideController")] = true;
    defineFilter(QStringLiteral("GVTestHidden"), {{QStringLiteral("inputH"), hidden}});
    add(QStringLiteral("GVTestHidden"));
    ASSERT_TRUE(row(0));
    EXPECT_TRUE(row(0)->attributeControllers().empty());
    // With no input rows the height is that of the header alone, so hidden inputs must not leave a
    // gap behind.
    EXPECT_EQ(row(0)->view()->height(), 34);
}

// ---- Number rows ----

TEST_F(ZaredaPaletteTest, NumberRowsShowTheirUnitAndRange) {
    defineFilter(
        QStringLiteral("GVTestNumbers"),
        {{QStringLiteral("inputDegrees"),
          number(QStringLiteral("Hue"), ci::kCIAttributeTypeScalar, 10, 0, 360, 0, 360)},
         {QStringLiteral("inputFine"), number(QStringLiteral("Fine"), ci::kCIAttributeTypeScalar, 1, 0, 20)},
         {QStringLiteral("inputCount"), number(QString(), ci::kCIAttributeTypeInteger, 3, 0, 10)},
         {QStringLiteral("inputAngle"),
          number(QStringLiteral("HighlightAmount"), ci::kCIAttributeTypeAngle, 3.14159, {}, {})}});

    // Each filter added goes to row 0 and pushes the earlier ones down. The inputs looked up with
    // row 0 therefore belong to the filter added just before, and they are checked before the next
    // one comes in.
    add(QStringLiteral("CIUnsharpMask"));
    auto *unsharp = input<GVZaredaAttributeScalarViewController>(0, QStringLiteral("inputIntensity"));
    ASSERT_TRUE(unsharp);
    EXPECT_TRUE(unsharp->shouldMultiplyPercentage());
    // The stored value is a fraction and the field shows a hundred times that: 0.5 reads as 50%.
    EXPECT_EQ(unsharp->textField()->text(), QStringLiteral("50%"));

    add(QStringLiteral("CIVignetteEffect"));
    auto *radius = input<GVZaredaAttributeScalarViewController>(0, QStringLiteral("inputRadius"));
    auto *intensity = input<GVZaredaAttributeScalarViewController>(0, QStringLiteral("inputIntensity"));
    ASSERT_TRUE(radius && intensity);
    // The space is part of the unit for pixels; the degree and percent signs follow the number
    // directly.
    EXPECT_EQ(radius->unit(), QStringLiteral(" px"));
    // 0.125 rounds to 13 on loading as on every refresh.
    EXPECT_EQ(intensity->textField()->text(), QStringLiteral("13%"));

    add(QStringLiteral("GVTestNumbers"));
    auto *degrees = input<GVZaredaAttributeScalarViewController>(0, QStringLiteral("inputDegrees"));
    auto *fine = input<GVZaredaAttributeScalarViewController>(0, QStringLiteral("inputFine"));
    auto *count = input<GVZaredaAttributeScalarViewController>(0, QStringLiteral("inputCount"));
    auto *angle = input<GVZaredaAttributeAngleViewController>(0, QStringLiteral("inputAngle"));
    ASSERT_TRUE(degrees && fine && count && angle);
    EXPECT_EQ(degrees->unit(), QStringLiteral("°"));
    degrees->textField()->setText(QStringLiteral("370"));
    degrees->textFieldDidChange();
    EXPECT_DOUBLE_EQ(row(0)->filter()->valueForKey(QStringLiteral("inputDegrees")).toDouble(), 10);
    // The range decides about whole steps: 0 to 360 moves in whole numbers, 0 to 20 does not, so
    // the 2.75 below is stored with its fraction.
    EXPECT_TRUE(degrees->shouldFloorSliderInputs());
    EXPECT_FALSE(fine->shouldFloorSliderInputs());
    fine->sliderDidChange(2.75);
    EXPECT_DOUBLE_EQ(row(0)->filter()->valueForKey(QStringLiteral("inputFine")).toDouble(), 2.75);
    // One mark for each whole number with both ends counted: 0 to 10 makes 11.
    EXPECT_EQ(count->slider()->numberOfTickMarks(), 11);
    EXPECT_EQ(count->unit(), QString());
    EXPECT_EQ(count->attributeTitle()->text(), QStringLiteral("Unknown:"));
    // A display name written as one word is split before its inner capital, and the colon is added
    // by the row.
    EXPECT_EQ(angle->attributeTitle()->text(), QStringLiteral("Highlight Amount:"));
    // The angle is stored in radians and shown in degrees: 3.14159 is about 179.9998 degrees,
    // which rounds to 180.
    EXPECT_EQ(angle->textField()->text(), QStringLiteral("180°"));
}

TEST_F(ZaredaPaletteTest, MenuRowsWriteTheIndexOrTheTag) {
    QVariantMap byIndex = number(QStringLiteral("Shape"), ci::kCIAttributeTypeInteger, 1, 0, 2);
    // A plain list of titles, so the stored number is the position: the default 1 selects the
    // second item, Square.
    byIndex[QStringLiteral("GVMenuOptions")] =
        QVariantList{QStringLiteral("Round"), QStringLiteral("Square"), QStringLiteral("Star")};
    QVariantMap byTag = number(QStringLiteral("Mode"), ci::kCIAttributeTypeInteger, 20, 0, 30);
    // Titles and numbers take turns in this list, and the number after a title is the tag of its
    // item. The default 20 selects High, which stands at position 1.
    byTag[QStringLiteral("GVMenuOptionsAndValues")] =
        QVariantList{QStringLiteral("Low"), 10, QStringLiteral("High"), 20};
    defineFilter(QStringLiteral("GVTestMenus"),
                 {{QStringLiteral("inputShape"), byIndex}, {QStringLiteral("inputMode"), byTag}});
    auto filter = add(QStringLiteral("GVTestMenus"));
    auto *shape = input<GVZaredaAttributePopupViewController>(0, QStringLiteral("inputShape"));
    auto *mode = input<GVZaredaAttributePopupViewController>(0, QStringLiteral("inputMode"));
    ASSERT_TRUE(shape && mode);
    EXPECT_EQ(shape->popUpButton()->indexOfSelectedItem(), 1);
    EXPECT_EQ(mode->popUpButton()->selectedItem()->title(), QStringLiteral("High"));
    shape->popUpButton()->selectItemAtIndex(2);
    // Selecting an item from code is followed by a direct call of the action, which does the
    // writing.
    shape->optionDidChangeAction();
    mode->popUpButton()->selectItemAtIndex(0);
    mode->optionDidChangeAction();
    EXPECT_EQ(filter->valueForKey(QStringLiteral("inputShape")).toInt(), 2);
    // The first item was chosen, and what is written is its tag 10 and not its position 0. The
    // other menu has no tags and wrote its position 2.
    EXPECT_EQ(filter->valueForKey(QStringLiteral("inputMode")).toInt(), 10);
    endEvent();
    // Both choices were made before the event ended, so they share one undo group, and a single
    // undo takes both menus back.
    undo()->undo();
    EXPECT_EQ(mode->popUpButton()->selectedItem()->title(), QStringLiteral("High"));
    EXPECT_EQ(shape->popUpButton()->indexOfSelectedItem(), 1);
}

TEST_F(ZaredaPaletteTest, BlendItemsEachNameTheirOwnCompositingFilter) {
    add(QStringLiteral("CIRadialGradient"));
    ASSERT_TRUE(row(0));
    ns::PopUpButton *blend = row(0)->blendPopupButton();
    ASSERT_TRUE(blend);
    // Equal names fall together in the set, so its size matches the number of items only when no
    // two items share a name.
    QSet<QString> names;
    int items = 0;
    for (int i = 0; i < blend->numberOfItems(); ++i) {
        ns::MenuItem *item = blend->itemAtIndex(i);
        // Separators carry no filter name and must not be counted, or the comparison with the set
        // would fail.
        if (!item || item->isSeparatorItem()) continue;
        ++items;
        const QString name = item->representedObject().toString();
        EXPECT_FALSE(name.isEmpty()) << item->title().toStdString();
        names.insert(name);
    }
    // Keeps the next check from passing on an empty menu, where zero names would equal zero items.
    EXPECT_GT(items, 10);
    EXPECT_EQ(names.size(), items);
    // The item is found by its tag, since its position shifts with the separators and items before
    // it. The ASSERT stops the test when there is none, before the index is used.
    const int screen = blend->indexOfItemWithTag(2);
    ASSERT_GE(screen, 0);
    blend->selectItemAtIndex(screen);
    row(0)->blendModeDidChangeAction();
    // The filter takes over the item's represented name and not its visible title.
    EXPECT_EQ(row(0)->filter()->blendFilterName(),
              blend->itemAtIndex(screen)->representedObject().toString());
}

} // namespace

// ---- Value observation of image filters ----

TEST(CIFilterValueObservation, ObserversHearTheirKeyWithoutAnInitialCallUntilRemoved) {
    registerOnce();
    ci::CIFilterPtr filter = ci::CIFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
    ASSERT_TRUE(filter);
    int calls = 0;
    double seen = 0;
    // The callback writes to local variables by reference, so the observer has to be removed
    // before they go out of scope. The token is what the removal needs.
    const quint64 token =
        ci::addValueObserverForKey(*filter, ci::kCIInputRadiusKey, [&](ci::CIFilter &f, const QString &key) {
            ++calls;
            seen = f.valueForKey(key).toDouble();
        });
    // Registering does not report the current value. An observer that needs it at the start has to
    // read it itself, as a newly built row does.
    EXPECT_EQ(calls, 0);
    filter->setValue(4.0, ci::kCIInputRadiusKey);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(seen, 4);
    filter->setDefaults();
    // Going back to the defaults also counts as a change of the key. How many calls it makes is
    // left open, so the count is a lower bound.
    EXPECT_GE(calls, 2);
    // A copy of the filter starts without the observer.
    ci::CIFilterPtr copy = GVCopyImageFilter(*filter);
    ASSERT_TRUE(copy);
    // The new base for the checks below, because the exact number of calls after the defaults is
    // not fixed.
    const int before = calls;
    copy->setValue(9.0, ci::kCIInputRadiusKey);
    EXPECT_EQ(calls, before);
    ci::removeValueObserver(token);
    EXPECT_EQ(ci::valueObserverCount(*filter), 0u);
    filter->setValue(5.0, ci::kCIInputRadiusKey);
    // Still the earlier count: neither the change of the copy nor this one on the original reached
    // the callback.
    EXPECT_EQ(calls, before);
}

// The layer's setter compares values by content, so writing an equal vector, colour or text adds no
// undo step (a reset of an unchanged input stays out of the undo list).
TEST(LayerStyleChainValues, EqualValuesAddNoUndoStep) {
    // No fixture here either: the test registers the classes, builds its own document and layer,
    // and closes the document at the end.
    registerOnce();
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(16, 16));
    auto layer = GVBitmapLayer::layerWithSize(QSizeF(16, 16), document);
    document->baseGroup()->addLayer(layer);
    // The three inputs hold different kinds of value, a vector, a colour and a text, since
    // equality has to work for each of them inside a QVariant.
    defineFilter(
        QStringLiteral("GVTestValueKinds"),
        {{QStringLiteral("inputCenter"), QVariantMap{{ci::kCIAttributeType, ci::kCIAttributeTypePosition}}},
         {QStringLiteral("inputColor"), QVariantMap{{ci::kCIAttributeClass, QStringLiteral("CIColor")}}},
         {QStringLiteral("inputText"), QVariantMap{{ci::kCIAttributeClass, QStringLiteral("NSString")}}}});
    auto filter = GVZaredaFilter::imageFilterWithName(QStringLiteral("GVTestValueKinds"));
    ASSERT_TRUE(filter);
    layer->insertStyleChainFilter(filter, 0);
    const QVariant values[] = {QVariant::fromValue(ci::CIVector::vectorWithX(3, 4)),
                               QVariant::fromValue(ci::CIColor(0.25, 0.5, 0.75, 1)),
                               QVariant(QStringLiteral("a"))};
    // Runs parallel to the values above: the same index belongs to the same input, so an addition
    // has to go into both arrays and the loop limit.
    const QString keys[] = {QStringLiteral("inputCenter"), QStringLiteral("inputColor"),
                            QStringLiteral("inputText")};
    for (int i = 0; i < 3; ++i) {
        layer->setStyleChainValue(values[i], keys[i], filter);
        // Ends the event and closes the undo group of the first write. Without it the second write
        // could join the open group, and the count would stay the same even for a real change.
        QCoreApplication::processEvents();
        const int steps = document->undoManager()->undoCount();
        const QVariant equal = values[i]; // a new QVariant holding an equal value
        layer->setStyleChainValue(QVariant(equal), keys[i], filter);
        QCoreApplication::processEvents();
        EXPECT_EQ(document->undoManager()->undoCount(), steps) << keys[i].toStdString();
    }
    document->close();
}
