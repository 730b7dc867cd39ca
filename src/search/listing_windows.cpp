// Folder listing on Windows through the native calls beneath FindFirstFileExW,
// because each open, read and close is a kernel transition (tens of
// microseconds on NTFS, more under filter drivers):
//  - one open per folder (NtOpenFile), with FindFirstFileExW's access,
//    sharing and options, so what it could list can be listed and what it
//    was refused is refused;
//  - reads of 64 KiB (NtQueryDirectoryFile), so that most folders take one
//    read plus the one that says there are no more;
//  - attributes, reparse tag, size and modification time from the listing
//    itself: a period needs no second open of each folder.
// Every folder is opened by its \\?\ path (platform::SystemPath) as the NT
// name \??\...: the name goes to the system literally, so a trailing dot or
// space is kept ("twin." stays "twin.", not "twin"), and no path is cut at
// MAX_PATH.
//
// Opening a subfolder relative to its parent's handle (a root directory in
// the open's attributes, as openat on Linux) would spare NTFS the lookup of
// the path's upper folders, but it measured slower under Wine, which runs
// the tests (about 14 s against 12 s for 20,000 folders): the full path is
// kept until real Windows can show the gain.
#include "search/listing_windows.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/utf16.h"
#include "platform/files_windows.h"
#include "search/listing.h"

// ntdll exports it; MinGW's winternl.h does not declare it.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apcContext,
                                               PIO_STATUS_BLOCK io, PVOID info, ULONG length,
                                               FILE_INFORMATION_CLASS infoClass, BOOLEAN singleEntry,
                                               PUNICODE_STRING fileName, BOOLEAN restartScan);

namespace search {

namespace {

constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
// The first read of a folder without any entry, not even "." (a drive root).
constexpr NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
// STATUS_OBJECT_NAME_INVALID: a path that is no NT name at all.
constexpr NTSTATUS kNameInvalid = static_cast<NTSTATUS>(0xC0000033);

constexpr ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | SYNCHRONIZE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kListOptions = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;

// Opens the folder of the NT path `name`. Null on failure, with the
// system's status in `status`.
HANDLE openFolder(std::wstring_view name, NTSTATUS& status) {
  status = kNameInvalid;
  if (name.size() * sizeof(wchar_t) > 0xFFFE) return nullptr;  // longer than any NT name
  UNICODE_STRING u;
  u.Buffer = const_cast<wchar_t*>(name.data());
  u.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  u.MaximumLength = u.Length;
  OBJECT_ATTRIBUTES oa;
  InitializeObjectAttributes(&oa, &u, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  IO_STATUS_BLOCK io;
  HANDLE h = nullptr;
  status = NtOpenFile(&h, kListAccess, &oa, &io, kShareAll, kListOptions);
  return NT_SUCCESS(status) ? h : nullptr;
}

// The \\?\ form of the path is the NT name \??\... .
HANDLE openPath(const std::string& path, NTSTATUS& status) {
  std::wstring nt = platform::SystemPath(path);
  status = kNameInvalid;
  if (nt.size() < 4 || nt.compare(0, 4, L"\\\\?\\") != 0) return nullptr;
  nt[1] = L'?';
  return openFolder(nt, status);
}

}  // namespace

Folder::Status readReplies(const ReplyReader& read, Listing& out) {
  if (!out.raw) out.raw = std::make_unique<std::byte[]>(kListReplyBytes);
  for (;;) {
    std::size_t bytes = 0;
    const long st = read(out.raw.get(), kListReplyBytes, bytes);
    if (st == kNoMoreFiles || st == kNoSuchFile) return Folder::Status::Listed;
    if (st < 0) return out.entries.empty() ? Folder::Status::Failed : Folder::Status::Broken;
    addReply(out.raw.get(), bytes, out);
  }
}

bool vanished(long status) {
  switch (static_cast<std::uint32_t>(status)) {
    case 0xC0000034:  // STATUS_OBJECT_NAME_NOT_FOUND: removed or renamed
    case 0xC000003A:  // STATUS_OBJECT_PATH_NOT_FOUND: a folder above it was
    case 0xC0000103:  // STATUS_NOT_A_DIRECTORY: a file has taken its name
    case 0xC0000056:  // STATUS_DELETE_PENDING: removed, held open by some program
      return true;
    default: return false;
  }
}

void addReply(const std::byte* reply, std::size_t bytes, Listing& out) {
  constexpr std::size_t kHead = offsetof(FILE_FULL_DIR_INFORMATION, FileName);
  std::string name;
  for (std::size_t pos = 0; pos + kHead <= bytes;) {
    // The records are aligned for their fields (NextEntryOffset keeps them so).
    const auto* e = reinterpret_cast<const FILE_FULL_DIR_INFORMATION*>(reply + pos);
    const std::wstring_view n(e->FileName, e->FileNameLength / sizeof(wchar_t));
    if (pos + kHead + n.size() * sizeof(wchar_t) > bytes) break;
    if (n != L"." && n != L"..") {
      base::ToUtf8(n, name);
      const std::uint32_t attrs = e->FileAttributes;
      // For a reparse point the record's EaSize holds the reparse tag.
      const std::uint32_t tag = (attrs & FILE_ATTRIBUTE_REPARSE_POINT) ? e->EaSize : 0;
      // A link's own time is not its target's: that one needs an open.
      const bool link = (attrs & FILE_ATTRIBUTE_REPARSE_POINT) && (tag & kTagNameSurrogate);
      out.add(name, attrs, tag, e->EndOfFile.QuadPart, 0,
              link ? kUnknownTime : fromFileTime(e->LastWriteTime.QuadPart));
    }
    if (e->NextEntryOffset == 0) break;
    pos += e->NextEntryOffset;
  }
}

// No handle is kept for subfolders and no node is needed (links are never
// entered, so no loop can arise).
bool Dir::acquire() { return false; }
void Dir::release() {}

Folder::~Folder() {
  if (handle_ != -1) NtClose(reinterpret_cast<HANDLE>(handle_));
}

Folder::Status Folder::list(Pending& p, Listing& out, bool) {
  out.clear();
  if (p.path.empty()) return Status::Failed;
  NTSTATUS status;
  HANDLE h = openPath(p.path, status);
  if (h == nullptr) return !p.root && vanished(status) ? Status::Gone : Status::Failed;
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return readReplies(
      [h](std::byte* buffer, std::size_t size, std::size_t& bytes) {
        IO_STATUS_BLOCK io{};
        const NTSTATUS st = NtQueryDirectoryFile(h, nullptr, nullptr, nullptr, &io, buffer, static_cast<ULONG>(size),
                                                 FileFullDirectoryInformation, FALSE, nullptr, FALSE);
        bytes = io.Information;
        return static_cast<long>(st);
      },
      out);
}

Pending Folder::child(const Pending& p, const DirEntry& e, std::string path, std::uint32_t nameAt) {
  Pending c;
  c.path = std::move(path);
  c.nameAt = nameAt;
  c.modified = e.modified;
  c.owner = p.owner;
  return c;
}

}  // namespace search
