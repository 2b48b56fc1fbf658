#!/usr/bin/env python3
"""Writes the documents of the browser comparison: varied faces, sizes 8 to 36
points, bold and italic, widths, paddings and the four fill modes. Run it, then
`folant --resave` each file onto itself so that they are the writer's own."""
import random

FACES = ["Arial", "Times New Roman", "Courier New"]
SIZES = [8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 36]
ALIGN = ["left", "justify", "right", "center"]
WORDS = ("Now is the time for all good men to come to the aid of the party. The quick brown fox jumps over the lazy "
         "dog, while sphinx of black quartz judges my vow; pack my box with five dozen liquor jugs. Invoice 2024/117 "
         "totals 1,234.56 EUR (net) and falls due within thirty days. Please quote the reference number when paying "
         "and keep this letter for your records. Yours sincerely, the accounts department.").split()

HEAD = open(__file__.replace("make-documents.py", "prologue.txt"), encoding="utf-8").read()


def run(rng, words, face, size):
    style = "font: %s %s %dpt '%s';color:black;" % (rng.choice(["normal", "italic"]), rng.choice(["normal", "bold"]), size, face)
    return '<span style="%s" class="TEXT">%s</span>' % (style, " ".join(words).replace("&", "&amp;"))


def column(rng, n):
    width = rng.choice([1.5, 2, 2.5, 3, 3.5, 4, 5, 6])
    pad = rng.choice(["", "padding: 4px;", "padding: 0.1in 0.2in;", "padding: 2px 10px 2px 6px;"])
    face, size = rng.choice(FACES), rng.choice(SIZES)
    start = rng.randrange(len(WORDS))
    words = (WORDS * 3)[start:start + rng.randrange(20, 70)]
    runs, i = [], 0
    while i < len(words):
        k = rng.randrange(3, 15)
        if rng.random() < 0.3:
            face, size = rng.choice(FACES), rng.choice([s for s in SIZES if abs(s - size) <= 4])
        runs.append(run(rng, words[i:i + k], face, size))
        i += k
    # Spaces between runs belong inside a run: text outside runs is not part of the format.
    body = runs[0] + "".join(r.replace('">', '"> ', 1) for r in runs[1:])
    return ('    <div style="%swidth: %sin; position:absolute; top: 1.00in; left: 1.00in;" class="COLUMN" id="C%d">\r\n'
            '      <div style="line-height:8px;text-align: %s;" class="PARAGRAPH">%s</div>\r\n    </div>\r\n'
            % (pad, width, n, ALIGN[n % 4], body))


for d in range(4):
    rng = random.Random(d + 1)
    pages = "".join('  <div class="PAGE" id="PAGE%d" >\r\n%s  </div>\r\n' % (p + 1, column(rng, p)) for p in range(12))
    with open("faces-%d.html" % (d + 1), "w", encoding="utf-8", newline="") as f:
        f.write("\ufeff" + HEAD + " <body>\r\n" + pages + " </body>\r\n</html>\r\n")

# Sizes 6 to 36 points mixed within each line, faces the machine lacks among them
# (Verdana, Georgia: measured and drawn in the face Chromium takes instead): baselines
# and letter boxes of mixed lines.
rng = random.Random(3)
mixed = []
for n in range(12):
    runs = "".join(run(rng, ["word%d" % k, "and", "more", "text", ""], rng.choice(FACES + ["Verdana", "Georgia"]),
                       rng.choice([6, 8, 10, 12, 14, 18, 24, 36])) for k in range(rng.randrange(4, 12)))
    mixed.append('    <div style="width: %sin; position:absolute; top: 1.00in; left: 1.00in;" class="COLUMN" id="C%d">\r\n'
                 '      <div style="line-height:8px;text-align: %s;" class="PARAGRAPH">%s</div>\r\n    </div>\r\n'
                 % (rng.choice([1.5, 2, 3]), n, ALIGN[n % 4], runs))
with open("mixed-sizes.html", "w", encoding="utf-8", newline="") as f:
    f.write("\ufeff" + HEAD + " <body>\r\n" +
            "".join('  <div class="PAGE" id="PAGE%d" >\r\n%s  </div>\r\n' % (p + 1, c) for p, c in enumerate(mixed)) +
            " </body>\r\n</html>\r\n")
