// The parts of the Windows listing that tests reach below the system call:
// what Wine never sends (junctions, symbolic links, their reparse tags, a
// directory read that fails part-way, the statuses of a folder that has
// vanished) is fed to them as real Windows sends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "search/listing.h"

namespace search {

// The size of each directory read: a folder of a few hundred entries comes
// in one reply, followed by the one that says there are no more.
inline constexpr std::size_t kListReplyBytes = 64 * 1024;

// Adds the entries of one reply of FileFullDirectoryInformation (records of
// FILE_FULL_DIR_INFORMATION chained by NextEntryOffset, `bytes` long) to
// `out`, without "." and "..".
void addReply(const std::byte* reply, std::size_t bytes, Listing& out);

// One directory read into `buffer`, at most `size` bytes: the system's
// status (an NTSTATUS), and the length of the reply in `bytes`.
using ReplyReader = std::function<long(std::byte* buffer, std::size_t size, std::size_t& bytes)>;

// Reads replies with `read` into `out` until the folder has no more: Listed;
// Failed when a read fails before any entry came; Broken when one fails
// after some did (the entries read stay in `out`).
Folder::Status readReplies(const ReplyReader& read, Listing& out);

// Whether the status of a failed open says that the folder is no longer
// there (removed, renamed, replaced by a file, or being deleted), rather
// than that it could not be read.
bool vanished(long status);

// A FILETIME count (100 ns since 1601) as nanoseconds since 1970, held to
// what nanoseconds can count (1678 to 2262): a folder stamped 1601 (a zeroed
// time) or 3000 keeps its side of any period instead of wrapping around.
inline std::int64_t fromFileTime(std::int64_t ticks) {
  constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;
  constexpr std::int64_t kLast = INT64_MAX / 100;
  constexpr std::int64_t kFirst = (kUnknownTime + 100) / 100;  // kUnknownTime stays unused
  const std::int64_t since = ticks - kUnixEpochTicks;
  return (since > kLast ? kLast : since < kFirst ? kFirst : since) * 100;
}

}  // namespace search
