// Shows every reusable control of the palettes, inspectors and dialogs in the light and the dark
// appearance, for looking at them side by side and for screenshots.
#include "foundation/GVActionLabel.h"
#include "foundation/GVComboSlider.h"
#include "foundation/GVNamedResources.h"
#include "foundation/GVPaletteHighlightButton.h"
#include "foundation/GVPaletteToggleButton.h"
#include "foundation/GVTemplateImageButton.h"
#include "foundation/GVTheme.h"
#include "foundation/KLColorView.h"
#include "foundation/KLDoubleActionSlider.h"
#include "foundation/KLSimpleStackView.h"
#include "foundation/KLSmallControls.h"
#include "ns/Menu.h"
#include "window/KLPaletteNumberTextField.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

// One object serves both windows, so what a control gets from isDarkMode depends on the flag at
// the moment it asks, not on the window it sits in. main therefore sets the flag before each build
// and again before each screenshot.
struct GalleryTheme : GVThemeProvider {
    bool dark = false;
    bool isDarkMode() const override { return dark; }
};

// The name is read as Latin-1, so keep to plain ASCII names.
QImage icon(const char *name) {
    return GVImageNamed(QString::fromLatin1(name)).toImage();
}

// Returns the pointer it was given in its own type, so a control can be created, sized and added
// in one expression, and a GVComboSlider stays one when it is stored. The fixed size keeps the
// layouts from stretching or squeezing the control.
template <class T> T *sized(T *widget, int w, int h) {
    widget->setFixedSize(w, h);
    return widget;
}

// One row of the gallery: a caption and the controls side by side.
QHBoxLayout *row(QGridLayout *grid, const QString &caption, bool dark) {
    // Read before anything is added, because adding the caption raises the count and the box must
    // land in the same row. An empty QGridLayout already reports one row, so the first caption
    // goes to row 1, the next to row 2, and row 0 stays empty.
    const int r = grid->rowCount();
    auto *label = new QLabel(caption);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, dark ? QColor(220, 220, 220) : QColor(30, 30, 30));
    label->setPalette(p);
    grid->addWidget(label, r, 0, Qt::AlignRight | Qt::AlignVCenter);
    auto *box = new QHBoxLayout;
    box->setSpacing(8);
    // The grid takes ownership of the box. Callers only fill it, and the widgets they add become
    // children of the grid's window.
    grid->addLayout(box, r, 1);
    return box;
}

// Plain pointers that own nothing, so copies are cheap. The combo slider is a child of the window
// and is valid only as long as the window is; it is kept here because the screenshots have to open
// its panel.
struct Gallery {
    QWidget *window = nullptr;
    GVComboSlider *combo = nullptr;
};

