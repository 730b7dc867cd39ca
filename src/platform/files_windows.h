// What files.h adds on Windows: the one form in which paths reach the file
// API, and the rename that waits out a brief hold.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `path` in the form the Windows file API takes literally: \\?\C:\... or
// \\?\UNC\server\share\..., with every '/' turned into '\' and ".", ".." and
// doubled separators resolved lexically. The API then neither cuts the path
// at MAX_PATH nor normalises its names, which would drop a trailing dot or
// space of a folder's name ("twin." would name "twin"). A relative path is
// made absolute by the system first; a path that already names a namespace
// (\\?\, \\.\) is only converted. Every path of the program goes to the file
// API through this one rule.
std::wstring SystemPath(std::string_view path);

// The entries of the access list `dacl` that were set on the file itself,
// not handed down by its folder, in their order, as an access list of their
// own held by `buffer`; null (GetLastError) when one cannot be read. A
// replaced file hands them on (files_windows.cpp), which Wine cannot show:
// it keeps no list set on a file.
PACL OwnEntries(PACL dacl, std::vector<DWORD>& buffer);

// Real Windows fails a rename now and then while another program holds the
// source or the target open without delete sharing (an antivirus scanning a
// file just written, the search indexer, a sync agent, another instance of
// quelvo reading the list); such holds last milliseconds, so the rename is
// tried again for about a second.

// The rename itself, MoveFileExW unless a test puts a stand-in there to
// give the failures Wine never produces.
using MoveFileFn = BOOL(WINAPI*)(LPCWSTR from, LPCWSTR to, DWORD flags);
extern MoveFileFn moveFileEx;

// Whether a rename that failed with `code` may work a moment later.
bool TransientRenameError(DWORD code);

// moveFileEx(from, to, flags), tried again after short sleeps for about a
// second while it fails with a transient error. ERROR_SUCCESS or the last
// failure's code.
DWORD MoveFileRetrying(const wchar_t* from, const wchar_t* to, DWORD flags);

}  // namespace platform
