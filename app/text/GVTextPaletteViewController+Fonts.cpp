// The font half of the text palette: the family and face menus (each item in its own face, previewed on
// the selected text while the pointer moves over them), the size field with its presets, the others
// field, conversions of the selected text to a family, face or size, the default size of a document's
// new text, the font new text gets, and the rebuilding of the family menu when fonts are installed.

#include "text/GVTextPaletteViewController.h"

#include "document/GVDocument.h"
#include "foundation/GVPaletteToggleButton.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "ns/FontManager.h"
#include "ns/Log.h"
#include "ns/TextField.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "text/GVTextArea.h"
#include "text/GVTextView.h"
#include "window/GVToolPaletteController.h"

#include <QGuiApplication>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <set>

namespace {

const QString kLastFamily = QStringLiteral("lastFontFamilyName");
const QString kLastSize = QStringLiteral("lastFontFamilySize");
const QString kDisplayFace = QStringLiteral("displayFaceInFontPopup");
const QString kHideArial = QStringLiteral("hideArialFont");
const QString kWideKern = QStringLiteral("wideKernSpacing");

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// Gives a null font for a missing attribute or one of another type, so callers test isNull()
// instead of checking the variant.
ns::Font fontOf(const QVariant &v) {
    return v.isValid() && v.canConvert<ns::Font>() ? v.value<ns::Font>() : ns::Font();
}

// Holds the replacement for the font manager's family list. It starts out empty, and
// availableFamilies() asks the font manager as long as it is.
GVTextPaletteViewController::FamilySource &familySource() {
    static GVTextPaletteViewController::FamilySource source;
    return source;
}

QStringList availableFamilies() {
    if (familySource()) return familySource()();
    return ns::FontManager::sharedFontManager().availableFontFamilies();
}

// The default size of each open document's new text, by the document's session identifier; an entry
// goes when its document closes.
std::map<QString, double> &docToDefaultFontSizeLookup() {
    static std::map<QString, double> lookup;
    // Registered on the first call, before an entry can exist, because the map is reachable
    // through this function alone. The token is static too, so the observer lasts as long as the
    // map does.
    static ns::ObserverToken closing = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVDocumentWillCloseNotification, nullptr, [](const ns::Notification &notification) {
            if (const auto *document = notification.objectAs<GVDocument>())
                lookup.erase(document->sessionUUID());
        });
    (void)closing;
    return lookup;
}

// The font a family's menu item is drawn in: the family's own face at 13 points, when it exists.
std::optional<QFont> menuFont(const ns::Font &font) {
    // No value tells the caller to leave the item's font alone.
    if (font.isNull()) return std::nullopt;
    QFont q = font.qFont();
    q.setPointSizeF(13);
    return q;
}

// The record a face item carries. faceOfItem() reads back the PostScript name and looks the face
// up again with it.
QVariantMap faceRecord(const ns::FontFace &face) {
    return {{QStringLiteral("postScriptName"), face.postScriptName},
            {QStringLiteral("faceName"), face.faceName},
            {QStringLiteral("weight"), face.weight},
            {QStringLiteral("traits"), face.traits}};
}

} // namespace

// Takes effect the next time loadFontsToMenu() runs; a menu already filled keeps its items. An
// empty function brings back the font manager's list.
void GVTextPaletteViewController::setFamilySourceForTesting(FamilySource source) {
    familySource() = std::move(source);
}

QStringList GVTextPaletteViewController::sizePresetTitles() {
    return {QStringLiteral("9"),  QStringLiteral("10"),  QStringLiteral("11"), QStringLiteral("12"),
            QStringLiteral("13"), QStringLiteral("14"),  QStringLiteral("18"), QStringLiteral("24"),
            QStringLiteral("36"), QStringLiteral("48"),  QStringLiteral("64"), QStringLiteral("72"),
            QStringLiteral("96"), QStringLiteral("144"), QStringLiteral("288")};
}

