/*
 * Exercises MetaDataFile, which opens a binary index file and walks its records one search call at
 * a time, descending depth-first into the files that link records name. Before each test the
 * fixture gives the object a latitude/longitude coordinate system; index files are written through
 * the metadataindex builder and opened read-only. SearchNames calls SearchMetaDataFile until a
 * call stops succeeding, collecting image names and, on request, keys. The tests cover header
 * reads and open failures, bounds recomputation, relative keys for nested files, cycle and depth
 * limits, box queries, and damaged or non-finite input.
 */
#include "search/local/MetaDataFile.h"

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/io/QuorFile.h"
#include "foundation/measures/TypesMessages.h"
#include "tests/support/MetaDataIndexBuilder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using metadataindex::ImageRecord;
using metadataindex::IndexFile;
using metadataindex::LinkRecord;

// The searched point and a box around it that every matching record covers.
const Location Point(-1.4995, 0.6995);
// LinkHere uses this box, so every link it builds contains Point.
const Location AreaUpperLeft(-1.5, 0.7);
const Location AreaLowerRight(-1.499, 0.699);

// Covering records always contain Point; Elsewhere records lie far from it and must never match
// any query here.
metadataindex::IndexRecord Covering(const std::string& name, std::uint32_t type = 2) {
    return ImageRecord(type, name, -1.5, 0.7, -1.499, 0.699);
}

metadataindex::IndexRecord Elsewhere(const std::string& name) {
    return ImageRecord(2, name, -1.3, 0.5, -1.299, 0.499);
}

metadataindex::IndexRecord LinkHere(const std::string& path) {
    return LinkRecord(path, AreaUpperLeft, AreaLowerRight);
}

class MetaDataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.IsValid());
        // Every MetaDataFile in these tests gets this coordinate system before Open is called.
        ASSERT_TRUE(InitLatLonCoordSys(0, 0, 0, L"", system).IsSuccess());
        index.SetCoordSys(system);
    }

    void Write(const std::string& relative, const IndexFile& file) {
        metadataindex::WriteIndex(folder.Native(relative), file);
    }

    ReturnStatusPoolPtr OpenTop(const std::string& relative = "top/index.dat") {
        return index.Open(folder.Wide(relative), CreateReadOnlyFile);
    }

    // The image names of every hit of a point search, in order, with their keys.
    std::vector<std::wstring> SearchNames(std::vector<std::wstring>* keys = nullptr) {
        std::vector<std::wstring> names;
        std::shared_ptr<MetaDataFileHit> hit;
        // Each successful call hands out the next hit, and the loop stops at the first other code.
        // The owner check shows that hits from nested files still name the top object as their
        // owner.
        while (index.SearchMetaDataFile(Point, Point, MetaDataContainsPoint, hit).IsSuccess()) {
            names.push_back(hit->image_name);
            EXPECT_EQ(hit->owner, &index);
            if (keys != nullptr)
                keys->push_back(index.MakeImageKey(*hit));
        }
        return names;
    }

    TempFolder folder;
    GeoCoordSys system;
    MetaDataFile index;
};

TEST_F(MetaDataFileTest, OpenReadsHeaderAndBounds) {
    IndexFile file;
    // The header is four 32-bit words, and the third is read back as firstRecordOffset.
    file.words = {11, 22, 48, 44};
    Write("top/index.dat", file);
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_EQ(index.GetHeader().word1, 11u);
    EXPECT_EQ(index.GetHeader().word2, 22u);
    EXPECT_EQ(index.GetHeader().firstRecordOffset, 48u);
    EXPECT_EQ(index.GetHeader().word4, 44u);
    // These corners are valid, so Open keeps the header bounds as read.
    EXPECT_EQ(index.GetBounds().min, Location(-1.5, 0.7));
    EXPECT_EQ(index.GetBounds().max, Location(-1.4, 0.8));
    // The folder is the index file's folder with a trailing separator. A chain depth of 1 means
    // only the top file is open.
    EXPECT_EQ(index.GetFolder(), folder.Wide("top/"));
    EXPECT_EQ(index.GetChainDepth(), 1);
}

