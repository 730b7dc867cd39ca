#include "search/projects.h"

#include <cstdint>
#include <span>

#include "base/text.h"

namespace search {

namespace {

// The kinds found in one folder are a mask, bit i for row i.
using KindMask = std::uint32_t;
static_assert(kProjectKindCount <= 32, "one bit of KindMask per kind of project");

struct Marker {
  std::string_view text;
  int kind;
};

// The table's names, or its extensions, as one flat list: the lookup runs
// for every entry of every folder listed in project mode.
template <auto Field>
constexpr std::size_t markerCount() {
  std::size_t n = 0;
  for (const ProjectKind& k : kProjectKinds)
    for (const char* s : k.*Field) n += s != nullptr ? 1 : 0;
  return n;
}

template <auto Field>
constexpr auto flatMarkers() {
  std::array<Marker, markerCount<Field>()> out{};
  std::size_t i = 0;
  for (std::size_t kind = 0; kind < kProjectKindCount; ++kind)
    for (const char* s : kProjectKinds[kind].*Field)
      if (s != nullptr) out[i++] = {s, static_cast<int>(kind)};
  return out;
}

constexpr auto kMarkerNames = flatMarkers<&ProjectKind::names>();
constexpr auto kMarkerExtensions = flatMarkers<&ProjectKind::extensions>();

// Every marker as the lookup compares it: lower case, each listed once, and
// an extension one full stop and what follows it.
constexpr bool wellFormed() {
  const std::span<const Marker> lists[] = {kMarkerNames, kMarkerExtensions};
  for (std::span<const Marker> list : lists) {
    for (const Marker& m : list) {
      if (m.text.empty()) return false;
      for (char c : m.text)
        if (c >= 'A' && c <= 'Z') return false;
      for (std::span<const Marker> other : lists)
        for (const Marker& o : other)
          if (&o != &m && o.text == m.text) return false;
    }
  }
  for (const Marker& m : kMarkerExtensions)
    if (m.text.empty() || m.text.front() != '.' || m.text.find('.', 1) != std::string_view::npos) return false;
  return true;
}
static_assert(wellFormed(), "a project marker is lower case, listed once, and an extension starts at its full stop");

constexpr KindMask kOnlyAlone = [] {
  KindMask mask = 0;
  for (std::size_t kind = 0; kind < kProjectKindCount; ++kind)
    if (kProjectKinds[kind].onlyAlone) mask |= KindMask{1} << kind;
  return mask;
}();

}  // namespace

int markerKind(std::string_view n) {
  for (const Marker& m : kMarkerNames)
    if (n == m.text) return m.kind;
  // Entry names hold no separator, so the extension runs from the last
  // full stop to the end.
  const auto dot = n.rfind('.');
  if (dot == std::string_view::npos) return -1;
  const std::string_view ext = n.substr(dot);
  for (const Marker& m : kMarkerExtensions)
    if (ext == m.text) return m.kind;
  return -1;
}

std::string detectProject(const Listing& listing, std::string& scratch) {
  KindMask mask = 0;
  for (const DirEntry& e : listing.entries) {
    base::LowerCaseInto(listing.name(e), scratch);  // accents stay
    const int kind = markerKind(scratch);
    if (kind >= 0) mask |= KindMask{1} << kind;
  }
  if ((mask & ~kOnlyAlone) != 0) mask &= ~kOnlyAlone;
  std::string label;
  for (std::size_t kind = 0; kind < kProjectKindCount; ++kind) {
    if (!(mask & (KindMask{1} << kind))) continue;
    if (!label.empty()) label += ", ";
    label += kProjectKinds[kind].label;
  }
  return label;
}

}  // namespace search
