// Reading a suite state's definition: keys match the fields without regard
// to case and unknown keys are ignored. Every suite state has Type, End and
// Next; fill reads the state's own keys. Stateless.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "base/jsonio/json_parse.h"
#include "base/jsonio/json_reader.h"
#include "vytrig/transitions/workflow/state.h"

namespace vytrig::state {

template <typename S>
base::Result<workflow::StatePtr> DecodeState(
    std::string_view json, const std::function<void(base::jsonio::Reader&, const nlohmann::json&, S&)>& fill = {}) {
  auto obj = base::jsonio::Parse(json);
  if (!obj) return base::Fail(obj.error());
  auto state = std::make_shared<S>();
  base::jsonio::Reader r;
  r.Text(*obj, "Type", state->Type);
  r.Bool(*obj, "End", state->End);
  r.Text(*obj, "Next", state->Next);
  if (fill) fill(r, *obj, *state);
  if (auto s = r.Done(); !s) return base::Fail(s.error());
  return state;
}

}  // namespace vytrig::state