TEST_F(MetaDataFileTest, OpenFailures) {
    // A null factory is refused as an invalid parameter, and a factory that returns no object
    // gives NotInitialized.
    EXPECT_EQ(index.Open(folder.Wide("top/index.dat"), nullptr).Code(), QVTTypes::InvalidParameter);
    EXPECT_EQ(index
                  .Open(folder.Wide("top/index.dat"),
                        [] { return std::shared_ptr<QuorIO::QuorIOBase>(); })
                  .Code(),
              QVTTypes::NotInitialized);
    EXPECT_EQ(OpenTop("missing.dat").Code(), QVTTypes::ResourceOpenFailed);
    folder.WriteFile("short.dat", std::string(20, '\1'));
    // A 20-byte file is too short for a header, so Open fails and leaves the object closed.
    EXPECT_EQ(OpenTop("short.dat").Code(), QVTTypes::RequestFailed);
    EXPECT_FALSE(index.IsOpen());
    Write("top/index.dat", IndexFile());
    ASSERT_TRUE(OpenTop().IsSuccess());
    // Opening an object that is already open fails with AlreadyInitialized.
    EXPECT_EQ(OpenTop().Code(), QVTTypes::AlreadyInitialized);
}

TEST_F(MetaDataFileTest, FirstRecordOffsetBeyondTheFileFindsNothing) {
    IndexFile file;
    file.records = {Covering("A.kvq")};
    metadataindex::Bytes bytes = file.Build();
    // Overwrites the firstRecordOffset word at byte 8, then writes the patched bytes to the given
    // path.
    auto writeOffset = [&](std::uint32_t offset, const std::string& relative) {
        std::memcpy(&bytes[8], &offset, 4);
        metadataindex::WriteBytes(folder.Native(relative), bytes);
    };
    // An offset past the end of the file still opens, and the search simply finds no records. The
    // second offset, 0xFFFFFFF0, makes Open itself fail.
    writeOffset(0x7FFFFF00, "top/index.dat");
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_TRUE(SearchNames().empty());
    writeOffset(0xFFFFFFF0, "other/index.dat");
    MetaDataFile other;
    EXPECT_EQ(other.Open(folder.Wide("other/index.dat"), CreateReadOnlyFile).Code(),
              QVTTypes::RequestFailed);
}

TEST_F(MetaDataFileTest, ValidHeaderBoundsAreNotRecomputed) {
    IndexFile file;
    // Because the header corners are valid, this link box lying far to the west does not widen the
    // bounds.
    file.records = {LinkRecord("a.dat", Location(-2.0, 1.0), Location(-1.9, 0.9))};
    Write("top/index.dat", file);
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_EQ(index.GetBounds().min, Location(-1.5, 0.7));
}

TEST_F(MetaDataFileTest, ZeroCornerBoundsAreRecomputedFromLinkRecords) {
    IndexFile file;
    // A zero corner makes Open rebuild the bounds from the link boxes alone. Longitude -2.0 and
    // latitude 1.0 come from a.dat; longitude -1.7 and latitude 0.85 come from b.dat. bad.dat,
    // with its zero corner, and the image record are both left out.
    file.upperLeft = Location(0.0, 0.8);
    file.records = {LinkRecord("a.dat", Location(-2.0, 1.0), Location(-1.9, 0.9)),
                    Covering("A.kvq"),
                    LinkRecord("b.dat", Location(-1.8, 0.95), Location(-1.7, 0.85)),
                    LinkRecord("bad.dat", Location(0.0, 0.95), Location(-1.7, 0.85))};
    Write("top/index.dat", file);
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_EQ(index.GetBounds().min, Location(-2.0, 0.85));
    EXPECT_EQ(index.GetBounds().max, Location(-1.7, 1.0));
    // The search still starts at the first record.
    EXPECT_EQ(SearchNames(), std::vector<std::wstring>{L"A.kvq"});
}

TEST_F(MetaDataFileTest, InvalidCornersWithoutValidLinksStayAndEveryRecordIsSearched) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Each of these corners is invalid, and with no link to rebuild from, the search still tests
    // every record. Only B, which lies outside the point, is skipped.
    const Location corners[] = {Location(0.0, 0.8), Location(nan, 0.8), Location(-1.5, infinity),
                                Location(0.0, 0.0)};
    int n = 0;
    for (const Location& upperLeft : corners) {
        SCOPED_TRACE(n);
        IndexFile file;
        file.upperLeft = upperLeft;
        file.records = {Covering("A.kvq"), Elsewhere("B.kvq"), Covering("C.kvq")};
        // Each case writes into its own folder, so no case reuses an earlier case's file.
        const std::string relative = "top" + std::to_string(n++) + "/index.dat";
        Write(relative, file);
        ASSERT_TRUE(OpenTop(relative).IsSuccess());
        EXPECT_EQ(SearchNames(), (std::vector<std::wstring>{L"A.kvq", L"C.kvq"}));
    }
}

