#pragma once

#include <cstdint>

namespace ado {

// How the system compares and orders text, as SQL Server's case-insensitive, accent-sensitive
// Spanish collation does for every letter Windows-1252 holds:
// - case does not count: A-Z, À-Þ, Š, Œ, Ž and Ÿ are their small letters;
// - accents count: "a" and "á" are two keys, and so are "a" and "ª", "2" and "²", a blank and
//   a no-break space;
// - ß is "ss", æ is "ae" and œ is "oe";
// - blanks (the space character only) at the end do not count.
// The order is Spanish: letters alphabetically, ñ its own letter between n and o, an accented
// letter after its plain one (ordered by the accented letters' codes) and before the next
// letter; punctuation, digits and other characters keep the order of their codes, and every
// character outside Windows-1252 compares by its code, case and all.
//
// A text's collation elements are what it compares by: equal texts give equal elements. Each
// element holds a primary weight (the letter, or the character) and a secondary one (its
// accent); texts order by their primary weights first, then by their secondary ones.
class TextCollation {
public:
    using Element = std::uint64_t;
    static constexpr int kMaxElements = 2; // one character gives at most two

    // UTF-8 texts: <0, 0 or >0.
    static int compare(const char *a, int lengthA, const char *b, int lengthB);
    // The elements of one character (a Unicode code point or a UTF-16 unit) in `out`; how many.
    static int elements(char32_t character, Element out[kMaxElements]);
    // A character with its case folded, nothing else: a capital of Windows-1252 as its small
    // letter. LIKE matches characters so.
    static char32_t foldCase(char32_t character);
    // Decodes the UTF-8 character at `p` (p < end) and moves past it; malformed bytes are
    // taken one by one.
    static char32_t decodeUtf8(const unsigned char *&p, const unsigned char *end)
    {
        const unsigned c = *p++;
        if (c < 0x80)
            return c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = c & (0x3F >> extra);
        while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80)
            cp = (cp << 6) | (*p++ & 0x3F);
        return cp;
    }
};

} // namespace ado
