#include "TextCollation.h"

#include <array>

namespace ado {

namespace {

using Element = TextCollation::Element;

// Primary weights: a character outside the letters weighs its code times 32; the letters take
// the room between '`' and '{', where the small ASCII letters stand, so ASCII keeps its order.
constexpr std::uint32_t kLetters = (0x60u << 5) + 1;

// a..n, ñ, o..z, þ
constexpr std::uint32_t letterRank(char letter)
{
    return std::uint32_t(letter <= 'n' ? letter - 'a' : letter - 'a' + 1);
}
constexpr std::uint32_t kEnye = 14;
constexpr std::uint32_t kThorn = 27;

constexpr Element element(std::uint32_t primary, std::uint32_t secondary = 0)
{
    return (Element(primary) << 8) | secondary;
}
constexpr Element letter(char base, std::uint32_t accent = 0) { return element(kLetters + letterRank(base), accent); }

// The elements of the characters below 0x100 and of the few Windows-1252 letters above it.
struct Elements {
    Element first = 0, second = 0;
    int count = 1;
};

constexpr Elements one(Element e) { return Elements{e, 0, 1}; }
constexpr Elements two(char a, char b) { return Elements{letter(a), letter(b), 2}; }

// A small letter of Latin-1 (0xE0 to 0xFF): its base letter and, as its accent, its own code.
constexpr Elements latinSmall(std::uint32_t c)
{
    constexpr char bases[] = "aaaaaa?ceeeeiiiidNooooo/ouuuuyTy";
    const char base = bases[c - 0xE0];
    switch (base) {
    case '?':
        return two('a', 'e'); // æ
    case '/':
        return one(element(c << 5)); // ÷
    case 'N':
        return one(element(kLetters + kEnye));
    case 'T':
        return one(element(kLetters + kThorn));
    default:
        return one(letter(base, c));
    }
}

constexpr Elements latin(std::uint32_t c)
{
    if (c >= 'A' && c <= 'Z')
        c += 32;
    if (c >= 'a' && c <= 'z')
        return one(letter(char(c)));
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        c += 32;
    if (c == 0xDF)
        return two('s', 's'); // ß
    if (c >= 0xE0)
        return latinSmall(c);
    if (c == 0xAA)
        return one(letter('a', c)); // ª
    if (c == 0xBA)
        return one(letter('o', c)); // º
    return one(element(c << 5));
}

constexpr std::array<Elements, 256> latinTable()
{
    std::array<Elements, 256> t{};
    for (std::uint32_t c = 0; c < 256; ++c)
        t[c] = latin(c);
    return t;
}

constexpr std::array<Elements, 256> kLatin = latinTable();

constexpr std::array<Element, 128> asciiTable()
{
    std::array<Element, 128> t{};
    for (std::uint32_t c = 0; c < 128; ++c)
        t[c] = kLatin[c].first;
    return t;
}

constexpr std::array<Element, 128> kAscii = asciiTable();

// The Windows-1252 letters beyond Latin-1.
bool beyondLatin(char32_t c, Elements &out)
{
    switch (c) {
    case 0x152: // Œ
    case 0x153: // œ
        out = two('o', 'e');
        return true;
    case 0x160: // Š
    case 0x161: // š
        out = one(letter('s', 0x61));
        return true;
    case 0x17D: // Ž
    case 0x17E: // ž
        out = one(letter('z', 0x7E));
        return true;
    case 0x178: // Ÿ
        out = kLatin[0xFF];
        return true;
    case 0x192: // ƒ
        out = one(letter('f', 0x92));
        return true;
    default:
        return false;
    }
}

Elements elementsOf(char32_t c)
{
    if (c < 0x100)
        return kLatin[c];
    Elements e;
    if (!beyondLatin(c, e))
        e = one(element(std::uint32_t(c) << 5));
    return e;
}

// A text's elements one at a time.
class Reader {
public:
    Reader(const unsigned char *p, const unsigned char *end) : m_p(p), m_end(end) {}
    bool next(Element &e)
    {
        if (m_pending) {
            m_pending = false;
            e = m_second;
            return true;
        }
        if (m_p == m_end)
            return false;
        if (*m_p < 0x80) {
            e = kAscii[*m_p++];
            return true;
        }
        const Elements all = elementsOf(TextCollation::decodeUtf8(m_p, m_end));
        e = all.first;
        m_second = all.second;
        m_pending = all.count == 2;
        return true;
    }

private:
    const unsigned char *m_p, *m_end;
    Element m_second = 0;
    bool m_pending = false;
};

const unsigned char *trimmedEnd(const char *s, int n)
{
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return reinterpret_cast<const unsigned char *>(s) + n;
}

} // namespace

int TextCollation::compare(const char *a, int na, const char *b, int nb)
{
    const auto *pa = reinterpret_cast<const unsigned char *>(a);
    const auto *pb = reinterpret_cast<const unsigned char *>(b);
    const unsigned char *ea = trimmedEnd(a, na);
    const unsigned char *eb = trimmedEnd(b, nb);
    // Keys share long equal beginnings ("   1001", "   1002"): those bytes give equal elements.
    // A difference inside a character is compared from that character's first byte.
    const unsigned char *start = pa;
    while (pa < ea && pb < eb && *pa == *pb)
        ++pa, ++pb;
    while (pa < ea && pb < eb && pa > start && (*pa & 0xC0) == 0x80)
        --pa, --pb;
    Reader ra(pa, ea), rb(pb, eb);
    int accents = 0; // the first difference of the secondary weights, for texts equal without them
    for (;;) {
        Element x = 0, y = 0;
        const bool hasX = ra.next(x), hasY = rb.next(y);
        if (!hasX || !hasY)
            return hasX ? 1 : hasY ? -1 : accents;
        if ((x >> 8) != (y >> 8))
            return (x >> 8) < (y >> 8) ? -1 : 1;
        if (accents == 0 && x != y)
            accents = x < y ? -1 : 1;
    }
}

int TextCollation::elements(char32_t character, Element out[kMaxElements])
{
    const Elements e = elementsOf(character);
    out[0] = e.first;
    out[1] = e.second;
    return e.count;
}

char32_t TextCollation::foldCase(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 32;
    switch (c) {
    case 0x152: // Œ
    case 0x160: // Š
    case 0x17D: // Ž
        return c + 1;
    case 0x178: // Ÿ
        return 0xFF;
    default:
        return c;
    }
}

} // namespace ado
