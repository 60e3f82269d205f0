// The alert that scripts build: buttons, stacked labels and fields, reading back typed text, the
// index check and laying out again.

#include "KJSTestSupport.h"

#include "foundation/KLAlert.h"
#include "script/SKVAlertWindow.h"

#include <QLineEdit>
#include <algorithm>

namespace {

// The line edits of an accessory view, top to bottom.
std::vector<QLineEdit *> fieldsTopDown(QWidget *accessory) {
    std::vector<QLineEdit *> fields;
    if (!accessory) return fields;
    for (auto *field : accessory->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        fields.push_back(field);
    // findChildren() returns children in child order, not by position, so the sort by y is what
    // lets the tests use index 0 for the topmost edit.
    std::sort(fields.begin(), fields.end(), [](QLineEdit *a, QLineEdit *b) { return a->y() < b->y(); });
    return fields;
}

class SKVAlertWindowTest : public KJSTest {
protected:
    // The responder is set through a static call and would outlive its test. Several responders
    // capture locals by reference, so one left in place would write to variables that are gone.
    void TearDown() override {
        KLAlert::setAutomaticResponder({});
        KJSTest::TearDown();
    }
};

TEST_F(SKVAlertWindowTest, TheSecondButtonAnswers1001) {
    // The responder answers instead of a user, and also checks that the titles arrive in the order
    // the script added them.
    KLAlert::setAutomaticResponder([](const KLAlert::Request &request) {
        EXPECT_EQ(request.buttonTitles, QStringList({"OK", "Cancel"}));
        return KLAlert::Response{KLAlert::SecondButtonReturn, false};
    });
    EXPECT_EQ(number("var a = SKVAlertWindow.alloc().init(); a.setMessageText_('Pick');"
                     "a.addButtonWithTitle_('OK'); a.addButtonWithTitle_('Cancel'); a.runModal()"),
              1001);
}

TEST_F(SKVAlertWindowTest, FieldsStackFirstAboveSecondAndTheTypedTextIsRead) {
    QWidget *seen = nullptr;
    std::vector<QRect> frames;
    // The responder is the only point where the laid out view is seen while the alert runs: it
    // records the geometry, then changes the first edit as typing would. The script reads the text
    // after runModal() returns, so the view must hand back the edit's current text and not the
    // value it was created with.
    KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        seen = request.accessoryView;
        const auto fields = fieldsTopDown(request.accessoryView);
        EXPECT_EQ(fields.size(), 2u);
        for (QLineEdit *field : fields)
            frames.push_back(field->geometry());
        // EXPECT_EQ does not stop the lambda, and ASSERT_EQ cannot be used in a function that
        // returns a value, so this condition guards the indexing.
        if (fields.size() == 2) {
            EXPECT_EQ(fields[0]->text(), QStringLiteral("first"));
            fields[0]->setText(QStringLiteral("typed by the user"));
        }
        return KLAlert::Response{};
    });
    EXPECT_EQ(text("var a = SKVAlertWindow.new(); a.addTextFieldWithValue_('first');"
                   "a.addTextFieldWithValue_('second'); a.runModal(); a.viewAtIndex_(0).stringValue()"),
              QStringLiteral("typed by the user"));
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(frames.size(), 2u);
    // Qt's y grows downwards: 8 points above the first, 8 between them, none under the last.
    EXPECT_EQ(frames[0], QRect(0, 8, 300, 24));
    // The second field starts at 8 + 24 + 8 = 40 and ends at 40 + 24 = 64, which is the height
    // expected of the container.
    EXPECT_EQ(frames[1], QRect(0, 40, 300, 24));
    EXPECT_EQ(seen->width(), 300);
    EXPECT_EQ(seen->height(), 64);
}

TEST_F(SKVAlertWindowTest, ALabelIsASelectableReadOnlyFieldWithoutFrame) {
    SKVAlertWindow alert;
    auto label = alert.addTextLabelWithValue(QStringLiteral("Name:"));
    auto *edit = label->lineEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(edit->hasFrame());
    EXPECT_EQ(edit->size(), QSize(300, 16));
    EXPECT_EQ(label->stringValue(), QStringLiteral("Name:"));
    EXPECT_EQ(alert.addTextFieldWithValue()->lineEdit()->size(), QSize(300, 24));
}

TEST_F(SKVAlertWindowTest, AnIndexPastTheEndLogsAndAnswersNothing) {
    SKVAlertWindow alert;
    alert.addTextFieldWithValue();
    alert.addTextLabelWithValue();
    // Two views give the valid indexes 0 and 1, so 2 is the first one past the end. The logged
    // message names both the index asked for and the last valid one.
    EXPECT_EQ(alert.viewAtIndex(2), nullptr);
    EXPECT_TRUE(logged.contains(QStringLiteral("Asking for index 2 when we only go up to 1")))
        << logged.join('|').toStdString();
    EXPECT_EQ(alert.viewAtIndex(-1), nullptr);
    EXPECT_NE(alert.viewAtIndex(1), nullptr);
}

TEST_F(SKVAlertWindowTest, RunningTwiceLaysOutAgainWithoutAddingTwice) {
    std::vector<size_t> counts;
    std::vector<QWidget *> containers;
    KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        containers.push_back(request.accessoryView);
        counts.push_back(fieldsTopDown(request.accessoryView).size());
        return KLAlert::Response{};
    });
    SKVAlertWindow alert;
    alert.addTextFieldWithValue(QStringLiteral("a"));
    alert.addTextLabelWithValue(QStringLiteral("b"));
    alert.runModal();
    alert.runModal();
    // Two views must be found on each run. A layout that added the edits again would show 4 on the
    // second.
    EXPECT_EQ(counts, std::vector<size_t>({2, 2}));
    ASSERT_EQ(containers.size(), 2u);
    EXPECT_NE(containers[1], nullptr);
    EXPECT_EQ(alert.viewCount(), 2u);
}

TEST_F(SKVAlertWindowTest, WithoutViewsAnAccessorySetDirectlyStays) {
    SKVAlertWindow alert;
    QWidget own;
    alert.setAccessoryView(&own);
    // With no views added, layout() has nothing to stack and must leave the accessory pointer as
    // it was set.
    alert.layout();
    EXPECT_EQ(alert.accessoryView(), &own);
}

} // namespace