TEST_F(MetaDataFileTest, SearchWalksNestedFilesDepthFirstWithTheirKeys) {
    IndexFile top;
    // The walk yields A, enters Sub\Child.DAT, which is stored as sub/child.dat, and there meets
    // B. It goes deeper into grand.dat for C, comes back for D, then returns to the top file for
    // E. The link to a missing file is passed over, and X and Y lie outside the point.
    top.records = {Covering("A.kvq"), Elsewhere("X.kvq"), LinkHere("Sub\\Child.DAT"),
                   LinkHere("none\\missing.dat"), Covering("E.kvq", 3)};
    IndexFile child;
    child.records = {Covering("B.kvq"), LinkHere("deeper\\grand.dat"), Covering("D.kvq", 5)};
    IndexFile grand;
    grand.records = {Elsewhere("Y.kvq"), Covering("C.kvq", 4)};
    Write("top/index.dat", top);
    Write("top/sub/child.dat", child);
    Write("top/sub/deeper/grand.dat", grand);
    ASSERT_TRUE(OpenTop().IsSuccess());
    std::vector<std::wstring> keys;
    const std::vector<std::wstring> names = SearchNames(&keys);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A.kvq", L"B.kvq", L"C.kvq", L"D.kvq", L"E.kvq"}));
    // A key is '@' followed by the image's path relative to the top folder, built from the link
    // paths exactly as the records spell them.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"@A.kvq", L"@Sub\\B.kvq", L"@Sub\\deeper\\C.kvq",
                                               L"@Sub\\D.kvq", L"@E.kvq"}));
    // After the last hit the object has closed itself, so a further search answers SearchEnd.
    EXPECT_FALSE(index.IsOpen());
    std::shared_ptr<MetaDataFileHit> hit;
    EXPECT_EQ(index.SearchMetaDataFile(Point, Point, MetaDataContainsPoint, hit).Code(),
              QVTTypes::SearchEnd);
}

TEST_F(MetaDataFileTest, KeysResolveToTheImageFilesWhateverTheirCase) {
    IndexFile top;
    top.records = {LinkHere("SUB\\Child.dat")};
    IndexFile child;
    child.records = {Covering("Img.kvq")};
    Write("top/index.dat", top);
    Write("top/sub/child.dat", child);
    ASSERT_TRUE(OpenTop().IsSuccess());
    std::shared_ptr<MetaDataFileHit> hit;
    ASSERT_TRUE(index.SearchMetaDataFile(Point, Point, MetaDataContainsPoint, hit).IsSuccess());
    const std::wstring key = index.MakeImageKey(*hit);
    // The key keeps the upper-case SUB from the link record, even though the folder on disk was
    // written as sub.
    EXPECT_EQ(key, L"@SUB\\Img.kvq");
    const std::wstring path = index.ImagePathFromKey(key);
    // ImagePathFromKey joins the top folder with the key's relative part; the file still opens
    // despite the difference in case.
    EXPECT_EQ(path, folder.Wide("top/") + L"SUB\\Img.kvq");
    QuorIO::QuorFile image;
    ASSERT_TRUE(image.SetPath(path).IsSuccess());
    EXPECT_TRUE(image.Open().IsSuccess());
    // A key without the leading '@' is not relative, so no path is made from it.
    EXPECT_EQ(index.ImagePathFromKey(L"Img.kvq"), L"");
    EXPECT_TRUE(IsRelativeImageKey(L"@a"));
    EXPECT_FALSE(IsRelativeImageKey(L""));
    EXPECT_FALSE(IsRelativeImageKey(L"a@"));
}

