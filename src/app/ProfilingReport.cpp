/*
 * Turns pipeline telemetry into text: a one-line stage breakdown, and a multi-line report with a
 * header, adaptive-quality figures, a stage table with a total row and a table of source effects
 * ordered by peak time. The report can also be written to a file. Timing spans shorter than
 * expected are read through TimingAt, so missing entries become default timings instead of reads
 * past the end. Every number goes through FormatFixed with the caller's decimal separator.
 */
#include "app/ProfilingReport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

#include "core/frame/SourceEffectKind.h"
#include "core/Numeric.h"
#include "core/Record.h"
#include "platform/ExecutablePath.h"

namespace Orvanti {

namespace {
using Rendering::StageTiming;

constexpr double kListedPeakMs = 0.01; // effects at or below this peak are noise
constexpr const char* kEol = "\r\n";

// A negative or too-large index gives a default-constructed StageTiming rather than reading past
// the span.
StageTiming TimingAt(std::span<const StageTiming> timings, int index) {
    return index >= 0 && index < static_cast<int>(timings.size()) ? timings[static_cast<size_t>(index)]
                                                                   : StageTiming{};
}

// Text longer than the width is never cut; the column simply grows and pushes the later columns
// right.
void PadRight(std::string& out, std::string_view text, size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}
void PadLeft(std::string& out, std::string_view text, size_t width) {
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

// "  <name> <ms> <peak>" with the name column `nameWidth` wide and both numbers in 10.
void TimingRow(std::string& out, std::string_view name, size_t nameWidth, double ms, double peakMs, char sep) {
    out += "  ";
    PadRight(out, name, nameWidth);
    out += ' ';
    // Numbers are right-aligned in 10 columns, so 2.5 with three decimals becomes five spaces
    // followed by "2.500".
    PadLeft(out, FormatFixed(ms, 3, sep), 10);
    out += ' ';
    PadLeft(out, FormatFixed(peakMs, 3, sep), 10);
    out += kEol;
}

const char* BoolText(bool v) { return v ? "True" : "False"; }
} // namespace

std::string ProfilingReport::FormatStageBreakdown(std::span<const StageTiming> stages, char sep) {
    // Labels are indexed by stage number and carry their own trailing space, so each item reads
    // like "src 12.1".
    static constexpr std::array<const char*, Rendering::kPipelineStageCount> kLabels = {
        "clr ", "src ", "mod ", "cmp ", "pfx ", "wf ", "cpy ", "prs "};
    std::string line;
    for (int i = 0; i < Rendering::kPipelineStageCount; ++i) {
        if (i > 0) line += ' ';
        line += kLabels[static_cast<size_t>(i)];
        // Stages the span lacks still print, using the default timing's value.
        line += FormatFixed(TimingAt(stages, i).Ms, 1, sep);
    }
    return line;
}

std::string ProfilingReport::FormatProfilingReport(const ProfilingInput& in, char sep) {
    using Core::Num::FormatInt;
    std::string out;
    out.reserve(2048);
    out += "=== Profiling @ " + FormatInt(in.Width) + "x" + FormatInt(in.Height) + " | FPS " +
           FormatFixed(in.Fps, 1, sep) + " | UseSimd=" + BoolText(in.UseSimd) +
           " UseParallel=" + BoolText(in.UseParallel) + " | cores=" + FormatInt(in.LogicalProcessors) +
           " ===" + kEol;
    const Rendering::AdaptiveQuality& q = in.Quality;
    out += "    AdaptiveQuality: smoothedMs=" + FormatFixed(q.SmoothedMs, 1, sep) + " (degrade>" +
           FormatFixed(q.DegradeMs, 0, sep) + "ms, floor@" + FormatFixed(q.FloorMs, 0, sep) +
           "ms) level=" + FormatFixed(q.Level, 2, sep) + " raymarch=" + FormatFixed(q.RaymarchQuality(), 2, sep) +
           " resScale=" + FormatFixed(q.ResolutionScale(), 2, sep) + kEol;

    out += "-- Stages --                  EMA ms     PEAK ms";
    out += kEol;
    double totalMs = 0.0, totalPeakMs = 0.0;
    // The EMA and peak columns are summed separately. The peak total adds per-stage peaks, which
    // need not come from the same frame.
    for (int i = 0; i < Rendering::kPipelineStageCount; ++i) {
        const StageTiming t = TimingAt(in.Stages, i);
        TimingRow(out, Core::Records::EnumName(static_cast<Rendering::PipelineStage>(i)), 15, t.Ms, t.PeakMs, sep);
        totalMs += t.Ms;
        totalPeakMs += t.PeakMs;
    }
    TimingRow(out, "TOTAL", 15, totalMs, totalPeakMs, sep);

    out += "-- Source effects (PEAK ms, >0.01, hoog->laag) --";
    out += kEol;
    out += "  ";
    PadRight(out, "effect", 18);
    out += ' ';
    PadLeft(out, "EMA ms", 10);
    out += ' ';
    PadLeft(out, "PEAK ms", 10);
    out += kEol;

    // The array is sized to the number of timed kinds and filled from the front, so count can
    // never pass its end.
    std::array<std::pair<int, StageTiming>, Rendering::kTimedSourceKinds> listed{};
    size_t count = 0;
    for (int kind = 0; kind < Rendering::kTimedSourceKinds; ++kind) {
        const StageTiming t = TimingAt(in.Sources, kind);
        if (t.PeakMs > kListedPeakMs) listed[count++] = {kind, t};
    }
    // stable_sort keeps kinds with equal peaks in enum order, and only the filled prefix is
    // sorted.
    std::stable_sort(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(count),
                     [](const auto& a, const auto& b) { return a.second.PeakMs > b.second.PeakMs; });
    for (size_t i = 0; i < count; ++i) {
        const auto& [kind, t] = listed[i];
        TimingRow(out, Core::Records::EnumName(static_cast<SourceEffectKind>(kind)), 18, t.Ms, t.PeakMs, sep);
    }
    return out;
}

std::string ProfilingReport::DefaultReportPath() {
    return (Platform::ExecutableDirectory() / "profiling-report.txt").string();
}

std::optional<std::string> ProfilingReport::WriteProfilingReport(const ProfilingInput& input,
                                                                 const std::optional<std::string>& path) {
    const std::string target = path ? *path : DefaultReportPath();
    const std::string text = FormatProfilingReport(input);
    // Binary mode writes the CR LF line ends byte for byte and replaces any existing file.
    std::FILE* file = std::fopen(target.c_str(), "wb");
    bool ok = file != nullptr;
    // errno is taken right after the failing call, before later calls can overwrite it.
    int error = ok ? 0 : errno;
    if (ok && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        ok = false;
        error = errno;
    }
    // fclose runs whenever the file opened, even after a failed write. Its failure is recorded
    // only if nothing failed earlier, so the first error is the one reported.
    if (file != nullptr && std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        std::cerr << "[profiling] kon rapport niet schrijven: " << target << ": " << std::strerror(error)
                  << std::endl;
        return std::nullopt;
    }
    return target;
}

} // namespace Orvanti
