#!/usr/bin/python3
"""Draws every image of the installer skin from code and writes them into skin/.

    /usr/bin/python3 tools/skin_images/skin_images.py            # rewrite skin/*.png
    /usr/bin/python3 tools/skin_images/skin_images.py --check    # fail when skin/*.png differ
    /usr/bin/python3 tools/skin_images/skin_images.py --preview /tmp/skin-preview
    /usr/bin/python3 tools/skin_images/skin_images.py --mock /tmp/skin-mock

Needs python3-cairo (Debian). The output depends only on this file and the cairo/pixman
rasterisers, so a rerun on the same machine writes the same bytes. No text is drawn into the
committed images: every label lives in the layouts and language files.
"""

import argparse
import io
import math
import os
import sys

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
SKIN_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "skin"))

# Brand palette, built around what the layouts fix already: link blue 0x5078DE, the question
# window's navy 0x223360 under a 0xB2C5E7 title bar, the folder field's 0xD1D1D1 border.
NAVY_DEEP = "#151E48"
BRAND = "#5078DE"
SKY = "#7FAEFF"
CORAL = "#FF5B61"
FIELD_BORDER = "#D1D1D1"
INK = "#172445"


def rgba(colour, alpha=1.0):
    colour = colour.lstrip("#")
    return (int(colour[0:2], 16) / 255.0, int(colour[2:4], 16) / 255.0, int(colour[4:6], 16) / 255.0, alpha)


def stops(pattern, *entries):
    for offset, colour, *alpha in entries:
        pattern.add_color_stop_rgba(offset, *rgba(colour, alpha[0] if alpha else 1.0))
    return pattern


def rounded_rect(cr, x, y, w, h, r):
    r = min(r, w / 2.0, h / 2.0)
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def squircle(cr, cx, cy, size):
    """A superellipse tile (the app-icon shape) centred on (cx, cy)."""
    n = 4.6
    half = size / 2.0
    steps = 160
    for i in range(steps):
        t = 2 * math.pi * i / steps
        c, s = math.cos(t), math.sin(t)
        x = cx + half * math.copysign(abs(c) ** (2 / n), c)
        y = cy + half * math.copysign(abs(s) ** (2 / n), s)
        if i == 0:
            cr.move_to(x, y)
        else:
            cr.line_to(x, y)
    cr.close_path()


