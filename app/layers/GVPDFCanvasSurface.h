#pragma once

#include "cg/PDFContext.h"
#include "layers/GVCanvasSurfaceInterface.h"

// A surface over a page of a PDF document: layers that draw themselves into a surface
// (drawSCTMRect) draw into the PDF page, vector content as vectors. The context is the PDF's, in
// canvas coordinates; the surface keeps it alive. Main thread.
class GVPDFCanvasSurface : public GVCanvasSurfaceInterface {
public:
    GVPDFCanvasSurface(cg::PDFContextRef context, QSizeF size, cg::ColorSpaceRef space)
        : context_(std::move(context)), size_(size), space_(std::move(space)) {}

    cg::Context &CGContext() override { return *context_; }
    QSizeF size() const override { return size_; }
    cg::ColorSpaceRef colorSpace() const override { return space_; }

private:
    cg::PDFContextRef context_;
    QSizeF size_;
    cg::ColorSpaceRef space_;
};
