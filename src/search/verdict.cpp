// The walk's decision on single folders: the way from the root down to each
// folder, taken one name at a time with the walker's own tests.
#include "search/verdict.h"

#include <map>
#include <unordered_set>
#include <utility>

#include "base/path.h"
#include "search/listing.h"
#include "search/probe.h"
#include "search/projects.h"
#include "search/rules.h"

namespace search {

namespace {

// The names of `path` below `root`: none when `path` does not lie below it
// (volumes and names compared by the platform's rule for the same folder),
// or when a name on the way is "." or "..", which no walk spells out.
// Doubled separators are no names.
std::optional<std::vector<std::string_view>> namesBelow(std::string_view root, std::string_view path) {
  auto split = [](std::string_view p, std::vector<std::string_view>& names) {
    const std::size_t volume = base::path::RootLength(p);
    std::size_t from = volume;
    for (std::size_t i = volume; i <= p.size(); ++i) {
      if (i < p.size() && !base::path::IsSeparator(p[i])) continue;
      if (i > from) names.push_back(p.substr(from, i - from));
      from = i + 1;
    }
    return p.substr(0, volume);
  };
  std::vector<std::string_view> rootNames, names;
  const std::string_view rootVolume = split(root, rootNames);
  const std::string_view volume = split(path, names);
  if (rootVolume.empty() || volume.empty() || !base::path::SameFolder(rootVolume, volume)) return std::nullopt;
  if (names.size() <= rootNames.size()) return std::nullopt;
  for (std::size_t i = 0; i < rootNames.size(); ++i) {
    if (base::path::CaseKey(rootNames[i]) != base::path::CaseKey(names[i])) return std::nullopt;
  }
  names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(rootNames.size()));
  for (std::string_view n : names) {
    if (n == "." || n == "..") return std::nullopt;
  }
  return names;
}

class Judge {
 public:
  explicit Judge(const Options& opts) : rules_(opts) {}

  std::optional<Result> verdict(const std::string& path) {
    const Options& o = rules_.options();
    const auto names = namesBelow(o.Root, path);
    if (!names) return std::nullopt;
    if (!start_) start_ = probeStart(o.Root);
    if (!start_->found) return std::nullopt;
    // The folders entered so far, for the walk's test of a folder met again
    // below itself.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> entered;
    if (start_->device || start_->inode) entered.emplace_back(start_->device, start_->inode);

    std::string dir = o.Root;
    for (std::size_t i = 0; i < names->size(); ++i) {
      const bool last = i + 1 == names->size();
      const Probe& p = probe(dir, (*names)[i]);
      if (!p.found) return std::nullopt;
      // The entry as the listing of `dir` would hold it.
      Listing one;
      one.add(p.name, p.attributes, p.reparseTag, 0, p.inode, p.modified);
      const DirEntry& e = one.entries.front();
      const EntryKind kind = inspect(one, e);
      const std::string* folded = nullptr;
      if (!rules_.admits(kind, p.name, buffer_, folded)) return std::nullopt;
      std::string child = base::path::Join(dir, p.name);
      if (!o.Projects) {
        const bool reported = rules_.accepts(child, p.name, folded, e.modified);
        if (last) return reported ? std::optional<Result>(Result{std::move(child), {}}) : std::nullopt;
        if (reported && o.Prune) return std::nullopt;
      }
      // A link is never entered, so in project mode never listed either.
      if (kind.linked) return std::nullopt;
      if (p.device || p.inode) {
        const std::pair id(p.device, p.inode);
        for (const auto& above : entered) {
          if (above == id) return std::nullopt;
        }
        entered.push_back(id);
      }
      if (o.Projects) {
        const std::optional<std::string>& label = projectLabel(child);
        if (!label) return std::nullopt;  // the walk could not list it
        if (last) {
          if (label->empty() || !rules_.accepts(child, p.name, nullptr, e.modified)) return std::nullopt;
          return Result{std::move(child), *label};
        }
        if (!label->empty()) return std::nullopt;  // a project folder is not entered
      }
      dir = std::move(child);
    }
    return std::nullopt;  // not reached: the loop returns at the last name
  }

 private:
  const Probe& probe(const std::string& dir, std::string_view name) {
    std::string key = base::path::Join(dir, name);
    auto it = probes_.find(key);
    if (it == probes_.end()) it = probes_.emplace(std::move(key), probeEntry(dir, name)).first;
    return it->second;
  }

  // The project label of the folder at `path` from its listing (empty for
  // a plain folder); none when it cannot be listed.
  const std::optional<std::string>& projectLabel(const std::string& path) {
    auto it = labels_.find(path);
    if (it != labels_.end()) return it->second;
    Folder folder;
    Pending at(path, true);
    Listing listing;
    std::optional<std::string> label;
    switch (folder.list(at, listing, false)) {
      case Folder::Status::Listed:
      case Folder::Status::Broken: label = detectProject(listing, buffer_); break;
      default: break;
    }
    return labels_.emplace(path, std::move(label)).first->second;
  }

  const Rules rules_;
  std::optional<Probe> start_;
  std::map<std::string, Probe> probes_;
  std::map<std::string, std::optional<std::string>> labels_;
  std::string buffer_;
};

}  // namespace

std::optional<Result> WouldReport(const Options& opts, const std::string& path) { return Judge(opts).verdict(path); }

std::vector<Result> WouldReportAll(const base::CancelToken& token, const Options& opts,
                                   const std::vector<std::string>& paths) {
  Judge judge(opts);
  std::vector<Result> out;
  std::unordered_set<std::string> seen;
  for (const std::string& path : paths) {
    if (token.cancelled()) break;
    std::optional<Result> r = judge.verdict(path);
    if (r && seen.insert(base::path::FolderKey(r->Path)).second) out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace search
