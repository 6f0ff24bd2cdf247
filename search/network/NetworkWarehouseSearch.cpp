#include "search/network/NetworkWarehouseSearch.h"

#include "platform/http.h"
#include "platform/text.h"
#include "search/network/InternetLineReader.h"
#include "search/network/LeadingDecimal.h"
#include "search/network/QueryEncoding.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

namespace {

constexpr wchar_t SearchAgent[] = L"ZKW Search";
constexpr wchar_t SearchPage[] = L"/SearchImages.aspx";
constexpr DWORD_PTR SearchContext = 1;
// Lines per hit block, and the unused lines between the azimuth and the crosshair.
constexpr int UnusedBlockLines = 8;
constexpr std::size_t LineBufferLength = 4096;

// "%f": fixed notation with six decimals, independent of the locale.
std::wstring FixedSixDecimals(double value) {
    char text[400];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (error != std::errc())
        return L"0.000000";
    return std::wstring(text, end);
}

bool IsTrimmedSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

std::wstring Trim(const std::wstring& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsTrimmedSpace(text[begin]))
        ++begin;
    while (end > begin && IsTrimmedSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The query as 8-bit text; a character the code page lacks becomes '?'.
bool QueryBody(const std::wstring& query, std::string& body) {
    body.clear();
    if (query.empty())
        return true;
    if (query.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    const int length = static_cast<int>(query.size());
    const int bytes =
        WideCharToMultiByte(CP_THREAD_ACP, 0, query.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    body.resize(static_cast<std::size_t>(bytes));
    return WideCharToMultiByte(CP_THREAD_ACP, 0, query.data(), length, body.data(), bytes, nullptr,
                               nullptr) == bytes;
}

// Sends the query to the address; null when no connection, request or sending was possible.
struct SentSearch {
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> file;

    ~SentSearch() {
        if (file)
            file->Close();
        if (connection)
            connection->Close();
    }
};

bool SendSearch(CInternetSession& session, const std::wstring& address, const std::string& body,
                SentSearch& sent) {
    DWORD service = 0;
    std::wstring server;
    std::wstring object;
    INTERNET_PORT port = 0;
    AfxParseURL(address.c_str(), service, server, object, port); // a bad address fails below
    try {
        sent.connection.reset(session.GetHttpConnection(server.c_str(), port));
        if (!sent.connection)
            return false;
        sent.file.reset(sent.connection->OpenRequest(
            CHttpConnection::HTTP_VERB_POST, object.c_str(), nullptr, SearchContext, nullptr,
            nullptr, INTERNET_FLAG_NO_AUTO_REDIRECT));
        if (!sent.file)
            return false;
        auto* data = const_cast<char*>(body.data());
        return sent.file->SendRequest(nullptr, 0, data, static_cast<DWORD>(body.size())) != FALSE;
    } catch (const CInternetException&) {
        return false;
    }
}

// The lines of one hit block after its first line.
class BlockLines {
public:
    explicit BlockLines(InternetLineReader& reader) : reader_(reader) {}

    // The next line; false at the end of the answer.
    bool Read(std::wstring& line) {
        const bool delivered = reader_.ReadInternetLine(line_, LineBufferLength);
        line = line_;
        return delivered;
    }
    // The next line; empty at the end of the answer.
    std::wstring Next() {
        std::wstring line;
        Read(line);
        return line;
    }
    std::wstring NextTrimmed() { return Trim(Next()); }
    double NextNumber() { return ParseLeadingDecimal(Next()); }

private:
    InternetLineReader& reader_;
    wchar_t line_[LineBufferLength] = {};
};

// Reads one block into a new hit; false at the end of the answer or at an "html" line.
bool ReadHitBlock(InternetLineReader& reader, std::shared_ptr<WarehouseHitData>& hit) {
    BlockLines lines(reader);
    std::wstring name;
    if (!lines.Read(name) || name.find(L"html") != std::wstring::npos)
        return false;
    hit = std::make_shared<WarehouseHitData>();
    hit->Name = Trim(name);
    hit->Folder = lines.NextTrimmed();
    hit->Key = lines.NextTrimmed();
    hit->Level = lines.NextTrimmed();
    hit->Type = lines.NextTrimmed();
    hit->ShotDate = lines.NextTrimmed();
    hit->Resolution = lines.NextNumber();
    hit->ShotAzimuth = lines.NextNumber();
    hit->DirectionIndex = DirectionIndexFromAzimuth(hit->ShotAzimuth);
    for (int i = 0; i < UnusedBlockLines; ++i)
        lines.Next();
    hit->Crosshair.x = lines.NextNumber();
    hit->Crosshair.y = lines.NextNumber();
    return true;
}

// Appends the answer's hits; false when it holds more than the cap. Throws CInternetException
// when a read fails.
bool ReadHits(CHttpFile& file, std::size_t maxHits,
              std::vector<std::shared_ptr<WarehouseHitData>>& hits) {
    InternetLineReader reader(file);
    for (;;) {
        std::shared_ptr<WarehouseHitData> hit;
        try {
            if (!ReadHitBlock(reader, hit))
                return true;
            if (hits.size() >= maxHits)
                return false;
            hits.push_back(std::move(hit));
        } catch (const std::bad_alloc&) {
            return true;
        }
    }
}

void ApplyTimeLimit(CInternetSession& session, DWORD answerTimeoutMs) {
    HttpLimits limits = session.GetLimits();
    if (answerTimeoutMs != 0 && answerTimeoutMs < limits.totalTimeoutMs) {
        limits.totalTimeoutMs = answerTimeoutMs;
        session.SetLimits(limits);
    }
}

} // namespace

std::wstring FormatLocationSearchQuery(const std::wstring& warehouse, double latitude,
                                       double longitude) {
    const std::wstring lat = FixedSixDecimals(latitude);
    const std::wstring lon = FixedSixDecimals(longitude);
    return L"Command=LocationSearch&Warehouse=" + PercentEncodeQueryValue(warehouse) + L"&Lat=" +
           lat + L"&Lon=" + lon + L"&LRLat=" + lat + L"&LRLon=" + lon;
}

bool SearchNetworkWarehouse(const std::wstring& baseAddress, const std::wstring& query,
                            std::vector<std::shared_ptr<WarehouseHitData>>& hits,
                            const NetworkSearchLimits& limits) {
    hits.clear();
    std::string body;
    if (!QueryBody(query, body) || body.size() > std::numeric_limits<DWORD>::max())
        return false;
    try {
        CInternetSession session(SearchAgent, SearchContext, PRE_CONFIG_INTERNET_ACCESS, nullptr,
                                 nullptr, 0);
        ApplyTimeLimit(session, limits.answerTimeoutMs);
        SentSearch sent;
        if (!SendSearch(session, baseAddress + SearchPage, body, sent))
            return false;
        const bool whole = ReadHits(*sent.file, limits.maxHits, hits);
        session.Close();
        if (!whole)
            hits.clear();
        return whole;
    } catch (const CInternetException&) {
        // The answer failed while it was read: the warehouse counts as not searched.
        hits.clear();
        return false;
    }
}
