/*
 * Checks ProfilingReport on the report built from a ProfilingInput snapshot. It covers the full
 * text, the one-line stage breakdown, the decimal separator passed in, and writing the report to a
 * file. The Telemetry helper fills fixed display and quality values, plus timing arrays for stages
 * and source effects, each indexed by its enum value as {EMA ms, peak ms}. The expected strings
 * fix the exact layout: CRLF line ends, column widths, three decimals in the tables and one in the
 * header and breakdown. Source effects are listed only above a peak of 0.01, ordered from highest
 * peak down, with the timed kinds only.
 */
#include "app/ProfilingReport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/frame/SourceEffectKind.h"

namespace ProfilingReportTestFile {

using namespace Orvanti;
using Rendering::PipelineStage;
using Rendering::StageTiming;

namespace {
struct Telemetry {
    // One entry for each of the eight stages, which appear in the table in this index order, Clear
    // through Present.
    std::array<StageTiming, 8> Stages{};
    std::array<StageTiming, 42> Sources{}; // longer than the timed kinds on purpose

    ProfilingInput Input() const {
        ProfilingInput in;
        in.Width = 1280;
        in.Height = 720;
        // Printed with one decimal, 59.96 becomes "FPS 60.0".
        in.Fps = 59.96f;
        in.UseSimd = true;
        in.UseParallel = false;
        in.LogicalProcessors = 8;
        // 12.26 prints as 12.3. The report derives raymarch=0.50 and resScale=0.80 from the level
        // of 0.25, as the expected text shows.
        in.Quality.SmoothedMs = 12.26f;
        in.Quality.Level = 0.25f;
        in.Stages = Stages;
        in.Sources = Sources;
        return in;
    }
    // The enum value is the array index, and the pair is {EMA ms, peak ms}.
    void Stage(PipelineStage s, double ms, double peak) { Stages[static_cast<size_t>(s)] = {ms, peak}; }
    void Source(SourceEffectKind k, double ms, double peak) { Sources[static_cast<size_t>(k)] = {ms, peak}; }
};

std::string ReadFile(const std::filesystem::path& p) {
    // Binary mode reads the CRLF line ends back byte for byte.
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
} // namespace

TEST(ProfilingReportTest, LayoutWithStagesAndListedEffects) {
    Telemetry t;
    t.Stage(PipelineStage::Clear, 0.4, 0.5);
    t.Stage(PipelineStage::Source, 12.1234, 20.5);
    t.Stage(PipelineStage::Present, 1.0006, 1.5);
    t.Source(SourceEffectKind::Particles, 1.0, 0.0101);       // just above the threshold
    t.Source(SourceEffectKind::TestPattern, 1.0, 0.01);       // exactly at it: left out
    t.Source(SourceEffectKind::Tunnel, 3.0, 4.0);
    t.Source(SourceEffectKind::Text, 2.0, 6.0);
    t.Source(SourceEffectKind::ShaderToy, 0.02, 0.02);        // last timed kind
    t.Source(SourceEffectKind::TextureStudio, 9.0, 9.0);      // not a timed kind: never listed
    t.Source(SourceEffectKind::VoxelLandscape, 5.0, 0.0);     // no peak yet: left out

    // Stage values print with three decimals, so 12.1234 becomes 12.123 and 1.0006 becomes 1.001.
    // TOTAL sums each column: 0.4 + 12.1234 + 1.0006 = 13.524 and 0.5 + 20.5 + 1.5 = 22.500.
    // Sources are ordered by peak: Text 6, Tunnel 4, ShaderToy 0.02, then Particles at 0.0101,
    // which prints as 0.010.
    const std::string expected =
        "=== Profiling @ 1280x720 | FPS 60.0 | UseSimd=True UseParallel=False | cores=8 ===\r\n"
        "    AdaptiveQuality: smoothedMs=12.3 (degrade>100ms, floor@150ms) level=0.25 raymarch=0.50 resScale=0.80\r\n"
        "-- Stages --                  EMA ms     PEAK ms\r\n"
        "  Clear                0.400      0.500\r\n"
        "  Source              12.123     20.500\r\n"
        "  Modifiers            0.000      0.000\r\n"
        "  Composite            0.000      0.000\r\n"
        "  PostFx               0.000      0.000\r\n"
        "  WarpFeedback         0.000      0.000\r\n"
        "  Copy                 0.000      0.000\r\n"
        "  Present              1.001      1.500\r\n"
        "  TOTAL               13.524     22.500\r\n"
        "-- Source effects (PEAK ms, >0.01, hoog->laag) --\r\n"
        "  effect                 EMA ms    PEAK ms\r\n"
        "  Text                    2.000      6.000\r\n"
        "  Tunnel                  3.000      4.000\r\n"
        "  ShaderToy               0.020      0.020\r\n"
        "  Particles               1.000      0.010\r\n";
    // '.' is passed as the decimal separator.
    EXPECT_EQ(ProfilingReport::FormatProfilingReport(t.Input(), '.'), expected);
}

TEST(ProfilingReportTest, BeforeTheFirstFrameEverythingIsZeroAndNoEffectIsListed) {
    const Telemetry t;
    ProfilingInput in = t.Input();
    // An FPS of zero prints as 0.0.
    in.Fps = 0.0f;
    const std::string text = ProfilingReport::FormatProfilingReport(in, '.');
    EXPECT_NE(text.find("  TOTAL                0.000      0.000\r\n"), std::string::npos);
    const std::string tail = "-- Source effects (PEAK ms, >0.01, hoog->laag) --\r\n"
                             "  effect                 EMA ms    PEAK ms\r\n";
    ASSERT_GE(text.size(), tail.size());
    // With no source above the threshold, the report ends straight after the two header lines of
    // the source table.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // rfind with position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(text.rfind("=== Profiling @ 1280x720 | FPS 0.0 |", 0), 0u);
}

TEST(ProfilingReportTest, NumbersUseTheRegionalDecimalSeparatorWithoutGrouping) {
    Telemetry t;
    // 1234.5 tests that large numbers print with no thousands grouping.
    t.Stage(PipelineStage::Source, 1234.5, 2000.0);
    const std::string text = ProfilingReport::FormatProfilingReport(t.Input(), ',');
    EXPECT_NE(text.find("=== Profiling @ 1280x720 | FPS 60,0 |"), std::string::npos);
    EXPECT_NE(text.find("smoothedMs=12,3 (degrade>100ms, floor@150ms) level=0,25"), std::string::npos);
    // The column widens to fit the number and shows no grouping mark.
    EXPECT_NE(text.find("  Source            1234,500   2000,000\r\n"), std::string::npos);
    // The breakdown uses short stage names with one decimal each, in stage order.
    EXPECT_EQ(ProfilingReport::FormatStageBreakdown(t.Stages, ','),
              "clr 0,0 src 1234,5 mod 0,0 cmp 0,0 pfx 0,0 wf 0,0 cpy 0,0 prs 0,0");
}

TEST(ProfilingReportTest, StageBreakdownHasOneDecimalPerStage) {
    Telemetry t;
    // One decimal turns 0.44 into 0.4 and 12.06 into 12.1. The unset WarpFeedback shows 0.0, and
    // peaks play no part in the breakdown.
    t.Stage(PipelineStage::Clear, 0.44, 0);
    t.Stage(PipelineStage::Source, 12.06, 0);
    t.Stage(PipelineStage::Modifiers, 1.3, 0);
    t.Stage(PipelineStage::Composite, 0.8, 0);
    t.Stage(PipelineStage::PostFx, 0.5, 0);
    t.Stage(PipelineStage::Copy, 0.2, 0);
    t.Stage(PipelineStage::Present, 1.1, 0);
    EXPECT_EQ(ProfilingReport::FormatStageBreakdown(t.Stages, '.'),
              "clr 0.4 src 12.1 mod 1.3 cmp 0.8 pfx 0.5 wf 0.0 cpy 0.2 prs 1.1");
}

TEST(ProfilingReportTest, WriteReplacesTheFileAndReportsFailures) {
    // The random seed and the address of a local give the name that keeps this run's folder apart
    // from others.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tovrel-report-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + std::to_string(reinterpret_cast<uintptr_t>(&dir)));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "profiling-report.txt";
    {
        std::ofstream old(file, std::ios::binary);
        old << std::string(10000, '#'); // longer than the report: must not survive
    }
    Telemetry t;
    // On success, the write returns the path it wrote to.
    const auto written = ProfilingReport::WriteProfilingReport(t.Input(), file.string());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, file.string());
    // Called without a separator, the format must match the file byte for byte. The old, longer
    // content is gone, so the file was replaced and not overwritten in place.
    EXPECT_EQ(ReadFile(file), ProfilingReport::FormatProfilingReport(t.Input()));
    EXPECT_EQ(ReadFile(file).find('#'), std::string::npos);

    ::testing::internal::CaptureStderr();
    // The folder "missing" was never created, so the write fails. It then returns no value and
    // prints exactly one line to standard error.
    const auto failed = ProfilingReport::WriteProfilingReport(t.Input(), (dir / "missing" / "r.txt").string());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(err.rfind("[profiling] kon rapport niet schrijven: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    std::filesystem::remove_all(dir);

    // The default report path is profiling-report.txt in the folder of the player executable.
    EXPECT_EQ(std::filesystem::path(ProfilingReport::DefaultReportPath()).filename(), "profiling-report.txt");
    EXPECT_EQ(std::filesystem::path(ProfilingReport::DefaultReportPath()).parent_path(),
              std::filesystem::path(TOVREL_EXE_PATH).parent_path()); // tests sit beside the player
}

} // namespace ProfilingReportTestFile
