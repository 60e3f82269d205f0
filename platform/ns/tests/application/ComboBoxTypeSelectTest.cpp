// Type-select in a closed pop-up menu, delivered through the application as a person's keys are.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// One key press for a test: its own time stamp, and the real delay before it is delivered. The two
// are independent, so a case can describe keys that were typed close together but handled late.
struct Key {
    char letter;
    ulong timestamp; // 0: the event carries no time
    int handledAfterMs = 0;
};

QString typeInto(QComboBox &box, std::initializer_list<Key> keys) {
    for (const Key &k : keys) {
        // This really sleeps, so a search timed by the clock at handling would see the gap even
        // when the time stamps are only 50 ms apart.
        if (k.handledAfterMs) QThread::msleep(ulong(k.handledAfterMs));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (k.letter - 'a'), Qt::NoModifier,
                        QString(QChar::fromLatin1(k.letter)));
        press.setTimestamp(k.timestamp);
        QApplication::sendEvent(&box, &press);
    }
    return box.currentText();
}

} // namespace

TEST(ComboBoxTypeSelect, LettersPressedTogetherFormOneSearchHoweverLateTheyAreHandled) {
    const int interval = QApplication::keyboardInputInterval();
    struct Case {
        const char *what;
        std::initializer_list<Key> keys;
        const char *selected;
    };
    // As one search, "png" reaches PNG. Pressed apart, each letter starts afresh: p selects PDF, n
    // matches no item, and g selects GIF. The repeated t moves from TIFF to TIFF 16 instead of
    // searching for "tt".
    const Case cases[] = {
        {"pressed together, handled at once", {{'p', 1000}, {'n', 1050}, {'g', 1100}}, "PNG"},
        {"pressed together, handled late",
         {{'p', 5000}, {'n', 5050, interval + 100}, {'g', 5100, interval + 100}},
         "PNG"},
        {"pressed apart, handled at once",
         {{'p', 9000}, {'n', ulong(9000 + interval + 100)}, {'g', ulong(9000 + 2 * interval + 200)}},
         "GIF"},
        {"no times, handled at once", {{'p', 0}, {'n', 0}, {'g', 0}}, "PNG"},
        {"the same letter steps", {{'t', 20000}, {'t', 20050}}, "TIFF 16"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QComboBox box;
        box.addItems({"JPEG", "PDF", "PNG", "GIF", "TIFF", "TIFF 16"});
        QSignalSpy activated(&box, &QComboBox::activated);
        EXPECT_EQ(typeInto(box, c.keys), QString::fromLatin1(c.selected));
        // Stops this test here when no signal came, since back() must not be called on an empty
        // list.
        ASSERT_FALSE(activated.isEmpty());
        EXPECT_EQ(activated.back().at(0).toInt(), box.currentIndex());
    }
}
