#!/usr/bin/env python3
"""Lays out the interface files of every screen for each resolution folder.

    python3 data/forge/screens.py GAME_VELOX_DIR

GAME_VELOX_DIR is the game's data folder after velox-forge ran (for example
build/game/Velox): the script reads the glyph tables in Interface/Fonts to
measure every text and refuses to write a layout whose text does not fit its
box. It writes data/Velox/Interface/<W>x<H>/*.int and Interface/lensflare.int.
The atlas rectangles are those documented in tools/velox-forge/screens
(VForgeMenuArt.cpp, VForgeHud.cpp, VForgeButtons.cpp); the labelled buttons
follow buttons.txt.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, '..', 'Velox'))
RESOLUTIONS = [(640, 480, 's'), (800, 600, 'm'), (1024, 768, 'l')]
EFFECT = 'interface.fx'
HEADER = ('// {file} at {w}x{h}: written by data/forge/screens.py from the layout rules\n'
          '// there; change the script and run it again rather than editing this file.\n')


def read_strings():
    table = {}
    with open(os.path.join(DATA, 'Velox.str'), encoding='latin-1') as f:
        for line in f:
            if '//' in line or '^' not in line:
                continue
            key, text = line.split('^', 1)
            table[key.strip()] = text.strip()
    return table


class Font:
    def __init__(self, path):
        with open(path) as f:
            rows = [line.rstrip('\n').split('\t') for line in f if line.strip()]
        self.line = int(rows[3][1])
        self.widths = [int(r[1]) + 1 for r in rows[4:164]]

    def width(self, text):
        total = 0
        for ch in text.encode('cp1251', 'replace'):
            if ch < 32:
                continue
            cell = ch - 32 if ch < 128 else ch - 96
            total += self.widths[cell]
        return total

    def lines(self, text, box_width):
        """Wraps a text the way the engine's text boxes do; returns the line count."""
        count = 0
        for paragraph in text.split('#'):
            paragraph = paragraph.strip()
            if not paragraph:
                count += 1
                continue
            running = 0
            current = 0
            for word in paragraph.split(' '):
                w = self.width(word)
                if running + w >= box_width and current:
                    count += 1
                    running = 0
                    current = 0
                running += w + self.width(' ')
                current += 1
            count += 1
        return count


class Layout:
    """Collects the blocks of one interface file."""

    def __init__(self, name, w, h, size, fonts, strings):
        self.name, self.w, self.h, self.size = name, w, h, size
        self.fonts, self.strings = fonts, strings
        self.blocks = []
        self.problems = []

    def font(self, family):
        return '%s_%s' % (family, self.size) if family in ('menu', 'menulit', 'menudim', 'title', 'text', 'head') else family

    def add(self, tag, **keys):
        lines = ['[%s]' % tag]
        for key, value in keys.items():
            if value is None:
                continue
            if isinstance(value, float):
                value = int(round(value))
            lines.append('%s = %s' % (key, value))
        lines.append('[/%s]' % tag)
        self.blocks.append('\n'.join(lines))

    def sprite(self, tag, name, x, y, w, h, texture, sx, sy, sw, sh, aw, ah, states=None, **extra):
        """A window or button showing the atlas rectangle (sx, sy, sw, sh) stretched to w x h."""
        kx, ky = w / sw, h / sh
        keys = dict(name=name, x=x, y=y, width=w, height=h, tx=sx * kx, ty=sy * ky,
                    twidth=aw * kx, theight=ah * ky)
        if states:
            (lx, ly), (px, py) = states
            keys.update(lx=lx * kx, ly=ly * ky, px=px * kx, py=py * ky)
        keys.update(texture1=texture, effect=EFFECT)
        keys.update(extra)
        self.add(tag, **keys)

    def text(self, name, x, y, w, lines=1, family='text', key=None, lit=None, pressed=None, centred=False,
             typing=False, speed=None, h=None, linespace=0, **extra):
        font = self.fonts[self.font(family)]
        height = h if h is not None else lines * (font.line + linespace)
        if key is not None:
            if key not in self.strings and not key.startswith('level'):
                self.problems.append('%s: strings key %s is missing' % (self.name, key))
            elif key in self.strings:
                needed = font.lines(self.strings[key], int(w)) * (font.line + linespace)
                if needed > height:
                    self.problems.append('%s %s: "%s" needs %d pixels, box has %d' %
                                         (self.name, name, key, needed, height))
        self.add('textbox', name=name, x=x, y=y, width=w, height=height, normal=self.font(family),
                 lit=self.font(lit) if lit else None, pressed=self.font(pressed) if pressed else None,
                 linespace=linespace or None, centered=1 if centred else None, typing=1 if typing else None,
                 speed=speed, text=key, **extra)
        return height

    def write(self, folder):
        path = os.path.join(folder, self.name)
        with open(path, 'w', newline='\n') as f:
            f.write(HEADER.format(file=self.name, w=self.w, h=self.h))
            f.write('\n\n'.join(self.blocks))
            f.write('\n')


