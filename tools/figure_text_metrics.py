"""Where the texts of a figure SVG lie, measured by the advance widths of the
DejaVu fonts the figures are drawn with (sans-serif and system-ui are DejaVu
Sans, monospace DejaVu Sans Mono, weight 600 the bold face). A text's box
runs from the font's typographic ascender above the baseline to its
descender below: the extent of the letters, without the room the line
height adds for accents over capitals.

Reads the fonts' own tables (cmap, hmtx, OS/2, head); no font library needed.
"""
import pathlib
import re
import struct
import xml.etree.ElementTree as ET

FONT_DIR = pathlib.Path("/usr/share/fonts/truetype/dejavu")
FONT_FILES = {
    ("sans", False): "DejaVuSans.ttf",
    ("sans", True): "DejaVuSans-Bold.ttf",
    ("mono", False): "DejaVuSansMono.ttf",
    ("mono", True): "DejaVuSansMono-Bold.ttf",
}
SVG = "{http://www.w3.org/2000/svg}"
VIEW_WIDTH = 520
VIEW_HEIGHT = 340


class Font:
    """Advance widths, typographic ascender and descender of one TrueType file, in em."""

    def __init__(self, path):
        data = path.read_bytes()
        count = struct.unpack(">H", data[4:6])[0]
        tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            tables[tag.decode()] = data[offset:offset + length]
        units = struct.unpack(">H", tables["head"][18:20])[0]
        ascender, descender = struct.unpack(">hh", tables["OS/2"][68:72])
        metrics = struct.unpack(">H", tables["hhea"][34:36])[0]
        hmtx = tables["hmtx"]
        self.advances = [struct.unpack(">H", hmtx[4 * i:4 * i + 2])[0] / units for i in range(metrics)]
        self.glyphs = self._cmap(tables["cmap"])
        self.ascender = ascender / units
        self.descender = -descender / units

    @staticmethod
    def _cmap(cmap):
        """Code point to glyph index, from the Unicode BMP subtable (format 4)."""
        count = struct.unpack(">H", cmap[2:4])[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
            if (platform, encoding) in ((3, 1), (0, 3)) and struct.unpack(">H", cmap[offset:offset + 2])[0] == 4:
                return Font._format4(cmap[offset:])
        raise ValueError("no format 4 Unicode subtable")

    @staticmethod
    def _format4(table):
        segments = struct.unpack(">H", table[6:8])[0] // 2
        ends = struct.unpack(f">{segments}H", table[14:14 + 2 * segments])
        at = 16 + 2 * segments
        starts = struct.unpack(f">{segments}H", table[at:at + 2 * segments])
        deltas = struct.unpack(f">{segments}h", table[at + 2 * segments:at + 4 * segments])
        range_at = at + 4 * segments
        offsets = struct.unpack(f">{segments}H", table[range_at:range_at + 2 * segments])
        glyphs = {}
        for s in range(segments):
            for c in range(starts[s], ends[s] + 1):
                if c == 0xFFFF:
                    continue
                if offsets[s] == 0:
                    glyph = (c + deltas[s]) & 0xFFFF
                else:
                    where = range_at + 2 * s + offsets[s] + 2 * (c - starts[s])
                    glyph = struct.unpack(">H", table[where:where + 2])[0]
                    glyph = (glyph + deltas[s]) & 0xFFFF if glyph else 0
                glyphs[c] = glyph
        return glyphs

    def width(self, text, size):
        total = 0.0
        for c in text:
            glyph = self.glyphs.get(ord(c), 0)
            total += self.advances[min(glyph, len(self.advances) - 1)]
        return total * size


FONTS = {key: Font(FONT_DIR / name) for key, name in FONT_FILES.items()}


def style_rules(style_text):
    """Class name to its declarations, from the figure's style sheet."""
    rules = {}
    for selectors, body in re.findall(r"([^{}]+)\{([^}]*)\}", style_text):
        declarations = dict(part.split(":", 1) for part in body.split(";") if ":" in part)
        for selector in selectors.split(","):
            rules.setdefault(selector.strip().lstrip("."), {}).update(declarations)
    return rules


def text_boxes(svg_text):
    """(text, left, right, top, bottom) of every text element of an SVG document."""
    root = ET.fromstring(svg_text)
    style = root.find(SVG + "style")
    rules = style_rules(style.text if style is not None else "")
    base = {"font-family": root.get("font-family", "sans-serif"), "font-size": root.get("font-size", "12")}
    boxes = []
    for element in root.iter(SVG + "text"):
        # As a renderer cascades: presentation attributes, then the style
        # sheet's class rules over them, then the element's own style.
        declared = dict(base)
        for name in ("font-size", "font-weight", "font-family"):
            if element.get(name) is not None:
                declared[name] = element.get(name)
        for name in (element.get("class") or "").split():
            declared.update(rules.get(name, {}))
        declared.update(part.split(":", 1) for part in (element.get("style") or "").split(";") if ":" in part)
        family = "mono" if "monospace" in declared["font-family"] else "sans"
        bold = declared.get("font-weight", "400") in ("600", "700", "bold")
        size = float(declared["font-size"].removesuffix("px"))
        font = FONTS[(family, bold)]
        text = "".join(element.itertext())
        width = font.width(text, size)
        anchor = element.get("text-anchor", "start")
        shift = {"start": 0.0, "middle": width / 2, "end": width}[anchor]
        transform = element.get("transform")
        if transform:
            # translate(x,y) rotate(-90): the text runs upwards from the anchor.
            x, y = map(float, re.match(r"translate\(([^,]+),([^)]+)\) rotate\(-90\)", transform).groups())
            boxes.append((text, x - font.ascender * size, x + font.descender * size,
                          y - (width - shift), y + shift))
        else:
            x, y = float(element.get("x", 0)), float(element.get("y", 0))
            boxes.append((text, x - shift, x - shift + width, y - font.ascender * size, y + font.descender * size))
    return boxes


def outside_view_box(svg_text):
    """The texts whose box leaves the 520 x 340 view box, with that box."""
    return [box for box in text_boxes(svg_text)
            if box[1] < 0 or box[2] > VIEW_WIDTH or box[3] < 0 or box[4] > VIEW_HEIGHT]
