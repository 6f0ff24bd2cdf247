/*
 * Serves a set of NetworkImages over a loopback HTTP server as a network warehouse. ServedCopies
 * turns a written local warehouse into such images. The constructors hand AddRoutes to
 * LoopbackHttpServer, which installs a search handler and an image handler. Both handlers run on
 * the server's thread and first check the drop flag; they then record the requested warehouse
 * name, and for images also the key, under the mutex before answering. A search decodes its form
 * body, keeps the images whose footprint box holds the point and writes one text block per image.
 */
#include "tools/warehouse/LoopbackWarehouse.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace loopbackwarehouse {

namespace {

// The footprint's corners are reduced to their longitude and latitude bounds, and the edges count
// as inside.
bool Holds(const std::array<Location, 4>& corners, double lat, double lon) {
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

// The block has 18 lines: name, "folder", key, level, type, a fixed line, resolution, azimuth,
// eight "-" lines, and the crosshair's x and y. The point goes to crosshairAt as x longitude, y
// latitude.
std::string Block(const NetworkImage& image, double lat, double lon) {
    const XYPair<double> crosshair =
        image.crosshairAt ? image.crosshairAt(Location(lon, lat)) : image.crosshair;
    char numbers[128];
    std::string block = image.name + "\r\nfolder\r\n" + image.key + "\r\n" + image.level + "\r\n" +
                        image.type + "\r\n20070101\r\n";
    std::snprintf(numbers, sizeof numbers, "%.6f\r\n%.9f\r\n", image.resolution, image.azimuth);
    block += numbers;
    for (int i = 0; i < 8; ++i)
        block += "-\r\n";
    std::snprintf(numbers, sizeof numbers, "%.9f\r\n%.9f\r\n", crosshair.x, crosshair.y);
    return block + numbers;
}

void CutOff(httplib::Response& response) {
    // The response announces 1000 bytes, but the provider fails at once, so the headers go out and
    // no body follows.
    response.set_content_provider(
        1000, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A form value as a form-decoding server reads it: '+' a space, "%XX" the byte XX, a '%'
// without two hexadecimal digits as it is.
std::string FormDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' counts as an escape only when two more characters follow it; low is checked only
        // after high is valid. For example, "%41" decodes to 'A', while "%4G" and a trailing "%4"
        // keep the '%' as it is.
        const int high = i + 2 < text.size() && text[i] == '%' ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (text[i] == '+') {
            out += ' ';
        } else if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The form fields of the search body, each name and value decoded after the split.
httplib::Params ParseBody(const std::string& body) {
    httplib::Params fields;
    std::size_t start = 0;
    // Using <= also covers the empty piece after a trailing '&'. Pieces without '=' are dropped.
    // Splitting happens before decoding, so an encoded "%26" stays inside its value.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos)
            fields.emplace(FormDecoded(pair.substr(0, equals)),
                           FormDecoded(pair.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

std::string Field(const httplib::Params& fields, const std::string& name) {
    const auto found = fields.find(name);
    // A missing field gives an empty string, which std::atof reads as 0.
    return found == fields.end() ? std::string() : found->second;
}

std::string Narrow(const std::wstring& text) {
    // Each wide character is converted to char one by one, so only characters that fit in a char
    // pass unchanged.
    return std::string(text.begin(), text.end());
}

std::string FileName(const std::wstring& path) {
    // With no separator, find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
    // kept.
    return Narrow(path.substr(path.find_last_of(L"/\\") + 1));
}

std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream in(Narrow(path), std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<NetworkImage> ServedCopies(const samplewarehouse::WrittenWarehouse& warehouse) {
    std::vector<NetworkImage> copies;
    // Images and index entries are paired by position, and any extras on the longer side are left
    // out.
    const std::size_t count = std::min(warehouse.images.size(), warehouse.entries.size());
    for (std::size_t i = 0; i < count; ++i) {
        const sampleimages::SampleResult& sample = warehouse.images[i];
        const samplewarehouse::IndexEntry& entry = warehouse.entries[i];
        NetworkImage image;
        image.key = FileName(sample.imagePath);
        image.name = image.key;
        image.level = entry.level;
        image.type = sample.camera ? "Oblique" : "Ortho";
        image.azimuth = entry.bearing;
        image.resolution = entry.pixelSize;
        image.footprint = entry.polygon;
        image.file = sample.imagePath;
        // As a local index search places the point: about the camera's normalised frame for
        // oblique images, in the footprint for ortho images.
        if (sample.camera)
            image.crosshairAt = [model = sample.camera](const Location& point) {
                // Normalised coordinates are centred on 0; shifting them by 0.5 makes fractions of
                // the image size. For example, (-0.2, 0.1) becomes (0.3, 0.6).
                const XYPair<double> normalized = model->GroundToNormalized(point);
                return XYPair<double>(normalized.x + 0.5, normalized.y + 0.5);
            };
        else
            image.crosshairAt = [model = sample.ortho](const Location& point) {
                return model->GroundToFootprintFraction(point);
            };
        copies.push_back(std::move(image));
    }
    return copies;
}

// The server is the last member, so it starts only after images, the name and the mutex exist. It
// is also destroyed first, which stops its thread before the handlers' state goes away.
LoopbackWarehouse::LoopbackWarehouse(std::vector<NetworkImage> images)
    : images(std::move(images)), server([this](httplib::Server& routes) { AddRoutes(routes); }) {}

LoopbackWarehouse::LoopbackWarehouse(std::vector<NetworkImage> images, std::string name)
    : images(std::move(images)), servedName(std::move(name)),
      server([this](httplib::Server& routes) { AddRoutes(routes); }) {}

void LoopbackWarehouse::DropConnections(bool on) {
    // The handlers read the flag on the server's thread, so it is guarded by the mutex.
    std::lock_guard<std::mutex> lock(mutex);
    dropping = on;
}

std::vector<std::string> LoopbackWarehouse::RequestedKeys() const {
    std::lock_guard<std::mutex> lock(mutex);
    return keys;
}

std::vector<std::string> LoopbackWarehouse::SearchedWarehouses() const {
    std::lock_guard<std::mutex> lock(mutex);
    return searched;
}

std::vector<std::string> LoopbackWarehouse::ImageWarehouses() const {
    std::lock_guard<std::mutex> lock(mutex);
    return imageWarehouses;
}

bool LoopbackWarehouse::Serves(const std::string& name) const {
    // With no name, every name is served; otherwise only an exact byte-for-byte match is.
    return !servedName || *servedName == name;
}

bool LoopbackWarehouse::Dropping() const {
    std::lock_guard<std::mutex> lock(mutex);
    return dropping;
}

void LoopbackWarehouse::AddRoutes(httplib::Server& routes) {
    const std::string folder = Folder;
    // For example, with Folder "/warehouse" the search route is "/warehouse/SearchImages.aspx".
    routes.Post(folder + "/SearchImages.aspx",
                [this](const httplib::Request& request, httplib::Response& response) {
                    AnswerSearch(request, response);
                });
    routes.Get(folder + "/LoadImage.aspx",
               [this](const httplib::Request& request, httplib::Response& response) {
                   AnswerImage(request, response);
               });
}

void LoopbackWarehouse::AnswerSearch(const httplib::Request& request, httplib::Response& response) {
    // Requests that are cut off are never recorded.
    if (Dropping())
        return CutOff(response);
    const httplib::Params fields = ParseBody(request.body);
    const std::string warehouse = Field(fields, "Warehouse");
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The name is recorded before the Serves check, so refused names are listed too.
        searched.push_back(warehouse);
    }
    if (!Serves(warehouse))
        return response.set_content("", "text/plain");
    // A missing or unreadable Lat or Lon counts as 0.
    const double lat = std::atof(Field(fields, "Lat").c_str());
    const double lon = std::atof(Field(fields, "Lon").c_str());
    std::string answer;
    // Matches are written in the images' order; if none match, the body is empty.
    for (const NetworkImage& image : images)
        if (Holds(image.footprint, lat, lon))
            answer += Block(image, lat, lon);
    response.set_content(answer, "text/plain");
}

void LoopbackWarehouse::AnswerImage(const httplib::Request& request, httplib::Response& response) {
    if (Dropping())
        return CutOff(response);
    // The query's values arrive decoded, '+' as a space.
    const std::string warehouse = request.get_param_value("Warehouse");
    const std::string key = request.get_param_value("Key");
    {
        std::lock_guard<std::mutex> lock(mutex);
        imageWarehouses.push_back(warehouse);
        keys.push_back(key);
    }
    // A refused name gets a 404 with no body.
    if (!Serves(warehouse)) {
        response.status = 404;
        return;
    }
    for (const NetworkImage& image : images)
        if (image.key == key) {
            response.set_content(ReadFileBytes(image.file), "application/octet-stream");
            return;
        }
    // A key that no image has gets a 404.
    response.status = 404;
}

} // namespace loopbackwarehouse
