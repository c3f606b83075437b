"""Throwaway composites for judging the skin: every image at 100 % and 200 %, and each window page
assembled the way the layouts place things, with the language files' texts in the skin's font.

Positions are worked out from MainFrame.xml and MsgWnd.xml by hand (rows, insets, automatic
widths); the real windows are drawn by the framework, these only show the whole picture.
"""

import math
import os
import re

import cairo

from skin_images import SKIN_DIR, rgba

FONT_FACE = "WenQuanYi Micro Hei"  # what the layouts' "微软雅黑" resolves to here


def read_language(folder, name):
    texts = {}
    with open(os.path.join(SKIN_DIR, "Lang", folder, name), encoding="utf-8") as f:
        for ident, text in re.findall(r'<Text\s+id="(\d+)"\s+text="([^"]*)"', f.read()):
            texts.setdefault(int(ident), text)
    return texts


def colour_of(value):
    # Text is drawn with the red, green and blue parts only.
    value = int(value.lstrip("#"), 16) & 0xFFFFFF
    return ((value >> 16) / 255.0, ((value >> 8) & 255) / 255.0, (value & 255) / 255.0, 1.0)


def set_font(cr, size):
    cr.select_font_face(FONT_FACE, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)


def text_width(cr, text, size):
    set_font(cr, size)
    return math.ceil(cr.text_extents(text).x_advance)


def draw_text(cr, text, size, colour, rect, align="left", underline=False, padding=(0, 0, 0, 0)):
    """Single line, vertically centred on the font's line box, as the labels draw it."""
    x, y, w, h = rect
    x += padding[0]
    w -= padding[0] + padding[2]
    set_font(cr, size)
    ascent, descent = cr.font_extents()[0:2]
    width = cr.text_extents(text).x_advance
    if align == "center":
        tx = x + (w - width) / 2
    elif align == "right":
        tx = x + w - width
    else:
        tx = x
    baseline = y + (h - (ascent + descent)) / 2 + ascent
    cr.save()
    cr.rectangle(*rect)
    cr.clip()
    cr.set_source_rgba(*colour_of(colour) if isinstance(colour, str) else colour)
    cr.move_to(round(tx), round(baseline))
    cr.show_text(text)
    if underline:
        cr.rectangle(round(tx), round(baseline) + 2, width, 1)
        cr.fill()
    cr.restore()


def draw_image(cr, surface, dest, source=None, corner=(0, 0, 0, 0)):
    """Nine-slice drawing: corners at source size, edges stretched along one axis, the middle
    along both."""
    dx, dy, dw, dh = dest
    sx, sy, sw, sh = source or (0, 0, surface.get_width(), surface.get_height())
    cl, ct, cr_, cb = corner
    columns = [(0, cl, 0, cl), (cl, sw - cl - cr_, cl, dw - cl - cr_), (sw - cr_, cr_, dw - cr_, cr_)]
    rows = [(0, ct, 0, ct), (ct, sh - ct - cb, ct, dh - ct - cb), (sh - cb, cb, dh - cb, cb)]
    for srx, srw, drx, drw in columns:
        for sry, srh, dry, drh in rows:
            if srw <= 0 or srh <= 0 or drw <= 0 or drh <= 0:
                continue
            cr.save()
            cr.rectangle(dx + drx, dy + dry, drw, drh)
            cr.clip()
            cr.translate(dx + drx, dy + dry)
            cr.scale(drw / srw, drh / srh)
            piece = surface.create_for_rectangle(sx + srx, sy + sry, srw, srh)
            pattern = cairo.SurfacePattern(piece)
            pattern.set_extend(cairo.EXTEND_PAD)
            pattern.set_filter(cairo.FILTER_BILINEAR)
            cr.set_source(pattern)
            cr.paint()
            cr.restore()


STATE_ROW = {"normal": 0, "hot": 1, "pushed": 2, "disabled": 3}


def draw_button(cr, images, name, cell, rect, state="normal", corner=(5, 5, 5, 5)):
    w, h = cell
    row = STATE_ROW[state]
    draw_image(cr, images[name], rect, (0, row * h, w, h), corner)


# ---------------------------------------------------------------------------------------------
# Main window pages (650 x 416). The numbers are the layout's rows added up.


def window_canvas(width, height):
    margin = 28
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width + 2 * margin, height + 2 * margin)
    cr = cairo.Context(surface)
    cr.set_source_rgba(*rgba("#5E6675"))
    cr.paint()
    for i in range(5, 0, -1):  # the window shadow, roughly
        cr.rectangle(margin - i, margin - i + 1, width + 2 * i, height + 2 * i)
        cr.set_source_rgba(0, 0, 0, 0.07)
        cr.fill()
    cr.translate(margin, margin)
    cr.rectangle(0, 0, width, height)
    cr.clip()
    return surface, cr


