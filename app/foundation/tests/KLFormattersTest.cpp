/*
 * Checks how typed text becomes a number and how a number becomes field text, from the bare
 * arithmetic up to formatters with units. Reading generally evaluates the text, then rounds or
 * truncates it and brings it into the bounds; showing adds symbols, trims zeros or puts a unit
 * behind the number. Most tests are tables of one input and one result. Some formatters keep state
 * between calls, such as text still being typed or the field that has the focus, so the order of
 * calls matters in those tests.
 */
#include "foundation/KLFloatFormatter.h"
#include "foundation/KLFormatterEvaluation.h"
#include "foundation/KLMeasurementFormatter.h"
#include "foundation/KLPixelFormatter.h"
#include "foundation/KLSizeFormatter.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Returns the value alone so that table rows stay short. A refused text is visible only through
// accepted, and no error text is asked for.
template <class F> QVariant read(const F &formatter, const QString &text, bool *accepted = nullptr) {
    QVariant value;
    const bool ok = formatter.getObjectValue(&value, text, nullptr);
    if (accepted) *accepted = ok;
    return value;
}

} // namespace

// Unfinished or broken text falls back to the part that could be read: "2+x" gives 2, "1/0" gives
// 1 and "abc" gives 0. Equal operators group from the left, so 10-4-3 is 3, and division keeps its
// fraction.
TEST(KLFormatterEvaluation, ArithmeticAndItsFallbacks) {
    struct Case {
        const char *text;
        double pixel;  // KLPixelFormatterEvaluate
        double floatF; // KLFormatterEvaluate
    } cases[] = {
        {"1024/2", 512, 512}, {"100+", 100, 100}, {"50%", 50, 50},    {"(1+2)*3", 9, 9}, {"-5", -5, -5},
        {"7/2", 3.5, 3.5},    {"2+3*4", 14, 14},  {"10-4-3", 3, 3},   {"1/0", 1, 1},     {"2+x", 2, 2},
        {"", 0, 0},           {"45°", 45, 45},    {"-(2+3)", -5, -5}, {"(4)", 4, 4},     {"3*(", 3, 3},
        {"1.5.", 1.5, 1.5},   {"  12", 12, 12},   {"abc", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(KLPixelFormatterEvaluate(c.text), c.pixel) << c.text;
        EXPECT_FLOAT_EQ(KLFormatterEvaluate(c.text), c.floatF) << c.text;
    }
    EXPECT_TRUE(KLExpressionCanEvaluate("(1+2)*3"));
    // A signed number by itself doesn't count as an expression, although the evaluators above
    // still read it as -5.
    EXPECT_FALSE(KLExpressionCanEvaluate("-5"));
    EXPECT_FALSE(KLExpressionCanEvaluate("("));
    // An operator with nothing after it marks the text as unfinished.
    EXPECT_FALSE(KLExpressionShouldEvaluate("3*"));
    // Deep nesting is refused, not recursed into without end.
    EXPECT_FALSE(KLEvaluateArithmetic(QString(100000, '(') + "1" + QString(100000, ')')).has_value());
}

// The result is truncated, not rounded, so 7/2 = 3.5 reads as 3. Values outside 1 to 30000 are
// moved to the nearer bound and still accepted.
TEST(KLPixelFormatter, EvaluatesTruncatesAndClamps) {
    KLPixelFormatter f;
    f.setMinimum(1);
    f.setMaximum(30000);
    struct Case {
        const char *text;
        qint64 value;
    } cases[] = {{"1024/2", 512}, {"100+", 100}, {"50%", 50}, {"-20", 1}, {"99999", 30000}, {"7/2", 3}};
    for (const Case &c : cases) {
        bool accepted = false;
        EXPECT_EQ(read(f, c.text, &accepted).toLongLong(), c.value) << c.text;
        EXPECT_TRUE(accepted);
    }
    EXPECT_EQ(f.stringForObjectValue(0), "1");
    // Showing drops the fraction and raises to the minimum, but doesn't lower to the maximum of
    // 30000.
    EXPECT_EQ(f.stringForObjectValue(99999.7), "99999");
}

TEST(KLSizeFormatter, ShowsFloatsAndKeepsTypedExpressions) {
    KLSizeFormatter f;
    f.setAllowsFloats(true);
    f.setMinimum(0);
    f.setMaximum(100000);
    struct Case {
        double value;
        const char *shown;
    } cases[] = {{12.25, "12.25"}, {12.99995, "13"}, {12.00001, "12.00"}, {12, "12"}};
    for (const Case &c : cases)
        EXPECT_EQ(f.stringForObjectValue(c.value), c.shown) << c.value;

    // The value counts as 30, yet showing that same value brings the typed expression back.
    const QVariant value = read(f, "10*3");
    EXPECT_FLOAT_EQ(value.toFloat(), 30);
    EXPECT_EQ(f.stringForObjectValue(value), "10*3");

    KLSizeFormatter whole;
    whole.setMinimum(0);
    whole.setMaximum(100);
    // Floats are off unless allowed, so both reading and showing cut 12.7 to 12.
    EXPECT_EQ(read(whole, "12.7").toLongLong(), 12);
    EXPECT_EQ(whole.stringForObjectValue(12.7), "12");
    // A value that isn't a number shows as empty text.
    EXPECT_EQ(whole.stringForObjectValue(QVariant::fromValue(QPoint())), "");
}

TEST(KLFloatFormatter, DisplayTable) {
    struct Case {
        const char *name;
        double value;
        const char *shown;
        std::function<void(KLFloatFormatter &)> setup;
    } cases[] = {
        {"fraction", 1.5, "1.5", {}},
        {"whole", 2.0, "2", {}},
        {"almostWhole", 2.0004, "2", {}},
        {"belowOne", 0.25, "0.250", [](KLFloatFormatter &f) { f.numberOfDecimalPlacesBelowOne = 3; }},
        {"placeholder", 0, "Auto", [](KLFloatFormatter &f) { f.zeroValuePlaceholder = "Auto"; }},
        {"degrees", 45, "45°", [](KLFloatFormatter &f) { f.shouldShowDegreeSymbol = true; }},
        {"percent", 50, "50%", [](KLFloatFormatter &f) { f.shouldShowPercentSymbol = true; }},
        {"suffix", 3.25, "3.25 pt", [](KLFloatFormatter &f) { f.suffix = " pt"; }},
        {"raisedToMinimum", -3, "0", {}},
        {"negative", -2.5, "-2.5", [](KLFloatFormatter &f) { f.setMinimum(-10); }},
        {"oneDecimal", 3.14159, "3.1", [](KLFloatFormatter &f) { f.numberOfDecimalPlaces = 1; }},
    };
    for (const Case &c : cases) {
        KLFloatFormatter f;
        f.setMinimum(0);
        f.setMaximum(1000);
        // Setup runs after the common bounds, so a row can override them: "negative" lowers the
        // minimum to -10, without which -2.5 would show as 0. Rows with nothing to set hold an
        // empty function, and calling that would throw.
        if (c.setup) c.setup(f);
        EXPECT_EQ(f.stringForObjectValue(c.value), QString::fromUtf8(c.shown)) << c.name;
    }
}

// Unlike the plain evaluators, this formatter refuses text that ends in an operator or is empty. A
// trailing decimal point is accepted, and a number out of bounds is clamped, so 500 reads as 100.
TEST(KLFloatFormatter, InputRefusesUnfinishedExpressions) {
    KLFloatFormatter f;
    f.setMinimum(-100);
    f.setMaximum(100);
    struct Case {
        const char *text;
        bool accepted;
        double value;
    } cases[] = {{"3*", false, 0},     {"-", false, 0},  {"", false, 0},     {"-5", true, -5},
                 {"(1+2)*3", true, 9}, {"2*3", true, 6}, {"500", true, 100}, {"12.", true, 12}};
    for (const Case &c : cases) {
        bool accepted = false;
        const QVariant value = read(f, c.text, &accepted);
        EXPECT_EQ(accepted, c.accepted) << c.text;
        // Nothing is promised about the value after a refusal, so it is compared only for accepted
        // text.
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(value.toDouble(), c.value) << c.text;
        }
    }
}

