/*
 * Tests how an action finds the object that performs it, and how menus and key presses feed into
 * that search. The responders here record what they receive, so a test sends an action by call,
 * menu item or key and then reads who got it. ChainFixture shows a window with a focused field and
 * makes it the key window; tests attach a controller, document or application delegate as needed.
 * Key window, delegate and main menu are global state, which the fixture's destructor resets.
 * RecordingResponder is a Q_OBJECT class defined in a .cpp, so its moc output has to be included
 * after it.
 */
#include "ns/Responder.h"
#include "ns/Menu.h"
#include "ns/TextStorage.h"
#include "ns/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Records the actions it performs; answers "save:" and "print:" and disables items tagged 13.
class RecordingResponder : public QObject, public ns::Responder {
    Q_OBJECT
public:
    QStringList performed;
    QObject *lastSender = nullptr;
    // Q_INVOKABLE puts save and print in the meta-object, where they can be found by name: "save:"
    // arrives here and "print:" at print. One takes the sender and the other nothing, and both
    // forms have to work. They record the bare name, without the colon.
    Q_INVOKABLE void save(QObject *sender) {
        performed << "save";
        lastSender = sender;
    }
    Q_INVOKABLE void print() { performed << "print"; }
    bool validateMenuItem(ns::MenuItem *item) override { return item->tag() != 13; }
};

// A responder that is no QObject, as a document is.
class DocumentResponder : public ns::Responder {
public:
    QStringList performed;
    bool respondsToAction(const QString &action) const override { return action == "revert:"; }
    bool performAction(const QString &action, QObject *) override {
        performed << action;
        return true;
    }
};

struct ChainFixture : ::testing::Test {
    QWidget window;
    // panel and field belong to window through their Qt parents, so they are not deleted here.
    // Member order matters, as each initialiser uses the widget declared before it.
    QWidget *panel = new QWidget(&window);
    QLineEdit *field = new QLineEdit(panel);
    RecordingResponder controller;
    RecordingResponder delegate;
    ChainFixture() {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(panel);
        (new QVBoxLayout(panel))->addWidget(field);
        window.show();
        field->setFocus();
        // targetForAction and sendActionThroughChain take no window, so the one whose chain they
        // search is set here.
        ns::setKeyWindowOverride(&window);
    }
    ~ChainFixture() override {
        // The destructor body runs before the members are destroyed, so the global pointers to
        // window and delegate are cleared while both still exist.
        ns::setKeyWindowOverride(nullptr);
        ns::setApplicationDelegate(nullptr);
        ns::Menu::setMainMenu(nullptr);
    }
};

TEST_F(ChainFixture, ChainRunsFromFirstResponderThroughWindowControllerDocumentApplicationAndDelegate) {
    auto document = std::make_shared<DocumentResponder>();
    ns::setWindowController(&window, &controller);
    ns::setWindowDocument(&window, document);
    ns::setApplicationDelegate(&delegate);
    const auto chain = ns::responderChain(&window);
    std::vector<QObject *> objects;
    for (const auto &link : chain)
        objects.push_back(link.object);
    ASSERT_EQ(chain.size(), 7u);
    EXPECT_EQ(objects[0], field);
    EXPECT_EQ(objects[1], panel);
    EXPECT_EQ(objects[2], &window);
    EXPECT_EQ(objects[3], &controller);
    // The document is no QObject, so it is compared by its responder pointer instead of by
    // link.object.
    EXPECT_EQ(chain[4].responder, document.get());
    EXPECT_EQ(objects[5], qApp);
    EXPECT_EQ(objects[6], &delegate);

    // The first link that answers takes the action: the field copies, the controller saves, the
    // document reverts, nobody answers "frobnicate:".
    EXPECT_EQ(ns::targetForAction("copy:").object, field);
    // The delegate answers "save:" too, but stands at index 6 behind the controller at 3, so it
    // gets nothing here. That is why its list holds a single "save" further down.
    EXPECT_TRUE(ns::sendActionThroughChain("save:", nullptr, field));
    EXPECT_EQ(controller.performed, QStringList{"save"});
    EXPECT_EQ(controller.lastSender, field);
    EXPECT_TRUE(ns::sendActionThroughChain("revert:", nullptr, nullptr));
    EXPECT_EQ(document->performed, QStringList{"revert:"});
    EXPECT_FALSE(ns::sendActionThroughChain("frobnicate:", nullptr, nullptr));
    // An explicit target is used alone.
    EXPECT_TRUE(ns::sendActionThroughChain("save:", &delegate, nullptr));
    EXPECT_EQ(delegate.performed, QStringList{"save"});
    // The field would answer "copy:", yet it is not asked: when an explicit target does not
    // answer, the send fails without falling back to the chain.
    EXPECT_FALSE(ns::sendActionThroughChain("copy:", &delegate, nullptr));
}

