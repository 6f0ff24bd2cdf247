// Catalogue image names and the short type codes made from them.
//
// A catalogue name is a prefix of letters and spaces, a run of digits and, after the digits,
// either "OrthoSectorTile" or a region word ("Neigh", "Comm", "Rural") and a kind word
// ("Obliq", "Ortho"); an oblique name carries a number after the kind word and the direction
// letters after that number. The type code (CatalogTypeCode) is up to four upper-case
// characters: the level letter (N, C, R, or S for a sector tile), the kind letter (B oblique,
// R ortho) and a direction part; names that do not parse get "OM  " (extension "kvo") or
// "OG  " (extension "kvr").
#pragma once

#include <string>

// Splits a catalogue name into its short code (the level's short code followed by the kind's:
// "NOB", "COR", "SOR", ...) and its direction word ("North", "SouthEast", "NS", or empty for
// ortho names and sector tiles). False, leaving both outputs empty, when the name does not
// have the catalogue form.
bool ParseImageName(const std::wstring& name, std::wstring& shortCode, std::wstring& directionWord);

// The type code of an image name. compassText (the two-character compass word of the shot
// azimuth) stands in for a two-way direction ("NS", "EW"). True when the name parsed; otherwise
// the code comes from the extension, and any other extension leaves code unchanged.
bool MetaDataNameForImage(const std::wstring& name, const std::wstring& compassText,
                          std::wstring& code);

// True when the code matches the pattern at every position below both lengths, a '.' in the
// pattern matching any character; so an empty code matches every pattern.
bool MatchTypeCode(const std::wstring& pattern, const std::wstring& code);
