// The base of operation input and output records.
#pragma once

#include <memory>

namespace kez::request {

// Base of operation input and output records, held type-erased.
class Shape {
 public:
  virtual ~Shape() = default;
};
using ShapePtr = std::shared_ptr<Shape>;

}  // namespace kez::request