// Five percent of the shorter side, at least 12, rounded up to a multiple of 5. A 1000 by 650
// canvas gives 32.5 and so 35; a 100 by 100 canvas gives 12 and so 15, which is the smallest
// result.
double GVTextPaletteViewController::defaultFontSizeForCanvas(QSizeF size) {
    const double shorter = std::min(size.width(), size.height());
    return std::ceil(std::max(12.0, 0.05 * shorter) / 5) * 5;
}

size_t GVTextPaletteViewController::rememberedDocumentSizeCount() {
    return docToDefaultFontSizeLookup().size();
}

// ---- Set-up ----

void GVTextPaletteViewController::setupFontStuff() {
    view();
    // fontsSetUp_ goes up before any work, so a second call, even one made from inside this
    // set-up, returns here and the signals below are not connected twice.
    if (setUp_ || fontsSetUp_) return;
    fontsSetUp_ = true;
    loadFontsToMenu();
    QString family = defaults().stringForKey(kLastFamily);
    if (family.isEmpty()) family = QStringLiteral("Helvetica");
    if (!fontNameButton_->itemWithTitle(family)) {
        // A remembered family not installed here (the registered "Helvetica") shows the family
        // fontconfig puts in its place; the preference keeps its value.
        if (auto face = ns::FontManager::sharedFontManager().matchingFace(family)) family = face->familyName;
    }
    // If the substitute is not in the menu either, the selection made by loadFontsToMenu() stays.
    if (fontNameButton_->itemWithTitle(family)) fontNameButton_->selectItemWithTitle(family);
    // Asking for the object first tells a size that was never stored from a stored number; without
    // one the field keeps its text.
    if (defaults().objectForKey(kLastSize).isValid())
        fontSizeField_->setStringValue(QString::number(defaults().doubleForKey(kLastSize), 'g', 6));
    // The 24 points have no effect on the result: loadMembersForFont() uses the font's family to
    // list the faces and its name to select one.
    loadMembersForFont(ns::Font::fontWithName(fontNameButton_->titleOfSelectedItem(), 24));

    // The presets: fifteen sizes, each sending fontSizeDidChange:.
    fontSizePresets_->removeAllItems();
    for (const QString &title : sizePresetTitles()) {
        ns::MenuItem *item = fontSizePresets_->addItemWithTitle(title);
        item->setState(0);
    }
    fontSizePresets_->setTitle(QString());
    QObject::connect(fontSizePresets_, &ns::PopUpButton::activated, this,
                     [this](ns::MenuItem *item) { fontSizeDidChange(item); });
    QObject::connect(fontNameButton_, &ns::PopUpButton::activated, this,
                     [this](ns::MenuItem *) { fontFamilyChange(fontNameButton_); });
    QObject::connect(fontStyleButton_, &ns::PopUpButton::activated, this,
                     [this](ns::MenuItem *) { fontTraitChange(fontStyleButton_); });

    // Starting ranges, then the remembered spacing values: shown only, never applied to a selected text.
    baselineSlider_->setMinValue(-50);
    baselineSlider_->setMaxValue(50);
    if (defaults().boolForKey(kWideKern)) {
        kernSlider_->setMinValue(-200);
        kernSlider_->setMaxValue(200);
    }
    paragraphSlider_->setMinValue(0);
    paragraphSlider_->setMaxValue(200);
    // The flag is down around these four calls and goes up after them. Restoring another
    // remembered value belongs between the two assignments as well.
    setUp_ = false;
    setBaselineOffset(defaults().doubleForKey(QStringLiteral("lastBaselineOffset")));
    setKernSpacing(defaults().doubleForKey(QStringLiteral("lastKernSpacing")));
    setParaLineSpacing(defaults().doubleForKey(QStringLiteral("lastParaLineSpacing")));
    setParaParagraphSpacing(defaults().doubleForKey(QStringLiteral("lastParaParagraphSpacing")));
    setUp_ = true;

    // Fonts installed while the program runs rebuild the family menu at once.
    ns::FontManager::sharedFontManager().watchForFontChanges();
    // The rebuild goes through loadFontsToMenu(), which selects the same family again if it is
    // still installed.
    observers_.emplace_back(ns::NotificationCenter::defaultCenter(),
                            ns::NotificationCenter::defaultCenter().addObserver(
                                this, ns::FontManager::RegisteredFontsChangedNotification, nullptr,
                                [this](const ns::Notification &) { loadFontsToMenu(); }));
    newGraphicSelected();
}

