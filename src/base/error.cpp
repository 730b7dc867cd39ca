#include "base/error.h"

namespace base {

Error::Error(std::string message) : node_(std::make_shared<const Node>(Node{std::move(message), nullptr})) {}

Error Error::Wrap(std::string message, const Error& cause) {
  Error err;
  err.node_ = std::make_shared<const Node>(Node{std::move(message), cause.node_});
  return err;
}

const std::string& Error::message() const {
  static const std::string kEmpty;
  return node_ ? node_->message : kEmpty;
}

Error Error::cause() const {
  Error err;
  if (node_) err.node_ = node_->cause;
  return err;
}

bool Is(const Error& err, const Error& target) {
  if (!target.node_) return false;
  for (const Error::Node* n = err.node_.get(); n; n = n->cause.get()) {
    if (n == target.node_.get()) return true;
  }
  return false;
}

}  // namespace base
