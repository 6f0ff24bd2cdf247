// A network warehouse on 127.0.0.1 for the tests and the demo: it answers the location search
// ("/<folder>/SearchImages.aspx") with one block of 18 lines for each of its images whose
// footprint box holds the searched point, and the image requests
// ("/<folder>/LoadImage.aspx?Command=LoadImage&Warehouse=...&Key=...") with the bytes of the
// image of that key. Like a form-decoding server it reads the search body's fields and the
// image address's query values with "%XX" and '+' decoded, and it records the decoded
// warehouse names and keys it was asked for. Users link loopback_warehouse; the server runs on
// its own thread.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "tools/warehouse/LoopbackHttpServer.h"
#include "tools/warehouse/SampleWarehouse.h"

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace loopbackwarehouse {

struct NetworkImage {
    std::string key;
    std::string name;
    std::string level = "Neighborhood";
    std::string type = "Oblique";
    double azimuth = 0.0; // radians
    double resolution = 0.15;
    // Where the searched point lies in the image, as fractions of its size: crosshairAt of the
    // point when set, else the fixed crosshair.
    XYPair<double> crosshair{0.5, 0.5};
    std::function<XYPair<double>(const Location&)> crosshairAt;
    // The footprint corners (x longitude, y latitude); the search takes their box.
    std::array<Location, 4> footprint{};
    // The file whose bytes the image request answers.
    std::wstring file;
};

// The images of a written local warehouse as a network warehouse serves them: keyed and named
// by their file names, with the level, type, bearing, pixel size and footprint of their index
// records, and the searched point placed in them through the models they were rendered with.
std::vector<NetworkImage> ServedCopies(const samplewarehouse::WrittenWarehouse& warehouse);

class LoopbackWarehouse {
public:
    static constexpr const char* Folder = "/warehouse";

    // A warehouse that answers under any name.
    explicit LoopbackWarehouse(std::vector<NetworkImage> images);
    // A warehouse of one name (UTF-8): a search or an image request for any other name finds
    // nothing (an empty answer, a 404).
    LoopbackWarehouse(std::vector<NetworkImage> images, std::string name);

    // Above 0 once the server listens.
    int Port() const { return server.Port(); }
    // The warehouse list entry of a warehouse of the name.
    std::wstring Entry(const std::string& name) const {
        return server.Url(std::string(Folder) + "/" + name);
    }
    std::wstring Entry(const std::wstring& name) const { return Entry(std::string()) + name; }
    // Every later request is cut off after its headers: the answer never arrives whole.
    void DropConnections(bool on);
    std::vector<std::string> RequestedKeys() const;
    std::vector<std::string> SearchedWarehouses() const;
    // The decoded warehouse names of the image requests, in their order.
    std::vector<std::string> ImageWarehouses() const;

private:
    bool Dropping() const;
    bool Serves(const std::string& name) const;
    void AddRoutes(httplib::Server& routes);
    void AnswerSearch(const httplib::Request& request, httplib::Response& response);
    void AnswerImage(const httplib::Request& request, httplib::Response& response);

    std::vector<NetworkImage> images;
    std::optional<std::string> servedName;
    mutable std::mutex mutex;
    bool dropping = false;
    std::vector<std::string> keys;
    std::vector<std::string> searched;
    std::vector<std::string> imageWarehouses;
    LoopbackHttpServer server;
};

} // namespace loopbackwarehouse
