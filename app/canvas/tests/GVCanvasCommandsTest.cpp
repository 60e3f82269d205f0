/*
 * Checks canvas commands whose effect lands outside the canvas: in a layer, an accessory, the
 * window, the preferences, the clipboard or the desktop. Small fakes count or keep what reaches
 * them. CommandWindow holds on to the colour picker's callback so that a test can play the user,
 * and a replaced command runner collects the desktop commands. Preferences, environment and the
 * runner are shared by the process, so the tests put them back.
 */
#include "InteractionTestSupport.h"

#include "canvas/GVCanvasSurface.h"
#include "foundation/GVTheme.h"
#include "foundation/KLFolders.h"
#include "ns/Pasteboard.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class FlagsLayer : public GVBitmapLayer {
public:
    int flagChanges = 0;
    void flagsChanged(const ns::Event &, GVLayerCanvasServices &) override { ++flagChanges; }
};

class FlagsAccessory : public RecordingAccessory {
public:
    void flagsChanged(const GVEventPtr &, GVCanvas *) override { log << "flags"; }
};

class CommandWindow : public RoadWindow {
public:
    std::vector<int> selectedTools;
    // The picker's callback, kept so that the test can choose a colour whenever it likes.
    std::function<void(const QColor &)> picked;
    QColor pickerStart;
    void selectToolWithTag(int tag) override { selectedTools.push_back(tag); }
    void showColorPickerForView(QWidget *, int well, const QColor &start,
                                std::function<void(const QColor &)> changed) override {
        EXPECT_EQ(well, 2);
        pickerStart = start;
        picked = std::move(changed);
    }
};

} // namespace

TEST(CanvasCommands, ModifierChangesReachTheFirstSelectedLayerAndTheAccessory) {
    RoadCanvas w;
    auto layer = std::make_shared<FlagsLayer>();
    // Built with make_shared instead of layerWithSize, so the layer needs its size set by hand
    // before it joins the document.
    layer->setSize(w.document->canvasSize());
    w.document->baseGroup()->addLayer(layer);
    w.document->selectLayer(layer);
    auto accessory = std::make_shared<FlagsAccessory>();
    w.canvas->setAccessoryWidget(accessory);
    auto event = w.canvas->queEventOfType(ns::Event::FlagsChanged);
    // The test keeps its own handle on the event and delivers it by hand below, after clearing the
    // canvas's queue.
    w.canvas->cleanupQueuedEvents();
    event->setShiftKeyDown(true);
    w.canvas->flagsChanged(event);
    EXPECT_EQ(layer->flagChanges, 1);
    EXPECT_TRUE(accessory->log.contains("flags"));
}

TEST(CanvasCommands, BackdropPickerSurfaceCopyAndTheModelFillTool) {
    RoadCanvas w;
    CommandWindow window;
    window.doc = w.document;
    w.canvas->setWindowInterface(&window);

    w.canvas->changeBackgroundColorAction();
    ASSERT_TRUE(window.picked);
    EXPECT_EQ(window.pickerStart.name(), GVCanvasBackgroundColor().name())
        << "the picker starts at the canvas area colour";
    window.picked(QColor(10, 20, 30));
    ASSERT_TRUE(w.canvas->bgColor());
    EXPECT_EQ(*w.canvas->bgColor(), QColor(10, 20, 30));
    EXPECT_TRUE(ns::UserDefaults::standardUserDefaults().objectForKey("canvasBackdropColor").isValid());
    // The choice was saved as a preference and would otherwise colour the canvases of later tests.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("canvasBackdropColor");

    w.canvas->fsdebug();
    EXPECT_EQ(window.selectedTools, std::vector<int>{50});

    GVCanvasSurface &surface = w.canvas->HUDSurface();
    surface.CGContext().setFillColor(cg::Color::gray(0, 1));
    surface.CGContext().fillRect(QRectF(0, 0, 4, 4));
    // Emptied first, so that a TIFF found afterwards can only come from this copy.
    ns::Pasteboard::generalPasteboard().clearContents();
    w.canvas->copySurfaceToClipboardAction();
    EXPECT_FALSE(ns::Pasteboard::generalPasteboard().dataForType("public.tiff").isEmpty());
    // `window` was declared after `w` and is destroyed before it, so the canvas must let go of it
    // here.
    w.canvas->setWindowInterface(&w.road);
}

TEST(CanvasCommands, DesktopPicturesAlternateBetweenTwoFiles) {
    RoadCanvas w;
    w.addRecordingLayer();
    std::vector<QStringList> ran;
    // Commands are collected and not run, which leaves the real desktop of the machine alone.
    GVCanvas::desktopCommandRunner() = [&](const QStringList &command) { ran.push_back(command); };
    // The variable holds a list separated by colons, so GNOME has to be found as its second entry.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    const QDir folder(KLApplicationSupportFolder());
    const QString a = folder.filePath("Desktop Picture A.png"), b = folder.filePath("Desktop Picture B.png");
    // With neither file present the first call writes A; the second finds A, writes B and removes
    // A.
    QFile::remove(a);
    QFile::remove(b);
    ASSERT_TRUE(w.canvas->useAsDesktopPictureAction());
    EXPECT_TRUE(QFile::exists(a));
    ASSERT_TRUE(w.canvas->useAsDesktopPictureAction());
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_FALSE(QFile::exists(a)) << "the other file goes";
    ASSERT_EQ(ran.size(), 4u);
    // Each call ran two commands, so index 2 is the first of the second call. The path goes out as
    // an encoded URL, with the spaces in the file name as %20.
    EXPECT_EQ(ran[2], (QStringList{"gsettings", "set", "org.gnome.desktop.background", "picture-uri",
                                   QUrl::fromLocalFile(b).toString(QUrl::FullyEncoded)}));

    // Elsewhere the picture is written but the desktop is left alone.
    qputenv("XDG_CURRENT_DESKTOP", "unknown");
    ran.clear();
    EXPECT_FALSE(w.canvas->useAsDesktopPictureAction());
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(GVCanvas::desktopPictureCommands("KDE", "/tmp/it's.png").empty());
    EXPECT_FALSE(GVCanvas::desktopPictureCommands("XFCE", "/tmp/a.png").empty());
    qunsetenv("XDG_CURRENT_DESKTOP");
    // The runner refers to the local `ran` and must not outlive it.
    GVCanvas::desktopCommandRunner() = nullptr;
}
