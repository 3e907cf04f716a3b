// What every configuration block offers: its form record (decoded from and
// encoded for the browser), the file kinds it edits, the mapping between
// its files' records and the form, and a validation with one message per
// form field. A block is made for one request and not shared.
#pragma once

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "base/result/result.h"
#include "karrowind-gui/config/file/file_set.h"
#include "karrowind-gui/config/file/internal/codec.h"

namespace karrowind::config::block {

using Json = file::internal::Json;

struct Validation {
  Json Errors;  // the block's error record
  bool Valid = false;
};

class Block {
 public:
  virtual ~Block() = default;
  // Fills the form from the browser's JSON; unknown keys are ignored.
  virtual base::Status DecodeData(const nlohmann::json& doc) = 0;
  virtual Json EncodeData() const = 0;
  virtual std::vector<file::Type> Files() const = 0;
  // Use only the files of the block's own kinds.
  virtual void FromFiles(file::Files& files) = 0;
  virtual void ToFiles(file::Files& files) = 0;
  virtual Validation Validate() const = 0;
};

// True when every message of the record, nested records and lists
// included, is empty.
bool AllMessagesEmpty(const Json& errors);

// The form handling shared by every block over its form record D.
template <class D>
class BlockOf : public Block {
 public:
  base::Status DecodeData(const nlohmann::json& doc) override { return file::internal::Decode(doc, data_); }
  Json EncodeData() const override { return file::internal::Encode(data_); }
  D& Data() { return data_; }
  const D& Data() const { return data_; }

 protected:
  template <class E>
  static Validation Result(const E& errors) {
    Json j = file::internal::Encode(errors);
    bool valid = AllMessagesEmpty(j);
    return Validation{std::move(j), valid};
  }
  D data_;
};

}  // namespace karrowind::config::block
