// The truncated-text-field finder on a small widget tree: fields inside boxes, splitters and scroll
// areas are found, hidden ones too; empty fields never; the width test is strict.

#include "diagnostics/GVTruncatedTextFields.h"
#include "ns/TextField.h"
#include "ns/tests/LogTestSupport.h"

#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A cell whose drawing rectangle has a fixed width, so that the test can put the text's edge exactly
// on it.
class FixedCell : public ns::TextFieldCell {
public:
    explicit FixedCell(double width) : width_(width) {}
    // Keeps the origin and height of the bounds but replaces the width, so the field's own size of
    // 200 has no influence on the result.
    QRectF drawingRectForBounds(const QRectF &bounds) const override {
        return QRectF(bounds.topLeft(), QSizeF(width_, bounds.height()));
    }

private:
    double width_;
};

// The palette checks below compare with ==, which looks at the stored colour components, so this
// has to match the finder's mark exactly and not just look similar.
const QColor kLightRed = QColor::fromRgbF(1.0f, 0.8f, 0.8f, 1.0f);

TEST(GVTruncatedTextFields, TheWidthTestIsStrictAndEmptyFieldsNeverCount) {
    ns::TextField field;
    field.resize(200, 22);
    field.setText(QStringLiteral("Exactly as wide"));
    // Measured with the field's own font, so the boundary is exact whichever font the platform
    // supplies.
    const double width = QFontMetricsF(field.font()).horizontalAdvance(field.text());
    field.setCell(std::make_unique<FixedCell>(width));
    EXPECT_FALSE(isTextFieldTruncated(&field)) << "as wide as the rectangle";
    // One less than the text's advance is the smallest whole step that must tip the result to
    // truncated.
    field.setCell(std::make_unique<FixedCell>(width - 1));
    EXPECT_TRUE(isTextFieldTruncated(&field)) << "one point wider";
    field.setText(QString());
    field.setCell(std::make_unique<FixedCell>(0));
    EXPECT_FALSE(isTextFieldTruncated(&field)) << "no text, however narrow";
    // A widget that shows no text of its own is answered with false, so the walk can ask about
    // whatever child it meets.
    QWidget plain;
    EXPECT_FALSE(isTextFieldTruncated(&plain));
}

// Six fields are built and four must be reported: those 40, 60, 30 and 30 wide. The short "ok" in
// 200 and the empty one in 4 must not be. The window on the stack owns the widgets through its
// layouts and containers, so nothing is deleted by hand.
TEST(GVTruncatedTextFields, TheWalkFindsFieldsEverywhereBelowTheWindowAndMarksThem) {
    QWidget window;
    window.setObjectName("window");
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QGroupBox("Box");
    box->setObjectName("box");
    auto *boxLayout = new QVBoxLayout(box);
    auto *inBox = new QLineEdit("A rather long text in a narrow field");
    inBox->setFixedWidth(40);
    boxLayout->addWidget(inBox);
    auto *fits = new QLineEdit("ok");
    fits->setFixedWidth(200);
    boxLayout->addWidget(fits);
    layout->addWidget(box);

    auto *splitter = new QSplitter;
    auto *label = new QLabel("A label whose words wrap over lines");
    // Wrapping would let this label show its whole text, yet it is expected in the result: the
    // text is measured as one line.
    label->setWordWrap(true);
    label->setFixedWidth(60);
    splitter->addWidget(label);
    auto *emptyNarrow = new QLineEdit;
    emptyNarrow->setFixedWidth(4);
    splitter->addWidget(emptyNarrow);
    layout->addWidget(splitter);

    auto *scroll = new QScrollArea;
    auto *inScroll = new QLabel("Scrolled text that does not fit");
    inScroll->setFixedWidth(30);
    scroll->setWidget(inScroll);
    layout->addWidget(scroll);

    auto *hidden = new QLineEdit("Hidden but too long for its room");
    hidden->setFixedWidth(30);
    layout->addWidget(hidden);
    // The window is never shown in this test; the explicit hide marks this field as hidden in its
    // own right, and the walk must still report it.
    hidden->hide();
    window.resize(400, 400);

    LogCapture log;
    EXPECT_EQ(searchForTruncatedTextFields(&window), 4u);
    EXPECT_EQ(log.lines.size(), 4);
    // Each log line gives the text and then the widget that contains the field, with its class
    // and, where set, its object name.
    EXPECT_TRUE(log.contains("Truncated: \"A rather long text in a narrow field\" in <QGroupBox: "));
    EXPECT_TRUE(log.contains("'box'>"));
    EXPECT_TRUE(log.contains("Truncated: \"A label whose words wrap over lines\" in <QSplitter"));
    EXPECT_TRUE(log.contains("Truncated: \"Scrolled text that does not fit\""));
    EXPECT_TRUE(log.contains("Truncated: \"Hidden but too long for its room\" in <QWidget: "));
    // Depth first, in the order of the children: the box's field before the splitter's label.
    EXPECT_TRUE(log.lines.value(0).contains("narrow field"));
    EXPECT_TRUE(log.lines.value(1).contains("wrap over lines"));
    // A line edit is marked through its Base colour. A label is marked through Window and also
    // needs its background filled, since otherwise it would not paint that colour.
    EXPECT_EQ(inBox->palette().color(QPalette::Base), kLightRed);
    EXPECT_EQ(label->palette().color(QPalette::Window), kLightRed);
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_NE(fits->palette().color(QPalette::Base), kLightRed);

    LogCapture again;
    // The marks of the first run change colours only, not widths or texts, so the count stays the
    // same.
    EXPECT_EQ(searchForTruncatedTextFields(&window), 4u) << "a second run reports the same fields";
}

} // namespace
