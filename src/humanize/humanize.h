// Counts and byte sizes as short texts: "1,234", "1 carpeta", "1.5 KB".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace humanize {

std::string Int(std::int64_t n);
std::string Count(std::int64_t n, std::string_view singular, std::string_view plural);
std::string Bytes(std::int64_t size);

}  // namespace humanize
