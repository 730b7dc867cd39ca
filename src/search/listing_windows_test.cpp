#include "search/listing_windows.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winternl.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "platform/files.h"
#include "test_util.h"

namespace search {
namespace {

using testutil::TempDir;

// One record of a FileFullDirectoryInformation reply, as NTFS fills it.
struct Record {
  const wchar_t* name;
  std::uint32_t attributes;
  std::uint32_t eaSize;  // the reparse tag, for a reparse point
  std::int64_t size;
  std::int64_t written;  // FILETIME ticks
};

// A reply buffer: records 8-byte aligned and chained by NextEntryOffset.
std::vector<std::byte> replyOf(const std::vector<Record>& records) {
  constexpr std::size_t kHead = offsetof(FILE_FULL_DIR_INFORMATION, FileName);
  std::vector<std::byte> out;
  std::size_t last = 0;
  for (const Record& r : records) {
    const std::size_t at = (out.size() + 7) & ~std::size_t{7};
    const std::size_t nameBytes = std::wcslen(r.name) * sizeof(wchar_t);
    out.resize(at + kHead + nameBytes);
    FILE_FULL_DIR_INFORMATION e{};
    e.LastWriteTime.QuadPart = r.written;
    e.EndOfFile.QuadPart = r.size;
    e.FileAttributes = r.attributes;
    e.FileNameLength = static_cast<ULONG>(nameBytes);
    e.EaSize = r.eaSize;
    std::memcpy(out.data() + at, &e, kHead);
    std::memcpy(out.data() + at + kHead, r.name, nameBytes);
    if (at != 0) {
      const ULONG next = static_cast<ULONG>(at - last);
      std::memcpy(out.data() + last + offsetof(FILE_FULL_DIR_INFORMATION, NextEntryOffset), &next, sizeof next);
    }
    last = at;
  }
  return out;
}

// What Wine never sends: junctions, directory and file symbolic links, and
// a cloud placeholder (a reparse point that is no link) among plain entries.
// Each keeps its attributes, tag and size; a link's time is left for an
// open of its target, every other entry's comes from the record.
TEST(ListingWindows, ReplyRecordsBecomeEntries) {
  constexpr std::uint32_t kDir = FILE_ATTRIBUTE_DIRECTORY;
  constexpr std::uint32_t kLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr std::uint32_t kCloudTag = 0x9000601A;
  constexpr std::int64_t kTicks = 133'000'000'000'000'000;  // 2022-06-15
  const std::int64_t unixNs = (kTicks - 116'444'736'000'000'000) * 100;
  const std::vector<Record> records = {
      {L".", kDir, 0, 0, kTicks},
      {L"..", kDir, 0, 0, kTicks},
      {L"Canción", kDir, 0, 0, kTicks},
      {L"enlace", kLink, kTagSymlink, 0, kTicks},
      {L"unión", kLink, kTagMountPoint, 0, kTicks},
      {L"nube", kLink, kCloudTag, 0, kTicks + 10},
      {L"datos.bin", FILE_ATTRIBUTE_ARCHIVE, 0, 5'000'000'000, kTicks},
      {L"atajo", FILE_ATTRIBUTE_REPARSE_POINT, kTagSymlink, 0, kTicks},
  };
  const std::vector<std::byte> reply = replyOf(records);
  Listing l;
  addReply(reply.data(), reply.size(), l);
  ASSERT_EQ(l.entries.size(), 6u);
  struct Want {
    const char* name;
    bool folder, linked;
    std::uint32_t tag;
    std::int64_t size, modified;
  } want[] = {
      {"Canción", true, false, 0, 0, unixNs},
      {"enlace", true, true, kTagSymlink, 0, kUnknownTime},
      {"unión", true, true, kTagMountPoint, 0, kUnknownTime},
      {"nube", true, false, kCloudTag, 0, unixNs + 1000},
      {"datos.bin", false, false, 0, 5'000'000'000, unixNs},
      {"atajo", false, false, kTagSymlink, 0, kUnknownTime},
  };
  for (std::size_t i = 0; i < l.entries.size(); ++i) {
    const DirEntry& e = l.entries[i];
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(l.name(e), want[i].name);
    EXPECT_EQ(inspect(l, e).folder, want[i].folder);
    EXPECT_EQ(inspect(l, e).linked, want[i].linked);
    EXPECT_EQ(e.reparseTag, want[i].tag);
    EXPECT_EQ(e.size, want[i].size);
    EXPECT_EQ(e.modified, want[i].modified);
  }
  EXPECT_TRUE(isFileSymlink(l.entries[5]));
}

// A folder's replies as the system hands them out, one per read, then the
// status of the read after the last. What a broken network link or a bad
// sector does to a listing, which Wine cannot show: a read that fails after
// some entries came leaves those entries for the walk, and the folder among
// those that could not be read.
TEST(ListingWindows, ReadThatFailsPartWayLeavesWhatCameBefore) {
  constexpr long kNoMoreFiles = static_cast<long>(0x80000006);
  constexpr long kNetworkError = static_cast<long>(0xC00000C4);  // STATUS_UNEXPECTED_NETWORK_ERROR
  constexpr long kAccessDenied = static_cast<long>(0xC0000022);
  constexpr std::uint32_t kDir = FILE_ATTRIBUTE_DIRECTORY;
  const std::vector<std::byte> first =
      replyOf({{L".", kDir, 0, 0, 0}, {L"..", kDir, 0, 0, 0}, {L"uno", kDir, 0, 0, 0}});
  const std::vector<std::byte> second = replyOf({{L"dos", kDir, 0, 0, 0}});
  const std::vector<std::byte> dots = replyOf({{L".", kDir, 0, 0, 0}, {L"..", kDir, 0, 0, 0}});
  struct Case {
    const char* name;
    std::vector<const std::vector<std::byte>*> replies;
    long last;
    Folder::Status want;
    std::vector<std::string> names;
  } cases[] = {
      {"whole", {&first, &second}, kNoMoreFiles, Folder::Status::Listed, {"uno", "dos"}},
      {"broken after two replies", {&first, &second}, kNetworkError, Folder::Status::Broken, {"uno", "dos"}},
      {"broken after one", {&first}, kNetworkError, Folder::Status::Broken, {"uno"}},
      {"refused at once", {}, kAccessDenied, Folder::Status::Failed, {}},
      {"broken before any entry but the dots", {&dots}, kNetworkError, Folder::Status::Failed, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t next = 0;
    Listing l;
    const Folder::Status got = readReplies(
        [&](std::byte* buffer, std::size_t size, std::size_t& bytes) {
          if (next == c.replies.size()) return c.last;
          const std::vector<std::byte>& r = *c.replies[next++];
          EXPECT_LE(r.size(), size);
          std::memcpy(buffer, r.data(), r.size());
          bytes = r.size();
          return 0L;
        },
        l);
    EXPECT_EQ(got, c.want);
    std::vector<std::string> names;
    for (const DirEntry& e : l.entries) names.emplace_back(l.name(e));
    EXPECT_EQ(names, c.names);
  }
}

// The statuses of an open that say the folder is no longer there (Win32 says
// "not found" or "path not found" for the first two, "access denied" for a
// folder being deleted) against those of a folder that is there but cannot
// be read. A removed folder and a file in a folder's place go through the
// real open under Wine too (Listing.FolderGoneSinceItsParentWasListedIsNoFailure
// in walk_test.cpp); the other statuses only Windows sends.
TEST(ListingWindows, VanishedFoldersAreToldFromUnreadableOnes) {
  struct Case {
    std::uint32_t status;
    bool vanished;
  } cases[] = {
      {0xC0000034, true},   // STATUS_OBJECT_NAME_NOT_FOUND
      {0xC000003A, true},   // STATUS_OBJECT_PATH_NOT_FOUND
      {0xC0000103, true},   // STATUS_NOT_A_DIRECTORY
      {0xC0000056, true},   // STATUS_DELETE_PENDING
      {0xC0000022, false},  // STATUS_ACCESS_DENIED
      {0xC0000043, false},  // STATUS_SHARING_VIOLATION
      {0xC00000BE, false},  // STATUS_BAD_NETWORK_PATH
      {0xC00000CC, false},  // STATUS_BAD_NETWORK_NAME
      {0xC00000B5, false},  // STATUS_IO_TIMEOUT
      {0xC0000033, false},  // STATUS_OBJECT_NAME_INVALID
      {0xC0000185, false},  // STATUS_IO_DEVICE_ERROR
  };
  for (const Case& c : cases) EXPECT_EQ(vanished(static_cast<long>(c.status)), c.vanished) << std::hex << c.status;
}

// Times beyond what nanoseconds since 1970 can count stay on their side.
TEST(ListingWindows, FarTimesAreHeldInRange) {
  constexpr std::int64_t kEpoch = 116'444'736'000'000'000;
  EXPECT_EQ(fromFileTime(kEpoch), 0);
  EXPECT_EQ(fromFileTime(kEpoch + 1), 100);
  const std::int64_t first = fromFileTime(0);  // 1601, a zeroed time
  EXPECT_NE(first, kUnknownTime);
  EXPECT_LT(first, fromFileTime(kEpoch - 1));
  const std::int64_t last = fromFileTime(INT64_MAX);
  EXPECT_EQ(last, fromFileTime(kEpoch + 100'000'000'000'000'000));  // 2286 and 30828 alike
  EXPECT_GT(last, fromFileTime(kEpoch + 70'000'000'000'000'000));   // 2191
}

// The time a listing gives is the one an open of the folder reads, so a
// period needs no second open.
TEST(ListingWindows, ListedTimeIsTheFolderOwn) {
  TempDir t;
  using std::chrono::seconds;
  const std::chrono::system_clock::time_point times[] = {
      std::chrono::system_clock::time_point(seconds(1'700'000'000)),
      std::chrono::system_clock::time_point(seconds(1'600'000'123)),
  };
  t.mkdir("root/uno");
  // A trailing dot, which only the literal \\?\ form keeps.
  const std::string dotted = "\\\\?\\" + t.at("root/dos.");
  ASSERT_TRUE(CreateDirectoryW(base::ToUtf16(dotted).c_str(), nullptr));
  ASSERT_TRUE(testutil::SetModTime(t.at("root/uno"), times[0]));
  ASSERT_TRUE(testutil::SetModTime(dotted, times[1]));

  Pending root(t.at("root"), true);
  Listing l;
  Folder f;
  ASSERT_EQ(f.list(root, l, false), Folder::Status::Listed);
  ASSERT_EQ(l.entries.size(), 2u);
  for (const DirEntry& e : l.entries) {
    const std::string path = t.at("root/" + std::string(l.name(e)));
    SCOPED_TRACE(path);
    const auto opened = platform::ModTime(path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(e.modified, opened->time_since_epoch().count());
    // The subfolder carries its time on, for its own report in project mode.
    Pending child = f.child(root, e, path, static_cast<std::uint32_t>(path.size() - e.nameSize));
    EXPECT_EQ(child.modified, e.modified);
    Listing inner;
    EXPECT_EQ(Folder().list(child, inner, false), Folder::Status::Listed);
    EXPECT_TRUE(inner.entries.empty());
  }
  RemoveDirectoryW(base::ToUtf16(dotted).c_str());
}

TEST(ListingWindows, MissingFolderFailsAndAnEmptyOneIsListed) {
  TempDir t;
  t.mkdir("vacia");
  Listing l;
  Pending missing(t.at("no-existe"), true);
  EXPECT_EQ(Folder().list(missing, l, false), Folder::Status::Failed);
  Pending file(t.write("archivo.txt", "x"), true);
  EXPECT_EQ(Folder().list(file, l, false), Folder::Status::Failed);
  Pending empty(t.at("vacia"), true);
  EXPECT_EQ(Folder().list(empty, l, false), Folder::Status::Listed);
  EXPECT_TRUE(l.entries.empty());
}

}  // namespace
}  // namespace search
