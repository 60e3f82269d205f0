#pragma once

#include "color/GVMiniColorWell.h"
#include "foundation/GVActionLabel.h"
#include "foundation/GVPaletteHighlightButton.h"
#include "foundation/GVPaletteToggleButton.h"
#include "graphics/GVGraphic.h"
#include "ns/AttributedString.h"
#include "ns/Font.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/TextField.h"
#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteController.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class GVDocument;
class GVLayer;
class GVShapeLayer;
class GVTextArea;
class QWidget;

// Posted by a text palette (as object) whose font settings changed, with the attributes to take over
// as user info ("attributes", an ns::AttributeDictionary).
extern const QString GVTextPaletteViewControllerSelectedFontDidChange;
// Posted with a GVTextView as object whenever the editor's selection changes.
extern const QString GVTextViewDidChangeSelectionNotification;

// The family and face pop-ups of the text palette. Each menu item is drawn in its own face (the
// item's font); the closed button shows the plain title in the control's font. Leaving the open menu
// with the pointer tells the menu's delegate that no item is highlighted.
class GVFontPopUpButton : public ns::PopUpButton {
    Q_OBJECT
public:
    explicit GVFontPopUpButton(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The text palette: family, face and size, bold, italic and underline, alignment and vertical
// alignment, kerning, baseline, line and paragraph spacing, text fill and stroke, anti-aliasing and the
// controls of text on a path and on a circle. It acts on the text being edited, else on every selected
// text graphic, else only on its controls and the remembered values new text starts from. Several
// palettes (one per document window) keep alike through GVTextPaletteViewControllerSelectedFontDidChange.
// Made by class name ("GVTextPaletteViewController") from the palette registry. Main thread.
class GVTextPaletteViewController : public GVPaletteViewController,
                                    public GVMiniColorWellDelegate,
                                    public ns::MenuDelegate {
    Q_OBJECT
public:
    explicit GVTextPaletteViewController(QObject *parent = nullptr);
    ~GVTextPaletteViewController() override;

    // ---- Set-up and hooks ----
    // Once, right after the view is loaded (a second call does nothing).
    Q_INVOKABLE void setupFontStuff() override;
    void jettison() override;
    void updateKeyAppearance(double alpha) override;
    // The layer the palette acts on: the palette controller's selected layer, else the document's
    // current layer; tests may set one.
    std::shared_ptr<GVLayer> selectedLayer() const;
    void setTargetLayerForTesting(const std::shared_ptr<GVLayer> &layer) { testLayer_ = layer; }

    // ---- What other classes ask ----
    // The palette new text of the document starts from: the palette of that document's window, else
    // the last one made; none while no palette exists.
    static GVTextPaletteViewController *paletteForDocument(const GVDocument *document);
    int paragraphAlignment() const;
    int verticalAlignment() const;
    ns::Font selectedFont() const;
    // The attributes new text takes from the palette (none when no family is selected).
    std::optional<ns::AttributeDictionary> textAttributesFromPalette() const;
    void loadFontAttributes(const ns::AttributeDictionary &attributes);
    void updatePaletteForGraphic(const GVGraphicPtr &graphic) override;
    void updateFontSizeForCurrentDocument() override;
    void scaleSliderFieldsToSectedTextAreas();

    // ---- Reading the selected text ----
    std::vector<std::shared_ptr<GVTextArea>> currentTextAreas() const;
    std::optional<ns::AttributeDictionary> selectedTextAreaTextAttributes() const;
    QVariant currentTextAttributeOfName(const QString &name) const;

    // ---- Applying ----
    void addTextAttribute(const QString &name, const QVariant &value, bool applyToParagraph);
    enum class ParagraphProperty { LineSpacing, ParagraphSpacing, Alignment };
    void setParagraphStyle(ParagraphProperty property, double value);
    void setKernSpacing(double value);
    void setBaselineOffset(double value);
    void setParaLineSpacing(double value);
    void setParaParagraphSpacing(double value);
    // Slider values snap: kerning and baseline to 0 below 1, spacings to 0 below 2, others rounded.
    static double snappedSliderValue(double value, double zeroBelow);

    // ---- Font menus ----
    void loadFontsToMenu();
    void loadMembersForFont(const ns::Font &font);
    void updateSelectedFontsInfoField();
    int countOfFontsInSelectedRange() const;
    // Converts the selected text to a family (a name) or a face (a member record); the last new font.
    ns::Font convertSelectedFontToFamily(const QString &family, const std::optional<ns::FontFace> &face);
    void convertSelectedFontsToSize(double size);
    ns::AttributeDictionary convertAttributes(const ns::AttributeDictionary &attributes) const;
    // The default size of new text in a document with the canvas: ceil(max(12, 0.05 × shorter side) / 5) × 5.
    static double defaultFontSizeForCanvas(QSizeF canvasSize);
    // The documents with a remembered default size (by session identifier).
    static size_t rememberedDocumentSizeCount();
    static QStringList sizePresetTitles();

    // The families the family menu lists (fontconfig's, or a test's).
    using FamilySource = std::function<QStringList()>;
    static void setFamilySourceForTesting(FamilySource source);

    // ---- Actions (target/action of the controls) ----
    Q_INVOKABLE void fontFamilyChange(QObject *sender = nullptr);
    Q_INVOKABLE void fontTraitChange(QObject *sender = nullptr);
    Q_INVOKABLE void fontSizeDidChange(QObject *sender = nullptr);
    Q_INVOKABLE void comboBoxFontSizeChangeChange(QObject *sender = nullptr);
    Q_INVOKABLE void fontAttributeDidChange(QObject *sender = nullptr);
    Q_INVOKABLE void setParagraphAlignment(QObject *sender = nullptr);
    Q_INVOKABLE void setVerticalAlignment(QObject *sender = nullptr);
    Q_INVOKABLE void kernSpacingChangeAction(QObject *sender = nullptr);
    Q_INVOKABLE void baselineOffsetChangeAction(QObject *sender = nullptr);
    Q_INVOKABLE void paraLineSpacingChangeAction(QObject *sender = nullptr);
    Q_INVOKABLE void paraParagraphSpacingChangeAction(QObject *sender = nullptr);
    Q_INVOKABLE void resetTextSliderFromLabelAction(QObject *sender = nullptr);
    Q_INVOKABLE void textFillEnabledAction(QObject *sender = nullptr);
    Q_INVOKABLE void textStrokeEnabledAction(QObject *sender = nullptr);
    Q_INVOKABLE void setTextStrokeWidthAction(QObject *sender = nullptr);
    Q_INVOKABLE void invertPathTextAction(QObject *sender = nullptr);
    Q_INVOKABLE void pathTextStartOffsetAction(QObject *sender = nullptr);
    Q_INVOKABLE void antiAliasCheckboxAction(QObject *sender = nullptr);
    Q_INVOKABLE void showTypography(QObject *sender = nullptr);
    Q_INVOKABLE void toggleLineMetrics(QObject *sender = nullptr);
    // Underline of the selected text (through the editor while editing).
    void toggleUnderline();
    // Whether a text of the palette's targets is being edited on the canvas.
    bool editsTextInPlace() const;
    // Sends `underline:` to the first link of the palette's window chain that answers it (the canvas,
    // for the shape layer's underline command); false when none does.
    bool sendUnderlineThroughChain(QObject *sender);
    void syncOpenFontPalettes(QObject *sender);
    // Ctrl held while a spacing label's reset runs resets all four (set by the label's press).
    void setResetAllHeld(bool held) { resetAllHeld_ = held; }
    // A value drag on the start-offset label: the phase (0 press, 1 drag, 2 release), the horizontal
    // distance from the press in points and whether only Shift is held.
    void startOffsetLabelDragged(int phase, double dx, bool shiftOnly);

    // ---- Colour wells and menus ----
    void miniColorWellDidClick(GVMiniColorWell *well, QMouseEvent *event) override;
    void miniColorWellDidChangeColor(GVMiniColorWell *well) override;
    void menuWillOpen(ns::Menu *menu) override;
    void menuWillHighlightItem(ns::Menu *menu, ns::MenuItem *item) override;
    void menuDidClose(ns::Menu *menu) override;

    // ---- Controls (for the palettes that embed this one and for tests) ----
    GVFontPopUpButton *fontNameButton() const { return fontNameButton_; }
    GVFontPopUpButton *fontStyleButton() const { return fontStyleButton_; }
    QLabel *fontNameOthersField() const { return fontNameOthersField_; }
    ns::TextField *fontSizeField() const { return fontSizeField_; }
    ns::PopUpButton *fontSizePresets() const { return fontSizePresets_; }
    GVPaletteToggleButton *boldButton() const { return boldButton_; }
    GVPaletteToggleButton *italicButton() const { return italicButton_; }
    GVPaletteToggleButton *underlineButton() const { return underlineButton_; }
    GVPaletteToggleButton *alignButton(int tag) const;
    GVPaletteToggleButton *verticalAlignButton(int tag) const;
    ns::Slider *kernSpacingWidget() const { return kernSlider_; }
    ns::TextField *kernSpacingField() const { return kernField_; }
    ns::Slider *baselineOffsetWidget() const { return baselineSlider_; }
    ns::TextField *baselineOffsetField() const { return baselineField_; }
    ns::Slider *paraLineSpacingWidget() const { return lineSlider_; }
    ns::TextField *paraLineSpacingField() const { return lineField_; }
    QWidget *paraLineSpacingLabel() const { return lineLabel_; }
    ns::Slider *paraParagraphSpacingWidget() const { return paragraphSlider_; }
    ns::TextField *paraParagraphSpacingField() const { return paragraphField_; }
    GVActionLabel *kernLabel() const { return kernLabel_; }
    GVActionLabel *startOffsetLabel() const { return startOffsetLabel_; }
    GVMiniColorWell *textFillColorWell() const { return textFillWell_; }
    GVMiniColorWell *textStrokeColorWell() const { return textStrokeWell_; }
    QCheckBox *textFillCheckbox() const { return textFillCheckbox_; }
    QCheckBox *textStrokeCheckbox() const { return textStrokeCheckbox_; }
    ns::TextField *textStrokeWidthTextField() const { return strokeWidthField_; }
    QCheckBox *pathTextInvertButton() const { return invertCheckbox_; }
    ns::TextField *pathTextStartOffsetField() const { return startOffsetField_; }
    QCheckBox *antiAliasCheckbox() const { return antiAliasCheckbox_; }
    GVPaletteHighlightButton *typographyButton() const { return typographyButton_; }

    // How often a conversion raised the canvas window (the document window's key and front).
    int canvasRaiseCount() const { return canvasRaises_; }
    // How often a colour well opened the shared colour panel and the own picker.
    int colorPanelOpenCount() const { return colorPanelOpens_; }
    int colorPickerOpenCount() const { return colorPickerOpens_; }

protected:
    void loadView() override;

private:
    void awakeFromNib();
    void observe();
    void newGraphicSelected();
    void checkAASettings();
    void updateBezierView();
    void textSelectionDidChange(const ns::Notification &notification);
    void loadLastSelectedFontsIfNoTextBoxesSelected(const ns::Notification &notification);
    void selectAlignmentWithTag(int tag);
    void selectVerticalAlignmentWithTag(int tag);
    void showSpacing(ns::Slider *slider, ns::TextField *field, double value);
    void applySpacing(int which, double value);
    void bringCanvasForward();
    void raiseCanvasWindow();
    void setUndoName(const QString &name);
    bool selectionHoldsText() const;
    std::shared_ptr<GVShapeLayer> shapeLayer() const;
    std::vector<GVGraphicPtr> selectedGraphics() const;
    bool layerLockedAndNotUnlocked() const;
    void applyTextColor(bool stroke, const cg::Color &color);
    void convertTraits(unsigned trait, bool add);
    std::optional<ns::FontFace> faceOfItem(const ns::MenuItem *item) const;

    QPointer<GVFontPopUpButton> fontNameButton_;
    QPointer<GVFontPopUpButton> fontStyleButton_;
    QPointer<QLabel> fontNameOthersField_;
    QPointer<ns::TextField> fontSizeField_;
    QPointer<ns::PopUpButton> fontSizePresets_;
    QPointer<GVPaletteToggleButton> boldButton_, italicButton_, underlineButton_;
    QPointer<GVPaletteToggleButton> alignLeft_, alignCenter_, alignRight_, alignJustified_;
    QPointer<GVPaletteToggleButton> vTop_, vMiddle_, vBottom_;
    QPointer<ns::Slider> kernSlider_, baselineSlider_, lineSlider_, paragraphSlider_;
    QPointer<ns::TextField> kernField_, baselineField_, lineField_, paragraphField_;
    QPointer<GVActionLabel> kernLabel_, baselineLabel_, paragraphLabel_;
    QPointer<QWidget> lineLabel_;
    QPointer<GVActionLabel> lineResetLabel_;
    QPointer<GVActionLabel> startOffsetLabel_;
    QPointer<GVPaletteHighlightButton> typographyButton_, lineMetricsButton_;
    QPointer<GVMiniColorWell> textFillWell_, textStrokeWell_;
    QPointer<QCheckBox> textFillCheckbox_, textStrokeCheckbox_;
    QPointer<ns::TextField> strokeWidthField_;
    QPointer<QWidget> pathTextControlView_;
    QPointer<QCheckBox> invertCheckbox_;
    QPointer<ns::TextField> startOffsetField_;
    QPointer<QCheckBox> antiAliasCheckbox_;

    bool suppressFontMenuReloads_ = false;
    bool suppressBringCanvasForward_ = false;
    bool resetAllHeld_ = false;
    bool setUp_ = false;
    bool fontsSetUp_ = false;
    bool reloadPending_ = false;
    std::function<ns::AttributeDictionary(const ns::AttributeDictionary &)> convertFontBlock_;
    double startOffsetAtPress_ = 0;
    int canvasRaises_ = 0;
    int colorPanelOpens_ = 0;
    int colorPickerOpens_ = 0;
    std::weak_ptr<GVLayer> testLayer_;
    // The selected texts as they were when a font menu opened: previews change them without undo and
    // the closing puts them back before the choice is applied as one undoable step.
    struct PreviewOriginal {
        std::weak_ptr<GVTextArea> area;
        ns::AttributedString text;
        ns::Range selection;
        ns::AttributeDictionary typing;
        bool editing = false;
    };
    std::vector<PreviewOriginal> previewOriginals_;
    bool previewing_ = false;
    void restorePreviewOriginals();
    std::vector<ns::ScopedObserver> observers_;
    ns::ObserverToken lineMetricsToken_;
};

// Makes the palette by its class name from the palette registry.
void GVRegisterTextPalette();
