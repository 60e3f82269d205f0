// A native plug-in as a person would build one against the program's headers: a Qt plug-in whose
// principal object hands out a plug-in that adds one Filter command, and reads and writes a small text
// image format of its own, "PPMX" (extension "ppmx"). It calls nothing of the program but the virtual
// functions of the manager and of the helpers the manager hands out.
//
// PPMX: the line "PPMX <width> <height>", then one line per row of the picture, top first, of
// <width> pixels written as eight hexadecimal digits each, RRGGBBAA (not premultiplied), separated by
// blanks.

#include "plugins/GVPlugin.h"
#include "plugins/GVPluginManager.h"
#include "plugins/GVPluginUtilities.h"

#include <QFile>
#include <QImage>
#include <QObject>
#include <QTextStream>

namespace {

const QString kPPMXType = QStringLiteral("com.example.ppmx");

class PPMXProvider : public GVPluginIOProvider {
public:
    explicit PPMXProvider(GVPluginUtilities &utilities) : utilities_(utilities) {}

    bool readImageForDocument(GVDocument &document, const QString &path, const QString &,
                              ns::Error *error) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return fail(error, QStringLiteral("The file cannot be opened."));
        const QList<QByteArray> lines = file.readAll().split('\n');
        const QList<QByteArray> head = lines.value(0).simplified().split(' ');
        bool wide = false, high = false;
        const int width = head.value(1).toInt(&wide), height = head.value(2).toInt(&high);
        if (head.size() != 3 || head[0] != "PPMX" || !wide || !high || width < 1 || height < 1 ||
            width > 4096 || height > 4096 || lines.size() < height + 1)
            return fail(error, QStringLiteral("This is not a PPMX picture: its first line is wrong."));
        QImage image(width, height, QImage::Format_RGBA8888);
        for (int y = 0; y < height; ++y) {
            const QList<QByteArray> pixels = lines[y + 1].simplified().split(' ');
            if (pixels.size() != width)
                return fail(error, QStringLiteral("Row %1 of the PPMX picture is damaged.").arg(y + 1));
            for (int x = 0; x < width; ++x) {
                bool ok = false;
                const uint value = pixels[x].toUInt(&ok, 16);
                if (!ok || pixels[x].size() != 8)
                    return fail(error, QStringLiteral("Row %1 of the PPMX picture is damaged.").arg(y + 1));
                image.setPixelColor(
                    x, y, QColor(value >> 24, (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff));
            }
        }
        return utilities_.setDocumentImage(document, image) ||
               fail(error, QStringLiteral("The picture could not be put into the document."));
    }

    bool writeDocument(GVDocument &document, const QString &path, const QString &, int,
                       ns::Error *error) override {
        const QImage image = utilities_.documentImage(document).convertToFormat(QImage::Format_RGBA8888);
        if (image.isNull()) return fail(error, QStringLiteral("The document has no picture to write."));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(error, QStringLiteral("The file cannot be written."));
        QTextStream out(&file);
        out << "PPMX " << image.width() << ' ' << image.height() << '\n';
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const uint value =
                    uint(c.red()) << 24 | uint(c.green()) << 16 | uint(c.blue()) << 8 | uint(c.alpha());
                out << (x ? " " : "") << QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
            }
            out << '\n';
        }
        out.flush();
        return file.error() == QFile::NoError || fail(error, QStringLiteral("The file cannot be written."));
    }

    QStringList filenameExtensionsForType(const QString &) const override { return {QStringLiteral("ppmx")}; }
    QString localizedNameForType(const QString &) const override { return QStringLiteral("PPMX image"); }

private:
    bool fail(ns::Error *error, const QString &reason) {
        utilities_.setError(error, reason);
        return false;
    }
    GVPluginUtilities &utilities_;
};

class TestPlugin : public GVPlugin {
public:
    void willRegister(GVPluginManager &manager) override {
        auto invoker = std::make_shared<GVPluginInvoker>();
        invoker->target = QStringLiteral("GVTestPlugin");
        invoker->action = QStringLiteral("passThrough:userObject:");
        // Image mode: the image comes back as it went in, so the layer keeps its pixels.
        invoker->imageCall = [](const ci::CIImagePtr &image, const QVariant &) { return image; };
        manager.addFilterMenuTitle(QStringLiteral("Pass Through"), QStringLiteral("Test Plug-in"), invoker,
                                   QStringLiteral("j"), 0x100000 | 0x80000,
                                   QStringLiteral("from the plug-in"));
        auto ppmx = std::make_shared<PPMXProvider>(manager.sharedPluginUtilities());
        manager.registerIOProviderForReading(ppmx, kPPMXType);
        manager.registerIOProviderForWriting(ppmx, kPPMXType);
    }
    void didRegister() override {}
};

} // namespace

class GVTestPluginPrincipal : public QObject, public GVPluginPrincipal {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID GVPluginPrincipal_iid FILE "Info.json")
    Q_INTERFACES(GVPluginPrincipal)
public:
    GVPlugin *plugin() override { return &plugin_; }

private:
    TestPlugin plugin_;
};

#include "GVTestPlugin.moc"
