/*
 * Checks that a double click on a linked layer asks the desktop to open its file while a single
 * click does not, by routing file URLs to a recording object for the length of the test.
 */
#include "QuietCanvasTestSupport.h"

#include "layers/GVLinkedLayer.h"
#include "ns/Event.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Takes the file URLs the program asks the desktop to open, in place of the desktop.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so open has to stay a slot that takes a URL. The
    // destructor unregisters it, so no later URL reaches a dead object.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

TEST(GVLinkedLayerMouseDown, ADoubleClickOnTheCanvasOpensTheLinkedFileAndASingleClickDoesNot) {
    OpenedFiles opened;
    QuietCanvas canvas;
    auto linked = std::make_shared<GVLinkedLayer>();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/picture of the sky.png"));
    linked->setFileRefURL(url);
    auto click = [](int count) {
        return ns::Event::mouseEvent(ns::Event::LeftMouseDown, QPointF(3, 4), 0, 0, nullptr, count);
    };
    linked->mouseDown(click(1), canvas);
    EXPECT_TRUE(opened.urls.isEmpty());
    linked->mouseDown(click(2), canvas);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.front(), url);
}

#include "GVLinkedLayerMouseDownTest.moc"
