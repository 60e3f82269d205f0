#pragma once

// What the SVG import and writer tests share: the fixtures of tests/data parsed and converted into a
// document of their own, and the graphics of the one shape layer found by the file's identifiers.

#include "../../../platform/ns/tests/TextTestSupport.h"

#include "document/GVDocument.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "layers/GVGroupLayer.h"
#include "svg/GVSVGParser.h"
#include "svglayers/GVSVGLayerConversion.h"
#include "svglayers/GVSVGLayersRegister.h"
#include "text/GVTextArea.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

inline QString svgFixturePath(const QString &name) {
    return QStringLiteral(ORVIA_TEST_DATA_DIR "/") + name;
}

inline QByteArray svgFixture(const QString &name) {
    QFile file(svgFixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

inline void registerSVGLayersOnce() {
    static const bool done = [] {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        GVTextRegister();
        GVSVGLayersRegister();
        // The fixtures' text names DejaVu Sans, registered by file.
        (void)ns::testing::dejaVuSans(12);
        return true;
    }();
    (void)done;
}

// A document made from an SVG fixture by the conversion, closed when the holder goes.
struct ImportedSVG {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVShapeLayer> layer;
    GVSVGDocumentRef tree;

    ImportedSVG(const QByteArray &data, double scale = 1.0) {
        registerSVGLayersOnce();
        ns::Error error;
        tree = GVSVGParser::parseData(data, &error);
        EXPECT_NE(tree, nullptr) << error.description().toStdString();
        document = GVDocument::create();
        if (!tree) return;
        tree->finalScale = float(scale);
        GVSVGLayerConversion(tree).loadLayersToDocument(*document);
        const auto &layers = document->baseGroup()->layers();
        EXPECT_EQ(layers.size(), 1u);
        if (!layers.empty()) layer = std::dynamic_pointer_cast<GVShapeLayer>(layers.front());
        EXPECT_NE(layer, nullptr);
    }
    static ImportedSVG fixture(const QString &name, double scale = 1.0) {
        return ImportedSVG(svgFixture(name), scale);
    }
    ~ImportedSVG() {
        if (document) document->close();
    }
    ImportedSVG(ImportedSVG &&) = default;

    // The graphic made of the element with the identifier; null (and a failure) when there is none.
    GVGraphicPtr graphic(const QString &identifier) const {
        if (layer)
            for (const auto &g : layer->graphics())
                if (g->metadataIdentifier() == identifier) return g;
        ADD_FAILURE() << "no graphic for " << identifier.toStdString();
        return nullptr;
    }
    template <class T> std::shared_ptr<T> graphicAs(const QString &identifier) const {
        auto g = graphic(identifier);
        auto cast = std::dynamic_pointer_cast<T>(g);
        EXPECT_NE(cast, nullptr) << identifier.toStdString() << " is a "
                                 << (g ? g->className().toStdString() : std::string("nothing"));
        return cast;
    }
    QStringList identifiers() const {
        QStringList list;
        if (layer)
            for (const auto &g : layer->graphics())
                list << g->metadataIdentifier();
        return list;
    }
};

inline void expectRectNear(const QRectF &actual, const QRectF &expected, double tolerance = 1e-3) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}
