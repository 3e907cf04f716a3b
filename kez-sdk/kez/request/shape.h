// The base of operation input and output records.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kez::request {

// Base of operation input and output records, held type-erased.
class Shape {
 public:
  virtual ~Shape() = default;
  // A body of this kind of record, as the debug dump shows it: the values
  // of the members marked sensitive replaced by `mask`. Records that know
  // no such members, and bodies they cannot read, come back unchanged.
  virtual std::string MaskSensitive(std::string body, std::string_view mask) const {
    (void)mask;
    return body;
  }
};
using ShapePtr = std::shared_ptr<Shape>;

}  // namespace kez::request