// The argument chooses the title, the palette and the caption colours only. The theme provider is
// separate, so the caller must set its flag to the same value first. The window comes back filled
// but not yet shown.
Gallery buildGallery(bool dark) {
    Gallery gallery;
    auto *window = new QWidget;
    gallery.window = window;
    window->setWindowTitle(dark ? "Controls (dark)" : "Controls (light)");
    QPalette palette = window->palette();
    const QColor background = dark ? QColor(40, 40, 40) : QColor(236, 236, 236);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, dark ? QColor(30, 30, 30) : Qt::white);
    palette.setColor(QPalette::Text, dark ? QColor(230, 230, 230) : Qt::black);
    palette.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : Qt::black);
    palette.setColor(QPalette::Button, dark ? QColor(70, 70, 70) : QColor(245, 245, 245));
    palette.setColor(QPalette::ButtonText, dark ? QColor(230, 230, 230) : Qt::black);
    // Children added later inherit these colours, except for roles they set themselves, as the
    // captions do with WindowText.
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    auto *grid = new QGridLayout(window);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);

    // Palette number field with a caption that scrubs, a unit and the combo slider.
    {
        auto *box = row(grid, "Number field, label, combo slider", dark);
        auto *label = new GVActionLabel;
        label->setText("Width:");
        // The empty handler takes the drag and changes nothing, so the number field keeps its 12.
        label->setValueDragHandler([](GVActionLabel *, QPointF, int) {});
        box->addWidget(sized(label, 50, 22));
        auto *field = new GVPaletteNumberTextField;
        field->setDoubleValue(12);
        field->setRightAligned5MarginBackgroundString("px");
        box->addWidget(sized(field, 80, 22));
        gallery.combo = sized(new GVComboSlider, 17, 22);
        // The slider is tied to the field beside it, which is why the field is created first.
        gallery.combo->setTextField(field);
        box->addWidget(gallery.combo);
        box->addSpacing(120);
        auto *centred = new ns::TextField;
        centred->setCell(std::make_unique<KLVerticallyCenteredTextFieldCell>());
        centred->setText("Centred in 34");
        box->addWidget(sized(centred, 120, 34));
        // The stretch takes up the spare width, so the fixed-size controls stay together on the
        // left; without it they would be spread across the row. The other rows end the same way.
        box->addStretch();
    }
    // Highlight buttons.
    {
        auto *box =
            row(grid, "Highlight buttons: rest, hover, selected, pressed look, disabled, squircle", dark);
        // Sets each look by hand, so hover and pressed can be seen without a mouse: t = 0 is rest,
        // 1 is full hover and 0.5 stands for the pressed look. The calls below follow the order of
        // the caption, and the disabled button gets t = 1 as well.
        auto add = [&](GVPaletteHighlightButton *button, bool selected, double t, bool enabled) {
            button->setImage(icon("zoom-in-icon"));
            button->setSelected(selected);
            button->setHighlightT(t);
            button->setEnabled(enabled);
            box->addWidget(sized(button, 32, 32));
        };
        add(new GVPaletteHighlightButton, false, 0, true);
        add(new GVPaletteHighlightButton, false, 1, true);
        add(new GVPaletteHighlightButton, true, 0, true);
        add(new GVPaletteHighlightButton, false, 0.5, true);
        add(new GVPaletteHighlightButton, false, 1, false);
        add(new GVSquircleHighlightButton, true, 0, true);
        auto *plain = new GVTemplateImageButton;
        plain->setImage(icon("zoom-out-icon"));
        box->addWidget(sized(plain, 32, 32));
        // The same image three times, so that only the draw style differs.
        for (int style : {0, 1, 2}) {
            auto *view = new GVTemplateImageView;
            view->setImageName("zoom-in-icon");
            view->setTemplateDrawStyle(style);
            box->addWidget(sized(view, 32, 32));
        }
        box->addStretch();
    }
    // Toggle buttons.
    {
        auto *box = row(
            grid, "Toggle buttons: off, on, segmented row, toolbar shades, toolbar cell, dock icon", dark);
        // Layout 0 is used for the buttons that stand alone; 1, 2 and 3 are used in that order for
        // the three that touch.
        auto toggle = [](GVPaletteToggleButton *button, qint64 layout, bool on) {
            button->setImageName("zoom-in-icon");
            button->setKllayout(layout);
            button->setState(on ? ns::Button::OnState : ns::Button::OffState);
            return sized(button, 36, 24);
        };
        box->addWidget(toggle(new GVPaletteToggleButton, 0, false));
        box->addWidget(toggle(new GVPaletteToggleButton, 0, true));
        // A box of its own, because the outer one puts 8 between its items and the segments must
        // have no gap.
        auto *segmented = new QHBoxLayout;
        segmented->setSpacing(0);
        segmented->addWidget(toggle(new GVPaletteToggleButton, 1, false));
        segmented->addWidget(toggle(new GVPaletteToggleButton, 2, true));
        segmented->addWidget(toggle(new GVPaletteToggleButton, 3, false));
        box->addLayout(segmented);
        box->addWidget(toggle(new GVPaletteToolbarToggleButton, 0, false));
        box->addWidget(toggle(new GVPaletteToolbarToggleButton, 0, true));
        for (bool on : {false, true}) {
            auto *cellButton = new ns::Button;
            cellButton->setImage(icon("zoom-out-icon"));
            cellButton->setButtonType(ns::Button::ButtonType::Toggle);
            // Each button needs its own cell, since ownership moves to the button. Set the cell's
            // fields before the move; afterwards this pointer is null.
            auto cell = std::make_unique<GVToolbarToggleButtonCell>();
            cell->klBorderColor = QColor(160, 160, 160);
            cellButton->setCell(std::move(cell));
            cellButton->setState(on ? ns::Button::OnState : ns::Button::OffState);
            box->addWidget(sized(cellButton, 32, 32));
        }
        auto *dock = new GVPrefsDockIconImageButton;
        dock->setImage(icon("zoom-in-icon"));
        dock->setBordered(false);
        dock->setSelected(true);
        box->addWidget(sized(dock, 40, 40));
        box->addStretch();
    }
    // Sliders and stepper.
    {
        auto *box =
            row(grid, "Gradient sliders (enabled, disabled), double-action slider, option stepper", dark);
        for (bool enabled : {true, false}) {
            auto *slider = new KLGradientBackgroundSlider;
            slider->setBackgroundColors({Qt::red, Qt::yellow, QColor(0, 170, 0)});
            slider->setDoubleValue(0.4);
            slider->setEnabled(enabled);
            box->addWidget(sized(slider, 140, 22));
        }
        auto *slider = new GVDoubleActionSlider;
        // The maximum comes before the value, so that 60 lies within the upper limit when it is
        // set.
        slider->setMaxValue(100);
        slider->setDoubleValue(60);
        slider->setNumberOfTickMarks(5);
        box->addWidget(sized(slider, 140, 30));
        box->addWidget(sized(new GVOptionStepper, 15, 24));
        box->addStretch();
    }
    // Colour views and separators.
    {
        auto *box = row(grid, "Colour views: rounded box, layered borders; separators", dark);
        auto *rounded = new KLColorView;
        rounded->backgroundColor = QColor(250, 250, 250);
        // Both colours are given in either window, which leaves the choice between them to the
        // view.
        rounded->backgroundColorDark = QColor(60, 60, 60);
        rounded->setBorderColor(QColor(150, 150, 150));
        rounded->setBorderWidth(1);
        rounded->setCornerRadius(6);
        box->addWidget(sized(rounded, 90, 36));
        auto *layered = new KLColorView;
        layered->backgroundColor = QColor(225, 232, 240);
        layered->backgroundColorDark = QColor(50, 55, 62);
        layered->topBorderColor = QColor(120, 150, 200);
        layered->topBorderWidth = 3;
        layered->leftBorderColor = QColor(200, 120, 120);
        layered->leftBorderWidth = 3;
        layered->drawBottomSeparator = true;
        box->addWidget(sized(layered, 90, 36));
        // The same class serves for both directions: 90 × 2 here lies flat, 2 × 36 below stands
        // upright.
        box->addWidget(sized(new KLSeparator, 90, 2), 0, Qt::AlignVCenter);
        box->addWidget(sized(new KLSeparator, 2, 36));
        box->addWidget(sized(new KLSingleLineSeparator, 90, 1), 0, Qt::AlignVCenter);
        auto *stack = new KLSimpleStackView;
        stack->resize(90, 10);
        stack->topMargin = 2;
        stack->verticalSpacing = 3;
        for (int i = 0; i < 3; ++i) {
            // Gives red, blue, red. The cast is needed because the two branches have different
            // pointer types and ?: needs a common one.
            QWidget *piece = i % 2 ? static_cast<QWidget *>(new KLBlueView) : new KLRedOutlineView;
            piece->resize(90, 8);
            stack->appendViewToStack(piece);
        }
        // The holder has no layout, so the stack keeps the geometry it sets itself. Top margin,
        // three pieces and two gaps come to 2 + 3 × 8 + 2 × 3 = 32, which is less than the
        // holder's 40.
        auto *holder = sized(new QWidget, 90, 40);
        stack->setParent(holder);
        // Called once all the pieces are in the stack.
        stack->arrangeViews();
        box->addWidget(holder);
        box->addStretch();
    }
    // Small pieces.
    {
        auto *box = row(grid, "Pop-up without image at rest, close button (rest, hover), HTML view", dark);
        auto *popUp = new KLNoImageAtRestPopUpButton;
        popUp->addItemWithTitle("Plain");
        ns::MenuItem *item = popUp->addItemWithTitle("With image");
        item->setImage(QIcon(GVImageNamed("zoom-in-icon")));
        // The item with the image is the selected one, because only then is there an image to
        // leave out at rest.
        popUp->selectItem(item);
        box->addWidget(sized(popUp, 150, 26));
        for (bool hover : {false, true}) {
            auto *close = new GVCloseButton;
            // Calls the handler directly in place of a real pointer, to show the hover look.
            if (hover) close->mouseEntered();
            box->addWidget(sized(close, 20, 20));
        }
        auto *html = new GVNonScrollingWebView;
        html->setHtml("<b>What's new</b><p>The wheel scrolls the window, not this page.</p>");
        box->addWidget(sized(html, 260, 60));
        box->addStretch();
    }
    return gallery;
}