// ---- Menus ----

void GVTextPaletteViewController::loadFontsToMenu() {
    QString remembered;
    // The selection is carried over a rebuild from a menu of five or more items. With fewer, the
    // first family is selected afterwards.
    if (fontNameButton_->numberOfItems() >= 5) remembered = fontNameButton_->titleOfSelectedItem();
    fontNameButton_->removeAllItems();
    const bool hideArial = defaults().boolForKey(kHideArial);
    // A preference that was never set counts as on, which boolForKey() alone could not tell from
    // off.
    const bool displayFace =
        defaults().objectForKey(kDisplayFace).isValid() ? defaults().boolForKey(kDisplayFace) : true;
    QStringList families = availableFamilies();
    families.sort(Qt::CaseInsensitive);
    // Duplicates are compared exactly, so two names that differ in case alone both stay, next to
    // each other after the sort.
    families.removeDuplicates();
    auto &manager = ns::FontManager::sharedFontManager();
    for (const QString &family : families) {
        // The space in the prefix matters: "Arial Black" is hidden, while a family whose name
        // merely begins with those five letters is kept.
        if (hideArial && (family == QLatin1String("Arial") || family.startsWith(QLatin1String("Arial "))))
            continue;
        ns::MenuItem *item = fontNameButton_->addItemWithTitle(family);
        if (displayFace) {
            const auto face = manager.matchingFace(family);
            // matchingFace() may answer with a substitute from another family. Drawing the item in
            // that face would show a wrong sample, so such an item keeps the menu's own font.
            if (face && face->familyName == family)
                if (auto f = menuFont(ns::Font::fontWithFace(*face, 13))) item->setFont(*f);
        }
    }
    if (!remembered.isEmpty() && fontNameButton_->itemWithTitle(remembered))
        fontNameButton_->selectItemWithTitle(remembered);
    else if (fontNameButton_->numberOfItems() > 0)
        fontNameButton_->selectItemAtIndex(0);
    fontNameButton_->setMenuDelegate(this);
    fontStyleButton_->setMenuDelegate(this);
}

// Fills the face menu with the members of the font's family and selects the font's own face. While
// suppressFontMenuReloads_ is set it does nothing, which keeps the items in place while a menu is
// previewing or closing.
void GVTextPaletteViewController::loadMembersForFont(const ns::Font &font) {
    if (suppressFontMenuReloads_ || font.isNull()) return;
    fontStyleButton_->removeAllItems();
    const bool displayFace =
        defaults().objectForKey(kDisplayFace).isValid() ? defaults().boolForKey(kDisplayFace) : true;
    ns::MenuItem *selected = nullptr;
    for (const ns::FontFace &face :
         ns::FontManager::sharedFontManager().availableMembersOfFontFamily(font.familyName())) {
        if (fontStyleButton_->itemWithTitle(face.faceName)) continue; // one item per face name
        ns::MenuItem *item = fontStyleButton_->addItemWithTitle(face.faceName);
        item->setRepresentedObject(faceRecord(face));
        // Compared by PostScript name, since the face name is what the user sees and says nothing
        // of the family. If no member matches, nothing is selected here.
        if (face.postScriptName == font.fontName()) selected = item;
        if (displayFace)
            if (auto f = menuFont(ns::Font::fontWithFace(face, 13))) item->setFont(*f);
    }
    if (selected) fontStyleButton_->selectItem(selected);
}

// Gives no face for a null item, for an item without a face record, and for a name the font
// manager does not know, so callers can pass selectedItem() unchecked.
std::optional<ns::FontFace> GVTextPaletteViewController::faceOfItem(const ns::MenuItem *item) const {
    if (!item) return std::nullopt;
    const QString name = item->representedObject().toMap().value(QStringLiteral("postScriptName")).toString();
    if (name.isEmpty()) return std::nullopt;
    return ns::FontManager::sharedFontManager().faceWithPostScriptName(name);
}

