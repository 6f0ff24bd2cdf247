// A network warehouse on 127.0.0.1 for tests: it answers the location search
// ("/<folder>/SearchImages.aspx") with one block of 18 lines for each of its images whose
// footprint box holds the searched point, and the image requests
// ("/<folder>/LoadImage.aspx?Command=LoadImage&Warehouse=...&Key=...") with the bytes of the
// image of that key. It records the decoded warehouse names and keys it was asked for. Tests
// that include this link cpp-httplib and carry the THREADED label.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "tests/support/LoopbackHttp.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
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
    XYPair<double> crosshair{0.5, 0.5};
    // The footprint corners (x longitude, y latitude); the search takes their box.
    std::array<Location, 4> footprint{};
    // The file whose bytes the image request answers.
    std::wstring file;
};

inline std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream in(std::string(path.begin(), path.end()), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LoopbackWarehouse {
public:
    static constexpr const char* Folder = "/warehouse";

    explicit LoopbackWarehouse(std::vector<NetworkImage> images)
        : images(std::move(images)),
          server([this](httplib::Server& routes) { AddRoutes(routes); }) {}

    // The warehouse list entry of a warehouse of the name.
    std::wstring Entry(const std::string& name) const {
        return server.Url(std::string(Folder) + "/" + name);
    }
    // Every later request is cut off after its headers: the answer never arrives whole.
    void DropConnections(bool on) {
        std::lock_guard<std::mutex> lock(mutex);
        dropping = on;
    }
    std::vector<std::string> RequestedKeys() const {
        std::lock_guard<std::mutex> lock(mutex);
        return keys;
    }
    std::vector<std::string> SearchedWarehouses() const {
        std::lock_guard<std::mutex> lock(mutex);
        return searched;
    }

private:
    static bool Holds(const std::array<Location, 4>& corners, double lat, double lon) {
        double west = corners[0].x, east = corners[0].x;
        double south = corners[0].y, north = corners[0].y;
        for (const Location& c : corners) {
            west = std::min(west, c.x);
            east = std::max(east, c.x);
            south = std::min(south, c.y);
            north = std::max(north, c.y);
        }
        return lon >= west && lon <= east && lat >= south && lat <= north;
    }

    static std::string Block(const NetworkImage& image) {
        char numbers[128];
        std::string block = image.name + "\r\nfolder\r\n" + image.key + "\r\n" + image.level +
                            "\r\n" + image.type + "\r\n20070101\r\n";
        std::snprintf(numbers, sizeof numbers, "%.6f\r\n%.9f\r\n", image.resolution, image.azimuth);
        block += numbers;
        for (int i = 0; i < 8; ++i)
            block += "-\r\n";
        std::snprintf(numbers, sizeof numbers, "%.9f\r\n%.9f\r\n", image.crosshair.x,
                      image.crosshair.y);
        return block + numbers;
    }

    bool Dropping() const {
        std::lock_guard<std::mutex> lock(mutex);
        return dropping;
    }

    static void CutOff(httplib::Response& response) {
        response.set_content_provider(
            1000, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    }

    void AddRoutes(httplib::Server& routes) {
        const std::string folder = Folder;
        routes.Post(folder + "/SearchImages.aspx",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        if (Dropping())
                            return CutOff(response);
                        const httplib::Params fields = ParseBody(request.body);
                        {
                            std::lock_guard<std::mutex> lock(mutex);
                            searched.push_back(Field(fields, "Warehouse"));
                        }
                        const double lat = std::atof(Field(fields, "Lat").c_str());
                        const double lon = std::atof(Field(fields, "Lon").c_str());
                        std::string answer;
                        for (const NetworkImage& image : images)
                            if (Holds(image.footprint, lat, lon))
                                answer += Block(image);
                        response.set_content(answer, "text/plain");
                    });
        routes.Get(folder + "/LoadImage.aspx", [this](const httplib::Request& request,
                                                      httplib::Response& response) {
            if (Dropping())
                return CutOff(response);
            const std::string key = request.get_param_value("Key");
            {
                std::lock_guard<std::mutex> lock(mutex);
                keys.push_back(key);
            }
            for (const NetworkImage& image : images)
                if (image.key == key) {
                    response.set_content(ReadFileBytes(image.file), "application/octet-stream");
                    return;
                }
            response.status = 404;
        });
    }

    // The form fields of the search body, which carries them unencoded.
    static httplib::Params ParseBody(const std::string& body) {
        httplib::Params fields;
        std::size_t start = 0;
        while (start <= body.size()) {
            std::size_t end = body.find('&', start);
            if (end == std::string::npos)
                end = body.size();
            const std::string pair = body.substr(start, end - start);
            const std::size_t equals = pair.find('=');
            if (equals != std::string::npos)
                fields.emplace(pair.substr(0, equals), pair.substr(equals + 1));
            start = end + 1;
        }
        return fields;
    }
    static std::string Field(const httplib::Params& fields, const std::string& name) {
        const auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second;
    }

    std::vector<NetworkImage> images;
    mutable std::mutex mutex;
    bool dropping = false;
    std::vector<std::string> keys;
    std::vector<std::string> searched;
    LoopbackHttpServer server;
};

} // namespace loopbackwarehouse
