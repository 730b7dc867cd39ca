// Folder sizes: total logical file bytes, file count and unreadable folders
// of whole subtrees, measured concurrently by one set of worker threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/cancel.h"

namespace search {

struct SizeInfo {
  std::int64_t Bytes = 0;
  std::int64_t Files = 0;
  std::int64_t Denied = 0;  // folders of the subtree (the measured one included) that could not be listed

  bool operator==(const SizeInfo&) const = default;
};

// Dropping a Sizer cancels what it still measures and waits for every one of
// its threads.
class Sizer {
 public:
  virtual ~Sizer() = default;
  // Starts measuring one folder and returns at once.
  virtual void Add(const std::string& path) = 0;
  // Waits for every measurement; one SizeInfo per Add, in Add order. Once
  // the sizer's token is cancelled it returns at once, with what was counted
  // so far.
  virtual std::vector<SizeInfo> Wait() = 0;
};

std::unique_ptr<Sizer> NewSizer(const base::CancelToken& token);

SizeInfo Size(const base::CancelToken& token, const std::string& path);

}  // namespace search
