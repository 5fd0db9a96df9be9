/*
 * Checks the envelope and parameter-patching helpers of TimelineSequencer against tables of parsed
 * envelopes. Each case parses a JSON envelope with Env, turns clip-local seconds into progress
 * using the fixed clip length, and compares whether the envelope applies and what value it gives.
 * The oscillator cases also check the resting phase and the SKIP rest mode. The patching cases
 * check how one float reaches int, bool and float members of a params record, and ApplyEnvelopes
 * is then checked as the batch step built on these helpers.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <cmath>
#include <limits>

#include "core/json/TimelineJsonContext.h"
#include "support/TimelineTestSupport.h"

namespace TimelineEnvelopesTestFile {

using namespace TimelineTest;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::ParamsAs;

namespace {
// Parses the text and dereferences the read result without a check, so every case string must read
// as an envelope record.
EnvelopeData Env(const std::string& json) { return *ReadRecord<EnvelopeData>(json::parse(json)); }

constexpr float kClip = 10.0f; // clip length in seconds for every case below
} // namespace

// Values run from From to To over the resolved window, which defaults to 0 and 1 over the whole
// clip, and anchor and timeUnit names match in any letter case. For example, the span case with
// startT 1 and endT -1 resolves to a window of 1 s to 9 s. At 5 s that window is half way and
// gives 0.5, while at 0.5 s it has not started.
TEST(TimelineEnvelopesTest, WindowsAnchorsAndRamps) {
    struct Case {
        const char* envelope;
        float local;   // clip-local seconds
        bool applies;  // started and not skipped
        float value;   // when it applies
    } cases[] = {
        {R"({})", 2.5f, true, 0.25f},
        {R"({})", 10.0f, true, 1.0f},
        {R"({"timeUnit": "seconds", "startT": 2, "endT": 4})", 1.9f, false, 0},
        {R"({"timeUnit": "Seconds", "startT": 2, "endT": 4})", 3.0f, true, 0.5f},
        {R"({"timeUnit": "SECONDS", "startT": 2, "endT": 4})", 6.0f, true, 1.0f},
        {R"({"anchor": "End", "timeUnit": "Seconds", "startT": -2, "endT": 0})", 7.9f, false, 0},
        {R"({"anchor": "end", "timeUnit": "Seconds", "startT": -2, "endT": 0})", 9.0f, true, 0.5f},
        {R"({"anchor": "SPAN", "timeUnit": "Seconds", "startT": 1, "endT": -1})", 5.0f, true, 0.5f},
        {R"({"anchor": "span", "timeUnit": "Seconds", "startT": 1, "endT": -1})", 0.5f, false, 0},
        {R"({"anchor": "end", "startT": 0.5})", 9.99f, false, 0}, // start clamps to the clip end
        {R"({"from": 2, "to": 4, "curve": "EaseIn", "startT": 0.5, "endT": 0.5})", 6.0f, true, 4.0f},
        {R"({"from": 0, "to": 1, "curve": "bell", "curvePeak": 0.25})", 2.5f, true, 1.0f},
        {R"({"from": 0, "to": 1, "curve": "Bell"})", 7.5f, true, 0.5f},
    };
    for (const Case& c : cases) {
        const EnvelopeData e = Env(c.envelope);
        // Progress is a fraction of the clip, e.g. 2.5 s / 10 s = 0.25.
        const float p = c.local / kClip;
        // An envelope counts only when both checks agree. Past its window it still applies and
        // holds its end value: the case with a 2 s to 4 s window expects 1.0 at 6 s.
        const bool applies = TimelineSequencer::IsEnvelopeStarted(p, e, kClip) && !TimelineSequencer::IsEnvelopeSkipped(p, e, kClip);
        EXPECT_EQ(applies, c.applies) << c.envelope << " at " << c.local;
        if (c.applies) {
            // The value is checked only for applying cases. The EaseIn case has a zero-width
            // window at progress 0.5, so at 0.6 it is past the end and gives its To value of 4.
            EXPECT_NEAR(TimelineSequencer::EvaluateEnvelope(p, e, kClip), c.value, 1e-5f) << c.envelope;
        }
    }
    // With the End anchor, startT -2 in seconds is measured back from the 10 s clip end, so the
    // window starts at 8 s.
    const auto w = TimelineSequencer::ResolveEnvelopeWindow(Env(R"({"anchor": "End", "timeUnit": "Seconds", "startT": -2})"), kClip);
    EXPECT_EQ(w.Start, 8.0f);
    EXPECT_EQ(w.End, 10.0f); // 1 s past the end, clamped
    // A zero-length clip compares the progress with the unscaled start.
    EXPECT_TRUE(TimelineSequencer::IsEnvelopeStarted(1.0f, Env(R"({"startT": 0.5})"), 0.0f));
    // A zero-width window on a zero-length clip normalises to 1 once progress reaches it.
    EXPECT_EQ(TimelineSequencer::NormalizeEnvelopeT(1.0f, Env(R"({"startT": 0.5, "endT": 0.5})"), 0.0f), 1.0f);
}

// An oscillator runs for one period at the start of each repeatEvery interval and rests in
// between, and phaseSeconds shifts the time first. With phase 0.5, local 0.25 s becomes 0.75 s,
// inside the first period, so the phase is 0.75. With phase -0.5, local 0.25 s becomes -0.25 s and
// rests. A repeatEvery of 1 or less, or none, keeps the oscillator running, and at 4 s the 2 s to
// 4 s window case rests.
TEST(TimelineEnvelopesTest, OscillatorsRepeatRestAndShiftWithPhase) {
    struct Case {
        const char* envelope;
        float local;
        std::optional<float> phase; // none: resting
    } cases[] = {
        {R"({"periodSeconds": 1, "repeatEvery": 3})", 0.5f, 0.5f},
        {R"({"periodSeconds": 1, "repeatEvery": 3})", 1.5f, std::nullopt},
        {R"({"periodSeconds": 1, "repeatEvery": 3})", 2.9f, std::nullopt},
        {R"({"periodSeconds": 1, "repeatEvery": 3})", 3.25f, 0.25f},
        {R"({"periodSeconds": 1, "repeatEvery": 3})", 6.75f, 0.75f},
        {R"({"periodSeconds": 1, "repeatEvery": 3, "phaseSeconds": 0.5})", 0.25f, 0.75f},
        {R"({"periodSeconds": 1, "repeatEvery": 3, "phaseSeconds": 0.5})", 1.0f, std::nullopt},
        {R"({"periodSeconds": 1, "repeatEvery": 3, "phaseSeconds": 0.5})", 3.0f, 0.5f},
        {R"({"periodSeconds": 1, "repeatEvery": 3, "phaseSeconds": -0.5})", 0.25f, std::nullopt},
        {R"({"periodSeconds": 1, "repeatEvery": 3, "phaseSeconds": -0.5})", 1.25f, 0.75f},
        {R"({"periodSeconds": 1, "repeatEvery": 3, "phaseSeconds": -0.5})", 3.75f, 0.25f},
        {R"({"periodSeconds": 1, "repeatEvery": 1})", 1.5f, 0.5f},
        {R"({"periodSeconds": 1, "repeatEvery": 0})", 1.5f, 0.5f},
        {R"({"periodSeconds": 1, "repeatEvery": -3})", 1.5f, 0.5f},
        {R"({"periodSeconds": 2})", 3.0f, 0.5f},
        {R"({"periodSeconds": 1, "timeUnit": "Seconds", "startT": 2, "endT": 4})", 4.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        EnvelopeData e = Env(c.envelope);
        // From and To are forced after parsing so each expected value is 10 + 10 × phase, and a
        // resting oscillator gives From, 10.
        e.From = 10.0f;
        e.To = 20.0f;
        const float p = c.local / kClip;
        // The period is passed in by dereferencing the parsed field, which every case in the table
        // sets.
        const auto phase = TimelineSequencer::TryOscillatorPhase(p, e, kClip, *e.PeriodSeconds);
        ASSERT_EQ(phase.has_value(), c.phase.has_value()) << c.envelope << " at " << c.local;
        if (phase) {
            EXPECT_NEAR(*phase, *c.phase, 1e-5f) << c.envelope << " at " << c.local;
        }
        const float value = TimelineSequencer::EvaluateEnvelope(p, e, kClip);
        EXPECT_NEAR(value, c.phase ? 10.0f + 10.0f * *c.phase : 10.0f, 1e-4f);
        // With the default rest mode a resting oscillator is not skipped, only held at From.
        EXPECT_FALSE(TimelineSequencer::IsEnvelopeSkipped(p, e, kClip));
        // The rest mode name matches in any case, and with SKIP exactly the resting cases become
        // skipped.
        e.RestMode = "SKIP";
        EXPECT_EQ(TimelineSequencer::IsEnvelopeSkipped(p, e, kClip), !c.phase.has_value());
    }
}

// A float reaches an int member by rounding half to even (2.5 to 2, 3.5 to 4, -1.5 to -2),
// saturating at the int32 limits, with NaN becoming 0. A bool member becomes true from 0.5 upward.
// Names match members in any case. A name that matches nothing, such as FlowSpeed, or a string
// member such as text leaves the defaults Count 3, Enabled false, Speed 1 and Text none.
TEST(TimelineEnvelopesTest, PatchingRoundsIntsAndThresholdsBools) {
    const auto probe = MakeParams(ProbeEffectParams{});
    struct Case {
        const char* param;
        float value;
        int32_t count;
        bool enabled;
        float speed;
    } cases[] = {
        {"count", 2.5f, 2, false, 1},     {"Count", 3.5f, 4, false, 1},    {"count", -1.5f, -2, false, 1},
        {"count", 3e9f, INT32_MAX, false, 1}, {"count", -3e9f, INT32_MIN, false, 1},
        {"count", std::numeric_limits<float>::quiet_NaN(), 0, false, 1},
        {"enabled", 0.49f, 3, false, 1},  {"Enabled", 0.5f, 3, true, 1},   {"FlowSpeed", 9, 3, false, 1},
        {"Speed", 0.3f, 3, false, 0.3f},  {"speed", 0.3f, 3, false, 0.3f}, {"text", 4, 3, false, 1},
    };
    for (const Case& c : cases) {
        const auto patched = TimelineSequencer::PatchSingleParam(probe, c.param, c.value);
        ASSERT_NE(patched, probe) << c.param; // always a new record
        const auto& r = *ParamsAs<ProbeEffectParams>(patched);
        EXPECT_EQ(r.Count, c.count) << c.param << " " << c.value;
        EXPECT_EQ(r.Enabled, c.enabled) << c.param << " " << c.value;
        EXPECT_EQ(r.Speed, c.speed) << c.param;
        EXPECT_EQ(r.Text, "none");
    }
    // Concrete records (masks) patch the same way.
    Orvanti::Core::Effects::Params::BlobMaskParams mask;
    // The overload for a concrete record returns the patched record by value, and 6.5 rounds half
    // to even to 6.
    const auto patchedMask = TimelineSequencer::PatchSingleParam(mask, "Seed", 6.5f);
    EXPECT_EQ(patchedMask.Seed, 6);
    EXPECT_EQ(TimelineSequencer::PatchSingleParam(mask, "outlineAdditive", 1.0f).OutlineAdditive, true);
}

TEST(TimelineEnvelopesTest, ApplyEnvelopesBatchesAndSkipsWhatDoesNotApply) {
    const auto probe = MakeParams(ProbeEffectParams{});
    // None of these apply at progress 0.5: an opacity envelope, one aimed at a modifier, and one
    // that starts at progress 0.9.
    const std::vector<EnvelopeData> none = {Env(R"({"param": "opacity"})"), Env(R"({"param": "speed", "modifierId": "m"})"),
                                            Env(R"({"param": "speed", "startT": 0.9})")};
    EXPECT_EQ(TimelineSequencer::ApplyEnvelopes(probe, none, 0.5f, kClip), probe); // nothing applied: same record
    const std::vector<EnvelopeData> two = {Env(R"({"param": "speed", "from": 0, "to": 2})"),
                                           Env(R"({"param": "size", "from": 4, "to": 8})"),
                                           Env(R"({"param": "missing", "from": 4, "to": 8})")};
    // At progress 0.5 the speed envelope gives 0 + 0.5 × 2 = 1 and the size envelope 4 + 0.5 × 4 =
    // 6, while the envelope for a missing param is ignored.
    const auto patched = TimelineSequencer::ApplyEnvelopes(probe, two, 0.5f, kClip);
    const auto& r = *ParamsAs<ProbeEffectParams>(patched);
    EXPECT_EQ(r.Speed, 1.0f);
    EXPECT_EQ(r.Size, 6.0f);
    // A null params pointer passes through as null.
    EXPECT_EQ(TimelineSequencer::ApplyEnvelopes(nullptr, two, 0.5f, kClip), nullptr);
    // Curve names resolve in any letter case to the same curve as the core resolver.
    EXPECT_EQ(TimelineSequencer::ResolveCurve("EaseInOut"), Orvanti::Core::Curves::ResolveCurve("easeinout"));
}

} // namespace TimelineEnvelopesTestFile
