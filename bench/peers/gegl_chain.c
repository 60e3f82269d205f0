/* The filter-stack benchmark's work done by GEGL, timed in-process: a 4000 × 3000 8-bit sRGB noise
 * picture through gegl:gaussian-blur → gegl:levels → gegl:saturation → gegl:unsharp-mask →
 * gegl:dropshadow, the blur's standard deviation changed before every iteration, then the middle
 * 1920 × 1080 rectangle blitted (at 100 % and at the fit scale) and the whole picture blitted.
 * Prints the median time of each case in milliseconds. Build and run: see bench/README.md. */
#include <gegl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { Width = 4000, Height = 3000, ViewWidth = 1920, ViewHeight = 1080, Runs = 15 };

static int compare(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double median(double *times, int count) {
    qsort(times, (size_t)count, sizeof(double), compare);
    return times[count / 2];
}

int main(int argc, char **argv) {
    gegl_init(&argc, &argv);
    /* All cores, as the engine renders, and a tile cache that holds the whole graph in memory. */
    g_object_set(gegl_config(), "threads", (gint)g_get_num_processors(), "tile-cache-size",
                 (guint64)4 << 30, NULL);
    const Babl *format = babl_format("R'G'B'A u8");
    GeglRectangle all = {0, 0, Width, Height};
    GeglBuffer *picture = gegl_buffer_new(&all, format);
    guchar *pixels = g_malloc((gsize)Width * Height * 4);
    unsigned state = 7;
    for (size_t i = 0; i < (size_t)Width * Height * 4; i += 4) {
        state = state * 1664525u + 1013904223u;
        pixels[i] = (guchar)state, pixels[i + 1] = (guchar)(state >> 8), pixels[i + 2] = (guchar)(state >> 16);
        pixels[i + 3] = 255;
    }
    gegl_buffer_set(picture, &all, 0, format, pixels, GEGL_AUTO_ROWSTRIDE);

    GeglNode *graph = gegl_node_new();
    GeglNode *source = gegl_node_new_child(graph, "operation", "gegl:buffer-source", "buffer", picture, NULL);
    GeglNode *blur = gegl_node_new_child(graph, "operation", "gegl:gaussian-blur", "std-dev-x", 8.0,
                                         "std-dev-y", 8.0, NULL);
    GeglNode *levels = gegl_node_new_child(graph, "operation", "gegl:levels", "in-low", 0.1, "in-high", 0.9, NULL);
    GeglNode *saturation = gegl_node_new_child(graph, "operation", "gegl:saturation", "scale", 1.3, NULL);
    GeglNode *unsharp =
        gegl_node_new_child(graph, "operation", "gegl:unsharp-mask", "std-dev", 2.5, "scale", 0.5, NULL);
    GeglNode *shadow = gegl_node_new_child(graph, "operation", "gegl:dropshadow", "x", 3.0, "y", 8.0, "radius",
                                           5.0, "opacity", 0.5, NULL);
    gegl_node_link_many(source, blur, levels, saturation, unsharp, shadow, NULL);

    guchar *out = g_malloc((gsize)Width * Height * 4);
    const GeglRectangle view = {(Width - ViewWidth) / 2, (Height - ViewHeight) / 2, ViewWidth, ViewHeight};
    const double fit = (double)ViewHeight / Height;
    const GeglRectangle fitView = {0, 0, (int)(Width * fit), (int)(Height * fit)};
    struct {
        const char *name;
        GeglRectangle rect;
        double scale;
    } cases[] = {{"100 %, 1920 x 1080", view, 1.0}, {"fit, whole picture", fitView, fit}, {"whole picture", all, 1.0}};
    int step = 0;
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        double times[Runs];
        for (int run = 0; run < Runs; ++run) {
            gegl_node_set(blur, "std-dev-x", 6.0 + (step % 40) * 0.1, "std-dev-y", 6.0 + (step % 40) * 0.1, NULL);
            ++step;
            const gint64 start = g_get_monotonic_time();
            gegl_node_blit(shadow, cases[c].scale, &cases[c].rect, format, out, GEGL_AUTO_ROWSTRIDE,
                           GEGL_BLIT_DEFAULT);
            times[run] = (g_get_monotonic_time() - start) / 1000.0;
        }
        printf("%-20s median %8.1f ms\n", cases[c].name, median(times, Runs));
    }
    g_free(out);
    g_free(pixels);
    g_object_unref(graph);
    g_object_unref(picture);
    gegl_exit();
    return 0;
}
