// The rows of the results screen. The model is copied on every update, and a
// walk may bring a million rows, so copies share one append-only store: a
// copy holds the store and its own row count, appending to the newest copy
// adds to the shared store in amortised constant time, and only a copy that
// is no longer the newest (its count is behind the store's) copies its rows
// before it appends. Rows never move once stored (a deque), so a copy's rows
// stay valid while newer copies append.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "search/search.h"

namespace tui {

class RowList {
 public:
  RowList() = default;
  RowList(std::initializer_list<search::Result> rows) {
    for (const auto& r : rows) add(r);
  }

  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const search::Result& operator[](std::size_t i) const { return (*store_)[i]; }

  void clear() {
    store_.reset();
    n_ = 0;
  }

  void add(search::Result r) {
    own();
    store_->push_back(std::move(r));
    ++n_;
  }

  // A walk's batch is moved in, not copied.
  void append(std::vector<search::Result> rows) {
    append(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }

  template <class It>
  void append(It first, It last) {
    if (first == last) return;
    own();
    store_->insert(store_->end(), first, last);
    n_ = store_->size();
  }

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = search::Result;
    using difference_type = std::ptrdiff_t;
    using pointer = const search::Result*;
    using reference = const search::Result&;

    const_iterator() = default;
    const_iterator(const RowList* list, std::size_t i) : list_(list), i_(i) {}
    reference operator*() const { return (*list_)[i_]; }
    pointer operator->() const { return &(*list_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator t = *this;
      ++i_;
      return t;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const RowList* list_ = nullptr;
    std::size_t i_ = 0;
  };

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, n_}; }

 private:
  // Makes the shared store safe to append to from this copy.
  void own() {
    if (!store_) {
      store_ = std::make_shared<std::deque<search::Result>>();
    } else if (store_->size() != n_) {
      store_ = std::make_shared<std::deque<search::Result>>(store_->begin(),
                                                            store_->begin() + static_cast<std::ptrdiff_t>(n_));
    }
  }

  std::shared_ptr<std::deque<search::Result>> store_;
  std::size_t n_ = 0;
};

}  // namespace tui
