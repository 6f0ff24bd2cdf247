/*
 * Parses catalogue image names into a short code and a direction word, then turns them into the
 * short type codes that MetaDataNameForImage hands out and MatchTypeCode compares.
 * ParseCatalogName walks the name from the left: a prefix of letters and spaces, then a digit run.
 * After the digits it searches for the sector-tile word, a region word and a kind word. For
 * oblique names, ObliqueDirection reads the direction from the pair after the region word or from
 * the letters after the kind word's number. DirectionPart then shortens that word to its initials.
 * The output words and short codes come from the message table through Text.
 */
#include "search/names/ImageName.h"

#include "foundation/measures/TypesMessages.h"
#include "foundation/text/PathUtils.h"
#include "foundation/text/StringUtils.h"
#include "platform/crt.h"

#include <cstddef>
#include <string_view>

namespace {

constexpr std::size_t ShortestName = 4;
// ShortestCatalogName is checked only after the prefix and digits are scanned, whereas
// ShortestName rejects names under four characters before any scan.
constexpr std::size_t ShortestCatalogName = 14;
constexpr std::wstring_view SectorTileWord = L"OrthoSectorTile";
constexpr std::wstring_view NeighborhoodWord = L"Neigh";
constexpr std::wstring_view CommunityWord = L"Comm";
constexpr std::wstring_view RuralWord = L"Rural";
constexpr std::wstring_view ObliqueWord = L"Obliq";
constexpr std::wstring_view OrthoWord = L"Ortho";

std::wstring Text(QVTTypes::StringID code) {
    return QVTTypes::GetMessageText(code);
}

// A text shorter than start never matches, whatever _wcsnicmp would say.
bool StartsWithNoCase(const std::wstring& text, const std::wstring& start) {
    return text.size() >= start.size() && _wcsnicmp(text.c_str(), start.c_str(), start.size()) == 0;
}

// Letters of the names' code page (Windows-1252), independent of the locale.
bool IsNameLetter(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'))
        return true;
    if (c >= 0xC0 && c <= 0xFF)
        return c != 0xD7 && c != 0xF7; // the multiplication and division signs
    switch (c) {
    case 0xAA:
    case 0xB5:
    case 0xBA:
    case 0x152:
    case 0x153:
    case 0x160:
    case 0x161:
    case 0x178:
    case 0x17D:
    case 0x17E:
    case 0x192:
        return true;
    default:
        return false;
    }
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

std::size_t SkipDigits(const std::wstring& name, std::size_t from) {
    while (from < name.size() && IsDigit(name[from]))
        ++from;
    return from;
}

// The two characters at position, "NS" or "EW" without regard to case, as a two-way word.
bool TwoWayWord(const std::wstring& name, std::size_t position, std::wstring& word) {
    // When the region word ends the name, or leaves one character, there is no pair and no word.
    if (position + 2 > name.size())
        return false;
    const std::wstring pair = name.substr(position, 2);
    // The pair is matched without regard to case, but word takes the table's own text, so the
    // exact comparisons in MetaDataNameForImage see one spelling.
    for (QVTTypes::StringID code : {QVTTypes::WordNorthSouth, QVTTypes::WordEastWest}) {
        if (EqualsNoCase(pair, Text(code))) {
            word = Text(code);
            return true;
        }
    }
    return false;
}

bool DirectionWordOfLetter(wchar_t letter, std::wstring& word) {
    // Only upper-case letters map, so a lower-case 'n' after the oblique number fails the parse.
    switch (letter) {
    case L'E':
        word = Text(QVTTypes::WordEast);
        return true;
    case L'N':
        word = Text(QVTTypes::WordNorth);
        return true;
    case L'S':
        word = Text(QVTTypes::WordSouth);
        return true;
    case L'W':
        word = Text(QVTTypes::WordWest);
        return true;
    default:
        return false;
    }
}

// The direction word of an oblique name whose region word ends at regionEnd and whose kind
// word starts at kindPosition.
bool ObliqueDirection(const std::wstring& name, std::size_t regionEnd, std::size_t kindPosition,
                      std::wstring& word) {
    // The kind word two characters after the region word leaves room for "NS" or "EW".
    const bool twoWayBetween = kindPosition == regionEnd + 2;
    // p is the first character after the kind word and its number; in "...NeighObliq12NE_..." p
    // lands on 'N'.
    const std::size_t p = SkipDigits(name, kindPosition + ObliqueWord.size());
    // With the two-character gap, the pair after the region word is the direction even when
    // letters follow the number. It also is when the number is followed by nothing or by '_'.
    if (twoWayBetween || p >= name.size() || name[p] == L'_')
        return TwoWayWord(name, regionEnd, word);
    if (!DirectionWordOfLetter(name[p], word))
        return false;
    // A single letter followed by the end or '_' gives a one-way word such as the north word.
    if (p + 1 >= name.size() || name[p + 1] == L'_')
        return true;
    std::wstring second;
    // A second letter is taken only when it is E or W, making e.g. north followed by east. Any
    // other second character fails with word already set, which ParseImageName clears.
    if ((name[p + 1] != L'E' && name[p + 1] != L'W') || !DirectionWordOfLetter(name[p + 1], second))
        return false;
    word += second;
    return true;
}

// The short code of the region word found after the digits, and where that word ends.
bool FindRegion(const std::wstring& name, std::size_t digitEnd, std::wstring& code,
                std::size_t& regionEnd) {
    const struct {
        std::wstring_view word;
        QVTTypes::StringID code;
    } regions[] = {
        {NeighborhoodWord, QVTTypes::WordNeighborhoodShort},
        {CommunityWord, QVTTypes::WordCommunityShort},
        {RuralWord, QVTTypes::WordRuralShort},
    };
    // Regions are tried in table order, not by position, so a name holding both "Comm" and "Neigh"
    // after its digits gets the neighbourhood code. This search is case-sensitive, unlike the
    // two-way pair.
    for (const auto& region : regions) {
        const std::size_t position = name.find(region.word, digitEnd);
        if (position != std::wstring::npos) {
            code = Text(region.code);
            regionEnd = position + region.word.size();
            return true;
        }
    }
    return false;
}

bool ParseCatalogName(const std::wstring& name, std::wstring& shortCode, std::wstring& word) {
    const std::size_t n = name.size();
    if (n < ShortestName)
        return false;
    std::size_t prefixEnd = 0;
    // The prefix may be empty, so a name may start with its digits; it stops at the first
    // character that is neither a name letter nor a space.
    while (prefixEnd < n && (IsNameLetter(name[prefixEnd]) || name[prefixEnd] == L' '))
        ++prefixEnd;
    const std::size_t digitEnd = SkipDigits(name, prefixEnd);
    // Fails for a name shorter than ShortestCatalogName, one that is all prefix, one with no
    // digits after the prefix, and one ending in its digits.
    if (n < ShortestCatalogName || prefixEnd >= n || digitEnd >= n || digitEnd == prefixEnd)
        return false;
    // A sector tile needs no region or kind word, and it leaves the direction word empty.
    if (name.find(SectorTileWord, digitEnd) != std::wstring::npos) {
        shortCode = Text(QVTTypes::WordSectorTileShort);
        return true;
    }
    std::wstring regionCode;
    std::size_t regionEnd = 0;
    if (!FindRegion(name, digitEnd, regionCode, regionEnd))
        return false;
    // The oblique word is tested before the ortho word, so a name holding both counts as oblique.
    const std::size_t obliquePosition = name.find(ObliqueWord, digitEnd);
    if (obliquePosition != std::wstring::npos) {
        shortCode = regionCode + Text(QVTTypes::WordObliqueShort);
        return ObliqueDirection(name, regionEnd, obliquePosition, word);
    }
    if (name.find(OrthoWord, digitEnd) != std::wstring::npos) {
        shortCode = regionCode + Text(QVTTypes::WordOrthogonalShort);
        return true;
    }
    return false;
}

void PadToTwo(std::wstring& text) {
    while (text.size() < 2)
        text += L' ';
}

// The direction part of a type code: the first letter of each direction word the word is made
// of ("North": "N", "SouthEast": "SE"); any other word cut or padded to two characters.
std::wstring DirectionPart(const std::wstring& word) {
    const QVTTypes::StringID directions[] = {QVTTypes::WordNorth, QVTTypes::WordSouth,
                                             QVTTypes::WordEast, QVTTypes::WordWest};
    for (QVTTypes::StringID code : directions) {
        const std::wstring direction = Text(code);
        // The word's start is compared without regard to case, but the initials come from the
        // table's text: "SouthEast" gives "S" and then, since the rest equals the east word, "SE".
        // A rest that is no direction word leaves just the first initial.
        if (!StartsWithNoCase(word, direction))
            continue;
        std::wstring part(1, direction[0]);
        const std::wstring rest = word.substr(direction.size());
        for (QVTTypes::StringID second : directions) {
            if (!rest.empty() && EqualsNoCase(rest, Text(second)))
                part += rest[0];
        }
        return part;
    }
    // Any other word, e.g. a two-way word, keeps its first two characters. An empty word, as for
    // ortho names and sector tiles, becomes two spaces.
    std::wstring part = word.substr(0, 2);
    PadToTwo(part);
    return part;
}

} // namespace

bool ParseImageName(const std::wstring& name, std::wstring& shortCode,
                    std::wstring& directionWord) {
    shortCode.clear();
    directionWord.clear();
    if (ParseCatalogName(name, shortCode, directionWord))
        return true;
    // ParseCatalogName may have filled shortCode and the word before failing (region and kind
    // found, direction not), so both are cleared again.
    shortCode.clear();
    directionWord.clear();
    return false;
}

bool MetaDataNameForImage(const std::wstring& name, const std::wstring& compassText,
                          std::wstring& code) {
    std::wstring shortCode;
    std::wstring word;
    // Only a three-character short code makes a type code: its first and third characters (e.g.
    // "NOB" gives "NB"), then the direction part.
    if (ParseImageName(name, shortCode, word) && shortCode.size() == 3) {
        std::wstring direction = DirectionPart(word);
        // A two-way direction is replaced by the compass text, padded to at least two characters.
        if (direction == Text(QVTTypes::WordNorthSouth) ||
            direction == Text(QVTTypes::WordEastWest)) {
            direction = compassText;
            PadToTwo(direction);
        }
        code = std::wstring{shortCode[0], shortCode[2]} + direction;
        ToUpper(code);
        return true;
    }
    // An unparsed name falls back on its extension, compared without regard to case. The answer is
    // still false even when this sets code, and any other extension leaves code as it was.
    const std::wstring extension = PathExtension(name);
    if (EqualsNoCase(extension, L"kvr"))
        code = L"OG  ";
    else if (EqualsNoCase(extension, L"kvo"))
        code = L"OM  ";
    return false;
}

bool MatchTypeCode(const std::wstring& pattern, const std::wstring& code) {
    // Only the shorter length is compared, with case: "N.SE" matches "NB" and "NBSE" but not "CB".
    const std::size_t length = pattern.size() < code.size() ? pattern.size() : code.size();
    for (std::size_t i = 0; i < length; ++i) {
        if (pattern[i] != L'.' && pattern[i] != code[i])
            return false;
    }
    return true;
}
