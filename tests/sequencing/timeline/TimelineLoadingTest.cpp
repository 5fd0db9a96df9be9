/*
 * Tests how a timeline JSON file becomes a TimelineSequencer. Each test writes scene files into a
 * fresh SceneFolder and then loads the root in one of two ways. LoadTimeline returns the sequencer
 * and collects warnings in a Recorder. LoadError returns the error text, or "<loaded>" when
 * loading succeeds. The tests cover $include shifting and overrides, nested includes, cycle
 * detection, loader errors, expansion caps, the timeOffset range, and Duration. They also cover
 * bad values inside params, envelope key filtering, $forEach copies, MergeJsonObjects, parsing of
 * effects, modifiers and blend modes, and how asset and audio paths are resolved.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "support/TimelineTestSupport.h"

namespace TimelineLoadingTestFile {

using namespace TimelineTest;
using Orvanti::Core::Effects::Params::ParamsAs;

namespace {
// One clip from 0 to 4 s with its own effect and opacity, so include lines can be seen to shift
// and resize the scene's own window while keeping its other members.
const std::string kOneClip = R"({"clips": [{"startTime": 0, "endTime": 4, "effect": "Tunnel", "opacity": 0.7}]})";
// Three back-to-back one-second clips. The first has no startTime and is expected at 0–1.
// Overrides that only work on one-clip scenes are tried against it.
const std::string kThreeClips = R"({"clips": [{"endTime": 1}, {"startTime": 1, "endTime": 2}, {"startTime": 2, "endTime": 3}]})";

// W1–W4 rebuild the loader's warning text exactly, because the cases compare Recorder::Warnings by
// equality. Any change to the loader's wording must be mirrored here. W1 is expected when an
// include line uses the legacy 'endTime' member.
std::string W1(const std::string& inc) {
    return "[$include] '" + inc +
           "': 'endTime' op een $include-regel heet nu 'duration' (duur in seconden). De oude naam werkt nog, maar "
           "hernoem 'm.";
}
// Expected when a duration override meets a scene whose clip count is not one. The cases use n = 3
// and n = 0.
std::string W2(const std::string& inc, int n) {
    return "[$include] duration-override genegeerd voor '" + inc + "' (scene bevat " + std::to_string(n) +
           " clips; override werkt alleen op scenes met 1 clip).";
}
// Expected for startTime/opacity/blendMode on an include line. The "blend any case" case sees no
// warning for blendMode "OVER" with startTime 0.
std::string W3(const std::string& inc) {
    return "[$include] '" + inc +
           "': startTime/opacity/blendMode worden op een $include-regel niet doorgegeven — zet ze in de geïncludeerde "
           "scene zelf. (Wel ondersteund: offset, duration, params, mask, renderTarget, renderTargetUntil, id, loop.)";
}
// Expected when params on an include line meet a scene with several clips. A params member that is
// not an object ("params not an object") gives no warning at all.
std::string W4(const std::string& inc, int n) {
    return "[$include] params-override genegeerd voor '" + inc + "' (scene bevat " + std::to_string(n) +
           " clips; override werkt alleen op scenes met 1 clip).";
}
} // namespace

// Offset 10 moves the scene's 0–4 window to 10–14. The line supplies id, mask and renderTarget,
// and the clip remembers the folder of the file it came from.
TEST(TimelineLoadingTest, IncludeShiftsTimesAndPassesIdAndFolder) {
    SceneFolder dir;
    dir.Write("scenes/a.json", kOneClip);
    const std::string root = dir.Write("root.json", R"({"clips": [
        {"$include": "scenes/a.json", "offset": 10, "id": "intro", "mask": {"id": "m"}, "renderTarget": "tex"}]})");
    Recorder rec;
    const TimelineSequencer seq = LoadTimeline(root, rec);
    ASSERT_EQ(seq.Clips().size(), 1u);
    const ClipData& c = seq.Clips()[0].Clip;
    EXPECT_EQ(c.StartTime, 10.0f);
    EXPECT_EQ(c.EndTime, 14.0f);
    EXPECT_EQ(c.Id, "intro");
    EXPECT_EQ(c.RenderTarget, "tex");
    EXPECT_EQ(c.Opacity, 0.7f); // the scene's own
    EXPECT_EQ(c.SourceDirectory, dir.Path("scenes"));
    ASSERT_TRUE(seq.Clips()[0].Mask.has_value());
    EXPECT_EQ(seq.Clips()[0].Mask->Id, "m");
    EXPECT_EQ(seq.Clips()[0].Kind, SourceEffectKind::Tunnel);
    // The root folder is normalised before comparing, so the check does not depend on dot segments
    // or separators in the temporary path.
    EXPECT_EQ(seq.BaseDirectory(), dir.Root().lexically_normal().string());
    // Duration is the latest clip end, here the shifted 14.
    EXPECT_EQ(seq.Duration(), 14.0f);
    EXPECT_TRUE(rec.Warnings.empty());
}

// Each case writes s.json and a root with one include line, then checks the clip windows and the
// exact warnings. For "duration", start 2 is kept and the end becomes 2 + 3 = 5. For "both",
// duration wins over endTime with no warning, and offset 1 gives 3–6. For "legacy with offset",
// endTime 3 acts as a length after the offset: 10–13.
TEST(TimelineLoadingTest, DurationEndTimeAndTheFourWarnings) {
    struct Case {
        const char* name;
        std::string scene;
        std::string line; // members added to the include line
        std::vector<std::pair<float, float>> windows;
        std::vector<std::string> warnings;
    } cases[] = {
        {"duration", R"({"clips": [{"startTime": 2, "endTime": 10}]})", R"("duration": 3)", {{2, 5}}, {}},
        {"legacy endTime", R"({"clips": [{"startTime": 2, "endTime": 10}]})", R"("endTime": 7)", {{2, 7}}, {W1("s.json")}},
        {"both", R"({"clips": [{"startTime": 2, "endTime": 10}]})", R"("endTime": 7, "duration": 3, "offset": 1)",
         {{3, 6}}, {}},
        {"offset after duration", kOneClip, R"("offset": 10, "duration": 2)", {{10, 12}}, {}},
        {"legacy with offset", kOneClip, R"("offset": 10, "endTime": 3)", {{10, 13}}, {W1("s.json")}},
        {"several clips", kThreeClips, R"("duration": 2)", {{0, 1}, {1, 2}, {2, 3}}, {W2("s.json", 3)}},
        {"empty scene", R"({"clips": []})", R"("duration": 2)", {}, {W2("s.json", 0)}},
        {"opacity", kOneClip, R"("opacity": 0.5)", {{0, 4}}, {W3("s.json")}},
        {"blend any case", kOneClip, R"("blendMode": "OVER", "startTime": 0)", {{0, 4}}, {}},
        {"params on several", kThreeClips, R"("params": {"speed": 2})", {{0, 1}, {1, 2}, {2, 3}}, {W4("s.json", 3)}},
        {"params not an object", kThreeClips, R"("params": 5)", {{0, 1}, {1, 2}, {2, 3}}, {}},
    };
    for (const Case& c : cases) {
        SceneFolder dir;
        dir.Write("s.json", c.scene);
        // The case's members are spliced between the "$include" member and the closing braces, so
        // c.line must be JSON members without a trailing comma.
        const std::string root = dir.Write("root.json", R"({"clips": [{"$include": "s.json", )" + c.line + "}]}");
        Recorder rec;
        const TimelineSequencer seq = LoadTimeline(root, rec);
        // The clip count is asserted first so the window loop cannot index past the end. The case
        // name is streamed so a failure says which row broke.
        ASSERT_EQ(seq.Clips().size(), c.windows.size()) << c.name;
        for (size_t i = 0; i < c.windows.size(); ++i) {
            EXPECT_EQ(seq.Clips()[i].Clip.StartTime, c.windows[i].first) << c.name;
            EXPECT_EQ(seq.Clips()[i].Clip.EndTime, c.windows[i].second) << c.name;
        }
        EXPECT_EQ(rec.Warnings, c.warnings) << c.name;
    }
}

// b.json's clip 1–2 is pulled in by a.json at offset 5, and a.json is pulled in by the root twice:
// at offset 20 with renderTargetUntil 4, and at offset 0. Clips come out in file order with
// includes expanded in place.
TEST(TimelineLoadingTest, NestedIncludesAndRenderTargetUntil) {
    SceneFolder dir;
    dir.Write("scenes/inner/b.json", R"({"clips": [{"startTime": 1, "endTime": 2, "renderTargetUntil": 3}]})");
    dir.Write("scenes/a.json", R"({"clips": [{"$include": "inner/b.json", "offset": 5},
                                             {"startTime": 0, "endTime": 1}]})");
    const std::string root = dir.Write("root.json", R"({"clips": [{"$include": "scenes/a.json", "offset": 20,
        "renderTargetUntil": 4}, {"$include": "scenes/a.json"}]})");
    Recorder rec;
    const TimelineSequencer seq = LoadTimeline(root, rec);
    ASSERT_EQ(seq.Clips().size(), 4u); // the same scene twice, side by side
    // 1 + 5 + 20: offsets add up through each level of nesting.
    EXPECT_EQ(seq.Clips()[0].Clip.StartTime, 26.0f);
    EXPECT_EQ(seq.Clips()[0].Clip.RenderTargetUntil, 28.0f); // 3 + 5 + 20
    EXPECT_EQ(seq.Clips()[0].Clip.SourceDirectory, dir.Path("scenes/inner"));
    // The line's renderTargetUntil reaches a.json's own clip, which has none, shifted by the
    // line's offset. Clip 0 keeps its own value (see above).
    EXPECT_EQ(seq.Clips()[1].Clip.RenderTargetUntil, 24.0f); // the line's 4 + 20
    EXPECT_EQ(seq.Clips()[1].Clip.SourceDirectory, dir.Path("scenes"));
    // The second include has no offset, so only the inner offset 5 applies to b.json's start of 1.
    EXPECT_EQ(seq.Clips()[2].Clip.StartTime, 6.0f);
    // The second include line carries no renderTargetUntil, so a.json's own clip gets none.
    EXPECT_FALSE(seq.Clips()[3].Clip.RenderTargetUntil.has_value());
}

// The error names the absolute path of the file met a second time on the include chain.
TEST(TimelineLoadingTest, CyclesAreReportedWithTheAbsolutePath) {
    {
        SceneFolder dir;
        dir.Write("a.json", R"({"clips": [{"$include": "a.json"}]})");
        const std::string root = dir.Write("root.json", R"({"clips": [{"$include": "a.json"}]})");
        EXPECT_EQ(LoadError(root), "Circulaire $include gedetecteerd: " + dir.Path("a.json"));
    }
    {
        SceneFolder dir;
        dir.Write("s/a.json", R"({"clips": [{"$include": "b.json"}]})");
        // "../s/a.json" leads back to s/a.json, and the report uses the normalised path, so paths
        // are compared after resolving dot segments.
        dir.Write("s/b.json", R"({"clips": [{"$include": "../s/a.json"}]})");
        const std::string root = dir.Write("root.json", R"({"clips": [{"$include": "s/a.json"}]})");
        EXPECT_EQ(LoadError(root), "Circulaire $include gedetecteerd: " + dir.Path("s/a.json"));
    }
    {
        // A symlink back to a file on the chain is the same file.
        SceneFolder dir;
        dir.Write("a.json", R"({"clips": [{"$include": "link.json"}]})");
        fs::create_symlink(dir.Path("a.json"), dir.Path("link.json"));
        const std::string root = dir.Write("root.json", R"({"clips": [{"$include": "a.json"}]})");
        // The reported path is the link's own path, the path by which the repeat was reached.
        EXPECT_EQ(LoadError(root), "Circulaire $include gedetecteerd: " + dir.Path("link.json"));
    }
    {
        // A directory link into itself makes every path new; the depth cap ends it.
        SceneFolder dir;
        dir.Write("d/a.json", R"({"clips": [{"$include": "loop/a.json"}]})");
        fs::create_directory_symlink(dir.Path("d"), dir.Path("d/loop"));
        const std::string root = dir.Write("root.json", R"({"clips": [{"$include": "d/a.json"}]})");
        // Each pass through the link yields a longer path, so only the message prefix is checked.
        // LoadError runs a second time only to print the text on failure.
        EXPECT_NE(LoadError(root).find("Circulaire $include gedetecteerd: "), std::string::npos) << LoadError(root);
    }
}

// Each case rewrites root.json in one shared folder holding the three scene files, and checks that
// the error contains the expected text. The cases are: an id inside an included file, even when
// the line also has one; a scene that is JSON null; a missing file, named by its path; malformed
// JSON; a params value of the wrong type, reported with its file and JSON path; and a root that is
// null.
TEST(TimelineLoadingTest, LoaderErrors) {
    SceneFolder dir;
    dir.Write("with_id.json", R"({"clips": [{"id": "inner"}]})");
    dir.Write("null.json", "null");
    dir.Write("broken.json", R"({"clips": [{"startTime": }]})");
    struct Case {
        std::string root;
        std::string message;
    } cases[] = {
        {R"({"clips": [{"$include": "with_id.json", "id": "outer"}]})",
         "Clip IDs kunnen alleen in de hoofd timeline worden toegewezen. Gevonden id 'inner' in een geïncludeerd "
         "bestand."},
        {R"({"clips": [{"$include": "null.json"}]})", "Ongeldige scene JSON: " + dir.Path("null.json")},
        {R"({"clips": [{"$include": "missing.json"}]})", dir.Path("missing.json")},
        {R"({"clips": [{"$include": "broken.json"}]})", dir.Path("broken.json") + ": malformed JSON"},
        {R"({"clips": [{"effect": "Tunnel", "params": {"speed": "fast"}}]})",
         "root.json: expected a number, got the string 'fast' at $.clips[0].params.speed"},
        {"null", "Ongeldige timeline JSON: " + dir.Path("root.json")},
    };
    for (const Case& c : cases) {
        const std::string root = dir.Write("root.json", c.root);
        const std::string error = LoadError(root);
        // Matched as a substring so the cases need not spell out any prefix or suffix the loader
        // adds.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Each case crosses a cap, and the error must end with the absolute path of the file being read
// when the cap was crossed (Case::File).
TEST(TimelineLoadingTest, ExpansionStopsAtItsCapsNamingTheFile) {
    // Prefix of the error for too many clips after expansion; the cap's number is part of the
    // text.
    const std::string clipCap = "Te veel clips na $include/$forEach (meer dan 100000): ";
    std::string values; // 400 words
    for (int i = 0; i < 400; ++i) values += (i ? "," : "") + std::to_string(i);
    std::string thousandClips;
    // The deepest file of the doubling chain: 1000 one-second clips.
    for (int i = 0; i < 1000; ++i) thousandClips += std::string(i ? "," : "") + R"({"endTime": 1})";
    const std::string padding(1u << 20, ' '); // 1 MB of whitespace in a one-clip scene

    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Files; // relative path, text; root.json last
        std::string Message;                                    // the file is appended
        std::string File;
    };
    // Some cases get more files below, so that root.json is still written last.
    std::vector<Case> cases = {
        // 400 copies of a file that makes 400 copies of a clip: 160,000.
        {"nested forEach",
         {{"words.json", R"({"clips": [{"$forEach": {"values": ")" + values + R"("}, "endTime": 1}]})"},
          {"root.json", R"({"clips": [{"$include": "words.json", "$forEach": {"values": ")" + values + R"("}}]})"}},
         clipCap, "words.json"},
        {"each file includes the next twice", {{"f10.json", "{\"clips\": [" + thousandClips + "]}"}}, clipCap, "f10.json"},
        {"included text", {{"big.json", "{\"clips\": [{\"endTime\": 1}]}" + padding}},
         "Scenebestanden samen te groot (meer dan 64 MB via $include): ", "big.json"},
    };
    // k runs from 9 down to 0, writing f9.json (including f10 twice) first and root.json
    // (including f1 twice) last.
    for (int k = 9; k >= 0; --k) {
        const std::string next = "f" + std::to_string(k + 1) + ".json";
        const std::string line = R"({"$include": ")" + next + R"("})";
        cases[1].Files.push_back({k == 0 ? "root.json" : "f" + std::to_string(k) + ".json",
                                  "{\"clips\": [" + line + "," + line + "]}"});
    }
    // Two million values in one list: only as many are taken as the cap can meet.
    std::string longList;
    for (int i = 0; i < 2000000; ++i) longList += "v,";
    cases.push_back({"one long list", {{"root.json", R"({"clips": [{"endTime": 1, "$forEach": {"values": ")" + longList +
                                                         R"("}}]})"}},
                     clipCap, "root.json"});
    std::string bigLines;
    // Seventy inclusions of the roughly 1 MB scene are meant to cross the text cap, with big.json
    // named in the error.
    for (int i = 0; i < 70; ++i) bigLines += std::string(i ? "," : "") + R"({"$include": "big.json"})";
    cases[2].Files.push_back({"root.json", "{\"clips\": [" + bigLines + "]}"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SceneFolder dir;
        std::string root;
        // root ends up as the path of the last file written, which the Files order makes
        // root.json.
        for (const auto& [name, text] : c.Files) root = dir.Write(name, text);
        EXPECT_EQ(LoadError(root), c.Message + dir.Path(c.File));
    }
    // Just under the text cap: 63 files of 1 MB.
    SceneFolder dir;
    // The same 1 MB scene is included 63 times, fewer than the 70 that fail above. It loads with
    // one clip per include.
    dir.Write("big.json", "{\"clips\": [{\"endTime\": 1}]}" + padding);
    std::string lines;
    for (int i = 0; i < 63; ++i) lines += std::string(i ? "," : "") + R"({"$include": "big.json"})";
    Recorder rec;
    EXPECT_EQ(LoadTimeline(dir.Write("root.json", "{\"clips\": [" + lines + "]}"), rec).Clips().size(), 63u);
}

// First checks the accepted timeOffset range, then how Duration treats NaN ends.
TEST(TimelineLoadingTest, StartsThatNeverComeAreRefusedAndNaNEndsDoNotCount) {
    struct Case {
        const char* TimeOffset;
        std::string Error; // empty: loads
    };
    // The clock is float seconds stepping 1/60 s: from 2^19 s (524288) the step rounds away
    // and a show placed there never ends, so far offsets are refused like NaN.
    const std::string range = " (een eindig getal van -3600 tot 3600): ";
    // The strings "NaN" and "-Infinity" are taken as numbers and refused. 1e39 overflows float and
    // is reported as Infinity. Both bounds of ±3600 are accepted.
    const Case cases[] = {
        {R"("NaN")", "Ongeldige timeOffset NaN" + range},
        {"-1e30", "Ongeldige timeOffset -1e+30" + range},
        {R"("-Infinity")", "Ongeldige timeOffset -Infinity" + range},
        {"1e39", "Ongeldige timeOffset Infinity" + range},
        {"-3601", "Ongeldige timeOffset -3601" + range},
        {"-3600", ""},
        {"3600", ""},
        {"3600.001", "Ongeldige timeOffset 3600.001" + range},
        {"524288", "Ongeldige timeOffset 524288" + range},
        {"1e30", "Ongeldige timeOffset 1e+30" + range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.TimeOffset);
        SceneFolder dir;
        const std::string root =
            dir.Write("root.json", std::string(R"({"timeOffset": )") + c.TimeOffset + R"(, "clips": [{"endTime": 2}]})");
        // An empty Error means the load must succeed, which LoadError reports as "<loaded>".
        EXPECT_EQ(LoadError(root), c.Error.empty() ? "<loaded>" : c.Error + root);
    }

    // Duration is the largest end that is a number.
    struct Ends {
        const char* Clips;
        float Duration;
    };
    // NaN ends are skipped. With only NaN ends Duration is 0, while all-negative ends give the
    // largest one, -1, not 0.
    const Ends ends[] = {
        {R"({"endTime": "NaN"}, {"endTime": 3}, {"endTime": 2})", 3.0f},
        {R"({"endTime": 2}, {"endTime": "NaN"})", 2.0f},
        {R"({"endTime": "NaN"})", 0.0f},
        {R"({"endTime": -2}, {"endTime": -1})", -1.0f},
    };
    for (const Ends& e : ends) {
        SceneFolder dir;
        Recorder rec;
        const std::string root = dir.Write("root.json", std::string(R"({"clips": [)") + e.Clips + "]}");
        EXPECT_EQ(LoadTimeline(root, rec).Duration(), e.Duration) << e.Clips;
    }
}

// Checks that type errors in clip params, modifier params, modifier masks, clip masks and $forEach
// copies all name the scene file and a JSON path counted from that file's own root.
TEST(TimelineLoadingTest, BadValuesInParamsModifiersAndMasksNameTheFileAndTheClip) {
    // What the record reader says, then the file and the path from the file's root: the same
    // form as an error anywhere else in the file.
    const std::string fast = "expected a number, got the string 'fast' at $.clips[";
    struct Case {
        const char* Name;
        std::string Scene;  // scenes/s.json, included by root.json as its second entry
        std::string Error;  // after "<path of scenes/s.json>: "
    } cases[] = {
        {"clip params", R"({"clips": [{"endTime": 1}, {"effect": "Tunnel", "params": {"speed": "fast"}}]})",
         fast + "1].params.speed"},
        {"modifier params",
         R"({"clips": [{"effect": "Tunnel", "modifiers": [{"type": "Bloom", "enabled": false, "params": {"amount": 1}},
                                                           {"type": "Kaleidoscope", "params": {"amount": "fast"}}]}]})",
         fast + "0].modifiers[1].params.amount"},
        {"modifier mask", R"({"clips": [{"endTime": 1}, {"endTime": 1}, {"modifiers": [{"type": "Bloom",
             "mask": {"thickness": "fast"}}]}]})",
         fast + "2].modifiers[0].mask.thickness"},
        {"clip mask", R"({"clips": [{"mask": {"baseRadius": "fast"}}]})", fast + "0].mask.baseRadius"},
        {"copy made by $forEach", R"({"clips": [{"endTime": 1}, {"effect": "Tunnel", "$forEach": {"values": "a,b"},
             "params": {"speed": "fast"}}]})",
         fast + "1].params.speed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SceneFolder dir;
        dir.Write("scenes/s.json", c.Scene);
        const std::string root = dir.Write("root.json", R"({"clips": [{"endTime": 1}, {"$include": "scenes/s.json"}]})");
        // The index counts clips inside scenes/s.json, so the root's first clip shifts nothing.
        // For the $forEach case it is the entry's index, not a copy's.
        EXPECT_EQ(LoadError(root), dir.Path("scenes/s.json") + ": " + c.Error);
    }
    // In the root file, the root file as the loader was given it.
    SceneFolder dir;
    const std::string root = dir.Write("root.json", R"({"clips": [{"effect": "Text", "params": {"count": "fast"}}]})");
    // An integer field gives different wording ("got String"). The file is named by the exact path
    // handed to the loader.
    EXPECT_EQ(LoadError(root), root + ": expected an integer, got String at $.clips[0].params.count");
}

// Envelopes whose param does not exist on the record they target are dropped, with one warning per
// distinct key.
TEST(TimelineLoadingTest, EnvelopesOnKeysNoTargetHasAreDroppedWithOneWarningPerKey) {
    SceneFolder dir;
    // 300 envelopes on 3 keys the effect record lacks, one known key, opacity, a modifier's
    // known and unknown keys, a mask's known key, and an id nothing carries.
    std::string envelopes;
    // Three unknown keys repeated 100 times each, to show that repeats do not add warnings.
    for (int i = 0; i < 300; ++i) envelopes += R"({"param": "nope)" + std::to_string(i % 3) + R"("},)";
    // "Speed" is kept although the params use "speed". "K" is routed to modifier "k", whose record
    // then rejects "wobble". "ghost" matches no modifier or mask and is kept without a warning.
    envelopes += R"({"param": "Speed"}, {"param": "opacity"},
                    {"param": "segments", "modifierId": "k"}, {"param": "wobble", "modifierId": "K"},
                    {"param": "opacity", "modifierId": "k"}, {"param": "seed", "modifierId": "blobs"},
                    {"param": "nope0", "modifierId": "ghost"})";
    const std::string root = dir.Write("root.json", R"({"clips": [{"endTime": 1},
        {"effect": "Tunnel", "endTime": 4, "params": {"speed": 2}, "mask": {"id": "blobs"},
         "modifiers": [{"type": "Kaleidoscope", "id": "k", "params": {"amount": 1}}], "envelopes": [)" + envelopes + "]}]}");
    Recorder rec;
    const TimelineSequencer seq = LoadTimeline(root, rec);
    // Clip 1 is the Tunnel clip. Its envelope list is dereferenced directly, so it must be present
    // after loading.
    const auto& kept = *seq.Clips()[1].Clip.Envelopes;
    std::vector<std::string> keptParams;
    // Each kept envelope becomes "param@modifierId", or just "param" when it has no modifierId.
    for (const EnvelopeData& e : kept) keptParams.push_back(e.Param + (e.ModifierId ? "@" + *e.ModifierId : ""));
    EXPECT_EQ(keptParams, (std::vector<std::string>{"Speed", "opacity", "segments@k", "opacity@k", "seed@blobs",
                                                    "nope0@ghost"}));
    // A warning names the key, the record type it was checked against, the root path and the clip
    // index.
    const auto warning = [&](const std::string& key, const std::string& record) {
        return "[envelope] onbekende sleutel '" + key + "' voor " + record + " in " + root +
               " clips[1]: genegeerd (één melding per sleutel)";
    };
    // Warnings come in first-seen key order: one per key, not one per envelope.
    EXPECT_EQ(rec.Warnings, (std::vector<std::string>{warning("nope0", "ProbeEffectParams"),
                                                      warning("nope1", "ProbeEffectParams"),
                                                      warning("nope2", "ProbeEffectParams"),
                                                      warning("wobble", "ProbeModifierParams")}));
    // Many distinct unknown keys: twenty lines, then one that says the rest are left out.
    std::string many;
    // 500 distinct unknown keys on one clip, past the per-file warning limit.
    for (int i = 0; i < 500; ++i) many += std::string(i ? "," : "") + R"({"param": "k)" + std::to_string(i) + R"("})";
    const std::string flood = dir.Write("flood.json", R"({"clips": [{"effect": "Tunnel", "params": {}, "envelopes": [)" +
                                                          many + "]}]}");
    Recorder floodRec;
    EXPECT_TRUE(LoadTimeline(flood, floodRec).Clips()[0].Clip.Envelopes->empty());
    // Twenty key warnings plus one closing line.
    ASSERT_EQ(floodRec.Warnings.size(), 21u);
    // Only a fixed-length prefix is compared, enough to show the twentieth line is for k19.
    EXPECT_EQ(floodRec.Warnings[19].substr(0, 37), "[envelope] onbekende sleutel 'k19' vo");
    EXPECT_EQ(floodRec.Warnings[20], "[envelope] nog meer onbekende sleutels: verdere meldingen weggelaten");

    // What is left still works: halfway through the clip the known key ramps 0 → 1 to 0.5.
    const auto state = seq.BuildFrameState(2.0f);
    ASSERT_EQ(state.Layers->size(), 1u);
    EXPECT_EQ(ParamsAs<ProbeEffectParams>((*state.Layers)[0].Params)->Speed, 0.5f);
}

// Entries with $forEach become one clip per non-blank value. Values are trimmed, so " A , ,B,"
// gives A and B. The value goes to "text" unless "param" names another key. everySeconds spaces
// include copies from the line's offset. The five clips are two include copies, two plain copies,
// and clips[4] from the last entry.
TEST(TimelineLoadingTest, ForEachReplicatesAndPlacesCopies) {
    SceneFolder dir;
    dir.Write("word.json", R"({"clips": [{"startTime": 0, "endTime": 10, "effect": "Text", "params": {"size": 2}}]})");
    const std::string root = dir.Write("root.json", R"({"clips": [
        {"$include": "word.json", "offset": 5, "duration": 5, "mask": {"id": "m"},
         "$forEach": {"values": " A , ,B,", "everySeconds": 2}},
        {"effect": "Text", "startTime": 1, "endTime": 2, "params": {"x": 9, "text": "keep"},
         "$forEach": {"param": "x", "values": "p,q", "seed": 0, "jitterX": 0.4, "jitterY": 0.6}},
        {"effect": "Text", "$forEach": {"values": ",, ,"}},
        {"effect": "Text", "endTime": 1, "$forEach": {"values": "   "}}]})");
    Recorder rec;
    const TimelineSequencer seq = LoadTimeline(root, rec);
    ASSERT_EQ(seq.Clips().size(), 5u);
    // Dereferences the clip's params as the test effect record; the clip must have one.
    auto params = [&](size_t i) { return *ParamsAs<ProbeEffectParams>(seq.Clips()[i].Params); };
    // Include copies: offsets 5 and 7, each 5 s long, each with the line's mask.
    EXPECT_EQ(seq.Clips()[0].Clip.StartTime, 5.0f);
    EXPECT_EQ(seq.Clips()[0].Clip.EndTime, 10.0f);
    EXPECT_EQ(seq.Clips()[1].Clip.StartTime, 7.0f);
    EXPECT_EQ(seq.Clips()[1].Clip.EndTime, 12.0f);
    EXPECT_EQ(params(0).Text, "A");
    EXPECT_EQ(params(1).Text, "B");
    EXPECT_EQ(params(0).Size, 2.0f); // scene params kept under the merge
    // x and y stay at 0.5 because the include entry sets no jitter.
    EXPECT_EQ(params(0).X, 0.5f);
    EXPECT_EQ(params(0).Y, 0.5f);
    EXPECT_TRUE(seq.Clips()[1].Mask.has_value());
    // Plain copies keep the window; the value lands in "x" and is then replaced by the jitter.
    // Hash01(0, 0) = 0, Hash01(1, 0) = 0.26318437, Hash01(0, 977) = 0.07269591.
    EXPECT_EQ(seq.Clips()[2].Clip.StartTime, 1.0f);
    EXPECT_EQ(seq.Clips()[3].Clip.EndTime, 2.0f);
    EXPECT_FLOAT_EQ(params(2).X, 0.1f);                             // 0.5 − 0.4
    EXPECT_NEAR(params(3).X, 0.5f + (2 * 0.26318437f - 1) * 0.4f, 1e-6f);
    EXPECT_EQ(params(2).Y, 0.05f);                                 // 0.5 − 0.855·0.6 clamps
    // Only "x" is targeted, so the entry's own text survives in every copy.
    EXPECT_EQ(params(2).Text, "keep");
    // Blank values: the entry stays a single plain clip.
    EXPECT_EQ(seq.Clips()[4].Clip.EndTime, 1.0f);
    // A Text clip with no params member loads with no params record.
    EXPECT_EQ(seq.Clips()[4].Params, nullptr);
}

// The merge replaces top-level keys by exact name and appends new keys after the base's, in the
// override's order.
TEST(TimelineLoadingTest, MergeJsonObjectsIsShallowAndCaseSensitive) {
    const json::value base = json::parse(R"({"text": "a", "size": 2, "nested": {"k": 1}})");
    struct Case {
        const char* override;
        const char* expected;
    } cases[] = {
        {R"({"text": "b"})", R"({"text":"b","size":2,"nested":{"k":1}})"},
        {R"({"Text": "b"})", R"({"text":"a","size":2,"nested":{"k":1},"Text":"b"})"},
        {R"({"nested": {"j": 2}, "z": null})", R"({"text":"a","size":2,"nested":{"j":2},"z":null})"},
        {R"({})", R"({"text":"a","size":2,"nested":{"k":1}})"},
    };
    // ToJsonText gives compact text, so key order and spacing are part of the expectation. A
    // nested object is replaced whole, and a null is kept as a value.
    for (const Case& c : cases)
        EXPECT_EQ(ToJsonText(TimelineSequencer::MergeJsonObjects(base, json::parse(c.override).get_object())), c.expected);
    // Include params merge over a one-clip scene's params.
    SceneFolder dir;
    dir.Write("s.json", R"({"clips": [{"effect": "Tunnel", "params": {"text": "a", "size": 2}}]})");
    // The scene has one clip, so the line's params merge over it without W4.
    const std::string root = dir.Write("root.json", R"({"clips": [{"$include": "s.json", "params": {"Text": "b", "speed": 4}}]})");
    Recorder rec;
    const auto seq = LoadTimeline(root, rec);
    const auto p = *ParamsAs<ProbeEffectParams>(seq.Clips()[0].Params);
    EXPECT_EQ(p.Text, "b"); // "Text" sits after "text" in the merged object, so it is read last
    EXPECT_EQ(p.Size, 2.0f);
    // speed comes only from the line, showing new keys are added, not just replaced ones.
    EXPECT_EQ(p.Speed, 4.0f);
}

// Shows how effect names, params, modifiers and blend modes map to parsed values.
TEST(TimelineLoadingTest, KindsModifiersAndRecords) {
    SceneFolder dir;
    const std::string root = dir.Write("root.json", R"({"clips": [
        {"effect": "tunnel", "params": {"count": "7"}},
        {"effect": "Tunel", "params": {"count": 7}},
        {"effect": "TestPattern", "params": {"count": 7}},
        {"effect": "Tunnel", "params": null},
        {"effect": "Tunnel", "modifiers": [{}, {"type": "bloom", "id": "b", "opacity": 0.5, "params": {"amount": 2},
              "mask": {"id": "s", "order": "pingpong"}},
            {"type": "Glitcher", "enabled": false}, {"type": "ColorGrading", "params": {"x": 1}}]}]})");
    Recorder rec;
    const auto seq = LoadTimeline(root, rec);
    const auto& clips = seq.Clips();
    ASSERT_EQ(clips.size(), 5u);
    EXPECT_EQ(clips[0].Kind, SourceEffectKind::Tunnel);
    // The string "7" is read as the integer 7, and the lower-case "tunnel" still gives Tunnel.
    EXPECT_EQ(ParamsAs<ProbeEffectParams>(clips[0].Params)->Count, 7);
    // The misspelt name yields Particles.
    EXPECT_EQ(clips[1].Kind, SourceEffectKind::Particles);
    EXPECT_EQ(clips[1].Params, nullptr); // Particles has no record in the test table
    EXPECT_EQ(clips[2].Kind, SourceEffectKind::TestPattern);
    EXPECT_EQ(clips[2].Params, nullptr);
    EXPECT_EQ(clips[3].Params, nullptr);
    const auto& mods = *clips[4].Modifiers;
    // Four modifier entries give three modifiers: the one with enabled false is left out.
    // ModifierIds runs parallel to them.
    ASSERT_EQ(mods.size(), 3u);
    ASSERT_EQ(clips[4].ModifierIds->size(), 3u);
    // An entry with no type becomes Kaleidoscope.
    EXPECT_EQ(mods[0].Kind, Orvanti::Core::LayerModifierKind::Kaleidoscope);
    EXPECT_EQ(mods[0].Params, nullptr);
    EXPECT_EQ(mods[1].Kind, Orvanti::Core::LayerModifierKind::Bloom);
    EXPECT_EQ(ParamsAs<ProbeModifierParams>(mods[1].Params)->Amount, 2.0f);
    EXPECT_EQ(mods[1].Opacity, 0.5f);
    EXPECT_EQ(mods[1].Id, "b");
    EXPECT_EQ((*clips[4].ModifierIds)[1], "b");
    // A modifier without an id leaves an empty slot, keeping indexes aligned.
    EXPECT_FALSE((*clips[4].ModifierIds)[0].has_value());
    ASSERT_TRUE(mods[1].Mask.has_value());
    EXPECT_EQ(mods[1].Mask->Order, Orvanti::Core::Effects::Params::StripOrder::PingPong);
    EXPECT_EQ(mods[2].Kind, Orvanti::Core::LayerModifierKind::ColorGrading);
    EXPECT_EQ(mods[2].Params, nullptr); // no record for the kind yet
    // A clip with no modifiers shares the common empty list rather than holding its own.
    EXPECT_EQ(clips[0].Modifiers, Orvanti::Core::EmptyModifiers());

    struct Blend {
        const char* name;
        Orvanti::Core::LayerBlendMode mode;
    } blends[] = {{"additive", Orvanti::Core::LayerBlendMode::Additive}, {"MULTIPLY", Orvanti::Core::LayerBlendMode::Multiply},
                  {"Screen", Orvanti::Core::LayerBlendMode::Screen},     {"softlight", Orvanti::Core::LayerBlendMode::SoftLight},
                  {"Over", Orvanti::Core::LayerBlendMode::Over},         {"soft light", Orvanti::Core::LayerBlendMode::Over}};
    // Names match case-insensitively, but "soft light" with a space is not SoftLight and falls
    // back to Over.
    for (const Blend& b : blends) EXPECT_EQ(TimelineSequencer::ParseBlendMode(b.name), b.mode) << b.name;
}

// Relative asset paths resolve against the folder of the file that names them, whether or not the
// file exists. Paths in the recorder's asset list stay as written. Absolute paths are only
// normalised, and blank paths stay as they are.
TEST(TimelineLoadingTest, AssetPathsAndAudioResolveAgainstTheRightFolder) {
    SceneFolder dir;
    dir.Write("scenes/beside.png", "x");
    dir.Write("scenes/s.json", R"({"clips": [{"effect": "Bitmap", "params": {"filePath": "beside.png"}},
        {"effect": "Bitmap", "params": {"filePath": "images/logo.png"}},
        {"effect": "Bitmap", "params": {"filePath": "nowhere.png"}},
        {"effect": "Bitmap", "params": {"filePath": "/abs/../abs/x.png"}},
        {"effect": "Bitmap", "params": {"filePath": "  "}}]})");
    const std::string root = dir.Write("root.json", R"({"audio": "music/song.mp3", "clips": [{"$include": "scenes/s.json"},
        {"effect": "Bitmap", "params": {"filePath": "root.png"}}]})");
    Recorder rec;
    // The logo's path is listed as a known asset, and the test expects it to be passed through
    // unchanged.
    rec.Assets = {"images/logo.png"};
    const auto seq = LoadTimeline(root, rec);
    auto path = [&](size_t i) { return ParamsAs<TimelineTestRecords::PathProbeParams>(seq.Clips()[i].Params)->FilePath; };
    EXPECT_EQ(path(0), dir.Path("scenes/beside.png"));
    EXPECT_EQ(path(1), "images/logo.png");
    EXPECT_EQ(path(2), dir.Path("scenes/nowhere.png"));
    EXPECT_EQ(path(3), "/abs/x.png");
    EXPECT_EQ(path(4), "  ");
    EXPECT_EQ(path(5), dir.Path("root.png"));
    // Audio resolves against the root file's folder.
    EXPECT_EQ(seq.ResolveAudio(), dir.Path("music/song.mp3"));

    const std::string rooted = dir.Write("rooted.json", R"({"audio": "/music/a.mp3", "clips": []})");
    const auto seq2 = LoadTimeline(rooted, rec);
    EXPECT_EQ(seq2.ResolveAudio(), "/music/a.mp3");
    EXPECT_EQ(seq2.Duration(), 0.0f);
    // A default-constructed sequencer has no audio at all.
    EXPECT_FALSE(TimelineSequencer().ResolveAudio().has_value());
}

} // namespace TimelineLoadingTestFile