ns::Font GVTextPaletteViewController::selectedFont() const {
    // A missing field, an empty one or a size of zero or less counts as 12 points.
    const double size =
        fontSizeField_ && fontSizeField_->doubleValue() > 0 ? fontSizeField_->doubleValue() : 12;
    if (fontStyleButton_)
        if (auto face = faceOfItem(fontStyleButton_->selectedItem()))
            return ns::Font::fontWithFace(*face, size);
    return ns::Font::userFontOfSize(size);
}

// Builds the attributes for new text from what the palette shows. It needs a selected family and
// gives nothing without one.
std::optional<ns::AttributeDictionary> GVTextPaletteViewController::textAttributesFromPalette() const {
    if (!fontNameButton_ || !fontNameButton_->selectedItem()) return std::nullopt;
    const double size = fontSizeField_->doubleValue() > 0 ? fontSizeField_->doubleValue() : 12;
    ns::Font font = ns::Font::fontWithName(fontNameButton_->titleOfSelectedItem(), size);
    // The face item is more exact than the family name, so it replaces the font made from the
    // family. Bold and italic come after it, because they are added to whichever font has been
    // chosen by then.
    if (auto face = faceOfItem(fontStyleButton_->selectedItem())) font = ns::Font::fontWithFace(*face, size);
    auto &manager = ns::FontManager::sharedFontManager();
    if (boldButton_->state() == ns::Button::OnState)
        font = manager.convertFontToHaveTrait(font, ns::BoldFontMask);
    if (italicButton_->state() == ns::Button::OnState)
        font = manager.convertFontToHaveTrait(font, ns::ItalicFontMask);
    ns::AttributeDictionary attributes;
    attributes.insert(ns::FontAttributeName, QVariant::fromValue(font));
    if (underlineButton_->state() == ns::Button::OnState)
        attributes.insert(ns::UnderlineStyleAttributeName, 1);
    ns::ParagraphStyle style;
    // Equal minimum and maximum pin the line height to the value of the field.
    style.minimumLineHeight = style.maximumLineHeight = lineField_->doubleValue();
    style.paragraphSpacing = paragraphField_->doubleValue();
    style.alignment = ns::TextAlignment(paragraphAlignment());
    attributes.insert(ns::ParagraphStyleAttributeName, QVariant::fromValue(style));
    attributes.insert(ns::KernAttributeName, kernField_->doubleValue());
    attributes.insert(ns::BaselineOffsetAttributeName, baselineField_->doubleValue());
    attributes.insert(QStringLiteral("GVTextAreaVerticalAlign"), uint(verticalAlignment()));
    return attributes;
}

// ---- The others field ----

int GVTextPaletteViewController::countOfFontsInSelectedRange() const {
    // Counts the different fonts in the selected text areas: the selected characters of an area
    // being edited, the whole text of the others. A font used in two areas counts once.
    auto layer = std::dynamic_pointer_cast<GVShapeLayer>(selectedLayer());
    if (!layer || layer->selectedGraphics().empty()) return 0;
    std::vector<ns::Font> fonts;
    auto note = [&](const QVariant &v) {
        const ns::Font font = fontOf(v);
        if (font.isNull()) return;
        if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(font);
    };
    for (const auto &area : currentTextAreas()) {
        const ns::AttributedString *text = &area->contents();
        ns::Range range = ns::makeRange(0, text->length());
        if (GVTextView *editor = area->editor(); editor && editor->textStorage()) {
            text = editor->textStorage();
            const qsizetype length = text->length();
            const ns::Range selected = editor->selectedRange();
            // The selection is clamped to the text. With 10 characters, a selection of 5 from 8
            // becomes 2 from 8, and one that starts at 12 becomes an empty range at 10.
            const qsizetype start = std::min<qsizetype>(qsizetype(selected.location), length);
            range = ns::makeRange(start, std::min<qsizetype>(qsizetype(selected.length), length - start));
            // A bare insertion point has no characters to look through; the answer is then 1,
            // which leaves the others field empty.
            if (range.length == 0) return 1;
        }
        text->enumerateAttribute(ns::FontAttributeName, range,
                                 [&](const QVariant &v, ns::Range, bool *) { note(v); });
    }
    return int(fonts.size());
}