# ---- shared pieces -------------------------------------------------------------

UI = 'ui.tga'


def button_atlas(size):
    """(key, kind) -> (y, w, h) rows of buttons_<size>.tga, and the atlas size."""
    classes, rows = {}, []
    with open(os.path.join(HERE, 'buttons.txt')) as f:
        for line in f:
            fields = line.split('#', 1)[0].split() if not line.lstrip().startswith('#') else []
            if not fields:
                continue
            if fields[0] == 'class':
                classes[fields[1]] = [int(v) for v in fields[2:7]]
            elif fields[0] == 'button':
                rows.append((fields[1], fields[2]))
    ww, wh, sw, sh, _ = classes[size]
    table, y = {}, 0
    for key, kind in rows:
        w, h = (ww, wh) if kind == 'wide' else (sw, sh)
        table[(key, kind)] = (y, w, h)
        y += h
    return table, (ww * 3 + 3) // 4 * 4, (y + 3) // 4 * 4, ww


def labelled_button(L, name, key, kind, x, y):
    table, aw, ah, ww = button_atlas(L.size)
    by, w, h = table[(key, kind)]
    L.sprite('button', name, x, y, w, h, 'buttons_%s.tga' % L.size, 0, by, w, h, aw, ah,
             states=((ww, by), (2 * ww, by)))
    return w, h


def button_size(L, key, kind):
    table, _, _, _ = button_atlas(L.size)
    _, w, h = table[(key, kind)]
    return w, h


def backdrop(L, name='back', texture='menu_back.jpg', active='false'):
    L.add('window', name=name, x=0, y=0, width=L.w, height=L.h, tx=0, ty=0, twidth=L.w, theight=L.h,
          texture1=texture, effect=EFFECT, active=active)


def panel(L, x, y, w, h):
    L.sprite('window', 'panel', x, y, w, h, 'panel.tga', 0, 0, 512, 512, 512, 512, active='false')


def decorations(L, x, y, w, h, first=1):
    """Jittering marks around a panel: four corners, two tick strips, two lights."""
    n = first
    for i, (sx, sy) in enumerate([(160, 144), (192, 144), (160, 176), (192, 176)]):
        cx = x - 10 if i % 2 == 0 else x + w - 22
        cy = y - 10 if i < 2 else y + h - 22
        L.sprite('window', 's%d' % n, cx, cy, 32, 32, UI, sx, sy, 32, 32, 512, 512, active='false')
        n += 1
    L.sprite('window', 's%d' % n, x + w - 130, y - 16, 96, 8, UI, 224, 160, 96, 8, 512, 512, active='false')
    L.sprite('window', 's%d' % (n + 1), x + 34, y + h + 8, 96, 8, UI, 224, 160, 96, 8, 512, 512, active='false')
    L.sprite('window', 's%d' % (n + 2), x + 24, y - 20, 16, 16, UI, 224, 176, 16, 16, 512, 512, active='false')
    L.sprite('window', 's%d' % (n + 3), x + w - 40, y + h + 4, 16, 16, UI, 224, 176, 16, 16, 512, 512,
             active='false')
    return n + 4


def cursor(L):
    L.add('cursor', name='normal', x=L.w // 2, y=L.h // 2, width=32, height=32, tx=448, ty=0, twidth=512,
          theight=512, texture1=UI, effect=EFFECT)


