# Prints how Python's codecs decode every byte, and every pair of bytes with
# a lead byte from 0x80, of the code pages named on the command line:
#   CP NAME
#   256 four-digit hex codes (FFFF: not a character on its own)
#   PAIRS, then 128 lines of 256 codes for lead bytes 0x80-0xFF
#     (FFFF: the pair is not one character)
import codecs, sys
for arg in sys.argv[1:]:
    cp, name = arg.split('=')
    def one(bs):
        try:
            s = bs.decode(name)
        except UnicodeDecodeError:
            return 0xFFFF
        return ord(s) if len(s) == 1 and ord(s) <= 0xFFFF else 0xFFFF
    print('CP', cp)
    print(' '.join('%04X' % one(bytes([b])) for b in range(256)))
    if codecs.lookup(name).name in ('cp932', 'gbk', 'cp949', 'cp950', 'cp936'):
        print('PAIRS')
        for lead in range(0x80, 0x100):
            print(' '.join('%04X' % one(bytes([lead, b])) for b in range(256)))
