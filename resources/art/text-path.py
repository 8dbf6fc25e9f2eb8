#!/usr/bin/python3
"""Prints the outline of a text in one font as SVG path data, placed so that the outline's
bounding box starts at a given point; the shell script measures where ImageMagick put the
same text and passes that here, so the vector icon matches the raster ones.

  text-path.py font.ttf pointsize text left top
"""

import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont


def main():
    font_path, pointsize, text, left, top = sys.argv[1:]
    font = TTFont(font_path)
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    scale = float(pointsize) / font["head"].unitsPerEm

    def run(pen):
        advance = 0
        for char in text:
            glyph = glyphs[cmap[ord(char)]]
            glyph.draw(TransformPen(pen, (1, 0, 0, 1, advance, 0)))
            advance += glyph.width

    bounds = BoundsPen(glyphs)
    run(bounds)
    x_min, _, _, y_max = bounds.bounds
    # Font units grow upwards, SVG's downwards.
    dx = float(left) - x_min * scale
    dy = float(top) + y_max * scale
    path = SVGPathPen(glyphs, ntos=lambda value: f"{value:.2f}".rstrip("0").rstrip("."))
    run(TransformPen(path, (scale, 0, 0, -scale, dx, dy)))
    print(path.getCommands())


if __name__ == "__main__":
    main()