def title(L, key, y):
    return L.text('title', 0, y, L.w, family='title', key=key, centred=True, active='false')


def k(L):
    """Spacing unit of the resolution class."""
    return {'s': 8, 'm': 10, 'l': 12}[L.size]


# ---- screens -------------------------------------------------------------------


def main_menu(L):
    backdrop(L)
    u = k(L)
    th = title(L, 'game_title', int(L.h * 0.07))
    L.text('subtitle', 0, int(L.h * 0.07) + th + u // 2, L.w, family='head', key='menu_subtitle', centred=True,
           active='false')
    bw, bh = button_size(L, 'new_game', 'wide')
    gap = u
    pw, ph = bw + 6 * u, 6 * bh + 5 * gap + 6 * u
    px, py = (L.w - pw) // 2, int(L.h * 0.27)
    panel(L, px, py, pw, ph)
    decorations(L, px, py, pw, ph)
    for i, name in enumerate(['new_game', 'load_game', 'options', 'authors', 'credits', 'exit']):
        labelled_button(L, name, name, 'wide', px + 3 * u, py + 3 * u + i * (bh + gap))
    L.text('version', L.w - 200 - u, L.h - 2 * u - L.fonts['text_' + L.size].line, 200, family='text',
           key='menu_version', active='false')
    cursor(L)


