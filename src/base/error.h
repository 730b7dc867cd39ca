// Errors are values. An Error carries its Spanish message and, when it wraps
// another error, that cause; the message already includes the cause's text
// (the "%s: %w" convention), the cause is kept so callers can identify it.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace base {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message);

  // An error whose message is `message` and whose cause is `cause`. The caller
  // writes the cause's text into `message` where the format has its %w.
  static Error Wrap(std::string message, const Error& cause);

  const std::string& message() const;
  bool empty() const { return node_ == nullptr; }
  // The error this one wraps; empty when it wraps none.
  Error cause() const;

  // True when `err` is `target` or wraps it somewhere in its cause chain.
  // Identity, not text: two errors with the same message are different.
  friend bool Is(const Error& err, const Error& target);

  friend bool operator==(const Error& a, const Error& b) { return a.node_ == b.node_; }

 private:
  struct Node {
    std::string message;
    std::shared_ptr<const Node> cause;
  };
  std::shared_ptr<const Node> node_;
};

template <class T>
using Result = std::expected<T, Error>;

// Shorthand for returning an error from a function that returns Result<T>.
inline std::unexpected<Error> Fail(std::string message) { return std::unexpected<Error>(Error(std::move(message))); }
inline std::unexpected<Error> Fail(Error err) { return std::unexpected<Error>(std::move(err)); }

}  // namespace base
