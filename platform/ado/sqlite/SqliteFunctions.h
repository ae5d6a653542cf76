#pragma once

#include <utility>
#include <vector>

struct sqlite3;

namespace ado {

// What this system's SQL needs of an SQLite connection beyond the engine itself:
// - collation VKTEXT: text compares and orders as TextCollation says: as SQL Server's
//   case-insensitive, accent-sensitive Spanish collation, trailing blanks aside;
// - collation VKDATE: compares dates written in any form DateText reads, by their value;
// - vkdate(value [, table, column]): the stored form of a date, "yyyy-mm-dd hh:mm:ss";
//   other values pass unchanged; text that is no date fails naming table and column;
// - like(): LIKE as SQL Server's (LikePattern).
class SqliteFunctions {
public:
    static int registerAll(sqlite3 *db); // SQLITE_OK or the failing code
    // The engine's optimisations every connection turns off (SQLITE_TESTCTRL_OPTIMIZATIONS):
    // its Bloom filter compares key bytes, not by the key's collation, so under VKTEXT it
    // drops rows a join should find ('B' against 'b  ').
    static constexpr unsigned kBloomFilter = 0x00080000;
    static constexpr unsigned kBloomPulldown = 0x00100000;
    static constexpr unsigned kDisabledOptimizations = kBloomFilter | kBloomPulldown;
    // VKTEXT's comparison (TextCollation::compare): <0, 0, >0. Whatever tells keys apart
    // outside the engine goes by TextCollation's elements, or it would part keys VKTEXT joins.
    static int compareText(const char *a, int lengthA, const char *b, int lengthB);
};

// A LIKE pattern as SQL Server reads it: % any text, _ one character, [abc] [a-f] [^a] one
// character of (or not of) a set ([%] is a percent sign; a '[' without its ']' matches
// nothing), no backslash escape, the ESCAPE character when one is given. Letters compare
// with their case folded (TextCollation::foldCase; accents count, and ß is one character, not
// "ss" as in comparisons), and blanks at the end of the
// text need no match in the pattern ('abc  ' is LIKE 'abc'); the pattern's own blanks count.
class LikePattern {
public:
    // UTF-8 pattern; `escape` 0 for none.
    static LikePattern parse(const unsigned char *pattern, const unsigned char *end, unsigned escape);
    bool match(const unsigned char *text, const unsigned char *end) const;

private:
    struct Token {
        enum Kind { Literal, One, Any, Set } kind = Literal;
        unsigned code = 0;                                 // Literal, folded
        std::vector<std::pair<unsigned, unsigned>> ranges; // Set, folded
        bool negated = false;
        bool matches(unsigned folded) const;
    };
    std::vector<Token> tokens;
    bool never = false;
};

} // namespace ado
