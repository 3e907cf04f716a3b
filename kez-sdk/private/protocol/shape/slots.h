// The members that hold other records, lists and maps in generated records.
// A record member is a Ref<R>; lists and maps are values that are either
// absent or present (possibly empty). Records inside them are held through
// the record base, so one implementation of every container serves all
// record types and generated code instantiates nothing per record type.
// Like records, these are used by one thread at a time.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kez::protocol::shape {

class Record;

// A shared reference to a record of any type, or none.
class RecordRef {
 public:
  RecordRef() noexcept = default;
  RecordRef(std::nullptr_t) noexcept {}  // NOLINT: absent, as a null pointer
  explicit RecordRef(std::shared_ptr<Record> p) noexcept : p_(std::move(p)) {}

  explicit operator bool() const noexcept { return p_ != nullptr; }
  Record* base() const noexcept { return p_.get(); }
  void reset() noexcept { p_.reset(); }
  friend bool operator==(const RecordRef& r, std::nullptr_t) noexcept { return r.p_ == nullptr; }

 protected:
  std::shared_ptr<Record> p_;
};

// A shared reference to a record of type R, used like std::shared_ptr<R>.
template <typename R>
class Ref : public RecordRef {
 public:
  using element_type = R;
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}                                                // NOLINT
  Ref(std::shared_ptr<R> p) noexcept : RecordRef(std::shared_ptr<Record>(std::move(p))) {}  // NOLINT
  // The reference a base reference holds; the caller knows it is an R.
  static Ref FromBase(RecordRef r) noexcept { return Ref(std::move(r)); }

  R* get() const noexcept { return static_cast<R*>(p_.get()); }
  R* operator->() const noexcept { return get(); }
  R& operator*() const noexcept { return *get(); }
  std::shared_ptr<R> shared() const noexcept { return std::shared_ptr<R>(p_, get()); }
  operator std::shared_ptr<R>() const noexcept { return shared(); }  // NOLINT

 private:
  explicit Ref(RecordRef r) noexcept : RecordRef(std::move(r)) {}
};

namespace detail {

// A forward iterator over It that hands out Read::Of(*it) by value.
template <typename It, typename Read>
class ValueIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = decltype(Read::Of(*std::declval<It>()));
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = value_type;
  ValueIterator() = default;
  explicit ValueIterator(It it) : it_(it) {}
  value_type operator*() const { return Read::Of(*it_); }
  ValueIterator& operator++() {
    ++it_;
    return *this;
  }
  ValueIterator operator++(int) { return ValueIterator(it_++); }
  bool operator==(const ValueIterator& o) const { return it_ == o.it_; }

 private:
  It it_;
};

}  // namespace detail

// The storage of a list, shared by every list with the same element storage.
template <typename S>
class ListCore {
 public:
  bool Present() const noexcept { return present_; }
  explicit operator bool() const noexcept { return present_; }
  size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  // Absent again, with no elements.
  void Reset() noexcept {
    present_ = false;
    std::vector<S>().swap(items_);
  }
  // Present, keeping the elements.
  void MakePresent() noexcept { present_ = true; }
  std::vector<S>& Storage() noexcept { return items_; }
  const std::vector<S>& Storage() const noexcept { return items_; }

 protected:
  bool present_ = false;
  std::vector<S> items_;
};

// A list of E (the slot type of the elements): absent until made present.
template <typename E>
class List : public ListCore<E> {
 public:
  using value_type = E;
  List() = default;
  List(std::initializer_list<E> items) : List(std::vector<E>(items)) {}
  explicit List(std::vector<E> items) {
    this->present_ = true;
    this->items_ = std::move(items);
  }
  // A present list with no elements.
  static List Empty() { return List(std::vector<E>{}); }

  E& operator[](size_t i) { return this->items_[i]; }
  const E& operator[](size_t i) const { return this->items_[i]; }
  E& at(size_t i) { return this->items_.at(i); }
  const E& at(size_t i) const { return this->items_.at(i); }
  auto begin() noexcept { return this->items_.begin(); }
  auto end() noexcept { return this->items_.end(); }
  auto begin() const noexcept { return this->items_.begin(); }
  auto end() const noexcept { return this->items_.end(); }
  void push_back(E e) {
    this->present_ = true;
    this->items_.push_back(std::move(e));
  }
};