TEST_F(MetaDataFileTest, PointOnALinkBoxEdgeEntersTheNestedFile) {
    IndexFile top;
    // The link box's top edge (0.6995) and right edge (-1.4995) pass exactly through Point, so a
    // point on an edge counts as inside.
    top.records = {LinkRecord("child.dat", Location(-1.6, 0.6995), Location(-1.4995, 0.5))};
    IndexFile child;
    child.records = {Covering("B.kvq")};
    Write("top/index.dat", top);
    Write("top/child.dat", child);
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_EQ(SearchNames(), std::vector<std::wstring>{L"B.kvq"});
}

TEST_F(MetaDataFileTest, LinkCyclesEnd) {
    IndexFile self;
    // The top file links to itself under two spellings and to other.dat, which links back to it
    // and to itself. Each file is still searched only once.
    self.records = {Covering("A.kvq"), LinkHere("index.dat"), LinkHere("..\\top\\INDEX.DAT"),
                    LinkHere("other.dat")};
    IndexFile other;
    other.records = {Covering("B.kvq"), LinkHere("index.dat"), LinkHere("other.dat")};
    Write("top/index.dat", self);
    Write("top/other.dat", other);
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_EQ(SearchNames(), (std::vector<std::wstring>{L"A.kvq", L"B.kvq"}));
}

TEST_F(MetaDataFileTest, NestingStopsAtTheDepthCap) {
    // Each level holds one image and links to the index in its d subfolder, so the chain runs 8
    // files past the cap.
    const int files = MetaDataFile::MaxChainDepth + 8;
    std::string relative = "top/";
    for (int i = 0; i < files; ++i) {
        IndexFile file;
        // Appended, not "I" + a temporary string, on which g++ 12 warns falsely of an overflow.
        file.records = {Covering(std::string("I").append(std::to_string(i)) + ".kvq"),
                        LinkHere("d\\index.dat")};
        Write(relative + "index.dat", file);
        relative += "d/";
    }
    ASSERT_TRUE(OpenTop().IsSuccess());
    int deepest = 0;
    std::shared_ptr<MetaDataFileHit> hit;
    int count = 0;
    while (index.SearchMetaDataFile(Point, Point, MetaDataContainsPoint, hit).IsSuccess()) {
        deepest = std::max(deepest, index.GetChainDepth());
        ++count;
    }
    // Only MaxChainDepth files are entered, giving one hit each, and the reported depth never goes
    // past the cap.
    EXPECT_EQ(count, MetaDataFile::MaxChainDepth);
    EXPECT_EQ(deepest, MetaDataFile::MaxChainDepth);
}

TEST_F(MetaDataFileTest, AFileReachedByManyLinksIsSearchedOnce) {
    // Each file links twice to the next, once by another spelling of its path: searched once
    // each, the last file's hit would otherwise come out 2^(files-1) times.
    const int files = 10;
    std::string relative = "top/";
    std::vector<std::wstring> expected;
    for (int i = 0; i < files; ++i) {
        const std::string name = "I" + std::to_string(i) + ".kvq";
        IndexFile file;
        // The second link reaches the same file through "d\..\d".
        file.records = {Covering(name), LinkHere("d\\index.dat"), LinkHere("d\\..\\d\\index.dat")};
        Write(relative + "index.dat", file);
        expected.emplace_back(name.begin(), name.end());
        relative += "d/";
    }
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_EQ(SearchNames(), expected);
    // A second search enters every file again.
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_EQ(SearchNames(), expected);
}

TEST_F(MetaDataFileTest, BoxQueriesTestContainmentOrOverlap) {
    IndexFile top;
    top.records = {Covering("A.kvq"), Elsewhere("X.kvq")};
    Write("top/index.dat", top);
    // inside1 and inside2 lie within A's box. across has longitude -1.4985, east of A's edge at
    // -1.499, so a box reaching it only overlaps A.
    const Location inside1(-1.4998, 0.6998);
    const Location inside2(-1.4992, 0.6992);
    const Location across(-1.4985, 0.6992);
    auto names = [&](const Location& a, const Location& b, MetaDataQueryType type) {
        MetaDataFile file;
        file.SetCoordSys(system);
        EXPECT_TRUE(file.Open(folder.Wide("top/index.dat"), CreateReadOnlyFile).IsSuccess());
        std::vector<std::wstring> found;
        std::shared_ptr<MetaDataFileHit> hit;
        while (file.SearchMetaDataFile(a, b, type, hit).IsSuccess())
            found.push_back(hit->image_name);
        return found;
    };
    EXPECT_EQ(names(inside1, inside2, MetaDataContainsBox), std::vector<std::wstring>{L"A.kvq"});
    EXPECT_TRUE(names(inside1, across, MetaDataContainsBox).empty());
    EXPECT_EQ(names(inside1, across, MetaDataOverlapsBox), std::vector<std::wstring>{L"A.kvq"});
    // An unknown query type opens without error and matches nothing.
    EXPECT_TRUE(names(inside1, inside2, static_cast<MetaDataQueryType>(7)).empty());
}

