"""How the generators in tests/data write their files: comment headers and decimal texts."""

import textwrap

import mpmath

WIDTH = 100  # columns, as the rest of the tree


def CommentBlock(*paragraphs):
    """The paragraphs as '# ' comment lines of at most WIDTH columns, a '#' line between."""
    lines = []
    for index, paragraph in enumerate(paragraphs):
        if index:
            lines.append('')
        lines += textwrap.wrap(' '.join(paragraph.split()), WIDTH - 2, break_on_hyphens=False,
                               break_long_words=False)
    return ''.join(('# ' + line).rstrip() + '\n' for line in lines)


def Digits(value, digits):
    """A number (float or mpmath) as a decimal text of `digits` significant digits, exponent
    form outside 1e-4 to 1e6."""
    with mpmath.workdps(digits + 5):
        return mpmath.nstr(mpmath.mpf(value), digits, strip_zeros=False, min_fixed=-4,
                           max_fixed=6)


def Shortest(value):
    """A double as the shortest text that reads back to it."""
    return repr(float(value))


def WriteFile(path, text):
    """Writes the text with LF line ends; raises on any failure."""
    with open(path, 'w', encoding='utf-8', newline='\n') as file:
        file.write(text)
