#!/usr/bin/python3
"""Prints the advance widths of the printable ASCII characters of DejaVu Sans
and DejaVu Sans Bold, in font units, as the tables of
nuvo-engine/src/figures/text_width.cpp.

Usage: figure_font_widths.py
"""
from figure_text_metrics import FONTS


def table(font):
    widths = [round(font.advances[font.glyphs.get(c, 0)] * 2048) for c in range(32, 127)]
    return "\n".join("    " + ", ".join(map(str, widths[i:i + 16])) + "," for i in range(0, len(widths), 16))


for name, key in (("kSansAdvances", ("sans", False)), ("kSansBoldAdvances", ("sans", True))):
    print(f"constexpr std::array<unsigned short, 95> {name} = {{\n{table(FONTS[key])}\n}};")
