// Execution records of runner processes with an index by state, over the
// installation's store. Each operation is one transaction; thread-safe.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/result/result.h"
#include "vytrig/persistentDatabase/dbReadWrite/database.h"

namespace vytrig::executiondb {

using Fields = std::map<std::string, std::string>;

class ExecutionDatabase {
 public:
  virtual ~ExecutionDatabase() = default;
  virtual base::Result<std::map<std::string, Fields>> GetExecutionsByState(const std::string& state) = 0;
  virtual base::Status InsertNewExecution(const std::string& executionId, const std::string& state) = 0;
  virtual base::Status UpdateExecution(const std::string& executionId, const std::optional<Fields>& assignments,
                                       bool heartbeat) = 0;
};

class ExecutionDb : public ExecutionDatabase {
 public:
  explicit ExecutionDb(dbreadwrite::Database db) : db_(std::move(db)) {}
  base::Result<std::map<std::string, Fields>> GetExecutionsByState(const std::string& state) override;
  base::Status InsertNewExecution(const std::string& executionId, const std::string& state) override;
  base::Status UpdateExecution(const std::string& executionId, const std::optional<Fields>& assignments,
                               bool heartbeat) override;

  // Milliseconds since the epoch; replaceable in tests.
  std::function<int64_t()> NowMs;

 private:
  std::string Now() const;
  dbreadwrite::Database db_;
};

}  // namespace vytrig::executiondb
