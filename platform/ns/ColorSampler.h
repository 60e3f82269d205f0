#pragma once

#include <QColor>
#include <QObject>
#include <functional>
#include <optional>

namespace ns {

// The screen colour sampler: the user picks a colour anywhere on the screen. Through the desktop
// portal's PickColor (org.freedesktop.portal.Screenshot over the session bus) when the session
// offers it; otherwise from a grab of the screen shown full screen, where a click picks the pixel
// under the pointer and Escape cancels. The handler is called once on the main thread, with no
// colour when the user cancelled or nothing could be picked. Main thread.
class ColorSampler : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(std::optional<QColor>)>;

    static void showSamplerWithSelectionHandler(Handler handler);
    // The sRGB colour of the portal's answer ("color": three doubles 0…1); none when absent.
    static std::optional<QColor> colorFromPortalResults(const QVariantMap &results);

private slots:
    void portalResponse(uint response, const QVariantMap &results);

private:
    explicit ColorSampler(Handler handler);
    void finish(std::optional<QColor> color);
    void pickFromScreenGrab();

    Handler handler_;
    bool finished_ = false;
};

} // namespace ns