// The window with its combo slider panel drawn where it stands on the screen.
QImage snapshot(const Gallery &gallery) {
    // grab() renders the window and its children only. The slider panel is a window of its own, so
    // it has to be painted on afterwards.
    QImage image = gallery.window->grab().toImage();
    // With no panel open, the picture is the window alone.
    if (GVComboSliderWindow *panel = gallery.combo->sliderWindow()) {
        QPainter painter(&image);
        // Turns the panel's screen position into one inside the picture: a panel at (150, 90) over
        // a window whose content starts at (20, 50) is drawn at (130, 40). Parts beyond the
        // window's edge are cut off.
        const QPoint at = panel->geometry().topLeft() - gallery.window->mapToGlobal(QPoint(0, 0));
        painter.drawPixmap(at, panel->grab());
    }
    return image;
}

} // namespace

// Without an argument the windows stay open for looking at; with a folder the program writes two
// pictures there and quits.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // main keeps its own pointer to the installed provider, so that it can change the flag later.
    auto theme = std::make_shared<GalleryTheme>();
    GVInstallThemeProvider(theme);

    std::vector<Gallery> galleries;
    // Light is built first, so index 0 is light and index 1 dark. The screenshot loop relies on
    // this order.
    for (bool dark : {false, true}) {
        theme->dark = dark;
        Gallery gallery = buildGallery(dark);
        gallery.window->move(dark ? 40 : 20, dark ? 420 : 20);
        gallery.window->show();
        galleries.push_back(gallery);
    }
    if (folder.isEmpty()) {
        // Both windows draw in the appearance of the last one built; the screenshots draw each in turn.
        return app.exec();
    }
    QDir().mkpath(folder);
    // The timer fires only once exec() below is running, which gives the windows 300 ms to appear
    // and be painted. Capturing by reference works because main's locals live until exec()
    // returns.
    QTimer::singleShot(300, [&] {
        for (size_t i = 0; i < galleries.size(); ++i) {
            theme->dark = i == 1;
            // Writing the flag is a plain assignment that notifies nothing, so the provider is
            // installed again after each change.
            GVInstallThemeProvider(theme);
            QApplication::setActiveWindow(galleries[i].window);
            galleries[i].window->activateWindow();
            galleries[i].combo->showSliderWindow();
            // This function holds up the event loop, so pending show and paint events are handled
            // here, before the picture is taken.
            QApplication::processEvents();
            snapshot(galleries[i]).save(folder + (i == 1 ? "/controls-dark.png" : "/controls-light.png"));
            // Closes this panel before the next window has its turn.
            galleries[i].combo->hideSliderWindow();
        }
        // Ends the exec() below, and with it the program.
        QApplication::quit();
    });
    return app.exec();
}