// Only zeros behind a decimal point go, and the point goes with them when nothing is left after
// it. 100 has no point and keeps its zeros, while ".0" still has to give a digit.
TEST(KLFloatFormatter, TrimZero) {
    KLFloatFormatter f;
    const std::pair<const char *, const char *> cases[] = {{"1.500", "1.5"}, {"2.000", "2"}, {"10.0", "10"},
                                                           {"100", "100"},   {"0.0", "0"},   {".0", "0"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(f.trimZero(in), out) << in;
    f.shouldTrimZeros = false;
    EXPECT_EQ(f.trimZero("1.500"), "1.500");
}

TEST(KLFloatFormatter, PercentHiddenWhileItsFieldHasTheFocus) {
    auto f = std::make_shared<KLFloatFormatter>();
    f->setMinimum(0);
    f->setMaximum(100);
    f->shouldShowPercentSymbol = true;
    f->shouldHideSymbolWhileFocused = true;
    QWidget window;
    // The window owns the layout, and adding the fields to the layout makes them its children, so
    // the plain pointers need no delete.
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    // The formatter belongs to this field alone, so focus on the other one leaves the symbol
    // showing.
    ns::setFormatter(field, f);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f->stringForObjectValue(40), "40%");
    field->setFocus();
    // Focus changes arrive through the event loop. The assertion below stops the test if the
    // window system didn't grant the focus, since the text would then mean nothing.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(f->stringForObjectValue(40), "40");
}

// Pixels are divided by the dpi to get inches, then converted: 144 / 72 = 2 inches, 300 / 300 = 1
// inch = 2.54 cm, and 720 / 72 = 10 inches = 254 mm. Pixels and plain numbers ignore the dpi. A
// code with no known unit prints the number with a question mark.
TEST(KLMeasurementFormatter, ConvertsAndPrintsUnits) {
    struct Case {
        quint64 code;
        double dpi;
        qint64 pixels;
        const char *shown;
    } cases[] = {
        {KLMeasurementFormatter::Inches, 72, 144, "2\""},
        {KLMeasurementFormatter::Centimetres, 300, 300, "2.54 cm"},
        {KLMeasurementFormatter::Millimetres, 72, 720, "254 mm"},
        {KLMeasurementFormatter::Pixels, 72, 512, "512 px"},
        {KLMeasurementFormatter::PlainNumber, 72, 90, "90"},
        {9, 72, 5, "5.000000?"},
    };
    for (const Case &c : cases) {
        auto f = KLMeasurementFormatter::formatterWithFormat(c.code);
        f->setDpi(c.dpi);
        EXPECT_EQ(f->pixelsToFormattedString(c.pixels), c.shown) << c.code;
    }
    auto inches = KLMeasurementFormatter::formatterWithFormat(KLMeasurementFormatter::Inches);
    inches->setDpi(72);
    // The way back multiplies: 1.5 * 72 = 108.
    EXPECT_EQ(inches->measurementToPixels(1.5), 108);
    EXPECT_EQ(KLMeasurementFormatter::formatterWithFormat(0)->measurementToPixels(2.5), 2);
    EXPECT_EQ(stringByTrimmingForKLMeasurement("1.500"), "1.5");
    EXPECT_EQ(stringByTrimmingForKLMeasurement("100"), "100");
    const auto current = KLMeasurementFormatter::currentMeasurementFormatter();
    EXPECT_EQ(current->measurementFormat(), 0u);
    EXPECT_EQ(current->dpi(), 72);
}

TEST(KLMeasurementFieldFormatter, DisplayGreysTheUnitMark) {
    KLMeasurementFieldFormatter f;
    auto inches = KLMeasurementFormatter::formatterWithFormat(KLMeasurementFormatter::Inches);
    inches->setDpi(72);
    f.setMeasurementFormatter(inches);
    const auto shown = f.attributedStringForObjectValue(144, {Qt::black});
    EXPECT_EQ(shown.string, "2\"");
    ASSERT_EQ(shown.colorRuns.size(), 2u);
    // The second run covers only the mark, here the single character after the digit.
    EXPECT_EQ(shown.colorRuns.back().start, 1);
    EXPECT_EQ(shown.colorRuns.back().length, 1);
    EXPECT_EQ(shown.colorRuns.back().color, KLMeasurementFieldFormatter::markColor());
    // The editing text leaves the mark out, and reading it at 72 dpi returns the same 108 pixels.
    EXPECT_EQ(f.editingStringForObjectValue(108), "1.5");
    EXPECT_EQ(read(f, "1.5").toLongLong(), 108);

    auto mm = KLMeasurementFormatter::formatterWithFormat(KLMeasurementFormatter::Millimetres);
    mm->setDpi(72);
    f.setMeasurementFormatter(mm);
    EXPECT_EQ(f.attributedStringForObjectValue(720, {}).string, "254 mm");
    // The space before the unit isn't part of the coloured run, so its length is 2.
    EXPECT_EQ(f.attributedStringForObjectValue(720, {}).colorRuns.back().length, 2);
    // A typed unit is accepted: 25.4 mm is one inch, which is 72 pixels here.
    EXPECT_EQ(read(f, "25.4 mm").toLongLong(), 72);
}

// With the degree symbol on, values wrap round the circle instead of being clamped: 370 becomes
// 10, -30 becomes 330, and 360 becomes 0 although the maximum allows it. Otherwise the bounds
// clamp. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. At 300 dpi, 10 cm is 10
// / 2.54 * 300 = 1181.1, read as 1181.
TEST(KLMeasurementFieldFormatter, ReadingWrapsAnglesAndClampsBounds) {
    struct Case {
        const char *name;
        bool degrees;
        double minimum, maximum;
        quint64 code;
        const char *typed;
        qint64 pixels;
    } cases[] = {
        {"angleAbove", true, 0, 360, 74, "370", 10},         {"angleBelow", true, 0, 360, 74, "-30", 330},
        {"angleFull", true, 0, 360, 74, "360", 0},           {"boundsLow", false, 1, 100, 74, "0", 1},
        {"boundsHigh", false, 1, 100, 74, "250", 100},       {"halfDown", false, -1000, 1000, 0, "2.5", 2},
        {"halfUp", false, -1000, 1000, 0, "3.5", 4},         {"arithmetic", false, -1000, 1000, 0, "2+1", 3},
        {"centimetres", false, 0, 100000, 2, "10 cm", 1181},
    };
    for (const Case &c : cases) {
        KLMeasurementFieldFormatter f;
        f.shouldShowDegreeSymbol = c.degrees;
        f.setMinimum(c.minimum);
        f.setMaximum(c.maximum);
        auto m = KLMeasurementFormatter::formatterWithFormat(c.code);
        m->setDpi(300);
        f.setMeasurementFormatter(m);
        EXPECT_EQ(read(f, c.typed).toLongLong(), c.pixels) << c.name;
    }
}

TEST(KLMeasurementFieldFormatter, TypedTextSurvivesRedisplayUntilShown) {
    KLMeasurementFieldFormatter f;
    f.setMeasurementFormatter(KLMeasurementFormatter::formatterWithFormat(0));
    // This check also remembers the text, which is why the next call returns "12+" and not 40.
    EXPECT_TRUE(f.isPartialStringValid("12+", nullptr, nullptr));
    EXPECT_EQ(f.editingStringForObjectValue(40), "12+");
    // Called for its side effect: showing the value ends the edit and drops the remembered text.
    f.attributedStringForObjectValue(40, {});
    EXPECT_EQ(f.editingStringForObjectValue(40), "40");
    // The plain string is the number formatter's: the pixel number with up to 3 significant digits.
    EXPECT_EQ(f.stringForObjectValue(144), "144");
    const auto copy = f.copy();
    // The copy gets a measurement formatter of its own with the same format, so changing the unit
    // in one leaves the other alone.
    EXPECT_NE(copy->measurementFormatter(), f.measurementFormatter());
    EXPECT_EQ(copy->measurementFormatter()->measurementFormat(), 0u);
}