void GVTextPaletteViewController::updateSelectedFontsInfoField() {
    const int count = countOfFontsInSelectedRange();
    // The font named in the menu is not one of the others, so three fonts show as "+2 others", and
    // one or none clears the field.
    fontNameOthersField_->setText(count < 2 ? QString() : KLLocalizedString("+%1 others").arg(count - 1));
}

// ---- Preview and choice ----

void GVTextPaletteViewController::menuWillOpen(ns::Menu *menu) {
    // Takes the snapshot that the previews start from and that closing the menu goes back to.
    // Other menus are ignored, here and in the two handlers below.
    if (menu != fontNameButton_->popUpMenu() && menu != fontStyleButton_->popUpMenu()) return;
    previewOriginals_.clear();
    for (const auto &area : currentTextAreas()) {
        PreviewOriginal original;
        original.area = area;
        // A copy, because the previews change the area's own text while the menu is open.
        original.text = area->contents().copy();
        if (GVTextView *editor = area->editor()) {
            original.editing = true;
            original.selection = editor->selectedRange();
            original.typing = editor->typingAttributes();
        }
        previewOriginals_.push_back(std::move(original));
    }
}

// Puts the selected texts back as they were when the menu opened, without undo.
void GVTextPaletteViewController::restorePreviewOriginals() {
    // The palette's own document stands in when there is no current one. With neither, the texts
    // are still restored, just without an undo manager to silence.
    auto document = currentDocument();
    if (!document) document = this->document();
    ns::UndoManager *undo = document ? document->undoManager() : nullptr;
    for (const PreviewOriginal &original : previewOriginals_) {
        auto area = original.area.lock();
        // The snapshot holds areas weakly, so one that went away in the meantime is skipped. So is
        // a text that already equals its original, which saves a needless replacement.
        if (!area || area->contents() == original.text) continue;
        if (undo) undo->disableUndoRegistration();
        area->setContents(original.text);
        if (undo) undo->enableUndoRegistration();
        // The text goes back first, since the saved selection was measured in it.
        if (GVTextView *editor = area->editor(); editor && original.editing) {
            editor->setSelectedRange(original.selection);
            editor->setTypingAttributes(original.typing);
            area->textDidChange();
        }
    }
}

// Shows the highlighted family or face on the selected text. Undo registration is off from before
// the conversion until after it, and each disable must keep its matching enable.
void GVTextPaletteViewController::menuWillHighlightItem(ns::Menu *menu, ns::MenuItem *item) {
    if (menu != fontNameButton_->popUpMenu() && menu != fontStyleButton_->popUpMenu()) return;
    // The old value is put back at the end rather than a plain false, so a call made while reloads
    // are already suppressed does not lift that early.
    const bool was = suppressFontMenuReloads_;
    suppressFontMenuReloads_ = true;
    // A preview is no step of its own: it starts from the text as it was when the menu opened.
    restorePreviewOriginals();
    auto document = currentDocument();
    if (!document) document = this->document();
    ns::UndoManager *undo = document ? document->undoManager() : nullptr;
    if (undo) undo->disableUndoRegistration();
    // Tells convertSelectedFontToFamily() not to bring the canvas forward for a mere preview.
    previewing_ = true;
    if (menu == fontNameButton_->popUpMenu()) {
        // With no item highlighted, the preview falls back to the menu's current choice.
        const QString family = item ? item->title() : fontNameButton_->titleOfSelectedItem();
        if (!family.isEmpty()) convertSelectedFontToFamily(family, std::nullopt);
    } else if (menu == fontStyleButton_->popUpMenu()) {
        if (auto face = faceOfItem(item ? item : fontStyleButton_->selectedItem()))
            convertSelectedFontToFamily(QString(), face);
    }
    previewing_ = false;
    if (undo) undo->enableUndoRegistration();
    suppressFontMenuReloads_ = was;
}