def sprite(width, cell_height, states, draw):
    """Cells stacked vertically, each drawn clipped to itself so nothing bleeds into a neighbour."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, cell_height * len(states))
    cr = cairo.Context(surface)
    for index, state in enumerate(states):
        cr.save()
        cr.rectangle(0, index * cell_height, width, cell_height)
        cr.clip()
        cr.translate(0, index * cell_height)
        draw(cr, width, cell_height, state)
        cr.restore()
    return surface


STATES = ("normal", "hot", "pushed", "disabled")


# ---------------------------------------------------------------------------------------------
# Product mark: a "Q" ring with its tail on a white tile; the coral dot in the ring is the
# recording light of the product.


def draw_mark(cr, cx, cy, size, shadow=True):
    if shadow:
        # Soft drop shadow from a few widening, fading tiles (cairo has no blur).
        for i in range(8, 0, -1):
            squircle(cr, cx, cy + size * 0.06, size + i * size * 0.035)
            cr.set_source_rgba(0.03, 0.06, 0.2, 0.035)
            cr.fill()
    squircle(cr, cx, cy, size)
    g = cairo.LinearGradient(cx, cy - size / 2, cx, cy + size / 2)
    stops(g, (0, "#FFFFFF"), (1, "#DCE6FB"))
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_source_rgba(1, 1, 1, 0.9)
    cr.set_line_width(max(1.0, size / 48.0))
    cr.stroke()

    ring = size * 0.255
    stroke = size * 0.115
    ox, oy = cx - size * 0.02, cy - size * 0.02
    ink = cairo.LinearGradient(cx - ring, cy - ring, cx + ring, cy + ring)
    stops(ink, (0, "#4C8BFF"), (1, "#2F56C9"))
    cr.set_source(ink)
    cr.set_line_width(stroke)
    cr.arc(ox, oy, ring, 0, 2 * math.pi)
    cr.stroke()
    # The tail leaves the ring at the lower right.
    a = math.radians(45)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(ox + math.cos(a) * ring * 0.78, oy + math.sin(a) * ring * 0.78)
    cr.line_to(ox + math.cos(a) * ring * 1.62, oy + math.sin(a) * ring * 1.62)
    cr.stroke()
    cr.set_line_cap(cairo.LINE_CAP_BUTT)
    cr.arc(ox, oy, size * 0.085, 0, 2 * math.pi)
    dot = cairo.RadialGradient(ox - size * 0.02, oy - size * 0.03, 0, ox, oy, size * 0.09)
    stops(dot, (0, "#FF8A8E"), (1, CORAL))
    cr.set_source(dot)
    cr.fill()


# ---------------------------------------------------------------------------------------------
# Page backgrounds (650 x 324, opaque: the window behind them is white).

PAGE_W, PAGE_H = 650, 324


def page_base(cr):
    g = cairo.LinearGradient(0, 0, PAGE_W * 0.3, PAGE_H)
    stops(g, (0, "#3A60D0"), (0.55, "#2A4398"), (1, "#1B2862"))
    cr.set_source(g)
    cr.paint()
    # Cooler, darker right edge so the light shapes read as depth, not noise.
    g = cairo.LinearGradient(0, 0, PAGE_W, 0)
    stops(g, (0, NAVY_DEEP, 0.0), (0.6, NAVY_DEEP, 0.0), (1, NAVY_DEEP, 0.22))
    cr.set_source(g)
    cr.paint()


def glow(cr, cx, cy, radius, alpha, colour="#FFFFFF"):
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, radius)
    stops(g, (0, colour, alpha), (0.45, colour, alpha * 0.45), (1, colour, 0.0))
    cr.set_source(g)
    cr.rectangle(0, 0, PAGE_W, PAGE_H)
    cr.fill()


def waves(cr, base_y, amplitude, count, alpha):
    """Thin flowing lines across the lower part of the page."""
    cr.set_line_width(1.1)
    for i in range(count):
        y = base_y + i * 9
        phase = i * 0.35
        cr.move_to(-10, y)
        for x in range(-10, PAGE_W + 11, 5):
            t = x / PAGE_W
            dy = amplitude * math.sin(2 * math.pi * (t * 0.9 + phase * 0.25)) + 14 * t * (i - count / 2) / count
            cr.line_to(x, y + dy)
        fade = alpha * (1 - abs(i - count / 2) / (count / 2 + 1))
        g = cairo.LinearGradient(0, 0, PAGE_W, 0)
        stops(g, (0, "#FFFFFF", 0), (0.35, "#FFFFFF", fade), (0.7, SKY, fade), (1, SKY, 0))
        cr.set_source(g)
        cr.stroke()


def rings(cr, cx, cy, radii, alpha):
    """Thin concentric arcs, the quiet signal motif in a corner of the page."""
    cr.set_line_width(1)
    for i, r in enumerate(radii):
        cr.arc(cx, cy, r, 0, 2 * math.pi)
        cr.set_source_rgba(1, 1, 1, alpha * (1 - i / (len(radii) + 1.0)))
        cr.stroke()


def button_glow(cr, cx, cy):
    """A low, wide light under the primary button so it lifts off the page."""
    cr.save()
    cr.translate(cx, cy)
    cr.scale(1.0, 0.32)
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 130)
    stops(g, (0, SKY, 0.30), (0.5, SKY, 0.10), (1, SKY, 0))
    cr.set_source(g)
    cr.arc(0, 0, 130, 0, 2 * math.pi)
    cr.fill()
    cr.restore()


def page_surface():
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, PAGE_W, PAGE_H)
    return surface, cairo.Context(surface)


def page_home():
    # Home and failure page: the mark above the centred product name, the install button below,
    # the licence line (light grey text) near the bottom on the darkest part.
    surface, cr = page_surface()
    page_base(cr)
    glow(cr, 325, 92, 260, 0.16)
    waves(cr, 214, 16, 9, 0.10)
    rings(cr, 650, 0, (70, 110, 150, 190), 0.07)
    rings(cr, 0, 324, (60, 96), 0.05)
    button_glow(cr, 325, 236)
    draw_mark(cr, 325, 80, 68)
    return surface


def page_install():
    # Installing page: small mark left of the product name, three feature lines on the left,
    # the mark's ring as a faint watermark on the right.
    surface, cr = page_surface()
    page_base(cr)
    glow(cr, 120, 40, 300, 0.10)
    waves(cr, 262, 12, 7, 0.08)
    # Watermark ring of the mark, partly outside the page.
    cr.set_line_width(26)
    cr.arc(548, 214, 92, 0, 2 * math.pi)
    cr.set_source_rgba(1, 1, 1, 0.05)
    cr.stroke()
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(548 + 92 * 0.78 * 0.7071, 214 + 92 * 0.78 * 0.7071)
    cr.line_to(548 + 92 * 1.6 * 0.7071, 214 + 92 * 1.6 * 0.7071)
    cr.stroke()
    cr.arc(548, 214, 26, 0, 2 * math.pi)
    cr.set_source_rgba(1, 1, 1, 0.05)
    cr.fill()
    draw_mark(cr, 36, 33, 26, shadow=False)
    # Bullets of the three feature lines (text rows 100, 157 and 214, 21 high, text at x 26).
    for row in (100, 157, 214):
        cy = row + 10.5
        cr.arc(16, cy, 3.5, 0, 2 * math.pi)
        cr.set_source_rgba(*rgba(SKY, 1.0))
        cr.fill()
        cr.arc(16, cy, 6.5, 0, 2 * math.pi)
        cr.set_source_rgba(*rgba(SKY, 0.22))
        cr.fill()
    # A hairline under the title row.
    g = cairo.LinearGradient(20, 0, 630, 0)
    stops(g, (0, "#FFFFFF", 0.22), (0.6, "#FFFFFF", 0.08), (1, "#FFFFFF", 0))
    cr.set_source(g)
    cr.rectangle(20, 62, 610, 1)
    cr.fill()
    return surface


def page_finished():
    # Finished page: small mark top left, a large success emblem above the centred
    # "installation complete" lines.
    surface, cr = page_surface()
    page_base(cr)
    glow(cr, 325, 112, 250, 0.18)
    waves(cr, 252, 14, 8, 0.09)
    rings(cr, 650, 0, (70, 110, 150, 190), 0.07)
    rings(cr, 0, 324, (60, 96), 0.05)
    draw_mark(cr, 36, 33, 26, shadow=False)
    cx, cy, r = 325, 112, 40
    cr.arc(cx, cy, r + 12, 0, 2 * math.pi)
    cr.set_source_rgba(1, 1, 1, 0.07)
    cr.fill()
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    g = cairo.LinearGradient(cx, cy - r, cx, cy + r)
    stops(g, (0, "#5FE0A6"), (1, "#1FB57A"))
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_source_rgba(1, 1, 1, 0.85)
    cr.set_line_width(2.5)
    cr.stroke()
    cr.set_source_rgba(1, 1, 1, 1)
    cr.set_line_width(7)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(cx - 17, cy + 1)
    cr.line_to(cx - 5, cy + 13)
    cr.line_to(cx + 18, cy - 11)
    cr.stroke()
    return surface


# ---------------------------------------------------------------------------------------------
# Buttons. Corner radius 5 matches the layouts' corner='5,5,5,5': the whole curve lies inside
# the fixed corner pieces, and every edge piece is uniform along its stretch axis.


def button_fill(cr, w, h, radius, top, bottom, highlight, border=None, inner_shadow=0.0):
    rounded_rect(cr, 0, 0, w, h, radius)
    g = cairo.LinearGradient(0, 0, 0, h)
    stops(g, (0, top), (1, bottom))
    cr.set_source(g)
    cr.fill()
    if border:
        colour, alpha = border
        rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, radius - 0.5)
        cr.set_source_rgba(*rgba(colour, alpha))
        cr.set_line_width(1)
        cr.stroke()
    if highlight:
        # Light along the upper rim, fading out before the middle.
        rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, radius - 0.5)
        g = cairo.LinearGradient(0, 0, 0, h)
        stops(g, (0, "#FFFFFF", highlight), (0.45, "#FFFFFF", 0), (1, "#FFFFFF", 0))
        cr.set_source(g)
        cr.set_line_width(1)
        cr.stroke()
    if inner_shadow:
        rounded_rect(cr, 0, 0, w, h, radius)
        cr.clip()
        g = cairo.LinearGradient(0, 0, 0, 6)
        stops(g, (0, "#000000", inner_shadow), (1, "#000000", 0))
        cr.set_source(g)
        cr.rectangle(0, 0, w, 6)
        cr.fill()
        cr.reset_clip()


def draw_start_button(cr, w, h, state):
    # The primary action, on the dark page (install, retry) and on white (run).
    if state == "normal":
        button_fill(cr, w, h, 5, "#4C8DFF", "#2C66EA", 0.45, ("#1F4FC0", 0.55))
    elif state == "hot":
        button_fill(cr, w, h, 5, "#66A0FF", "#3C79F5", 0.55, ("#2A5BD0", 0.5))
    elif state == "pushed":
        button_fill(cr, w, h, 5, "#2D63DA", "#2A5CCF", 0.0, ("#1C45A8", 0.7), inner_shadow=0.28)
    else:
        button_fill(cr, w, h, 5, "#A3ADC4", "#939DB5", 0.25, ("#7F89A2", 0.5))


def draw_alter_button(cr, w, h, state):
    # Secondary button beside the folder field: same border colour as the field.
    if state == "normal":
        button_fill(cr, w, h, 4, "#FFFFFF", "#F3F5F9", 0.0, (FIELD_BORDER, 1.0))
    elif state == "hot":
        button_fill(cr, w, h, 4, "#F5F8FF", "#E9F0FE", 0.0, (BRAND, 1.0))
    elif state == "pushed":
        button_fill(cr, w, h, 4, "#DCE6FB", "#E4EBFB", 0.0, ("#3F63C6", 1.0), inner_shadow=0.08)
    else:
        button_fill(cr, w, h, 4, "#F6F6F6", "#F6F6F6", 0.0, ("#E4E4E4", 1.0))


def draw_dialog_yes(cr, w, h, state):
    # Light button with blue text on the question window's navy body.
    if state == "normal":
        button_fill(cr, w, h, 5, "#FFFFFF", "#E8EEFB", 0.0, ("#FFFFFF", 0.9))
    elif state == "hot":
        button_fill(cr, w, h, 5, "#FFFFFF", "#F4F7FF", 0.0, ("#FFFFFF", 1.0))
    elif state == "pushed":
        button_fill(cr, w, h, 5, "#CBD8F5", "#D6E0F7", 0.0, ("#B6C7EE", 1.0), inner_shadow=0.12)
    else:
        button_fill(cr, w, h, 5, "#7C88A6", "#76819E", 0.0, ("#8792AE", 1.0))


def draw_dialog_no(cr, w, h, state):
    # Outlined button with white text: translucent, so it takes the navy behind it.
    fills = {"normal": 0.08, "hot": 0.18, "pushed": 0.02, "disabled": 0.03}
    borders = {"normal": 0.55, "hot": 0.85, "pushed": 0.45, "disabled": 0.2}
    rounded_rect(cr, 0, 0, w, h, 5)
    if state == "pushed":
        cr.set_source_rgba(0.0, 0.02, 0.1, 0.22)
    else:
        cr.set_source_rgba(1, 1, 1, fills[state])
    cr.fill()
    rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 4.5)
    cr.set_source_rgba(1, 1, 1, borders[state])
    cr.set_line_width(1)
    cr.stroke()


def draw_cross(cr, cx, cy, arm, width, colour):
    cr.set_source_rgba(*colour)
    cr.set_line_width(width)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(cx - arm, cy - arm)
    cr.line_to(cx + arm, cy + arm)
    cr.move_to(cx + arm, cy - arm)
    cr.line_to(cx - arm, cy + arm)
    cr.stroke()


def draw_page_close(cr, w, h, state):
    # White cross on the page's blue; hot and pushed get a round backing.
    if state in ("hot", "pushed"):
        cr.arc(w / 2, h / 2, 7, 0, 2 * math.pi)
        cr.set_source_rgba(1, 1, 1, 0.22 if state == "hot" else 0.12)
        cr.fill()
    alpha = {"normal": 0.82, "hot": 1.0, "pushed": 0.9, "disabled": 0.35}[state]
    draw_cross(cr, 7, 7, 3.5, 1.5, (1, 1, 1, alpha))


def draw_dialog_close(cr, w, h, state):
    # Ink cross on the light title bar; hot turns red on a soft round backing.
    if state in ("hot", "pushed"):
        cr.arc(w / 2, h / 2, 7, 0, 2 * math.pi)
        cr.set_source_rgba(*rgba("#E74B3F", 0.16 if state == "hot" else 0.28))
        cr.fill()
    colour = {
        "normal": rgba(INK, 0.75),
        "hot": rgba("#D63A2F", 1.0),
        "pushed": rgba("#B8302A", 1.0),
        "disabled": rgba(INK, 0.3),
    }[state]
    draw_cross(cr, 7, 7, 3.5, 1.5, colour)


CHOOSE_STATES = (
    ("off", "normal"),
    ("off", "hot"),
    ("off", "pushed"),
    ("off", "disabled"),
    ("on", "normal"),
    ("on", "hot"),
    ("on", "pushed"),
    ("on", "disabled"),
)


def draw_choose(cr, w, h, state):
    # Licence check box on the dark page. The layout pins the cell to the top of a 20-pixel
    # row, so the 12-pixel box sits one pixel low to line up with the text beside it.
    selected, look = state
    x, y, s = 1, 2, 12
    if selected == "off":
        rounded_rect(cr, x + 0.5, y + 0.5, s - 1, s - 1, 2.5)
        fill = {"normal": 0.06, "hot": 0.14, "pushed": 0.2, "disabled": 0.02}[look]
        edge = {"normal": 0.75, "hot": 1.0, "pushed": 1.0, "disabled": 0.3}[look]
        cr.set_source_rgba(1, 1, 1, fill)
        cr.fill_preserve()
        cr.set_source_rgba(*rgba("#C9CFDB", edge))
        cr.set_line_width(1)
        cr.stroke()
        return
    top, bottom = {
        "normal": ("#4C8DFF", "#2F6BF0"),
        "hot": ("#66A0FF", "#3C79F5"),
        "pushed": ("#2D63DA", "#2A5CCF"),
        "disabled": ("#8A95AE", "#808BA5"),
    }[look]
    rounded_rect(cr, x, y, s, s, 3)
    g = cairo.LinearGradient(0, y, 0, y + s)
    stops(g, (0, top), (1, bottom))
    cr.set_source(g)
    cr.fill()
    cr.set_source_rgba(1, 1, 1, 0.55 if look == "disabled" else 1.0)
    cr.set_line_width(1.8)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(x + 3.0, y + 6.2)
    cr.line_to(x + 5.4, y + 8.6)
    cr.line_to(x + 9.2, y + 3.8)
    cr.stroke()


# ---------------------------------------------------------------------------------------------
# Progress bar and question icon.


def progress_track():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 570, 10)
    cr = cairo.Context(surface)
    rounded_rect(cr, 0, 0, 570, 10, 5)
    cr.set_source_rgba(*rgba("#E5EAF3"))
    cr.fill()
    # A faint inner shade on the upper rim gives the track depth on white.
    rounded_rect(cr, 0, 0, 570, 10, 5)
    cr.clip()
    g = cairo.LinearGradient(0, 0, 0, 4)
    stops(g, (0, "#1B2862", 0.09), (1, "#1B2862", 0))
    cr.set_source(g)
    cr.paint()
    return surface


def progress_fill():
    # The fill is revealed from the left, not stretched: the gradient runs along the whole
    # bar so any progress shows the brand blue brightening towards its end.
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 570, 10)
    cr = cairo.Context(surface)
    rounded_rect(cr, 0, 0, 570, 10, 5)
    cr.clip()
    g = cairo.LinearGradient(0, 0, 570, 0)
    stops(g, (0, BRAND), (0.6, "#4A86F8"), (1, "#3FA0FF"))
    cr.set_source(g)
    cr.paint()
    g = cairo.LinearGradient(0, 0, 0, 10)
    stops(g, (0, "#FFFFFF", 0.32), (0.5, "#FFFFFF", 0.06), (0.5, "#FFFFFF", 0), (1, "#000000", 0.06))
    cr.set_source(g)
    cr.paint()
    return surface


def question_icon():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 48, 48)
    cr = cairo.Context(surface)
    cx = cy = 24
    cr.arc(cx, cy, 23, 0, 2 * math.pi)
    cr.set_source_rgba(1, 1, 1, 0.1)
    cr.fill()
    cr.arc(cx, cy, 20, 0, 2 * math.pi)
    g = cairo.LinearGradient(0, 4, 0, 44)
    stops(g, (0, "#FFC857"), (1, "#F39A1E"))
    cr.set_source(g)
    cr.fill()
    # The question mark as strokes: a hook from the upper left round to a short stem.
    cr.set_source_rgba(1, 1, 1, 1)
    cr.set_line_width(4.2)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.arc(cx, 19.5, 6.2, math.radians(195), math.radians(380))
    cr.curve_to(cx + 4.6, 23.4, cx, 24.2, cx, 28.4)
    cr.stroke()
    cr.arc(cx, 34.6, 2.6, 0, 2 * math.pi)
    cr.fill()
    return surface


# ---------------------------------------------------------------------------------------------

IMAGES = {
    "page_home.png": (page_home, (650, 324)),
    "page_install.png": (page_install, (650, 324)),
    "page_finished.png": (page_finished, (650, 324)),
    "btn_close.png": (lambda: sprite(14, 14, STATES, draw_page_close), (14, 56)),
    "btn_dlgclose.png": (lambda: sprite(14, 14, STATES, draw_dialog_close), (14, 56)),
    "btn_startrun.png": (lambda: sprite(160, 40, STATES, draw_start_button), (160, 160)),
    "btn_alter.png": (lambda: sprite(74, 32, STATES, draw_alter_button), (74, 128)),
    "btn_dlgyes.png": (lambda: sprite(96, 32, STATES, draw_dialog_yes), (96, 128)),
    "btn_dlgno.png": (lambda: sprite(96, 32, STATES, draw_dialog_no), (96, 128)),
    "common_choose.png": (lambda: sprite(14, 14, CHOOSE_STATES, draw_choose), (14, 112)),
    "pro_bk.png": (progress_track, (570, 10)),
    "pro_loading.png": (progress_fill, (570, 10)),
    "png_question.png": (question_icon, (48, 48)),
}


def render_all():
    images = {}
    for name, (make, size) in IMAGES.items():
        surface = make()
        drawn = (surface.get_width(), surface.get_height())
        if drawn != size:
            raise SystemExit("%s: drew %dx%d, the layouts need %dx%d" % (name, *drawn, *size))
        images[name] = surface
    return images


def png_bytes(surface):
    out = io.BytesIO()
    surface.write_to_png(out)
    return out.getvalue()


def main(argv):
    parser = argparse.ArgumentParser(description="Draw the installer skin's images.")
    parser.add_argument("--out", default=SKIN_DIR, help="folder for the PNGs (default: the repository's skin/)")
    parser.add_argument("--check", action="store_true", help="compare with the PNGs in --out instead of writing")
    parser.add_argument("--preview", metavar="DIR", help="also write 100%% and 200%% sheets of every image to DIR")
    parser.add_argument("--mock", metavar="DIR", help="also compose mock pages as the layouts place things into DIR")
    args = parser.parse_args(argv)

    images = render_all()
    stale = []
    for name, surface in images.items():
        data = png_bytes(surface)
        path = os.path.join(args.out, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
            continue
        os.makedirs(args.out, exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if stale:
        print("differ from the generator: " + ", ".join(stale), file=sys.stderr)
        return 1

    if args.preview or args.mock:
        sys.path.insert(0, HERE)
        sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
        import skin_mock

        if args.preview:
            skin_mock.write_previews(images, args.preview)
        if args.mock:
            skin_mock.write_mocks(images, args.mock)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
