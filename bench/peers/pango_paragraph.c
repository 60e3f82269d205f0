/* The peer of the text bench: Pango lays out a text in DejaVu Sans 24 at 72 dpi in lines of a width,
   with unrounded glyph positions, and cairo draws it black on a white ARGB32 surface (no hinting,
   grey anti-aliasing), as pango-view does. */

#include "pango_paragraph.h"

#include <pango/pangocairo.h>

/* Holds one reference to each of the three objects, which pango_paragraph_free gives back. The
   layout is the one used after construction. */
struct pango_paragraph {
    PangoFontMap *map;
    PangoContext *context;
    PangoLayout *layout;
};

/* Copies what it needs from the text, so the caller may free utf8 afterwards. The caller owns the
   result and releases it with pango_paragraph_free. */
pango_paragraph *pango_paragraph_new(const char *utf8, int width) {
    pango_paragraph *p = g_new0(pango_paragraph, 1);
    p->map = pango_cairo_font_map_new();
    /* At 72 dpi one point is one pixel, so the size 24 below means 24 pixels. */
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(p->map), 72);
    p->context = pango_font_map_create_context(p->map);
    pango_context_set_round_glyph_positions(p->context, FALSE);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    /* The context keeps its own copy of the options, which is why they can be destroyed on the
       next line. The font description below is copied in the same way. */
    pango_cairo_context_set_font_options(p->context, options);
    cairo_font_options_destroy(options);
    p->layout = pango_layout_new(p->context);
    PangoFontDescription *font = pango_font_description_from_string("DejaVu Sans 24");
    pango_layout_set_font_description(p->layout, font);
    pango_font_description_free(font);
    /* Pango counts in units of 1/PANGO_SCALE pixel, with PANGO_SCALE being 1024: a width of 600
       pixels becomes 614400. */
    pango_layout_set_width(p->layout, width * PANGO_SCALE);
    pango_layout_set_wrap(p->layout, PANGO_WRAP_WORD);
    pango_layout_set_text(p->layout, utf8, -1);
    return p;
}

/* Font, width and wrapping stay as set in pango_paragraph_new; only the text and the line breaks
   that follow from it change. */
void pango_paragraph_set_text(pango_paragraph *p, const char *utf8) { pango_layout_set_text(p->layout, utf8, -1); }

int pango_paragraph_height(pango_paragraph *p) {
    int w = 0, h = 0;
    pango_layout_get_pixel_size(p->layout, &w, &h);
    return h;
}

/* Cairo draws straight into the caller's buffer, which must hold stride × height bytes and outlive
   the call. The stride must suit cairo's ARGB32 format, as cairo_format_stride_for_width gives it. */
void pango_paragraph_draw(pango_paragraph *p, unsigned char *pixels, int width, int height, int stride) {
    cairo_surface_t *surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    /* A fresh cairo context has no current point, so the layout's top left corner lands at (0, 0). */
    pango_cairo_show_layout(cr, p->layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void pango_paragraph_free(pango_paragraph *p) {
    g_object_unref(p->layout);
    g_object_unref(p->context);
    g_object_unref(p->map);
    g_free(p);
}