void GVTextPaletteViewController::menuDidClose(ns::Menu *menu) {
    if (menu != fontNameButton_->popUpMenu() && menu != fontStyleButton_->popUpMenu()) return;
    // Has to come before the conversion below: the undoable change then starts from the text as it
    // was when the menu opened, not from the last preview.
    restorePreviewOriginals();
    previewOriginals_.clear();
    const bool was = suppressFontMenuReloads_;
    // With reloads suppressed, loadMembersForFont() returns at once, so the face menu keeps its
    // items during these calls.
    suppressFontMenuReloads_ = true;
    // The handlers read the menu's selected item, so this also runs when the menu closes without a
    // new choice. A graphic already in the selected family is then skipped by the conversion.
    if (menu == fontNameButton_->popUpMenu())
        fontFamilyChange(fontNameButton_);
    else if (menu == fontStyleButton_->popUpMenu())
        fontTraitChange(fontStyleButton_);
    suppressFontMenuReloads_ = was;
}

void GVTextPaletteViewController::fontFamilyChange(QObject *sender) {
    const QString family = fontNameButton_->titleOfSelectedItem();
    if (family.isEmpty()) return;
    // Stored even when no text is selected, so the next set-up starts with this family.
    defaults().setObject(family, kLastFamily);
    const ns::Font font = convertSelectedFontToFamily(family, std::nullopt);
    // The result is null when nothing was converted, for example with no text selected or with all
    // of it already in the family. A font made from the family name then lists the faces; its 14
    // points do not matter.
    loadMembersForFont(font.isNull() ? ns::Font::fontWithName(family, 14) : font);
    syncOpenFontPalettes(sender);
}

void GVTextPaletteViewController::fontTraitChange(QObject *sender) {
    // The family is left empty because a given face decides the font alone.
    if (auto face = faceOfItem(fontStyleButton_->selectedItem()))
        convertSelectedFontToFamily(QString(), face);
    // Reads the attributes back from the text, so the palette shows what the conversion really
    // gave.
    if (const auto attributes = selectedTextAreaTextAttributes()) loadFontAttributes(*attributes);
    syncOpenFontPalettes(sender);
}

// ---- Conversions ----

