/*
 * Table tests for three name helpers. ParseImageName splits a catalogue name into a prefix,
 * digits, a region word and an Obliq or Ortho kind word, and returns a three-letter short code and
 * a direction word. MetaDataNameForImage turns a name and a compass into a type code, falling back
 * on the file extension when parsing fails. MatchTypeCode compares a pattern with a code.
 */
#include "search/names/ImageName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseImageName, SplitsCatalogueNames) {
    // Oblique names take their direction from the letters after the number, unless NS or EW stands
    // between the region and kind words. Ortho names give an empty word.
    const struct {
        const wchar_t* name;
        const wchar_t* shortCode;
        const wchar_t* word;
    } cases[] = {
        {L"Town 2004NeighObliq12N_001.kvq", L"NOB", L"North"},
        {L"Town 2004CommObliq7SE.kvq", L"COB", L"SouthEast"},
        {L"Town 2004RuralObliq7W", L"ROB", L"West"},
        {L"Town 2004NeighObliq7E_", L"NOB", L"East"},
        {L"Town 2004NeighNSObliq3.kvq", L"NOB", L"NS"},    // kind word two after the region
        {L"Town 2004RuralewObliq3N_1.kvq", L"ROB", L"EW"}, // that rule wins over the letter
        {L"Town 2004NeighEWObliq", L"NOB", L"EW"},         // no digits, nothing after
        {L"Town 2004NeighNSObliq12_a.kvq", L"NOB", L"NS"}, // '_' after the number
        {L"Town 2004NeighOrtho.kvo", L"NOR", L""},
        {L"Town 2004 Comm x Ortho.kvo", L"COR", L""},
        {L"Town 2004OrthoSectorTile5.kvo", L"SOR", L""},
        {L"Abc1NeighOrtho", L"NOR", L""},                 // 14 characters
        {L"2004NeighOrtho.kvo", L"NOR", L""},             // an empty prefix
        {L"Z\u00fcrich 2004NeighOrtho.kvo", L"NOR", L""}, // a letter of the code page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        // Both outputs start as "x", so the checks show they are always overwritten: refusals
        // clear both to empty.
        std::wstring shortCode = L"x";
        std::wstring word = L"x";
        EXPECT_TRUE(ParseImageName(c.name, shortCode, word));
        EXPECT_EQ(shortCode, c.shortCode);
        EXPECT_EQ(word, c.word);
    }
}

TEST(ParseImageName, RefusesNamesWithoutTheCatalogueForm) {
    const wchar_t* refused[] = {
        L"",
        L"abc",
        L"Ab1NeighOrtho",              // 13 characters
        L"Town 2004NeighObliq04N.kvq", // a character after the letter that is no E, W or '_'
        L"Town 2004NeighObliq04NS.kvq",
        L"Town 2004NeighObliq04X_1.kvq", // no direction letter
        L"Town 2004NeighObliq12",        // nothing after the number and no NS or EW
        L"Town 2004NeighObliq12n_1.kvq", // letters are case-sensitive
        L"Town 2004Obliq04N_1.kvq",      // no region word
        L"Town 2004NeighImage.kvq",      // no kind word
        L"TownNeighOrtho.kvo",           // no digits
        L"Town Neigh Ortho Name",        // all prefix
        L"Town 20041234567",             // digits to the end
    };
    for (const wchar_t* name : refused) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        std::wstring shortCode = L"x";
        std::wstring word = L"x";
        EXPECT_FALSE(ParseImageName(name, shortCode, word));
        EXPECT_EQ(shortCode, L"");
        EXPECT_EQ(word, L"");
    }
}

// Parsed names give the region letter plus B for oblique or R for ortho. Oblique names then add
// their direction letters, or, for NS and EW names, the compass upper-cased. Unparsed names fall
// back on the extension, matched case-insensitively, and otherwise leave the code untouched.
TEST(MetaDataNameForImage, MakesTheTypeCode) {
    const struct {
        const wchar_t* name;
        const wchar_t* compass;
        bool parsed;
        const wchar_t* code;
    } cases[] = {
        {L"Town 2004NeighObliq12N_001.kvq", L"SW", true, L"NBN"},
        {L"Town 2004CommObliq7SE.kvq", L"N ", true, L"CBSE"},
        {L"Town 2004NeighNSObliq3.kvq", L"SW", true, L"NBSW"},
        {L"Town 2004NeighNSObliq3.kvq", L"N", true, L"NBN "},
        {L"Town 2004RuralewObliq3N_1.kvq", L"e ", true, L"RBE "},
        {L"Town 2004NeighOrtho.kvo", L"N ", true, L"NR  "},
        {L"Town 2004OrthoSectorTile5.kvo", L"N ", true, L"SR  "},
        {L"Town 2004NeighObliq04N.kvq", L"N ", false, L"keep"},
        {L"image.kvo", L"N ", false, L"OM  "},
        {L"image.KVR", L"N ", false, L"OG  "},
        {L"folder.kvo\\image", L"N ", false, L"keep"},
        {L"image.jpg", L"N ", false, L"keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        std::wstring code = L"keep";
        EXPECT_EQ(MetaDataNameForImage(c.name, c.compass, code), c.parsed);
        EXPECT_EQ(code, c.code);
    }
}

// Characters are compared only up to the shorter of the two lengths, and case counts. A '.' in the
// pattern matches anything, so an empty pattern or an empty code always matches.
TEST(MatchTypeCode, ComparesBelowBothLengthsWithDotsAsWildcards) {
    const struct {
        const wchar_t* pattern;
        const wchar_t* code;
        bool matches;
    } cases[] = {
        {L"OM..", L"OM  ", true},  {L"OM..", L"OG  ", false}, {L"SR..", L"SRN ", true},
        {L"SR..", L"NR  ", false}, {L"OM..", L"", true},      {L"OM..", L"O", true},
        {L"OM..", L"X", false},    {L"OM", L"OMXX", true},    {L"....", L"ABCD", true},
        {L"", L"ABCD", true},      {L"om..", L"OM  ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pattern) + L"|" + c.code));
        EXPECT_EQ(MatchTypeCode(c.pattern, c.code), c.matches);
    }
}

} // namespace