// Records undo and redo, as a document does.
class UndoingResponder : public ns::Responder {
public:
    QStringList performed;
    bool respondsToAction(const QString &action) const override {
        return action == "undo:" || action == "redo:";
    }
    bool performAction(const QString &action, QObject *) override {
        performed << action;
        return true;
    }
};

TEST_F(ChainFixture, AFieldTakesUndoOnlyForTextItCanTakeBack) {
    auto document = std::make_shared<UndoingResponder>();
    ns::setWindowDocument(&window, document);
    // A field without text history passes Undo and Redo on to the document.
    EXPECT_EQ(ns::targetForAction("undo:").responder, document.get());
    EXPECT_TRUE(ns::sendActionThroughChain("undo:", nullptr, nullptr));
    EXPECT_EQ(document->performed, QStringList{"undo:"});
    // Typed text is the field's to take back; then its Redo is.
    QTest::keyClicks(field, "12");
    EXPECT_EQ(ns::targetForAction("undo:").object, field);
    // One undo takes back both typed characters, which leaves the field with something to redo and
    // an empty text.
    EXPECT_TRUE(ns::sendActionThroughChain("undo:", nullptr, nullptr));
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(ns::targetForAction("redo:").object, field);
    // A text set by the program starts a new history.
    field->setText("34");
    // setText clears the undo history of a QLineEdit, so the redo that was there a moment ago is
    // gone and both actions go to the document again.
    EXPECT_EQ(ns::targetForAction("undo:").responder, document.get());
    EXPECT_EQ(ns::targetForAction("redo:").responder, document.get());
}

TEST_F(ChainFixture, NextResponderIsWalkedRightAfterItsLinkAndCyclesEnd) {
    RecordingResponder extra;
    // The two point at each other. The walk goes field, panel, window, controller, extra; next
    // would be controller again, which is already in the chain, so it moves on to the application
    // at index 5.
    controller.setNextResponder(&extra);
    extra.setNextResponder(&controller);
    ns::setWindowController(&window, &controller);
    const auto chain = ns::responderChain(&window);
    ASSERT_GE(chain.size(), 5u);
    EXPECT_EQ(chain[3].object, &controller);
    EXPECT_EQ(chain[4].object, &extra);
    EXPECT_EQ(chain[5].object, qApp);
}

TEST_F(ChainFixture, OpeningAMenuDisablesItemsNobodyAnswersAndAsksValidation) {
    ns::setWindowController(&window, &controller);
    ns::Menu menu("File");
    auto *save = menu.addItemWithTitle("Save", "save:", "s");
    auto *vetoed = menu.addItemWithTitle("Print", "print:", "p");
    vetoed->setTag(13);
    auto *orphan = menu.addItemWithTitle("Frobnicate", "frobnicate:");
    auto *plain = menu.addItemWithTitle("Plain");
    // Enabled by hand first, so the false expected below has to come from updateItems.
    orphan->setEnabled(true);
    menu.updateItems();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(vetoed->isEnabled());
    EXPECT_FALSE(orphan->isEnabled());
    EXPECT_TRUE(plain->isEnabled());

    // Without autoenabling the items keep their state.
    ns::Menu manual;
    manual.setAutoenablesItems(false);
    auto *kept = manual.addItemWithTitle("Frobnicate", "frobnicate:");
    manual.updateItems();
    EXPECT_TRUE(kept->isEnabled());

    // Choosing an item without a target goes through the chain.
    menu.performActionForItemAtIndex(0);
    EXPECT_EQ(controller.performed, QStringList{"save"});
    // The controller does answer "print:", so the unchanged list shows that the veto held the
    // action back, not a missing target.
    menu.performActionForItemAtIndex(1); // vetoed: nothing happens
    EXPECT_EQ(controller.performed, QStringList{"save"});
}

