// Where the navigation among the images of the hit list stands: the hit shown, its index in
// the list and the side it looks from, and the steps to the previous or next image of that
// side.
#pragma once

#include "control/search/SearchHits.h"

#include <string>

namespace ViewerSearch {

// A step to the previous or next hit of the same side.
struct NavigationStep {
    enum class Outcome { Fails, Stays, Moves };
    Outcome outcome = Outcome::Fails;
    int index = -1;
};

class ViewNavigation {
public:
    // The hit being loaded, or the hit shown; its index is set once it is shown.
    const WarehouseHitData& CurrentHit() const { return currentHit; }
    int CurrentIndex() const { return currentIndex; }
    const std::wstring& DirectionLetter() const { return directionLetter; }

    // A copy of the hit becomes the current hit.
    void Choose(const WarehouseHitData& hit) { currentHit.Assign(hit); }
    // An image begins to load: it is no hit of the list yet.
    void LeaveList();
    // Counts the loads begun.
    unsigned LoadsBegun() const { return loadsBegun; }
    // The image shown looks along the direction index (0 N, 1 E, 2 S, 3 W).
    void SetShownDirection(int index);
    void SetCurrentIndex(int index) { currentIndex = index; }
    // The side letter of an orientation index ("N", "E", "S", "W", "O" for 0 to 4).
    void SetLetterOfOrientation(int orientation);
    void SetDirectionLetter(const std::wstring& letter) { directionLetter = letter; }

    // From the current hit to the previous or next hit of the list whose direction's letter
    // begins like the current letter: Fails without a current hit of the list or letter, Stays
    // at the end of the list without wrapping, Fails when no other hit of the side is found.
    NavigationStep Step(const Hits& hits, bool next, bool wrapAround) const;

private:
    WarehouseHitData currentHit;
    int currentIndex = -1;
    std::wstring directionLetter;
    unsigned loadsBegun = 0;
};

} // namespace ViewerSearch