def home_page(cr, images, texts, checked=True, state="normal", failed=False):
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    draw_image(cr, images["page_home.png"], (0, 0, 650, 324), None, (5, 5, 5, 5))
    if failed:
        w = text_width(cr, texts[1], 26)
        draw_text(cr, texts[1], 26, "0xfffffff", (325 - w // 2, 140, w, 26))
        draw_button(cr, images, "btn_startrun.png", (160, 40), (245, 200, 160, 40), state)
        draw_text(cr, texts[18], 23, "0xffffff", (245, 200, 160, 40), "center")
        w = text_width(cr, texts[19], 23)
        draw_text(cr, texts[19], 23, "0xE74B3F", (20 + (610 - w) // 2, 344, w, 32))
        w = text_width(cr, texts[20], 16)
        draw_text(cr, texts[20], 16, "0x5078FE", (20 + (610 - w) // 2, 386, w, 32), underline=True)
        return
    draw_image(cr, images["btn_close.png"], (616, 20, 14, 14), (0, 14 if state == "hot" else 0, 14, 14))
    w = text_width(cr, texts[1], 26)
    draw_text(cr, texts[1], 26, "0xffffff", (325 - w // 2, 140, w, 37))
    button_state = state if checked else "disabled"
    draw_button(cr, images, "btn_startrun.png", (160, 40), (245, 211, 160, 40), button_state)
    draw_text(cr, texts[2], 23, "0xffffff", (245, 211, 160, 40), "center")
    option_w = 18 + text_width(cr, texts[3], 12)
    draw_image(cr, images["common_choose.png"], (20, 282, 14, 14), (0, 56 if checked else 0, 14, 14))
    draw_text(cr, texts[3], 12, "0xB9B9B9", (20, 282, option_w, 20), padding=(18, 0, 0, 0))
    link_w = text_width(cr, texts[4], 12)
    link_colour = "0x5078DEF" if state == "hot" else "0xB9B9B9"
    draw_text(cr, texts[4], 12, link_colour, (20 + option_w, 282, link_w, 20))
    # Lower half on white: the folder row.
    path_w = text_width(cr, texts[5], 15)
    draw_text(cr, texts[5], 15, "0x444444", (20, 354, path_w, 32))
    ex = 20 + path_w
    cr.rectangle(ex + 0.5, 354.5, 413, 31)
    cr.set_source_rgba(*rgba("#D1D1D1"))
    cr.set_line_width(1)
    cr.stroke()
    draw_text(cr, "C:\\Program Files (x86)\\velmio\\Quorvel", 15, "0x444444", (ex, 354, 414, 32),
              padding=(9, 0, 9, 0))
    ax = ex + 414 + 20
    draw_button(cr, images, "btn_alter.png", (74, 32), (ax, 354, 74, 32), button_state)
    draw_text(cr, texts[6], 15, "0x444444", (ax, 354, 74, 32), "center")


def install_page(cr, images, texts, percent=45):
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    draw_image(cr, images["page_install.png"], (0, 0, 650, 324), None, (5, 5, 5, 5))
    draw_text(cr, texts[1], 15, "0xffffff", (56, 20, text_width(cr, texts[1], 15), 26))
    for ident, top in ((7, 100), (8, 157), (9, 214)):
        draw_text(cr, texts[ident], 15, "0xffffff", (26, top, 624, 21))
    draw_text(cr, texts[11], 13, "0x444444", (40, 344, text_width(cr, texts[11], 13), 18))
    label = "%d%%" % percent
    w = text_width(cr, label, 13)
    draw_text(cr, label, 13, "0x5078DE", (610 - w, 344, w, 18))
    draw_image(cr, images["pro_bk.png"], (40, 374, 570, 10))
    filled = 570 * percent // 100
    if filled:
        draw_image(cr, images["pro_loading.png"], (40, 374, filled, 10), (0, 0, filled, 10))
    link_w = text_width(cr, texts[14], 12)
    draw_text(cr, texts[14], 12, "0x5078FE", (610 - link_w, 394, link_w, 20), underline=True)
    tip_w = text_width(cr, texts[13], 12)
    draw_text(cr, texts[13], 12, "0x444444", (610 - link_w - tip_w, 395, tip_w, 18))


def finished_page(cr, images, texts, state="normal"):
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    draw_image(cr, images["page_finished.png"], (0, 0, 650, 324), None, (5, 5, 5, 5))
    draw_text(cr, texts[1], 15, "0xffffff", (56, 20, text_width(cr, texts[1], 15), 26))
    draw_text(cr, texts[15], 28, "0xffffff", (0, 190, 650, 40), "center")
    draw_text(cr, texts[16], 14, "0xffffff", (0, 230, 650, 20), "center")
    draw_button(cr, images, "btn_startrun.png", (160, 40), (245, 350, 160, 40), state)
    draw_text(cr, texts[17], 28, "#FFFFFFFF", (245, 350, 160, 40), "center")


def question_window(cr, images, texts, hot=None):
    cr.set_source_rgba(*rgba("#223360"))
    cr.paint()
    cr.rectangle(0, 0, 400, 36)
    cr.set_source_rgba(*rgba("#B2C5E7"))
    cr.fill()
    draw_text(cr, texts[1], 16, "0x172445", (10, 7, text_width(cr, texts[1], 16), 22))
    draw_image(cr, images["btn_dlgclose.png"], (376, 7, 14, 14), (0, 14 if hot == "close" else 0, 14, 14))
    text_w = text_width(cr, texts[2], 16)
    x = (400 - 48 - 10 - text_w) // 2
    draw_image(cr, images["png_question.png"], (x, 61, 48, 48))
    draw_text(cr, texts[2], 16, "0xffffff", (x + 58, 61, text_w, 48))
    draw_button(cr, images, "btn_dlgyes.png", (96, 32), (120, 145, 110, 40), "hot" if hot == "yes" else "normal")
    draw_text(cr, texts[3], 16, "0x5078DE", (120, 145, 110, 40), "center")
    draw_button(cr, images, "btn_dlgno.png", (96, 32), (250, 145, 110, 40), "hot" if hot == "no" else "normal")
    draw_text(cr, texts[4], 16, "0xFFFFFF", (250, 145, 110, 40), "center")


def write_mocks(images, folder):
    os.makedirs(folder, exist_ok=True)
    written = []
    for lang, tag in (("ChineseSimplified", "chs"), ("English", "en")):
        main = read_language(lang, "MainFrame.lng")
        msg = read_language(lang, "MsgWnd.lng")
        pages = [
            ("home", lambda cr: home_page(cr, images, main)),
            ("home_unchecked", lambda cr: home_page(cr, images, main, checked=False)),
            ("home_hot", lambda cr: home_page(cr, images, main, state="hot")),
            ("install", lambda cr: install_page(cr, images, main)),
            ("finished", lambda cr: finished_page(cr, images, main)),
            ("fail", lambda cr: home_page(cr, images, main, failed=True)),
        ]
        for page, paint in pages:
            surface, cr = window_canvas(650, 416)
            paint(cr)
            path = os.path.join(folder, "mock_%s_%s.png" % (page, tag))
            surface.write_to_png(path)
            written.append(path)
        for hot in (None, "yes"):
            surface, cr = window_canvas(400, 195)
            question_window(cr, images, msg, hot)
            path = os.path.join(folder, "mock_question%s_%s.png" % ("_" + hot if hot else "", tag))
            surface.write_to_png(path)
            written.append(path)
    for path in written:
        print(path)


# ---------------------------------------------------------------------------------------------
# Each image at 100 % and 200 % over the colour it sits on in the windows.

BACKDROPS = {
    "btn_close.png": ("page", 610, 14),
    "common_choose.png": ("page", 14, 276),
    "btn_startrun.png": ("both", 239, 205),
    "btn_dlgyes.png": ("#223360",),
    "btn_dlgno.png": ("#223360",),
    "png_question.png": ("#223360",),
    "btn_dlgclose.png": ("#B2C5E7",),
    "btn_alter.png": ("#FFFFFF",),
    "pro_bk.png": ("#FFFFFF",),
    "pro_loading.png": ("#FFFFFF",),
}


def backdrop(cr, images, spec, width, height):
    if spec[0] in ("page", "both"):
        cr.set_source_surface(images["page_home.png"], -spec[1], -spec[2])
        cr.rectangle(0, 0, width, height)
        cr.fill()
    else:
        cr.set_source_rgba(*rgba(spec[0]))
        cr.rectangle(0, 0, width, height)
        cr.fill()


def write_previews(images, folder):
    os.makedirs(folder, exist_ok=True)
    for name, image in images.items():
        w, h = image.get_width(), image.get_height()
        spec = BACKDROPS.get(name, ("#FFFFFF",))
        gap = 12
        sheets = 2 if spec[0] == "both" else 1
        surface = cairo.ImageSurface(cairo.FORMAT_RGB24, w * 3 + 3 * gap, (h * 2 + gap) * sheets + gap)
        cr = cairo.Context(surface)
        cr.set_source_rgb(0.85, 0.85, 0.85)
        cr.paint()
        for sheet in range(sheets):
            top = gap + sheet * (h * 2 + gap)
            for scale, left in ((1, gap), (2, 2 * gap + w)):
                cr.save()
                cr.translate(left, top)
                cr.rectangle(0, 0, w * scale, h * scale)
                cr.clip()
                if sheet == 1:
                    cr.set_source_rgb(1, 1, 1)
                    cr.paint()
                else:
                    cr.scale(scale, scale)
                    backdrop(cr, images, spec, w, h)
                    cr.identity_matrix()
                    cr.translate(left, top)
                cr.scale(scale, scale)
                pattern = cairo.SurfacePattern(image)
                pattern.set_filter(cairo.FILTER_NEAREST)
                cr.set_source(pattern)
                cr.paint()
                cr.restore()
        path = os.path.join(folder, "preview_" + name)
        surface.write_to_png(path)
        print(path)
