// The run settings as a file kind: reading copies the process-wide run
// settings, writing stores them, removing puts back the defaults; nothing
// touches the disk. Made for one request; not shared between threads.
#pragma once

#include <memory>

#include "karrowind-gui/config/file/internal/json_file.h"
#include "karrowind-gui/vytArgs/vyt_args.h"

namespace karrowind::config::file::args {

class File : public internal::File {
 public:
  vytargs::Args& Get() { return data_; }
  base::Status Read() override {
    data_ = vytargs::Get();
    return {};
  }
  base::Status Write() override {
    vytargs::Set(data_);
    return {};
  }
  base::Status Remove() override {
    data_ = vytargs::NewVytArgs();
    vytargs::Set(data_);
    return {};
  }

 private:
  vytargs::Args data_;
};

inline std::unique_ptr<File> NewFile() { return std::make_unique<File>(); }

}  // namespace karrowind::config::file::args
