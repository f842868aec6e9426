#!/usr/bin/env python3
"""Writes the differential corpus: settings files (and keep masks) that go
through the Linux module and the Windows DLL alike. Run it from this folder
to rewrite the corpus; the files are checked in."""
import os
import random

here = os.path.dirname(os.path.abspath(__file__))
for name in os.listdir(here):
    if name.endswith(('.ini', '.mask')):
        os.remove(os.path.join(here, name))

count = 0


def write(name, data, mask=None):
    global count
    count += 1
    base = os.path.join(here, '%03d-%s' % (count, name))
    if isinstance(data, str):
        data = data.encode('utf-8')
    with open(base + '.ini', 'wb') as f:
        f.write(data)
    if mask is not None:
        with open(base + '.mask', 'wb') as f:
            f.write(mask)


def setup(*lines, nl='\n'):
    return '[Setup]' + nl + nl.join(lines) + nl


def utf16(text, big=False, bom=True):
    body = text.encode('utf-16-be' if big else 'utf-16-le')
    return ((b'\xfe\xff' if big else b'\xff\xfe') if bom else b'') + body


# The profile format: each file sets something that shows in the grid.
write('plain', setup('Type=1', 'Count=3', 'R1=24', 'R2=12'))
write('crlf', setup('Type=1', 'Count=3', 'Columns=5', nl='\r\n'))
write('cr-only', setup('Count=4', 'Aspect rate=1', nl='\r'))
write('blanks', '  [ Setup ]  \n \t Count \t= \t 5 \t\n\vR1\f=\v30\f\n\x1aR2\x1a=\x1a7\x1a\n')
write('control-characters', setup('Count=\x1b3', 'R1=30\x1c', 'R2=\x1a7\x1a'))
write('case', '[sETup]\nCOUNT=3\naspect RATE=2\nr2=5\n')
write('comments', setup(';Count=9', '  ; R1=40', '#Count=7', 'Count=3'))
write('text-after-value', setup('Count=3 ; three', 'R1=25 ; mm'))
write('first-key-wins', setup('Count=3', 'Count=5', 'R1=30', 'R1=10'))
write('key-without-value', setup('Count', 'Count=5', 'R1 ', 'R1=40'))
write('quotes', setup('Count="3"', "R1='30'", 'R2=" 5 "', 'Columns="4'))
write('mixed-quotes', setup('Count="3\'', 'Columns=\'6\'', 'Twsit=""'))
write('nul-in-value', setup('Count=3\x00 9', 'R1=30 \x00x', 'Columns="4"\x00x'))
write('nul-in-key', setup('Count\x00x=3', 'R1 \x00x=40', 'Colu\x00mns=5', 'Columns=6'))
write('nul-in-section', '[Setup\x00 junk]\nCount=3\n')
write('second-section', setup('Count=3', '[Other]', 'R1=40', '[Setup]', 'R2=30', 'Type=1'))
write('other-section-first', '[Other]\nCount=7\n[Setup]\nR1=30\n')
write('keys-before-section', 'Count=7\n[Setup]\nR1=30\n')
write('section-to-last-bracket', '[Setup]]\nCount=7\n[Setup] trailing\nR1=30\n')
write('open-bracket-line', setup('[', '[Other', 'Count=3'))
write('utf8-bom', b'\xef\xbb\xbf' + setup('Count=3', 'R1=12.5').encode())
write('utf16le', utf16(setup('Count=3', 'Columns=4', 'Twsit=1', nl='\r\n')))
write('utf16be', utf16(setup('Count=5', 'R2=7.5', nl='\r\n'), big=True))
# A lone last byte after the last line: the Windows API reads it with an
# undefined high byte, so it must not be part of a setting.
write('utf16le-odd-byte', utf16(setup('Count=3', 'Aspect rate=1', 'R1=25')) + b'5')
write('utf16-without-bom', utf16(setup('Count=3'), bom=False))
write('unicode-blanks', b'\xff\xfe' + setup('Count=\u30003', 'R1=\u00a030', 'R2=5').encode('utf-16-le'))
write('non-ascii-elsewhere', b'\xef\xbb\xbf' + setup('Name=\u00e9t\u00e9 \U0001F600', 'Count=3').encode())
write('invalid-utf8-elsewhere', b'[Setup]\n\x80\xc0\xff=1\nNote=\xe2\x82\nCount=3\n')
write('value-cut-at-limit', setup('R1=12' + ' ' * 2045 + 'x', 'Count=' + ' ' * 2046 + '39'))
write('quoted-at-limit', setup('Count="' + ' ' * 2045 + '3"', 'R1="' + ' ' * 2040 + '12.5"'))
write('empty-file', '')
write('empty-values', setup('Type=', 'Count=', 'R1=', 'R2=', 'Columns=', 'Twsit=', 'Crystallized='))
write('no-newline-at-end', '[Setup]\nCount=3')