ns::Font GVTextPaletteViewController::convertSelectedFontToFamily(const QString &family,
                                                                  const std::optional<ns::FontFace> &face) {
    // Converts the selected texts to the given face or, without one, to the family, and returns
    // the last font made, null if there was none. A font that can't be made ends the call with a
    // null font; areas handled before it keep their change.
    auto layer = std::dynamic_pointer_cast<GVShapeLayer>(selectedLayer());
    ns::Font last;
    bool converted = false;
    for (const auto &area : currentTextAreas()) {
        GVTextView *editor = area->editor();
        // An area counts as being edited when it has an editor with a text storage and is also the
        // layer's editing graphic. Any other area is converted as a whole.
        const bool editing = editor && editor->textStorage() && layer && layer->editingGraphic() == area;
        ns::Font source;
        ns::Range range;
        if (editing) {
            source = fontOf(editor->typingAttributes().value(ns::FontAttributeName));
            if (source.isNull()) {
                ns::log(QStringLiteral("Can't find the font"));
                return {};
            }
            const qsizetype length = editor->textStorage()->length();
            const ns::Range selected = editor->selectedRange();
            const qsizetype start = std::min<qsizetype>(qsizetype(selected.location), length);
            range = ns::makeRange(start, std::min<qsizetype>(qsizetype(selected.length), length - start));
            // With characters selected, the first of them supplies the source font; with a bare
            // insertion point the typing attributes do. The one font made from it is then laid
            // over the entire range.
            if (range.length > 0) {
                const ns::Font first = fontOf(editor->textStorage()->attribute(ns::FontAttributeName, start));
                if (!first.isNull()) source = first;
            }
        } else {
            if (area->contents().isEmpty()) continue;
            source = fontOf(area->contents().attribute(ns::FontAttributeName, 0));
            if (source.isNull()) source = ns::defaultTextFont();
            range = ns::makeRange(0, area->contents().length());
        }
        ns::Font font;
        if (face) {
            // A face has no size of its own, so the text's present size is carried over.
            font = ns::Font::fontWithFace(*face, source.pointSize());
            if (font.isNull()) {
                ns::log(QStringLiteral("Can't change the font to %1").arg(face->postScriptName));
                return {};
            }
        } else {
            // A graphic already in the family is skipped; the others still convert.
            if (source.familyName() == family) continue;
            font = ns::FontManager::sharedFontManager().convertFont(source, family);
            // A conversion can fail quietly by returning the same font or one from another family.
            // The family is then asked directly for a face near the old traits and weight, at the
            // old size.
            if (font.isNull() || font == source || font.familyName() != family) {
                font = ns::FontManager::sharedFontManager().fontWithFamily(
                    family, source.traits(), source.weight(), source.pointSize());
            }
            if (font.isNull()) {
                ns::log(QStringLiteral("Can't change the font to family %1").arg(family));
                return {};
            }
        }
        // Taken before the text is replaced, so that the attributes set at the end derive from
        // those in force when the call began.
        ns::AttributeDictionary typing = editing ? editor->typingAttributes() : ns::AttributeDictionary();
        if (range.length > 0) {
            const ns::AttributedString &text = editing ? *editor->textStorage() : area->contents();
            // Works on a copy of the range and sets the font alone, so kerning, underline and
            // paragraph style stay as they were in each run.
            ns::MutableAttributedString copy(text.attributedSubstringFromRange(range));
            copy.addAttribute(ns::FontAttributeName, QVariant::fromValue(font),
                              ns::makeRange(0, copy.length()));
            if (editing) {
                // The replacement has the same length as the range, so the selection read here
                // still fits the text and can be set again afterwards.
                const ns::Range selected = editor->selectedRange();
                editor->replaceCharactersInRange(range, copy, QString());
                editor->setSelectedRange(selected);
            } else {
                area->klReplaceCharactersInRange(range, copy);
                area->didChange();
            }
        }
        if (editing) {
            // Makes the next typed characters take the new font. With a bare insertion point this
            // is the only change.
            typing.insert(ns::FontAttributeName, QVariant::fromValue(font));
            editor->setTypingAttributes(typing);
        }
        last = font;
        converted = true;
    }
    if (converted && !previewing_) bringCanvasForward();
    return last;
}

// Runs the block that convertSelectedFontsToSize() installs for the length of one
// changeAttributes() call. With no block the attributes come back unchanged.
ns::AttributeDictionary
GVTextPaletteViewController::convertAttributes(const ns::AttributeDictionary &attributes) const {
    return convertFontBlock_ ? convertFontBlock_(attributes) : attributes;
}

void GVTextPaletteViewController::convertSelectedFontsToSize(double size) {
    // Written as a negation so that a NaN is turned away too; the second test turns away infinity.
    if (!(size > 0) || !std::isfinite(size)) return;
    auto layer = std::dynamic_pointer_cast<GVShapeLayer>(selectedLayer());
    bool any = false;
    for (const auto &area : currentTextAreas()) {
        GVTextView *editor = area->editor();
        any = true;
        if (editor && editor->textStorage() && layer && layer->editingGraphic() == area) {
            // Attributes without a font, or with one that has no version at this size, are
            // returned as they are, so the rest of the selection still changes.
            convertFontBlock_ = [size](const ns::AttributeDictionary &a) {
                const ns::Font font = fontOf(a.value(ns::FontAttributeName));
                if (font.isNull()) return a;
                const ns::Font sized = ns::FontManager::sharedFontManager().convertFont(font, size);
                if (sized.isNull()) return a;
                ns::AttributeDictionary changed = a;
                changed.insert(ns::FontAttributeName, QVariant::fromValue(sized));
                return changed;
            };
            editor->changeAttributes([this](ns::AttributeDictionary &a) { a = convertAttributes(a); },
                                     KLLocalizedString("Text Size"));
            // Cleared at once, so that convertAttributes() passes attributes through again.
            convertFontBlock_ = nullptr;
            continue;
        }
        ns::MutableAttributedString copy(area->contents());
        if (copy.isEmpty()) continue;
        copy.beginEditing();
        // Each run is resized from its own font, unlike the family conversion, which lays one font
        // over everything: a bold run at 12 and a plain run at 30 both become 18 and stay bold and
        // plain.
        copy.updateAttributes(ns::makeRange(0, copy.length()), [size](ns::AttributeDictionary &a) {
            const ns::Font font = fontOf(a.value(ns::FontAttributeName));
            if (!font.isNull()) a.insert(ns::FontAttributeName, QVariant::fromValue(font.fontWithSize(size)));
        });
        copy.endEditing();
        area->setContents(copy);
    }
    if (any) bringCanvasForward();
}