TEST_F(MetaDataFileTest, TruncatedIndexEndsItsRecordsCleanly) {
    IndexFile top;
    top.records = {Covering("A.kvq"), LinkHere("child.dat"), Covering("C.kvq")};
    IndexFile child;
    child.records = {Covering("B.kvq"), Covering("Lost.kvq")};
    Write("top/index.dat", top);
    metadataindex::Bytes bytes = child.Build();
    // Truncating the child file loses Lost.kvq. The search ends that file cleanly and carries on
    // in the top file with C.
    bytes.resize(48 + 675 + 300);
    metadataindex::WriteBytes(folder.Native("top/child.dat"), bytes);
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_EQ(SearchNames(), (std::vector<std::wstring>{L"A.kvq", L"B.kvq", L"C.kvq"}));
}

TEST_F(MetaDataFileTest, LyingLinkPathCountEndsTheFile) {
    IndexFile top;
    top.records = {Covering("A.kvq"), LinkHere("child.dat"), Covering("C.kvq")};
    metadataindex::Bytes bytes = top.Build();
    const std::uint32_t count = 4000000;
    // Writes a path count of 4000000 into the link record, far more than the file holds. Reading
    // that record ends the top file, so the link is not followed and C is never reached.
    std::memcpy(&bytes[48 + 675 + 68], &count, 4);
    metadataindex::WriteBytes(folder.Native("top/index.dat"), bytes);
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_EQ(SearchNames(), std::vector<std::wstring>{L"A.kvq"});
}

TEST_F(MetaDataFileTest, NonFiniteRecordsMatchNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    IndexFile top;
    top.records = {Covering("A.kvq"),
                   LinkRecord("child.dat", Location(nan, 1e308), Location(1e308, nan))};
    // A's polygon gets a NaN corner and a corner at ±1e308, and the link box mixes NaN with 1e308.
    // None of these may match the point.
    top.records[0].polygon[0] = Location(nan, nan);
    top.records[0].polygon[2] = Location(1e308, -1e308);
    Write("top/index.dat", top);
    ASSERT_TRUE(OpenTop().IsSuccess());
    EXPECT_TRUE(SearchNames().empty());
}

TEST_F(MetaDataFileTest, CloseAndDestructionReleaseNestedFiles) {
    IndexFile top;
    top.records = {LinkHere("child.dat")};
    IndexFile child;
    child.records = {Covering("B.kvq"), Covering("B2.kvq")};
    Write("top/index.dat", top);
    Write("top/child.dat", child);
    {
        MetaDataFile file;
        file.SetCoordSys(system);
        ASSERT_TRUE(file.Open(folder.Wide("top/index.dat"), CreateReadOnlyFile).IsSuccess());
        std::shared_ptr<MetaDataFileHit> hit;
        ASSERT_TRUE(file.SearchMetaDataFile(Point, Point, MetaDataContainsPoint, hit).IsSuccess());
        // One hit from the child leaves two files open; leaving the scope must release both.
        EXPECT_EQ(file.GetChainDepth(), 2);
    }
    ASSERT_TRUE(OpenTop().IsSuccess());
    std::shared_ptr<MetaDataFileHit> hit;
    ASSERT_TRUE(index.SearchMetaDataFile(Point, Point, MetaDataContainsPoint, hit).IsSuccess());
    EXPECT_TRUE(index.Close().IsSuccess());
    // After Close, current points back at the object itself, and closing a child that is no longer
    // there still succeeds.
    EXPECT_EQ(index.current, &index);
    EXPECT_FALSE(index.IsOpen());
    EXPECT_TRUE(index.CloseCurrentChild().IsSuccess());
}

} // namespace
