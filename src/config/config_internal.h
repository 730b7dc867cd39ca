// The readings and writings of the preferences and the recent-folders files
// apart from the files themselves, so that tests and fuzzers can hand them
// any text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "config/config.h"

namespace config {

// LoadFile's reading of the file's text, which `path` names in messages.
// Every text gives a Config or a Spanish message with its line and column.
base::Result<Config> decodeConfig(std::string_view text, const std::string& path);

// The file's text for `paths`: a two-space indented JSON array of strings
// written by base::AppendJsonString ("&", "<", ">" and the code points that
// could drive a terminal escaped, each byte that is not UTF-8 as \ufffd), and
// a final line feed.
std::string encodeRecent(const std::vector<std::string>& paths);

// The list stored in `text`, empty unless it is a JSON array of strings (in
// any layout, with any escapes). Bytes that are not UTF-8 and escapes of lone
// surrogates read as U+FFFD, so the other entries are never lost to them.
std::vector<std::string> decodeRecent(const std::string& text);

}  // namespace config
