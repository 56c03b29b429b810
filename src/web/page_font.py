#!/usr/bin/python3
"""The page's own 8x16 font, and the page's HTML with that font inside it.

The glyphs are GNU Unifont's 8x16 bitmaps, read from its .hex source, for the
256 characters the page draws (one per byte, as the program's table says).
Each bitmap becomes an outline of whole pixels: one pixel is 64 font units and
the em is 16 pixels, so at a font size of 16 px times a whole number every edge
falls on a device pixel and the glyphs stay exact. The font goes into the page
as a WOFF2 data URL, so the page stays one file.

    page_font.py --hex unifont.hex --shell page.html --out page.html \
                 [--font letter.woff2] -- COMMAND THAT PRINTS THE TABLE

Needs fontTools (Debian's python3-fonttools, with its python3-brotli).
"""
import argparse
import base64
import io
import subprocess
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable

FAMILY = 'Letter CP437'
MARKER = '@LETTER_FONT_FACE@'
PIXEL = 64
WIDTH, HEIGHT = 8, 16
# Rows 0 to 11 stand above the baseline, 12 to 15 below, so the line box of
# a font size is exactly the glyph's 16 rows.
ASCENT = 12 * PIXEL
DESCENT = 4 * PIXEL
# As Unifont's own name table words it.
LICENCE = ('Dual license: SIL Open Font License version 1.1, and GNU GPL version 2 '
           'or later with the GNU Font Embedding Exception.')
COPYRIGHT = ('Glyphs from GNU Unifont, Copyright (C) 1998-2022 Roman Czyborra, Paul Hardy, '
             'Qianqian Fang, Andrew Miller, Johnnie Weaver, David Corbett, Nils Moskopp, '
             'Rebecca Bettencourt, et al.')


def read_hex(path, wanted):
    """The 16 rows of each wanted code point, as integers of 8 bits."""
    glyphs = {}
    with open(path, encoding='ascii') as source:
        for line in source:
            code, _, bits = line.strip().partition(':')
            point = int(code, 16)
            if point not in wanted:
                continue
            if len(bits) != WIDTH * HEIGHT // 4:
                sys.exit(f'U+{point:04X} is not 8x16 in {path}')
            glyphs[point] = [int(bits[i:i + 2], 16) for i in range(0, len(bits), 2)]
    missing = sorted(wanted - glyphs.keys())
    if missing:
        sys.exit('no glyph in %s for %s' % (path, ' '.join(f'U+{p:04X}' for p in missing)))
    return glyphs


def read_table(command):
    """The code point of each byte's glyph, from the program's own table."""
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    table = {}
    for line in output.splitlines():
        byte, point = line.split()
        table[int(byte, 16)] = int(point, 16)
    if sorted(table) != list(range(256)):
        sys.exit('the glyph table does not give all 256 bytes')
    return table


def outline(rows):
    """Closed contours around the set pixels, clockwise around ink and
    counter-clockwise around holes, in pixel corners with y going up."""
    def ink(x, y):
        # y counts pixel rows upwards from the bottom row.
        return 0 <= x < WIDTH and 0 <= y < HEIGHT and rows[HEIGHT - 1 - y] & (0x80 >> x)

    # Each edge between ink and blank, directed with the ink on its right.
    edges = {}
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if not ink(x, y):
                continue
            if not ink(x - 1, y):
                edges.setdefault((x, y), []).append((x, y + 1))
            if not ink(x, y + 1):
                edges.setdefault((x, y + 1), []).append((x + 1, y + 1))
            if not ink(x + 1, y):
                edges.setdefault((x + 1, y + 1), []).append((x + 1, y))
            if not ink(x, y - 1):
                edges.setdefault((x + 1, y), []).append((x, y))

    def turn(before, at, after):
        # Negative for a right turn, since y goes up.
        ax, ay = at[0] - before[0], at[1] - before[1]
        bx, by = after[0] - at[0], after[1] - at[1]
        return ax * by - ay * bx

    contours = []
    while edges:
        start = min(edges)
        contour = [start]
        point = edges[start].pop()
        if not edges[start]:
            del edges[start]
        while point != start:
            choices = edges[point]
            # Where two pixels meet at a corner, turn right, keeping to the
            # one just walked round, so that no contour crosses itself.
            choices.sort(key=lambda nxt: turn(contour[-1], point, nxt))
            following = choices.pop(0)
            if not choices:
                del edges[point]
            contour.append(point)
            point = following
        # Only the corners are kept.
        corners = [p for i, p in enumerate(contour)
                   if turn(contour[i - 1], p, contour[(i + 1) % len(contour)]) != 0]
        contours.append(corners)
    return contours


def glyph(rows):
    pen = TTGlyphPen(None)
    for contour in outline(rows):
        for i, (x, y) in enumerate(contour):
            point = (x * PIXEL, y * PIXEL - DESCENT)
            if i == 0:
                pen.moveTo(point)
            else:
                pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def build_font(points, bitmaps):
    names = {point: f'uni{point:04X}' for point in points}
    order = ['.notdef'] + [names[p] for p in points]
    glyphs = {'.notdef': glyph([0] * HEIGHT)}
    for point in points:
        glyphs[names[point]] = glyph(bitmaps[point])
    builder = FontBuilder(unitsPerEm=HEIGHT * PIXEL, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({point: names[point] for point in points})
    builder.setupGlyf(glyphs)
    metrics = {}
    for name in order:
        glyphs[name].recalcBounds(builder.font['glyf'])
        metrics[name] = (WIDTH * PIXEL, getattr(glyphs[name], 'xMin', 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    builder.setupNameTable({
        'familyName': FAMILY,
        'styleName': 'Regular',
        'copyright': COPYRIGHT,
        'licenseDescription': LICENCE,
        'licenseInfoURL': 'https://unifoundry.com/LICENSE.txt',
    })
    # The typographic metrics are the ones to use, so every browser puts the
    # 16 rows in the same line box.
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                     usWinAscent=ASCENT, usWinDescent=DESCENT, fsSelection=0x0040 | 0x0080,
                     xAvgCharWidth=WIDTH * PIXEL, achVendID='NONE', version=4)
    builder.setupPost(isFixedPitch=1)
    # Pixel edges must not be moved: no hinting, smooth at every size.
    gasp = newTable('gasp')
    gasp.gaspRange = {0xFFFF: 0x000A}
    builder.font['gasp'] = gasp
    builder.font.flavor = 'woff2'
    data = io.BytesIO()
    builder.save(data)
    return data.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--hex', required=True, help="Unifont's .hex source")
    parser.add_argument('--shell', required=True, help='the page with ' + MARKER + ' where the font goes')
    parser.add_argument('--out', required=True, help='the page with the font in it')
    parser.add_argument('--font', help='also write the WOFF2 font here')
    parser.add_argument('command', nargs='+', help='prints the byte-to-character table')
    args = parser.parse_args()

    table = read_table(args.command)
    points = sorted(set(table.values()))
    font = build_font(points, read_hex(args.hex, set(points)))
    if args.font:
        with open(args.font, 'wb') as out:
            out.write(font)

    face = ('@font-face { font-family: "%s"; font-display: block; '
            'src: url(data:font/woff2;base64,%s) format("woff2"); }'
            % (FAMILY, base64.b64encode(font).decode('ascii')))
    with open(args.shell, encoding='utf-8') as source:
        shell = source.read()
    if shell.count(MARKER) != 1:
        sys.exit(f'{args.shell} must hold {MARKER} once')
    with open(args.out, 'w', encoding='utf-8') as out:
        out.write(shell.replace(MARKER, face))


if __name__ == '__main__':
    main()