// Takes the size from a preset's title if a menu item sent it, otherwise from the field. It then
// converts the text, remembers the size and brings the palettes up to date.
void GVTextPaletteViewController::fontSizeDidChange(QObject *sender) {
    double size = 0;
    const bool wasSuppressed = suppressBringCanvasForward_;
    if (auto *item = qobject_cast<ns::MenuItem *>(sender)) {
        size = item->title().toDouble();
        fontSizeField_->setStringValue(item->title());
        item->setState(0);
    } else {
        size = fontSizeField_->doubleValue();
        // A size typed into the field leaves the canvas where it is while the text converts; a
        // preset does not set this flag.
        suppressBringCanvasForward_ = true;
    }
    if (!(size > 0) || !std::isfinite(size)) {
        // This early exit has to put the flag back as well, or the canvas would stay held back
        // after one bad entry.
        suppressBringCanvasForward_ = wasSuppressed;
        return;
    }
    convertSelectedFontsToSize(size);
    defaults().setDouble(size, kLastSize);
    suppressBringCanvasForward_ = wasSuppressed;
    if (selectionHoldsText()) setUndoName(KLLocalizedString("Text Size"));
    if (const auto attributes = selectedTextAreaTextAttributes()) loadFontAttributes(*attributes);
    // Loading the attributes may have written another size into the field, so the chosen one is
    // written last. The format drops trailing zeros: 12 shows as "12" and 12.5 as "12.5".
    fontSizeField_->setStringValue(QString::number(size, 'g', 6));
    syncOpenFontPalettes(sender);
}

// Applies the sender's size without storing it as the last size or syncing other palettes.
// Bringing the canvas forward is held back during the conversion, and the window is raised once at
// the end, even if the size was unusable.
void GVTextPaletteViewController::comboBoxFontSizeChangeChange(QObject *sender) {
    const bool wasSuppressed = suppressBringCanvasForward_;
    suppressBringCanvasForward_ = true;
    if (auto *field = qobject_cast<ns::TextField *>(sender)) convertSelectedFontsToSize(field->doubleValue());
    suppressBringCanvasForward_ = wasSuppressed;
    raiseCanvasWindow();
}

void GVTextPaletteViewController::updateFontSizeForCurrentDocument() {
    auto document = currentDocument();
    if (!document) document = this->document();
    if (!document) return;
    auto layer = std::dynamic_pointer_cast<GVShapeLayer>(selectedLayer());
    // With graphics selected, the size field is left alone; the document's default is shown when
    // nothing is selected.
    if (layer && !layer->selectedGraphics().empty()) return;
    auto &lookup = docToDefaultFontSizeLookup();
    const QString key = document->sessionUUID();
    auto found = lookup.find(key);
    // The default is worked out on the first request and kept until the document closes, so a
    // later change of the canvas size does not alter it.
    if (found == lookup.end())
        found = lookup.emplace(key, defaultFontSizeForCanvas(document->canvasSize())).first;
    fontSizeField_->setStringValue(QString::number(found->second, 'g', 6));
}
