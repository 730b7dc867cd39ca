// The steps of Resolve, apart so that tests can check them one by one.
#pragma once

#include <string>
#include <string_view>

namespace pathutil {

// `s` with a leading "~" (alone, or followed by a separator of the platform)
// replaced by the home folder (USERPROFILE on Windows, HOME elsewhere).
// Without a home folder the text is returned unchanged.
std::string expandHome(std::string_view s);

// `s` followed by a separator when it is a volume name only ("D:",
// "\\servidor\datos" on Windows), so that it names the volume's root; else `s`
// unchanged.
std::string rootOfVolume(std::string s);

}  // namespace pathutil
