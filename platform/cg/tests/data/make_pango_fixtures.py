#!/usr/bin/python3
"""Writes the outside references of the text tests (TextAgainstPango in ../TextDrawingTest.cpp).

The tests compare our layout and rendering of a paragraph with Pango's; they read what this script
wrote instead of running Pango themselves, so they pass or fail by our code alone. Run it again (from
any folder) after changing the paragraph or the settings, and commit the two files it writes:

  pango-layout.json  the paragraph, Pango's line breaks (start, length in UTF-8 bytes, which are the
                     characters of this ASCII text), baselines and each character's x position, from
                     its FT2 font map at 72 dpi with glyph-position rounding off;
  pango-view.png     pango-view's rendering of the same paragraph (black on white, no hinting, grey
                     anti-aliasing, subpixel positions).

Needs the Debian packages fonts-dejavu-core, python3-gi, gir1.2-pango-1.0 and pango1.0-tools.
"""

import json
import os
import subprocess
import sys

import gi

gi.require_version('Pango', '1.0')
gi.require_version('PangoFT2', '1.0')
from gi.repository import Pango, PangoFT2  # noqa: E402

TEXT = ("The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. "
        "How vexingly quick daft zebras jump! Sphinx of black quartz, judge my vow. Jackdaws love "
        "my big sphinx of quartz.")
FONT = 'DejaVu Sans 24'
WIDTH = 400

here = os.path.dirname(os.path.abspath(__file__))


def layout_reference():
    font_map = PangoFT2.FontMap.new()
    font_map.set_resolution(72, 72)
    context = Pango.Context.new()
    context.set_font_map(font_map)
    context.set_round_glyph_positions(False)
    layout = Pango.Layout.new(context)
    layout.set_font_description(Pango.FontDescription.from_string(FONT))
    layout.set_width(WIDTH * Pango.SCALE)
    layout.set_wrap(Pango.WrapMode.WORD)
    layout.set_text(TEXT, -1)
    lines = []
    it = layout.get_iter()
    while True:
        line = it.get_line_readonly()
        lines.append({'start': line.start_index, 'length': line.length,
                      'baseline': it.get_baseline() / Pango.SCALE})
        if not it.next_line():
            break
    xs = [layout.index_to_pos(i).x / Pango.SCALE for i in range(len(TEXT))]
    return {'text': TEXT, 'font': FONT, 'width': WIDTH, 'pango': Pango.version_string(),
            'lines': lines, 'x': xs}


def main():
    with open(os.path.join(here, 'pango-layout.json'), 'w', encoding='utf-8') as out:
        json.dump(layout_reference(), out, indent=1)
        out.write('\n')
    subprocess.run(['pango-view', '--dpi=72', '--font=' + FONT, '--width=%d' % WIDTH, '--wrap=word',
                    '--margin=0', '--hinting=none', '--hint-metrics=off', '--subpixel-positions',
                    '--antialias=gray', '-q', '-o', os.path.join(here, 'pango-view.png'),
                    '--text', TEXT], check=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