// A list of records of type R; elements are read as Ref<R> values.
template <typename R>
class List<Ref<R>> : public ListCore<RecordRef> {
 public:
  using value_type = Ref<R>;
  struct ReadRef {
    static Ref<R> Of(const RecordRef& r) { return Ref<R>::FromBase(r); }
  };
  using const_iterator = detail::ValueIterator<std::vector<RecordRef>::const_iterator, ReadRef>;

  List() = default;
  List(std::initializer_list<Ref<R>> items) {
    present_ = true;
    items_.assign(items.begin(), items.end());
  }
  static List Empty() {
    List l;
    l.present_ = true;
    return l;
  }

  Ref<R> operator[](size_t i) const { return Ref<R>::FromBase(items_[i]); }
  Ref<R> at(size_t i) const { return Ref<R>::FromBase(items_.at(i)); }
  void Set(size_t i, Ref<R> r) { items_.at(i) = std::move(r); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }
  void push_back(Ref<R> r) {
    present_ = true;
    items_.push_back(std::move(r));
  }
};

// The storage of a map with text keys (kept in ascending key order).
template <typename S>
class MapCore {
 public:
  bool Present() const noexcept { return present_; }
  explicit operator bool() const noexcept { return present_; }
  size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  bool contains(const std::string& key) const { return items_.count(key) != 0; }
  void Reset() noexcept {
    present_ = false;
    items_.clear();
  }
  void MakePresent() noexcept { present_ = true; }
  std::map<std::string, S>& Storage() noexcept { return items_; }
  const std::map<std::string, S>& Storage() const noexcept { return items_; }

 protected:
  bool present_ = false;
  std::map<std::string, S> items_;
};

// A map from text to E: absent until made present.
template <typename E>
class Map : public MapCore<E> {
 public:
  using mapped_type = E;
  Map() = default;
  Map(std::initializer_list<std::pair<const std::string, E>> items) {
    this->present_ = true;
    this->items_.insert(items.begin(), items.end());
  }
  static Map Empty() {
    Map m;
    m.present_ = true;
    return m;
  }

  // The value of the key, inserted absent when missing; makes the map present.
  E& operator[](const std::string& key) {
    this->present_ = true;
    return this->items_[key];
  }
  // The value of the key, nullptr when missing.
  const E* Find(const std::string& key) const {
    auto it = this->items_.find(key);
    return it == this->items_.end() ? nullptr : &it->second;
  }
  const E& at(const std::string& key) const { return this->items_.at(key); }
  auto begin() noexcept { return this->items_.begin(); }
  auto end() noexcept { return this->items_.end(); }
  auto begin() const noexcept { return this->items_.begin(); }
  auto end() const noexcept { return this->items_.end(); }
};

// A map from text to records of type R; values are read as Ref<R>.
template <typename R>
class Map<Ref<R>> : public MapCore<RecordRef> {
 public:
  using mapped_type = Ref<R>;
  struct ReadEntry {
    static std::pair<const std::string&, Ref<R>> Of(const std::pair<const std::string, RecordRef>& e) {
      return {e.first, Ref<R>::FromBase(e.second)};
    }
  };
  using const_iterator = detail::ValueIterator<std::map<std::string, RecordRef>::const_iterator, ReadEntry>;

  Map() = default;
  Map(std::initializer_list<std::pair<const std::string, Ref<R>>> items) {
    present_ = true;
    for (auto& [k, v] : items) items_[k] = v;
  }
  static Map Empty() {
    Map m;
    m.present_ = true;
    return m;
  }

  // The record of the key; null when missing.
  Ref<R> Get(const std::string& key) const {
    auto it = items_.find(key);
    return it == items_.end() ? Ref<R>() : Ref<R>::FromBase(it->second);
  }
  // Sets the key's record; makes the map present.
  void Put(const std::string& key, Ref<R> r) {
    present_ = true;
    items_[key] = std::move(r);
  }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }
};

}  // namespace kez::protocol::shape