def back_button(L, cx, y):
    bw, bh = button_size(L, 'back', 'small')
    labelled_button(L, 'menu', 'back', 'small', cx - bw // 2, y)
    return bh


def options(L):
    backdrop(L)
    u = k(L)
    th = title(L, 'options_title', int(L.h * 0.08))
    seg, seg_h, step = 24, 32, 28 if L.size != 's' else 24
    box = 40
    control_w = 2 * box + 6 * step + 2 * u
    label_w = {'s': 200, 'm': 250, 'l': 300}[L.size]
    pw = label_w + control_w + 6 * u
    row = max(box, 2 * L.fonts['text_' + L.size].line) + u
    bh = button_size(L, 'back', 'small')[1]
    hint_h = 2 * L.fonts['text_' + L.size].line
    ph = 5 * row + hint_h + bh + 8 * u
    px, py = (L.w - pw) // 2, int(L.h * 0.08) + th + 3 * u
    panel(L, px, py, pw, ph)
    decorations(L, px, py, pw, ph)
    lx, cx = px + 3 * u, px + 3 * u + label_w + u
    rows = [('invert_label', 'invert_y'), ('control_label', 'control'), ('sound_label', 'ss'),
            ('music_label', 'm'), ('blur_label', 'b')]
    for i, (key, element) in enumerate(rows):
        y = py + 3 * u + i * row
        # Centred on the row: one line or two, as the words need.
        font = L.fonts['text_' + L.size]
        used = min(2, font.lines(L.strings[key], label_w))
        L.text(key.replace('_label', '_text'), lx, y + (box - font.line * used) // 2, label_w, lines=2,
               family='text', key=key, active='false')
        if element in ('invert_y', 'control'):
            # Two clickable boxes on one spot: the game shows the one of the current value.
            L.sprite('button', element, cx, y, box, box, UI, 256, 80, 40, 40, 512, 512,
                     states=((296, 80), (336, 80)))
            L.sprite('button', element + '2', cx, y, box, box, UI, 256, 120, 40, 40, 512, 512,
                     states=((296, 120), (336, 120)))
            continue
        step_name = {'ss': 'sound', 'm': 'music', 'b': 'blur'}[element]
        L.sprite('button', 'min_' + step_name, cx, y, box, box, UI, 256, 0, 40, 40, 512, 512,
                 states=((296, 0), (336, 0)))
        sx = cx + box + u
        for s in range(6):
            L.sprite('window', 'slot', sx + s * step, y + (box - seg_h) // 2, seg, seg_h, UI, 408, 0, 24, 32,
                     512, 512, active='false')
            L.sprite('window', '%s%d' % (element, s + 1), sx + s * step, y + (box - seg_h) // 2, seg, seg_h,
                     UI, 384, 0, 24, 32, 512, 512, active='false')
        L.sprite('button', 'max_' + step_name, sx + 6 * step + u - (step - seg), y, box, box, UI, 256, 40, 40,
                 40, 512, 512, states=((296, 40), (336, 40)))
    hy = py + 3 * u + 5 * row
    L.text('hint', lx, hy, pw - 6 * u, lines=2, family='text', key='options_hint', centred=True, active='false')
    back_button(L, L.w // 2, hy + hint_h + 2 * u)
    cursor(L)


def load_game(L):
    backdrop(L)
    u = k(L)
    th = title(L, 'load_title', int(L.h * 0.08))
    cw, ch = {'s': (96, 36), 'm': (116, 42), 'l': (140, 50)}[L.size]
    gap = u + u // 2
    hint_h = 2 * L.fonts['text_' + L.size].line
    bh = button_size(L, 'back', 'small')[1]
    gw = 4 * cw + 3 * gap
    pw, ph = gw + 6 * u, hint_h + 4 * ch + 3 * gap + bh + 9 * u
    px, py = (L.w - pw) // 2, int(L.h * 0.08) + th + 3 * u
    panel(L, px, py, pw, ph)
    decorations(L, px, py, pw, ph)
    L.text('hint', px + 3 * u, py + 3 * u, pw - 6 * u, lines=2, family='text', key='load_hint', centred=True,
           active='false')
    gy = py + 4 * u + hint_h
    line = L.fonts['menu_' + L.size].line
    for i in range(16):
        x = px + 3 * u + (i % 4) * (cw + gap)
        y = gy + (i // 4) * (ch + gap)
        L.sprite('window', 'cell', x, y, cw, ch, UI, 0, 144, 160, 40, 512, 512, active='false')
    for i in range(16):
        x = px + 3 * u + (i % 4) * (cw + gap)
        y = gy + (i // 4) * (ch + gap)
        # The whole cell reacts to the mouse; the text sits in its middle.
        L.text('save%d' % (i + 1), x, y + (ch - line) // 2, cw, family='menu', key='level%d' % (i + 1),
               lit='menulit', pressed='menudim', centred=True)
    back_button(L, L.w // 2, gy + 4 * ch + 3 * gap + 2 * u)
    cursor(L)


def select_level(L):
    backdrop(L)
    u = k(L)
    th = title(L, 'select_title', int(L.h * 0.08))
    bw, bh = button_size(L, 'easy', 'wide')
    desc_w = {'s': 210, 'm': 230, 'l': 270}[L.size]
    hint_h = 2 * L.fonts['text_' + L.size].line
    sb = button_size(L, 'back', 'small')[1]
    pw = bw + desc_w + 7 * u
    ph = hint_h + 4 * bh + 3 * u + sb + 9 * u
    px, py = (L.w - pw) // 2, int(L.h * 0.08) + th + 3 * u
    panel(L, px, py, pw, ph)
    decorations(L, px, py, pw, ph)
    L.text('hint', px + 3 * u, py + 3 * u, pw - 6 * u, lines=2, family='text', key='select_hint', centred=True,
           active='false')
    text_line = L.fonts['text_' + L.size].line
    for i, (name, key) in enumerate([('novice', 'easy'), ('experienced', 'normal'), ('professional', 'hard'),
                                     ('superman', 'insane')]):
        y = py + 4 * u + hint_h + i * (bh + u)
        labelled_button(L, name, key, 'wide', px + 3 * u, y)
        L.text(key + '_info', px + 4 * u + bw, y + (bh - text_line) // 2, desc_w, family='text',
               key=key + '_text', active='false')
    back_button(L, L.w // 2, py + 4 * u + hint_h + 4 * bh + 3 * u + 2 * u)
    cursor(L)


def loading(L):
    backdrop(L, name='menu', texture='init.tga')
    u = k(L)
    pw = int(L.w * (0.58 if L.size == 's' else 0.56))
    px, py = int(L.w * 0.04), int(L.h * (0.03 if L.size == 's' else 0.05))
    x, w = px + 3 * u, pw - 6 * u
    boxes = [('episode', 'brief_episode', 'head', False, 0), ('level', 'brief_level', 'title', False, 0),
             ('text', 'brief_text', 'text', True, 0 if L.size == 's' else 1), ('task', 'brief_task', 'text', True, 0),
             ('weapon', 'brief_weapon', 'text', True, 0), ('diff', 'brief_diff', 'head', False, 0)]

    # Each box holds the longest of its texts: the general briefing of the file
    # and the sixteen levels' (the game sets them, VBriefingText in VLoading.cpp).
    per_level = {'brief_episode': 'episode', 'brief_level': 'mission', 'brief_text': 'brief',
                 'brief_task': 'task', 'brief_weapon': 'weapon'}

    def texts(key):
        if key == 'brief_diff':
            return [L.strings[key]] + ['%s: %s' % (L.strings['diff'], L.strings[d])
                                       for d in ('easy', 'normal', 'hard', 'insane')]
        return [L.strings[key]] + [L.strings['%s%d' % (per_level[key], n)] for n in range(1, 17)]

    def lines(key, family, spare):
        return max(L.fonts[L.font(family)].lines(t, w) for t in texts(key)) + spare

    # The panel grows with its texts but leaves room for the buttons below it.
    needed = sum(lines(key, family, spare) * L.fonts[L.font(family)].line + u
                 for _, key, family, _, spare in boxes) + 5 * u
    ph = max(needed, int(L.h * 0.6))
    if py + ph > L.h - py:
        L.problems.append('loading.int: the briefing needs %d pixels, the screen has %d' % (ph, L.h - 2 * py))
    panel(L, px, py, pw, ph)
    y = py + 3 * u
    for name, key, family, typing, spare in boxes:
        y += L.text(name, x, y, w, lines=lines(key, family, spare), family=family, key=key, typing=typing,
                    speed=90 if typing else None, active='false') + u
    # The right column, below the planet: the buttons at the bottom, the
    # loading and press-a-key lines above them (only one of the two shows).
    bw, bh = button_size(L, 'launch', 'wide')
    col_x = px + pw + 2 * u
    col_w = L.w - 2 * u - col_x
    bx = col_x + (col_w - bw) // 2
    by = L.h - int(L.h * 0.05) - 2 * bh - u
    labelled_button(L, 'continue', 'launch', 'wide', bx, by)
    labelled_button(L, 'exit', 'to_menu', 'wide', bx, by + bh + u)
    line = L.fonts['menulit_' + L.size].line
    ty = by - 2 * line - 2 * u
    L.text('loading', col_x, ty, col_w, lines=2, family='menulit', key='loading', centred=True, active='false')
    L.text('press', col_x, ty, col_w, lines=2, family='menulit', key='press_any_key', centred=True,
           active='false')
    cursor(L)


def sure(L):
    backdrop(L)
    u = k(L)
    sw, sh = button_size(L, 'yes', 'small')
    pw = 3 * sw + 2 * u + 6 * u
    question_h = 2 * L.fonts['menu_' + L.size].line
    title_h = L.fonts['title_' + L.size].line
    ph = title_h + question_h + sh + 9 * u
    px, py = (L.w - pw) // 2, (L.h - ph) // 2
    panel(L, px, py, pw, ph)
    decorations(L, px, py, pw, ph)
    L.text('title', px, py + 3 * u, pw, family='title', key='sure_title', centred=True, active='false')
    L.text('question', px + 3 * u, py + 4 * u + title_h, pw - 6 * u, lines=2, family='menu', key='pause',
           centred=True, active='false')
    by = py + 6 * u + title_h + question_h
    for i, name in enumerate(['yes', 'no', 'options']):
        labelled_button(L, name, name, 'small', px + 3 * u + i * (sw + u), by)
    cursor(L)


def authors(L):
    backdrop(L)
    u = k(L)
    th = title(L, 'authors_title', int(L.h * 0.08))
    pw = int(L.w * 0.7)
    text_line = L.fonts['text_' + L.size].line
    lines = 12
    bh = button_size(L, 'back', 'small')[1]
    ph = lines * text_line + bh + 8 * u
    px, py = (L.w - pw) // 2, int(L.h * 0.08) + th + 3 * u
    panel(L, px, py, pw, ph)
    decorations(L, px, py, pw, ph)
    L.text('authors_text', px + 3 * u, py + 3 * u, pw - 6 * u, lines=lines, family='text', key='authors_text',
           centred=True, active='false')
    back_button(L, L.w // 2, py + 4 * u + lines * text_line + u)
    cursor(L)


def credits(L):
    backdrop(L)
    u = k(L)
    th = title(L, 'scores_title', int(L.h * 0.06))
    line = L.fonts['menu_' + L.size].line
    head = L.fonts['head_' + L.size].line
    # Room for the widest row: "10. " and a name of sixteen capital Ms.
    name_w = L.fonts['menu_' + L.size].width('10. ' + 'M' * 16) + 8
    score_w = {'s': 100, 'm': 120, 'l': 140}[L.size]
    bh = button_size(L, 'back', 'small')[1]
    pw = name_w + score_w + 7 * u
    ph = head + 10 * (line + u // 2) + bh + 9 * u
    px, py = (L.w - pw) // 2, int(L.h * 0.06) + th + 2 * u
    panel(L, px, py, pw, ph)
    decorations(L, px, py, pw, ph)
    L.text('name_head', px + 3 * u, py + 3 * u, name_w, family='head', key='name', active='false')
    L.text('score_head', px + 4 * u + name_w, py + 3 * u, score_w, family='head', key='score', active='false')
    for i in range(10):
        y = py + 4 * u + head + i * (line + u // 2)
        L.text('save%d' % (i + 1), px + 3 * u, y, name_w, family='menu', active='false')
        L.text('rec%d' % (i + 1), px + 4 * u + name_w, y, score_w, family='menu', active='false')
    back_button(L, L.w // 2, py + 6 * u + head + 10 * (line + u // 2))
    cursor(L)


def fade(L):
    L.add('window', name='fade', x=0, y=0, width=L.w, height=L.h, tx=0, ty=0, twidth=L.w, theight=L.h,
          texture1='fade.tga', effect=EFFECT, vertexeffect='movingtex', active='false')


def splash(L):
    backdrop(L, name='splash', texture='logo.jpg')
    w = int(L.w * 0.7)
    line = L.fonts['menu_' + L.size].line
    L.text('text', (L.w - w) // 2, int(L.h * 0.5), w, lines=int(L.h * 0.42) // line, family='menu',
           key=None, centred=True, active='false', visible='false')
    # The final text, measured here although the game sets it at run time.
    final = L.strings['final']
    if L.fonts['menu_' + L.size].lines(final, w) > int(L.h * 0.42) // line:
        L.problems.append('splash.int: the final text does not fit')


def hud(L):
    W, H = L.w, L.h
    cx, cy = W // 2, H // 2
    A = 'hud.tga'

    def win(name, x, y, w, h, sx, sy, visible='false'):
        L.sprite('window', name, x, y, w, h, A, sx, sy, w, h, 512, 512, active='false', visible=visible)

    # Cross-hairs and rings, centred on the screen until the game moves them.
    win('target', cx - 32, cy - 32, 64, 64, 0, 0, visible='true')
    win('target2x', cx - 64, cy - 64, 128, 128, 64, 0)
    win('targ', cx - 32, cy - 32, 64, 64, 192, 0, visible='true')
    win('targ2', cx - 32, cy - 32, 64, 64, 256, 0, visible='true')
    for i in range(3):
        win('targ2_%d' % (i + 1), cx - 32, cy - 32, 64, 64, 320 + 64 * i, 0)
    # Dials and their dots.
    for name, sx in [('field', 0), ('field2', 0), ('field3', 0)]:
        win(name, cx + 115 - 40, cy - 117 - 40, 80, 80, sx, 128)
    win('timeup', cx + 2 - 40, cy - 156 - 40, 80, 80, 80, 128)
    win('timedown', cx + 2 - 40, cy - 156 - 40, 80, 80, 160, 128)
    for suffix, sx, (ox, oy) in [('b', 240, (115, -117)), ('r', 252, (2, -156)), ('c', 264, (2, -156))]:
        for d in range(16):
            a = d * math.pi / 8
            x = cx + ox + 30 * math.sin(a) - 6
            y = cy + oy - 30 * math.cos(a) - 6
            win('%d%s' % (d + 1, suffix), x, y, 12, 12, sx, 128)
    # Gauges: lit and dark segment pairs at the game's offsets from the aiming point.
    rows = [('l', 240, [(-224, -135), (-215, -150), (-205, -163), (-193, -177), (-181, -189), (-167, -201),
                        (-152, -212), (-136, -223)], 'true'),
            ('l2', 268, [(-212, -123), (-203, -138), (-193, -151), (-181, -165), (-169, -177), (-155, -189),
                         (-140, -200), (-124, -211)], 'false'),
            ('g', 296, [(200, -135), (191, -150), (181, -163), (169, -177), (157, -189), (143, -201),
                        (128, -212), (112, -223)], 'false')]
    for suffix, sx, offsets, visible in rows:
        for n, (ox, oy) in enumerate(offsets):
            win('%d%s' % (n + 1, suffix), cx + ox, cy + oy, 14, 14, sx, 144, visible=visible)
            win('%d_%s' % (n + 1, suffix), cx + ox, cy + oy, 14, 14, sx + 14, 144, visible='false')
    # Weapons and their levels, bottom left; bonuses, bottom right.
    m = 12
    # Lasers (or beams) and rockets (or salvoes): one kind of each is fitted at a
    # time, so each pair shares a place; the level pips sit beside them.
    laser_y, rocket_y = H - m - 24 * 2 - 8, H - m - 24
    for name, sx, y in [('laser1', 0, laser_y), ('laser2', 64, laser_y), ('rocket1', 128, rocket_y),
                        ('rocket2', 192, rocket_y)]:
        win(name, m, y, 64, 24, sx, 240)
    for side, prefix, row_y in [(0, 'l_upgr_', laser_y), (64, 'r_upgr_', rocket_y)]:
        for level in range(1, 6):
            win('%s%d' % (prefix, level), m + 70, row_y + 7, 64, 10, side, 264 + 10 * (level - 1))
            # The zoomed view shows the levels under the cross-hair.
            win('%sz%d' % (prefix, level), cx - 70 + side * 76 // 64, cy + 72, 64, 10, side,
                264 + 10 * (level - 1))
    for i, (name, sx) in enumerate([('rate', 0), ('rate2', 64), ('targeting', 128)]):
        win(name, W - m - 64, H - m - 24 * (4 - i) - 4 * (3 - i), 64, 24, sx, 320)
    for name, sx in [('lifeup', 192), ('lifedown', 256), ('repair', 320), ('forceup', 384)]:
        win(name, W - m - 64, H - m - 24, 64, 24, sx, 320)
    # Banners and their messages.
    win('left_big', -256, cy - 124, 256, 48, 0, 352)
    win('right_big', W, cy - 124, 256, 48, 256, 352)
    win('left_small', -192, cy - 64, 192, 28, 0, 400)
    win('right_small', W, cy - 64, 192, 28, 192, 400)
    big = L.fonts['hudmsg'].line
    for name, key in [('ready', 'msg_ready'), ('complete', 'complete'), ('lose', 'lose'),
                      ('destroyer_in_range', 'msg_destroyer_in_range'),
                      ('destroyer_killed', 'msg_destroyer_killed'), ('planet_in_danger', 'msg_planet_in_danger')]:
        L.text(name, cx - 240, cy - 100 - big // 2, 480, family='hudmsg', key=key, centred=True, active='false',
               visible='false')
    small = L.fonts['hudsmall'].line
    for name, key in [('targeted', 'msg_targeted'), ('destroyed', 'msg_destroyed'), ('damaged', 'msg_damaged'),
                      ('repaired', 'msg_repaired'), ('fast', 'msg_fast'), ('slow', 'msg_slow')]:
        L.text(name, cx - 160, cy - 50 - small // 2, 320, family='hudsmall', key=key, centred=True,
               active='false', visible='false')
    # Score, top right, in its frame.
    win('score2', W - m - 176, m, 176, 36, 0, 432, visible='true')
    score_line = L.fonts['score'].line
    L.text('score', W - m - 168, m + (36 - score_line) // 2, 160, family='score', centred=True, active='false')
    L.text('help', m, m, int(W * 0.6), lines=3, family='hudtext', key='hud_help', active='false', visible='false')
    # Target markers: laser lead, ship bracket, rocket lead and three lines of text.
    hud_line = L.fonts['hudtext'].line
    bar_line = L.fonts['hudbar'].line
    for i in range(1, 16):
        win('t%d' % i, cx, cy, 16, 16, 168, 208)
        win('s%d' % i, cx, cy, 32, 32, 184, 208)
        win('j%d' % i, cx, cy, 20, 20, 224, 208)
        L.text('name%d' % i, cx, cy, 140, family='hudtext', active='false', visible='false')
        L.text('life%d' % i, cx, cy, 90, family='hudbar', active='false', visible='false')
        L.text('dist%d' % i, cx, cy, 90, family='hudtext', active='false', visible='false')
    del hud_line, bar_line
    # Off-screen arrows.
    for prefix, alt, count, sx in [('f', 'fd', 20, 0), ('d', 'dd', 10, 48), ('fl', 'fld', 6, 96)]:
        for i in range(1, count + 1):
            win('%s%d' % (prefix, i), cx - 12, cy - 12, 24, 24, sx, 208)
            win('%s%d' % (alt, i), cx - 12, cy - 12, 24, 24, sx + 24, 208)
    for i in range(1, 11):
        win('bd%d' % i, cx - 12, cy - 12, 24, 24, 144, 208)


SCREENS = [('main.int', main_menu), ('options.int', options), ('load.int', load_game),
           ('select.int', select_level), ('loading.int', loading), ('sure.int', sure), ('authors.int', authors),
           ('fade.int', fade), ('splash.int', splash), ('credits.int', credits), ('game.int', hud)]

LENS_FLARE = """// Lens flare of the sun: one record per line, fields separated by tabs:
// texture, place along the line from the sun through the screen centre in
// percent (0 on the sun, 50 the centre, 100 mirrored), width and height
// factors, colour (ARGB as a signed decimal), base width and base height.
// Written by data/forge/screens.py.
"""
FLARES = [('flare_sun.tga', 0, 1.0, 1.0, 0xC0FFF4E0, 120, 120), ('flare_glow.tga', 18, 1.0, 1.0, 0x6038C8FF, 36, 36),
          ('flare_ring.tga', 35, 1.0, 1.0, 0x5060E0FF, 60, 60), ('flare_hex.tga', 52, 1.0, 1.0, 0x40A0FFB0, 22, 22),
          ('flare_glow.tga', 64, 1.0, 1.0, 0x50FFB060, 14, 14), ('flare_hex.tga', 78, 1.0, 1.0, 0x4038C8FF, 40, 40),
          ('flare_ring.tga', 100, 1.0, 1.0, 0x30FFFFFF, 90, 90), ('flare_glow.tga', 118, 1.0, 1.0, 0x40E060FF, 26, 26)]


def signed(value):
    return value - (1 << 32) if value >= 1 << 31 else value


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    game = sys.argv[1]
    strings = read_strings()
    fonts = {}
    font_dir = os.path.join(game, 'Interface', 'Fonts')
    for file in os.listdir(font_dir):
        if file.endswith('.fnt'):
            fonts[file[:-4]] = Font(os.path.join(font_dir, file))
    problems = []
    for w, h, size in RESOLUTIONS:
        folder = os.path.join(DATA, 'Interface', '%dx%d' % (w, h))
        os.makedirs(folder, exist_ok=True)
        for name, build in SCREENS:
            L = Layout(name, w, h, size, fonts, strings)
            build(L)
            problems += ['%dx%d %s' % (w, h, p) for p in L.problems]
            L.write(folder)
    with open(os.path.join(DATA, 'Interface', 'lensflare.int'), 'w', newline='\n') as f:
        f.write(LENS_FLARE)
        for texture, t, wf, hf, colour, bw, bh in FLARES:
            f.write('%s\t%d\t%.1f\t%.1f\t%d\t%d\t%d\n' % (texture, t, wf, hf, signed(colour), bw, bh))
    if problems:
        sys.exit('\n'.join(problems))


if __name__ == '__main__':
    main()
