// The rename under writeFileAtomic and the creation of the preferences file
// on Windows. Real Windows fails a rename now and then while another program
// holds the source or the target open without delete sharing (an antivirus
// scanning a file just written, the search indexer, a sync agent, another
// instance of quelvo reading the list); such holds last milliseconds, so
// the rename is tried again for about a second.
#pragma once

#include <windows.h>

namespace pathutil::sys {

// The rename itself, MoveFileExW unless a test puts a stand-in there to
// give the failures Wine never produces.
using MoveFileFn = BOOL(WINAPI*)(LPCWSTR from, LPCWSTR to, DWORD flags);
extern MoveFileFn moveFileEx;

// Whether a rename that failed with `code` may work a moment later.
bool transientRenameError(DWORD code);

// moveFileEx(from, to, flags), tried again after short sleeps for about a
// second while it fails with a transient error. ERROR_SUCCESS or the last
// failure's code.
DWORD moveFileRetrying(const wchar_t* from, const wchar_t* to, DWORD flags);

}  // namespace pathutil::sys
