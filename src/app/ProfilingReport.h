// The profiling report: a one-line stage breakdown for the window title and the
// multi-line report printed and written to profiling-report.txt. It only formats the
// telemetry it is handed; measuring belongs to the render pipeline.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "app/RegionalFormat.h"
#include "rendering/AdaptiveQuality.h"
#include "rendering/StageTiming.h"

namespace Orvanti {

// A snapshot of what the report prints, taken from the host's main pipeline.
struct ProfilingInput {
    int Width = 0;
    int Height = 0;
    float Fps = 0.0f;
    bool UseSimd = true;
    bool UseParallel = true;
    int LogicalProcessors = 1;
    Rendering::AdaptiveQuality Quality;
    std::span<const Rendering::StageTiming> Stages;  // one per PipelineStage, Clear..Present
    std::span<const Rendering::StageTiming> Sources; // one per SourceEffectKind 0..34
};

class ProfilingReport {
public:
    // "clr 0.4 src 12.1 ... prs 1.1", one decimal.
    static std::string FormatStageBreakdown(std::span<const Rendering::StageTiming> stages,
                                            char decimalSeparator = RegionalDecimalSeparator());
    // Every line ends in CR LF.
    static std::string FormatProfilingReport(const ProfilingInput& input,
                                             char decimalSeparator = RegionalDecimalSeparator());
    // Writes the report (UTF-8, no BOM, replacing the file); no path means beside the
    // executable. Returns the path written, or none after printing the failure line.
    static std::optional<std::string> WriteProfilingReport(const ProfilingInput& input,
                                                           const std::optional<std::string>& path);
    static std::string DefaultReportPath();
};

} // namespace Orvanti
