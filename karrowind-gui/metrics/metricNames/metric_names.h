// The names of the GUI's metrics and dimensions.
#pragma once

namespace karrowind::metrics::names {

inline constexpr char kRun[] = "vyt_ui_run";
inline constexpr char kFrontend[] = "vyt_ui_frontend";

inline constexpr char kMetricSource[] = "metric_source";
inline constexpr char kSourceBackend[] = "ui_backend";
inline constexpr char kSourceFrontend[] = "ui_frontend";

}  // namespace karrowind::metrics::names
