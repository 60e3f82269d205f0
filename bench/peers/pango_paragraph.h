#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pango_paragraph pango_paragraph;

pango_paragraph *pango_paragraph_new(const char *utf8, int width);
void pango_paragraph_set_text(pango_paragraph *p, const char *utf8);
// Laying out happens when the height is asked for (or when drawing).
int pango_paragraph_height(pango_paragraph *p);
void pango_paragraph_draw(pango_paragraph *p, unsigned char *pixels, int width, int height, int stride);
void pango_paragraph_free(pango_paragraph *p);

#ifdef __cplusplus
}
#endif
