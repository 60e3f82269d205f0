#pragma once

#include "OVGraphic.h"
#include "ns/AttributedString.h"

#include <optional>

// A text graphic: its attributed text laid out in its bounds (fill, stroke and compositing are not
// used). Only text stored in a form the restricted archive readers admit is drawn.
class OVText : public OVGraphic {
public:
    void loadPropertyListRepresentation(const QVariantMap &dictionary) override;
    void draw(cg::Context &context) override;

    const std::optional<ns::AttributedString> &contents() const { return contents_; }
    void setContents(std::optional<ns::AttributedString> contents) { contents_ = std::move(contents); }

private:
    std::optional<ns::AttributedString> contents_;
};