# The conversion rules.
write('int-forms', setup('Type=+1', 'Count=$3', 'Columns=0x4', 'Twsit=x2', 'Aspect rate=   1'))
write('int-hex-negative', setup('Count=-$FFFFFFFD', 'Type=$FFFFFFFE'))
write('int-hex-leading-zeros', setup('Count=$000000000005', 'Columns=0X00000006'))
write('int-hex-too-long', setup('Count=$100000003', 'Columns=x000000004'))
write('int-trailing-blank', setup('Count=3 ', 'Columns=4.0', 'Type=four'))
write('int-tab', setup('Count=\x093'))
write('int-limits', setup('Count=2147483648', 'Type=-2147483649', 'Columns=2147483647'))
write('int-min', setup('Count=-2147483648', 'Type=-$80000000'))
write('int-signs', setup('Count=+-3', 'Type=-+1', 'Columns=--4'))
write('int-empty-prefix', setup('Count=$', 'Type=0x', 'Columns=-'))
write('float-exponent', setup('R1=2.5e1', 'R2=  1E1  '))
write('float-bare', setup('R1=.', 'R2=E'))
write('float-partial', setup('R1=12.', 'R2=.5e+1'))
write('float-exponent-no-digits', setup('R1=3e', 'R2=4e-'))
write('float-overflow', setup('R1=1e400', 'R2=-1e309'))
write('float-underflow', setup('R1=1e-400', 'R2=-4e-324'))
write('float-denormal', setup('R1=5e-324', 'R2=2.2250738585072014e-308'))
write('float-words', setup('R1=INF', 'R2=nan'))
write('float-thousands', setup('R1=1 000', 'R2=1,000'))
write('float-comma', setup('R1=12,5', 'R2=7,25'))
write('float-comma-and-stop', setup('R1=12,5', 'R2=7.25'))
write('float-arabic-separator', b'\xef\xbb\xbf' + setup('R1=12\u066b5', 'R2=7.25').encode())
write('float-arabic-separator-utf16', utf16(setup('R1=12\u066b5', 'R2=7,25', nl='\r\n')))
write('float-hex', setup('R1=0x10', 'R2=$10'))
write('float-long-mantissa', setup('R1=' + '1' * 400 + 'e-399', 'R2=0.' + '0' * 300 + '5e300'))
write('float-huge-exponent', setup('R1=1e99999999999999999999', 'R2=0e99999999999999999999'))
write('float-negative-zero', setup('R1=-0', 'R2=-0.0'))
write('float-signs', setup('R1=+25', 'R2=-5', 'Count=3'))
write('float-blanks-inside', setup('R1=2 5', 'R2=1e 1'))
write('bool-zero', setup('Crystallized=0', 'Columns=5'))
write('bool-other', setup('Crystallized=-1', 'Columns=5'))
write('bool-words', setup('Crystallized=false', 'Columns=5'))
write('bool-hex-zero', setup('Crystallized=$0', 'Columns=6'))
write('bool-no', setup('Crystallized=no', 'Columns=3'))

# Grids and radii.
for aspect in (0, 1, 2, 7, -1, 2147483647):
    write('aspect-%d' % aspect, setup('Aspect rate=%d' % aspect, 'Count=3'))
write('radii-crossing-axis', setup('R1=80', 'R2=60', 'Count=3'))
write('radii-negative', setup('R1=-20', 'R2=-10', 'Type=2'))
write('radii-zero', setup('R1=0', 'R2=0'))
write('radii-huge', setup('R1=1e300', 'R2=1e300'))
write('type-minus-one', setup('Type=-1'))

# Polygons, twists and masks.
for sides in range(3, 9):
    for aspect in (0, 1, 2):
        write('polygon-%d-aspect-%d' % (sides, aspect),
              setup('Columns=%d' % sides, 'Aspect rate=%d' % aspect, 'Crystallized=%d' % (sides % 2),
                    'Twsit=%d' % (aspect - 1)))
for columns in (1, 2, 9, -1, -4, 2147483647, -2147483648):
    write('columns-%d' % columns, setup('Columns=%d' % columns, 'Twsit=3'))


def mask(cells):
    m = bytearray(257 * 257)
    for i, j in cells:
        m[i * 257 + j] = 1
    return bytes(m)


write('mask-polygon', setup('Columns=5', 'Aspect rate=1', 'Crystallized=0'),
      mask([(0, 0), (3, 5), (3, 6), (7, 16), (64, 4), (70, 2)]))
write('mask-circle', setup('Count=3'), mask([(1, 1), (0, 0), (32, 5)]))
write('mask-everything', setup('Columns=4', 'Twsit=1'), bytes([0xFF]) * (257 * 257))

# The 32-bit extremes of Type, Count and Twist.
for t, c, w in ((2147483647, 2, 0), (-2147483648, 2, 0), (0, 2147483647, 0), (0, -2147483648, 0),
                (2147483647, 2147483647, 0), (-2147483648, -2147483648, 0), (1, 3, 2147483647),
                (1, 3, -2147483648), (2147483646, -7, 2147483647)):
    write('extremes-%d-%d-%d' % (t, c, w),
          setup('Type=%d' % t, 'Count=%d' % c, 'Twsit=%d' % w, 'Columns=%d' % (5 if w else 0),
                'Aspect rate=2'))

# Random settings.
rng = random.Random(20261214)
for k in range(30):
    lines = ['Type=%d' % rng.choice([rng.randint(-3, 5), rng.randint(-2**31, 2**31 - 1)]),
             'Aspect rate=%d' % rng.randint(-1, 3),
             'Count=%d' % rng.choice([rng.randint(-9, 9), rng.randint(-2**31, 2**31 - 1)]),
             'R1=%r' % rng.uniform(-10, 90),
             'R2=%r' % rng.uniform(-5, 40),
             'Columns=%d' % rng.choice([0, 3, 4, 5, 6, 7, 8, rng.randint(-20, 20)]),
             'Twsit=%d' % rng.choice([rng.randint(-5, 5), rng.randint(-2**31, 2**31 - 1)]),
             'Crystallized=%d' % rng.randint(0, 1)]
    rng.shuffle(lines)
    write('random-%02d' % k, setup(*lines))

print('%d files' % count)
