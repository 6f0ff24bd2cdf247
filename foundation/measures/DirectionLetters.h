// The letters of the viewing directions of an image: index 0 to 3 the sides from which the
// camera looks (north, east, south, west), 4 an ortho image.
#pragma once

inline constexpr int DirectionLetterCount = 5;
inline constexpr const wchar_t* DirectionLetters[DirectionLetterCount] = {L"N", L"E", L"S", L"W",
                                                                          L"O"};
