#!/usr/bin/env python3
"""Generates src/base/pinyin_table.cpp, the compiled-in syllable table of the pinyin name search.

Readings come from the Unihan database that Debian's unicode-data package installs: the
kMandarin and kHanyuPinlu fields, joined by the readings of the large dictionary (kHanyuPinyin)
and of the two modern standard dictionaries (kXHC1983 and kTGHZ2013), which list the further
readings of characters such as the one read hang, heng and xing, so that a name is found by
each of its readings. Tones are dropped, u-umlaut is written v (lv, nv) except in
lue and nue, and only readings of the fixed syllable inventory below are kept. Characters are
those of the Basic Multilingual Plane (three UTF-8 bytes each), listed by code point.

Usage, from the repository root (the output is checked in, so the build needs no Python):
    python3 tools/pinyin/gen_pinyin_table.py [Unihan_Readings.txt(.bz2)] [output.cpp]
"""

import bz2
import sys
import unicodedata

DEFAULT_SOURCE = "/usr/share/unicode/Unihan_Readings.txt.bz2"
DEFAULT_OUTPUT = "src/base/pinyin_table.cpp"
FIELDS = ("kMandarin", "kHanyuPinyin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013")

SYLLABLES = """
a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai can cang
cao ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan chuang
chui chun chuo ci cong cou cu cuan cui cun cuo da dai dan dang dao de dei den deng di dia dian
diao die ding diu dong dou du duan dui dun duo e ei en eng er fa fan fang fei fen feng fo fou fu
ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo ha hai han hang
hao he hei hen heng hong hou hu hua huai huan huang hui hun huo ji jia jian jiang jiao jie jin
jing jiong jiu ju juan jue jun ka kai kan kang kao ke kei ken keng kong kou ku kua kuai kuan
kuang kui kun kuo la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo
long lou lu luan lue lun luo lv m ma mai man mang mao me mei men meng mi mian miao mie min ming
miu mo mou mu n na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu nong nou
nu nuan nue nuo nv o ou pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu qi
qia qian qiang qiao qie qin qing qiong qiu qu quan que qun ran rang rao re ren reng ri rong rou
ru ruan rui run ruo sa sai san sang sao se sen seng sha shai shan shang shao she shei shen sheng
shi shou shu shua shuai shuan shuang shui shun shuo si song sou su suan sui sun suo ta tai tan
tang tao te teng ti tian tiao tie ting tong tou tu tuan tui tun tuo wa wai wan wang wei wen weng
wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun ya yan yang yao ye yi yin
ying yo yong you yu yuan yue yun za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao
zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu
zuan zui zun zuo
""".split()

# Digit-like characters for the ten groups that head the table: fullwidth, circled,
# parenthesised and Roman forms (zero has no circled-style forms but the circled zero).
DIGIT_FORMS = {
    0: [0xFF10, 0x24EA],
    **{d: [0xFF10 + d, 0x2460 + d - 1, 0x2474 + d - 1, 0x2160 + d - 1] for d in range(1, 10)},
}


def plain_syllable(reading):
    """Toneless ASCII form of one Unihan reading, or None."""
    text = []
    for ch in unicodedata.normalize("NFD", reading.lower()):
        if ch == "\u0308":  # combining diaeresis: the preceding u is u-umlaut
            if text and text[-1] == "u":
                text[-1] = "v"
            continue
        if unicodedata.combining(ch):
            continue
        text.append(ch)
    syllable = "".join(text)
    if syllable in ("lve", "nve"):
        syllable = syllable.replace("ve", "ue")
    return syllable if syllable.isascii() and syllable.isalpha() else None


def read_readings(path):
    opener = bz2.open if path.endswith(".bz2") else open
    readings = {}
    with opener(path, "rt", encoding="utf-8") as source:
        for line in source:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field not in FIELDS:
                continue
            code_point = int(code[2:], 16)
            if not 0x800 <= code_point <= 0xFFFF:
                continue  # the table's keys are three-byte characters
            for item in value.split():
                # "xíng(2943)" in kHanyuPinlu, "0442.080:háng" in the dictionaries
                for reading in item.split("(")[0].split(":")[-1].split(","):
                    syllable = plain_syllable(reading)
                    if syllable:
                        readings.setdefault(code_point, set()).add(syllable)
    return readings


def c_literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_SOURCE
    output = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUTPUT
    inventory = set(SYLLABLES)
    groups = {s: [] for s in SYLLABLES}
    readings = read_readings(source)
    for code_point, syllables in sorted(readings.items()):
        for syllable in syllables & inventory:
            groups[syllable].append(chr(code_point))
    entries = sum(len(g) for g in groups.values())
    distinct = len({c for g in groups.values() for c in g})
    several = sum(1 for syllables in readings.values() if len(syllables & inventory) > 1)
    lines = [
        "// Generated by tools/pinyin/gen_pinyin_table.py from the Unihan database (kMandarin,",
        "// kHanyuPinyin, kHanyuPinlu, kXHC1983, kTGHZ2013). Do not edit; regenerate from the",
        "// repository root:",
        "//   python3 tools/pinyin/gen_pinyin_table.py",
        f"// {len(SYLLABLES)} syllables, {entries} entries, {distinct} distinct characters, "
        f"{several} with several readings.",
        "",
        '#include "base/pinyin_table.h"',
        "",
        "namespace jwbase {",
        "",
        "// clang-format off",
        "// Groups of a NUL-terminated syllable and its characters (three UTF-8 bytes each) ended",
        "// by a NUL; an empty syllable ends the table. Ten digit groups come first.",
        "const char kPinyinSyllableTable[] =",
    ]
    for digit, forms in DIGIT_FORMS.items():
        lines.append(f'    "{digit}" "\\0" {c_literal("".join(map(chr, forms)))} "\\0"')
    for syllable in SYLLABLES:
        chars = "".join(groups[syllable])
        for at in range(0, max(len(chars), 1), 30):
            piece = c_literal(chars[at:at + 30])
            prefix = f'"{syllable}" "\\0" ' if at == 0 else ""
            lines.append(f"    {prefix}{piece}")
        lines[-1] += ' "\\0"'
    lines[-1] += ";  // the implicit NUL is the empty syllable"
    lines += [
        "// clang-format on",
        "",
        "const size_t kPinyinSyllableTableSize = sizeof(kPinyinSyllableTable);",
        "",
        "}  // namespace jwbase",
        "",
    ]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    print(f"{output}: {len(SYLLABLES)} syllables, {entries} entries, {distinct} characters, "
          f"{several} with several readings")
    empty = [s for s in SYLLABLES if not groups[s]]
    if empty:
        print("syllables without characters:", " ".join(empty))


if __name__ == "__main__":
    main()
