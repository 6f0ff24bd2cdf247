// Where the navigation among the images of the hit list stands, and its steps to the previous
// or next image of the same side.
#include "control/search/ViewNavigation.h"

#include "foundation/measures/DirectionLetters.h"

namespace ViewerSearch {

namespace {

// The first character of the direction letter of an index; 0 outside the letters.
wchar_t FirstCharOfDirection(int index) {
    if (index < 0 || index > 4)
        return 0;
    return DirectionLetters()[static_cast<std::size_t>(index)].front();
}

bool IsFirstCharOfALetter(wchar_t c) {
    for (const std::wstring& letter : DirectionLetters())
        if (letter.front() == c)
            return true;
    return false;
}

} // namespace

void ViewNavigation::LeaveList() {
    currentIndex = -1;
    directionLetter.clear();
    ++loadsBegun;
}

void ViewNavigation::SetShownDirection(int index) {
    currentHit.DirectionIndex = static_cast<std::int16_t>(index);
}

void ViewNavigation::SetLetterOfOrientation(int orientation) {
    const auto& letters = DirectionLetters();
    if (orientation < 0 || static_cast<std::size_t>(orientation) >= letters.size())
        directionLetter.clear();
    else
        directionLetter = letters[static_cast<std::size_t>(orientation)];
}

NavigationStep ViewNavigation::Step(const Hits& hits, bool next, bool wrapAround) const {
    const int count = static_cast<int>(hits.size());
    if (currentIndex < 0 || currentIndex >= count || directionLetter.empty() ||
        !IsFirstCharOfALetter(directionLetter.front()))
        return {};
    const wchar_t side = directionLetter.front();
    const int last = count - 1;
    const int edge = next ? last : 0;
    if (currentIndex == edge && !wrapAround)
        return {NavigationStep::Outcome::Stays, currentIndex};
    int i = currentIndex == edge ? (next ? 0 : last) : currentIndex + (next ? 1 : -1);
    while (i != currentIndex) {
        if (FirstCharOfDirection(hits[static_cast<std::size_t>(i)]->DirectionIndex) == side)
            return {NavigationStep::Outcome::Moves, i};
        if (i != edge)
            i += next ? 1 : -1;
        else if (wrapAround)
            i = next ? 0 : last;
        else
            break;
    }
    return {};
}

} // namespace ViewerSearch
