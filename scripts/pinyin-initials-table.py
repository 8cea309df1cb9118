#!/usr/bin/python3
"""Turns a text dump of fcitx5's pinyin dictionary into the initials table the program embeds.

    pinyin-initials-table.py DUMP OUTPUT

DUMP is what `libime_pinyindict -d /usr/share/libime/sc.dict DUMP` writes: one line per reading,
"词语 pin'yin cost", the cost a log10 probability (higher is more common). OUTPUT gets one line per
entry, "词语<TAB>INITIALS", sorted: every character with its most common reading, and only those
phrases that read differently from their characters or that keep a dictionary word from being
split wrongly. The program reads a name by longest match over this table (core/Pinyin.cpp); the
table is checked here to give every phrase of the dictionary the initials of its own reading.
"""
import sys

# fcitx5 writes the erhua syllable of 玩儿 as "r"; on its own 儿 is "er".
SYLLABLE_FIX = {"r": "er"}


def is_han(ch):
    o = ord(ch)
    return (
        0x3400 <= o <= 0x4DBF
        or 0x4E00 <= o <= 0x9FFF
        or 0xF900 <= o <= 0xFAFF
        or 0x20000 <= o <= 0x323AF
        or o == 0x3007
    )


def read_dump(path):
    """Phrase → initials of its most common reading, Han phrases only."""
    best = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            parts = line.rstrip("\n").split(" ")
            if len(parts) != 3:
                sys.exit(f"{path}:{n}: not 'phrase pinyin cost': {line!r}")
            word, pinyin, cost = parts[0], parts[1], float(parts[2])
            syllables = [SYLLABLE_FIX.get(s, s) for s in pinyin.split("'")]
            if len(syllables) != len(word) or not all(is_han(c) for c in word):
                continue
            if not all(s and s[0].isascii() and s[0].isalpha() for s in syllables):
                continue
            initials = "".join(s[0].upper() for s in syllables)
            if word not in best or cost > best[word][1]:
                best[word] = (initials, cost)
    return {w: v[0] for w, v in best.items()}


def longest_match(text, table, max_len):
    """Initials by forward longest match; as core/Pinyin.cpp reads a name."""
    out = []
    i = 0
    while i < len(text):
        for length in range(min(max_len, len(text) - i), 0, -1):
            hit = table.get(text[i : i + length])
            if hit is not None:
                out.append(hit)
                i += length
                break
        else:
            return None  # a character without a reading: never inside a dictionary word
    return "".join(out)


def prune(full):
    chars = {w: v for w, v in full.items() if len(w) == 1}
    phrases = {w: v for w, v in full.items() if len(w) > 1}
    max_len = max(map(len, full))
    kept = dict(chars)
    # A phrase whose initials are those of its characters adds nothing by itself...
    for w, v in phrases.items():
        if "".join(chars.get(c, "") for c in w) != v:
            kept[w] = v
    # ...unless leaving it out lets a longer match swallow part of it: keep those until every
    # dictionary phrase reads right through the table.
    while True:
        wrong = [w for w, v in phrases.items() if w not in kept and longest_match(w, kept, max_len) != v]
        if not wrong:
            break
        for w in wrong:
            kept[w] = phrases[w]
    for w, v in phrases.items():
        assert longest_match(w, kept, max_len) == v, w
    return kept


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    full = read_dump(sys.argv[1])
    if len(full) < 10000:
        sys.exit(f"{sys.argv[1]}: only {len(full)} entries; is it a dump of sc.dict?")
    table = prune(full)
    lines = "".join(f"{w}\t{table[w]}\n" for w in sorted(table))
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as f:
        f.write(lines)
    print(f"pinyin initials: {len(full)} dictionary entries, {len(table)} kept", file=sys.stderr)


if __name__ == "__main__":
    main()
