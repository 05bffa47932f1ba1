"""Gives a static font instance its own family and style names.

The instancer keeps the variable font's names (Space Grotesk's default instance even calls itself
"Space Grotesk Light"), so a static Bold cut would be registered under a misleading family. The
terminal looks its fonts up by the families "IBMPlexSans" and "SpaceGrotesk"; giving the embedded
instances exactly those names also keeps a copy of the typeface installed on the system from being
picked instead of ours.

usage: name_font_instance.py INPUT.ttf OUTPUT.ttf FAMILY STYLE
"""

import sys

from fontTools.ttLib import TTFont

RIBBI = {"Regular", "Bold", "Italic", "Bold Italic"}


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    source, target, family, style = argv[1:]
    font = TTFont(source, recalcTimestamp=False)
    names = font["name"]
    version = names.getDebugName(5) or "Version 1.000"
    postscript = f"{family.replace(' ', '')}-{style.replace(' ', '')}"

    # Drop every family and style name the instancer left behind; they are set again below.
    for name_id in (1, 2, 3, 4, 6, 16, 17, 21, 22, 25):
        names.removeNames(nameID=name_id)

    if style in RIBBI:
        legacy_family, legacy_style = family, style
    else:
        # Weights outside the four-style model get their own legacy family, and the typographic
        # names carry the real family and style.
        legacy_family, legacy_style = f"{family} {style}", "Regular"
        names.setName(family, 16, 3, 1, 0x409)
        names.setName(style, 17, 3, 1, 0x409)
    names.setName(legacy_family, 1, 3, 1, 0x409)
    names.setName(legacy_style, 2, 3, 1, 0x409)
    names.setName(f"{version.replace('Version ', '')};{postscript}", 3, 3, 1, 0x409)
    names.setName(f"{family} {style}", 4, 3, 1, 0x409)
    names.setName(postscript, 6, 3, 1, 0x409)
    font.save(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
