// The one-letter names of the four view directions and of ortho images.
#pragma once

#include <array>
#include <string>

// "N", "E", "S", "W" for direction indices 0 to 3 and "O" for ortho (index 4); built on first
// use and shared by the whole process.
const std::array<std::wstring, 5>& DirectionLetters();
