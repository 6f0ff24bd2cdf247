// What the control knows of its search: the hits of the last search and where the navigation
// among their images stands.
#pragma once

#include "control/search/SearchHits.h"
#include "control/search/ViewNavigation.h"

namespace ViewerSearch {

struct SearchState {
    SearchHits hits;
    ViewNavigation navigation;
};

} // namespace ViewerSearch