TEST_F(ChainFixture, MainMenuKeyEquivalentsWorkInAnyWindowAndAreValidatedFirst) {
    ns::setApplicationDelegate(&delegate);
    ns::Menu main;
    auto *file = new ns::Menu("File");
    main.addItemWithTitle("File")->setSubmenu(file);
    auto *save = file->addItemWithTitle("Save", "save:", "s");
    auto *print = file->addItemWithTitle("Print", "print:", "p");
    print->setTag(13);
    // An upper-case key equivalent implies Shift: "s" is Ctrl+S and "S" is Ctrl+Shift+S. The
    // action is "print:", so the record tells this item from Save; having no tag 13, it passes the
    // validation that Print fails.
    auto *saveAs = file->addItemWithTitle("Save As…", "print:", "S");
    ns::Menu::setMainMenu(&main);
    EXPECT_EQ(save->keySequence(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(saveAs->keySequence(), QKeySequence("Ctrl+Shift+S"));

    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(delegate.performed, QStringList{"save"});
    QTest::keyClick(field, Qt::Key_P, Qt::ControlModifier); // validation says no
    EXPECT_EQ(delegate.performed, QStringList{"save"});
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(delegate.performed, (QStringList{"save", "print"}));
    // A plain key is no key equivalent: the field gets it.
    QTest::keyClick(field, Qt::Key_S);
    EXPECT_EQ(field->text(), "s");
}

// "+" is typed with Shift on the "=" key of a US keyboard: Ctrl+Shift+= arrives as Ctrl+Shift and the
// "+" key, plain Ctrl+= as the "=" key. Both reach the item of "+"; an item of "=" keeps its own key.
TEST_F(ChainFixture, ShiftedSymbolsAndTheirUnshiftedKeyReachTheirItems) {
    ns::setApplicationDelegate(&delegate);
    ns::Menu main;
    auto *view = new ns::Menu("View");
    main.addItemWithTitle("View")->setSubmenu(view);
    view->addItemWithTitle("Zoom In", "save:", "+");
    view->addItemWithTitle("Zoom Out", "print:", "-");
    ns::Menu::setMainMenu(&main);

    // The first three rows are ways to reach Zoom In: "+" with Shift, "+" without it, and the
    // unshifted "=".
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *performed;
    } presses[] = {
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "save"},
        {Qt::Key_Plus, Qt::ControlModifier, "save"},
        {Qt::Key_Equal, Qt::ControlModifier, "save"},
        {Qt::Key_Minus, Qt::ControlModifier, "print"},
    };
    for (const auto &press : presses) {
        delegate.performed.clear();
        QTest::keyClick(field, press.key, press.modifiers);
        EXPECT_EQ(delegate.performed, QStringList{press.performed}) << press.key << " " << press.modifiers;
    }
    // "_" is a key of its own, not "-"; Shift on a digit is never dropped.
    delegate.performed.clear();
    QTest::keyClick(field, Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(delegate.performed.isEmpty());
    delegate.performed.clear();
    view->addItemWithTitle("Actual Size", "save:", "0");
    QTest::keyClick(field, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(delegate.performed, QStringList{"save"});
    delegate.performed.clear();
    QTest::keyClick(field, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(delegate.performed.isEmpty());

    // With an item of its own, "=" goes there.
    view->addItemWithTitle("Equal", "print:", "=");
    // Ctrl+= reached Zoom In in the table above. Now that an item claims "=", the exact match
    // wins, and "print" replaces "save".
    delegate.performed.clear();
    QTest::keyClick(field, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(delegate.performed, QStringList{"print"});
}

class FillingDelegate : public ns::MenuDelegate {
public:
    QStringList titles;
    int numberOfItemsInMenu(ns::Menu *) override { return int(titles.size()); }
    bool updateItem(ns::Menu *, ns::MenuItem *item, int index, bool) override {
        // index has to stay below the count given by numberOfItemsInMenu, so titles must not
        // shrink between the two calls.
        item->setTitle(titles[index]);
        return true;
    }
};

TEST(Menu, DelegateFillsTheMenuWhenItOpens) {
    ns::Menu menu;
    menu.addItemWithTitle("old");
    FillingDelegate delegate;
    delegate.titles = {"a", "b", "c"};
    menu.setDelegate(&delegate);
    // The delegate's count sets the length: one old item becomes three here, and three become one
    // at the second update. Changing titles does not touch the menu until updateItems runs again.
    menu.updateItems();
    ASSERT_EQ(menu.numberOfItems(), 3);
    EXPECT_EQ(menu.itemAtIndex(2)->title(), "c");
    delegate.titles = {"x"};
    menu.updateItems();
    ASSERT_EQ(menu.numberOfItems(), 1);
    EXPECT_EQ(menu.itemAtIndex(0)->title(), "x");
}

TEST(Menu, StateAlternatesHiddenItemsAndSearchByAction) {
    ns::Menu menu;
    auto *close = menu.addItemWithTitle("Close", "performClose:", "w");
    auto *closeAll = menu.addItemWithTitle("Close All", "closeAll:", "w");
    closeAll->setKeyEquivalentModifierMask(ns::MenuItem::CommandKeyMask | ns::MenuItem::OptionKeyMask);
    closeAll->setAlternate(true);
    auto *sub = new ns::Menu;
    menu.addItemWithTitle("More")->setSubmenu(sub);
    auto *deep = sub->addItemWithTitle("Deep", "deep:");

    menu.setShowsAlternates(false);
    EXPECT_TRUE(close->isVisible());
    EXPECT_FALSE(closeAll->isVisible());
    menu.setShowsAlternates(true);
    EXPECT_FALSE(close->isVisible());
    EXPECT_TRUE(closeAll->isVisible());
    EXPECT_EQ(closeAll->keySequence(), QKeySequence("Ctrl+Alt+W"));

    close->setState(ns::MenuItem::OnState);
    EXPECT_TRUE(close->isChecked());
    close->setState(ns::MenuItem::OffState);
    EXPECT_FALSE(close->isChecked());

    deep->setHidden(true);
    EXPECT_TRUE(deep->isHidden());
    // itemWithAction goes down into submenus and finds hidden items too, while
    // indexOfItemWithAction covers the menu's own items alone: closeAll is at 1, deep gives -1.
    EXPECT_EQ(menu.itemWithAction("deep:"), deep);
    EXPECT_EQ(menu.indexOfItemWithAction("closeAll:"), 1);
    EXPECT_EQ(menu.indexOfItemWithAction("deep:"), -1);
    EXPECT_EQ(menu.itemWithAction("nothing:"), nullptr);
    // removeItem does not delete the item, so the caller does. Removal comes first, so that sub is
    // not left with a pointer to a deleted item.
    sub->removeItem(deep);
    delete deep;
    EXPECT_EQ(menu.itemWithAction("deep:"), nullptr);
}

} // namespace

#include "ResponderTest.moc"

// A text editor with the keyboard keeps its own editing keys: Ctrl+A selects its text and Ctrl+V pastes
// into it although the main menu has items for both; keys it does not claim (Ctrl+S) still reach the
// menu.
TEST_F(ChainFixture, ATextEditorWithTheKeyboardKeepsItsEditingKeys) {
    ns::setApplicationDelegate(&delegate);
    ns::Menu main;
    auto *edit = new ns::Menu("Edit");
    main.addItemWithTitle("Edit")->setSubmenu(edit);
    // Both editing keys lead to "save:" and Ctrl+S to "print:", so the delegate's record shows
    // whether the menu took a key from the editor.
    edit->addItemWithTitle("Select All", "save:", "a");
    edit->addItemWithTitle("Paste", "save:", "v");
    edit->addItemWithTitle("Print", "print:", "s");
    ns::Menu::setMainMenu(&main);
    ns::TextStorage storage;
    storage.setString("abc");
    auto *editor = new ns::TextView(panel);
    editor->setTextStorage(&storage);
    // An empty selection at 3 is a caret after "abc", so the paste appends: 3 characters and 2
    // more make the 5 that Ctrl+A then selects.
    editor->setSelectedRange(ns::makeRange(3, 0));
    editor->show();
    editor->setFocus();
    QApplication::clipboard()->setText("xy");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(storage.string(), "abcxy");
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->selectedRange().length, 5u);
    EXPECT_TRUE(delegate.performed.isEmpty());
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(delegate.performed, QStringList{"print"});
    // storage is a local and is destroyed at the end of this test, while the editor lives on in
    // panel until the fixture's window goes. Detaching it here keeps the editor from holding on to
    // a destroyed storage.
    editor->setTextStorage(nullptr);
}
