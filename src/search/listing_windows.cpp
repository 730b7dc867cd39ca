// Folder listing on Windows through the native calls beneath FindFirstFileExW,
// because each open, read and close is a kernel transition (tens of
// microseconds on NTFS, more under filter drivers) and the Win32 call cannot
// spare any of them:
//  - one open per folder, relative to the parent's still open handle
//    (NtOpenFile with a root directory, as openat on Linux), so that NTFS
//    resolves one name instead of the whole path from the drive root;
//  - reads of 64 KiB (NtQueryDirectoryFile), so that most folders take one
//    read plus the one that says there are no more;
//  - attributes, reparse tag, size and modification time from the listing
//    itself: a period needs no second open of each folder.
// Names go to the system literally, as in the \\?\ form (platform::SystemPath)
// that opens a starting folder: a trailing dot or space of a name is kept
// ("twin." stays "twin.", not "twin"), and no path is cut at MAX_PATH. The
// open, the sharing and the options are FindFirstFileExW's own, so what it
// could list can be listed and what it was refused is refused.
#include "search/listing_windows.h"

#include <windows.h>
#include <winternl.h>

#include <atomic>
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

constexpr ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | SYNCHRONIZE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kListOptions = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;

// Folders kept open for their children, across every walk and sizer of the
// process: the handles stay few whatever the number of workers, and a
// subfolder beyond the budget is opened by its full path instead.
constexpr int kKeptBudget = 256;
std::atomic<int> keptOpen{0};

// Opens the folder `name`: below the open folder `root`, or, with no root,
// an NT path. Null on failure.
HANDLE openFolder(HANDLE root, std::wstring_view name) {
  if (name.size() * sizeof(wchar_t) > 0xFFFE) return nullptr;  // longer than any NT name
  UNICODE_STRING u;
  u.Buffer = const_cast<wchar_t*>(name.data());
  u.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  u.MaximumLength = u.Length;
  OBJECT_ATTRIBUTES oa;
  InitializeObjectAttributes(&oa, &u, OBJ_CASE_INSENSITIVE, root, nullptr);
  IO_STATUS_BLOCK io;
  HANDLE h = nullptr;
  if (!NT_SUCCESS(NtOpenFile(&h, kListAccess, &oa, &io, kShareAll, kListOptions))) return nullptr;
  return h;
}

// A starting folder, or one whose parent's handle was not kept, by its full
// path: the \\?\ form of the path is the NT name \??\... .
HANDLE openPath(const std::string& path) {
  std::wstring nt = platform::SystemPath(path);
  if (nt.size() < 4 || nt.compare(0, 4, L"\\\\?\\") != 0) return nullptr;
  nt[1] = L'?';
  return openFolder(nullptr, nt);
}

// Reads every entry of the open folder `h` into `out`.
bool listOpen(HANDLE h, Listing& out) {
  if (!out.raw) out.raw = std::make_unique<std::byte[]>(kListReplyBytes);
  for (;;) {
    IO_STATUS_BLOCK io;
    const NTSTATUS st = NtQueryDirectoryFile(h, nullptr, nullptr, nullptr, &io, out.raw.get(), kListReplyBytes,
                                             FileFullDirectoryInformation, FALSE, nullptr, FALSE);
    if (st == kNoMoreFiles || st == kNoSuchFile) return true;
    // A listing that breaks off after some entries counts as read.
    if (!NT_SUCCESS(st)) return !out.entries.empty();
    addReply(out.raw.get(), io.Information, out);
  }
}

}  // namespace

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

bool Dir::acquire() {
  int n = uses.load(std::memory_order_relaxed);
  while (n > 0 && !uses.compare_exchange_weak(n, n + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
  }
  return n > 0;
}

void Dir::release() {
  if (uses.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  NtClose(reinterpret_cast<HANDLE>(handle));
  keptOpen.fetch_sub(1, std::memory_order_relaxed);
}

Dir::~Dir() = default;  // the last use closed the handle

Folder::~Folder() {
  if (node_ && node_->handle != -1) {
    node_->release();  // the lister's own use; the pending subfolders hold theirs
  } else if (handle_ != -1) {
    NtClose(reinterpret_cast<HANDLE>(handle_));
  }
}

Folder::Status Folder::list(Pending& p, Listing& out, bool) {
  out.clear();
  if (p.path.empty()) return Status::Failed;
  HANDLE h;
  if (p.usesHandle) {
    h = openFolder(reinterpret_cast<HANDLE>(p.parent->handle), base::ToUtf16(p.name()));
    p.drop();
  } else {
    h = openPath(p.path);
  }
  if (h == nullptr) return Status::Failed;
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return listOpen(h, out) ? Status::Listed : Status::Failed;
}

Pending Folder::child(const Pending& p, const DirEntry& e, std::string path, std::uint32_t nameAt) {
  if (!node_) {
    node_ = std::make_shared<Dir>(p.parent, std::string(p.name()));
    if (keptOpen.fetch_add(1, std::memory_order_relaxed) < kKeptBudget) {
      node_->handle = handle_;
      node_->uses.store(1, std::memory_order_relaxed);  // the lister's own
    } else {
      keptOpen.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  Pending c;
  c.parent = node_;
  c.path = std::move(path);
  c.nameAt = nameAt;
  c.modified = e.modified;
  c.owner = p.owner;
  if (node_->handle != -1) {
    node_->uses.fetch_add(1, std::memory_order_relaxed);
    c.usesHandle = true;
  }
  return c;
}

}  // namespace search
