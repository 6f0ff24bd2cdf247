// The hits of the last search: the warehouse list it searched, the hits with their direction
// and level filter and their scoring order, and the walk through them. It knows nothing of the
// control: what a search reports goes to a SearchReports the caller passes.
#pragma once

#include "platform/mfc.h"
#include "search/hits/WarehouseHitData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ViewerSearch {

using Hits = std::vector<std::shared_ptr<WarehouseHitData>>;

// Filter flags and available classes: nn, ns, ne, nw, cn, cs, ce, cw, nei_ortho, com_ortho.
using ClassFlags = std::array<bool, 10>;
using Availability = std::array<short, 10>;

// What a search reports while it runs; both may call back into whoever owns the hits.
class SearchReports {
public:
    // A warehouse that could not be searched, with its line for the last-error text.
    virtual void Unsearchable(const std::wstring& line) = 0;
    // The classes of the hits just published, after the filter.
    virtual void ImagesAvailable(const Availability& available) = 0;

protected:
    ~SearchReports() = default;
};

// Where the walk writes a hit; null members are skipped.
struct HitDataArguments {
    BSTR* name = nullptr;
    BSTR* key = nullptr;
    BSTR* level = nullptr;
    BSTR* type = nullptr;
    BSTR* orient = nullptr;
    double* crosshairPctX = nullptr;
    double* crosshairPctY = nullptr;
    BSTR* shotDate = nullptr;
    double* hitScore = nullptr;
};

// A hit picked by a direction letter or an azimuth, or why none was.
struct HitChoice {
    enum class Outcome { Chosen, NotALetter, NoMatch };
    Outcome outcome = Outcome::NoMatch;
    int index = -1;
};

class SearchHits {
public:
    // ---- The warehouse list
    // Adds the entries of a ';'-separated list: an "http:" entry names a network warehouse (its
    // path up to the last '/', its name after it), any other the path of a local index file.
    // False at a network entry without '/'; the entries before it stay.
    bool SplitWarehouseList(const std::wstring& list);
    // Forgets the warehouse list and the hits.
    void Clear();
    const std::vector<std::wstring>& WarehouseNames() const { return warehouseNames; }
    const std::vector<std::wstring>& WarehousePaths() const { return warehousePaths; }

    // ---- The search
    // Searches every warehouse of the list at the point (radians) on copies of the list: after
    // each warehouse that answers, its hits alone are published and their classes reported;
    // at the end the list and every hit found are published, whatever a report did meanwhile.
    // True when a hit was found.
    bool SearchAll(double latitude, double longitude, SearchReports& reports);
    // The network address of a hit's image; throws std::invalid_argument for a hit whose
    // warehouse is not in the list.
    std::wstring LoadImageUrl(const WarehouseHitData& hit) const;
    // What loading a hit opens: its network address, or Folder followed by Name.
    std::wstring ImagePath(const WarehouseHitData& hit) const;
    // Network image addresses asking for tiles; off by default.
    void SetTiledNetworkRequests(bool on) { tiledNetworkRequests = on; }

    // ---- The hits, their filter and sort
    Hits& List() { return hits; }
    const Hits& List() const { return hits; }
    void SetCardinalSort(bool cardinal) { cardinalSort = cardinal; }
    bool CardinalSort() const { return cardinalSort; }
    void SetFilterFlags(const ClassFlags& flags) { filterFlags = flags; }
    const ClassFlags& FilterFlags() const { return filterFlags; }
    // Enables each hit whose class the flags let through; answers the available classes.
    Availability ApplyFilter();
    // The first enabled hit of the greatest score; the first hit when none scores above 0.
    // The list must not be empty.
    std::size_t BestHit() const;
    // The first enabled hit with the greatest score above 0 whose letter ("N", "E", "S", "W",
    // "O") is the text.
    HitChoice BestHitOfLetter(const std::wstring& text) const;
    // The enabled hit whose shot azimuth lies nearest the angle (radians); with a variance, only
    // hits within it, a nearer one replacing the one found only when it scores at least as much.
    HitChoice NearestToAzimuth(double angle, double variance) const;
    // The file of the hit: its network address, or Folder, '\\' and Name.
    std::wstring FullPath(const WarehouseHitData& hit) const;

    // ---- The walk: 0, or E_FAIL past the end; it stops at the hit count.
    int WalkFirst(const HitDataArguments& out);
    int WalkNext(const HitDataArguments& out);

private:
    // Scores the hits of a warehouse, enables them and tags them with the warehouse.
    void MarkHitsOf(Hits& found, bool network, int warehouseIndex) const;
    void Publish(const std::vector<std::wstring>& names, const std::vector<std::wstring>& paths,
                 Hits found);
    // The hits a network warehouse answers, unscored; false, with a report, when it cannot be
    // searched.
    static bool QueryNetworkWarehouse(const std::wstring& path, const std::wstring& query,
                                      Hits& found, SearchReports& reports);
    int WriteHitData(int index, const HitDataArguments& out) const;

    std::vector<std::wstring> warehouseNames;
    std::vector<std::wstring> warehousePaths;
    bool cardinalSort = true;
    ClassFlags filterFlags{true, true, true, true, true, true, true, true, true, true};
    std::array<std::uint8_t, 10> availability{};
    Hits hits;
    // The position of the walk.
    int walkIndex = 0;
    bool tiledNetworkRequests = false;
};

} // namespace ViewerSearch
