// Loading: the root file, `$include` and `$forEach` expansion, and the one-time preparation
// of every clip (kind, record, modifiers, mask, asset paths).
#include "sequencing/timeline/TimelineSequencer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/Hash01.h"
#include "core/Numeric.h"
#include "platform/AssetLoader.h"

namespace Orvanti::Sequencing::Timeline {

namespace fs = std::filesystem;
using Core::Num::EqualsIgnoreCase;

namespace {

// The default reader checks the size cap before opening, then reads the whole file in binary mode,
// so line endings stay as written. A file that cannot be opened throws runtime_error.
std::string ReadFileText(const std::string& path) {
    Core::AssetLoader::CheckFileSize(path, Core::AssetLoader::kMaxTextFileBytes);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Bestand niet gevonden: " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fills each service the caller left empty, so the rest of the sequencer can call every member
// without null checks. With no asset service, no asset exists; warnings go to stderr, info to
// stdout, and paths are taken as given.
TimelineServices WithDefaults(TimelineServices s) {
    if (!s.ReadAllText) s.ReadAllText = ReadFileText;
    if (!s.AssetExists) s.AssetExists = [](const std::string&) { return false; };
    if (!s.Warning) s.Warning = [](const std::string& line) { std::cerr << line << std::endl; };
    if (!s.Info) s.Info = [](const std::string& line) { std::cout << line << std::endl; };
    if (!s.FullPath) s.FullPath = [](const std::string& path) { return path; };
    return s;
}

// True for empty text and for text of only ASCII whitespace.
bool IsBlank(std::string_view s) { return Core::Num::TrimAscii(s).empty(); }

// Makes the path absolute against the current directory and drops "." and ".." lexically, without
// asking the file system, so symlinks stay unresolved here.
std::string AbsoluteNormal(const fs::path& p) { return fs::absolute(p).lexically_normal().string(); }

std::string FolderOf(const std::string& absolutePath) { return fs::path(absolutePath).parent_path().string(); }

// Identity of a file on the include chain: symlinks resolved, so a link back to a file
// already on the chain is seen as the cycle it is. Case-sensitive, like the file system.
std::string ChainKey(const std::string& absolutePath) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(absolutePath, ec);
    // weakly_canonical resolves the part of the path that exists and keeps the rest. On any error
    // the absolute path itself is the key, so plain repeats of a path are still caught.
    return ec ? absolutePath : canonical.string();
}

// A reading error of a part of a document, moved under that part's path ("$.x" read from
// the value at ".params" becomes "$.params.x").
JsonReadError Within(const JsonReadError& e, const std::string& prefix) {
    // Where() starts with "$", and substr(1) drops it, so "$.x" under ".params" gives
    // "$.params.x". An empty location becomes just "$.params". The source of the first error is
    // kept.
    const std::string& where = e.Where();
    return JsonReadError(e.Message(), "$" + prefix + (where.empty() ? std::string() : where.substr(1)), e.Source());
}

// Returns what read returns. Only a JsonReadError is rethrown, moved under prefix; other
// exceptions pass through unchanged.
template <class Read>
auto ReadWithin(const std::string& prefix, Read&& read) {
    try {
        return read();
    } catch (const JsonReadError& e) {
        throw Within(e, prefix);
    }
}

// One shared empty list that the aliasing pointer in ParseModifiers points at, so clips without
// modifiers allocate nothing for their ids.
const std::vector<std::optional<std::string>>& NoIds() {
    static const std::vector<std::optional<std::string>> none;
    return none;
}

} // namespace

// Delegates with all-empty services, which WithDefaults then fills.
TimelineSequencer::TimelineSequencer() : TimelineSequencer(TimelineServices{}) {}

TimelineSequencer::TimelineSequencer(TimelineServices services, const KindRecordTable& kinds)
    : services_(WithDefaults(std::move(services))), kinds_(&kinds) {}

void TimelineSequencer::Load(const std::string& path) {
    // The service maps the path first. Its absolute form names the root on the include chain and
    // gives the base folder, while the text itself is read through ReadAllText under the path as
    // passed.
    const std::string absolute = AbsoluteNormal(services_.FullPath(path));
    std::string base = FolderOf(absolute);
    // A null record for the root text ends the load with TimelineLoadError before any state is
    // touched.
    auto data = ReadRecordText<TimelineData>(services_.ReadAllText(path), path);
    if (!data) throw TimelineLoadError("Ongeldige timeline JSON: " + path);
    // The clock starts here and moves 1/60 s per step in float: NaN never moves, and far
    // from zero the steps round away, so such a show would never begin nor end.
    if (!std::isfinite(data->TimeOffset) || data->TimeOffset < kMinTimeOffset || data->TimeOffset > kMaxTimeOffset)
        throw TimelineLoadError("Ongeldige timeOffset " + Core::Num::FormatFloat(data->TimeOffset) +
                                " (een eindig getal van " + Core::Num::FormatFloat(kMinTimeOffset) + " tot " +
                                Core::Num::FormatFloat(kMaxTimeOffset) + "): " + path);

    // The root's key starts the visited set, so an include that leads back to the root counts as a
    // cycle. state.File names the file whose entries are being expanded, for messages and source
    // places.
    Expansion state;
    state.Visited.insert(ChainKey(absolute));
    state.File = path;
    const std::vector<ClipData> expanded = ExpandIncludes(data->Clips, base, state, true, 0);
    std::vector<ParsedClip> parsed;
    parsed.reserve(expanded.size());
    // One set is passed to every Parse call, so whatever Parse records in it carries over from
    // clip to clip for the whole load.
    std::unordered_set<std::string> warnedKeys;
    for (const ClipData& clip : expanded) {
        try {
            // A clip from an included file resolves its paths against that file's folder; root
            // clips use the root folder.
            parsed.push_back(Parse(clip, clip.SourceDirectory.value_or(base), warnedKeys));
        } catch (const JsonReadError& e) {
            // The records of params, modifiers and masks are read apart from their file:
            // the error gets the file and the clip's place in it back.
            throw Within(e, ".clips[" + std::to_string(clip.SourceIndex) + "]").WithSource(clip.SourceFile.value_or(path));
        }
    }

    // Only a complete load changes the instance.
    baseDirectory_ = std::move(base);
    data_ = std::move(data);
    clips_ = std::move(parsed);
}

// Walks one file's entries in order. A forEach entry is replaced by its copies and an include
// entry by the clips of the included file, recursively. The Entries counter lives in the shared
// state, so the cap counts every entry visited at any depth, including entries that are later
// replaced.
std::vector<ClipData> TimelineSequencer::ExpandIncludes(const std::vector<ClipData>& clips, const std::string& directory,
                                                        Expansion& state, bool isRoot, int depth) const {
    std::vector<ClipData> out;
    // The reserve is capped as well, so a huge list never reserves past the limit the loop
    // enforces.
    out.reserve(std::min(clips.size(), kMaxExpandedClips));
    for (size_t index = 0; index < clips.size(); ++index) {
        const ClipData& clip = clips[index];
        if (++state.Entries > kMaxExpandedClips)
            throw TimelineLoadError("Te veel clips na $include/$forEach (meer dan " + std::to_string(kMaxExpandedClips) +
                                    "): " + state.File);
        // forEach copies inside an included file also come through with isRoot false, so this
        // check covers them too.
        if (!isRoot && clip.Id && !clip.Id->empty())
            throw TimelineLoadError("Clip IDs kunnen alleen in de hoofd timeline worden toegewezen. Gevonden id '" +
                                    *clip.Id + "' in een geïncludeerd bestand.");
        // Copies made by $forEach keep the place of the entry they copy.
        const auto placed = [&] {
            ClipData copy = clip;
            // A SourceFile that is already set marks a copy made earlier by forEach; it keeps the
            // place of its entry.
            if (!copy.SourceFile) {
                copy.SourceFile = state.File;
                copy.SourceIndex = index;
            }
            return copy;
        };
        // forEach wins when an entry has both forEach and include. A blank value list makes the
        // entry an include or a plain clip.
        if (clip.ForEach && !IsBlank(clip.ForEach->Values)) {
            ExpandForEach(placed(), directory, state, isRoot, depth, out);
        } else if (clip.Include && !clip.Include->empty()) {
            // The include line is passed without a place, because its clips take their places from
            // the included file.
            ExpandInclude(clip, directory, state, depth, out);
        } else {
            out.push_back(placed());
        }
    }
    return out;
}

// Makes one copy of the entry per listed value, each shifted by EverySeconds. Each copy gets
// params holding the value under the chosen key plus a jittered x and y. Each copy goes through
// ExpandIncludes again, so a copy that also carries an include brings in that file's clips.
void TimelineSequencer::ExpandForEach(const ClipData& clip, const std::string& directory, Expansion& state,
                                      bool isRoot, int depth, std::vector<ClipData>& out) const {
    const ForEachData& f = *clip.ForEach;
    std::vector<std::string> values;
    std::string_view rest = f.Values;
    // Splits on commas, trims each piece and drops empty ones: "a, ,b" gives ["a","b"].
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view entry = Core::Num::TrimAscii(rest.substr(0, comma));
        if (!entry.empty()) values.emplace_back(entry);
        // One more than the expansion may hold is enough for it to stop with its line.
        if (comma == std::string_view::npos || values.size() > kMaxExpandedClips) break;
        rest.remove_prefix(comma + 1);
    }
    // A blank param name stores each value under "text".
    const std::string param = IsBlank(f.Param) ? std::string("text") : f.Param;
    // The copies start from one without the list: copying the list into every copy made
    // the cost grow with its length times its count.
    ClipData pattern = clip;
    pattern.ForEach.reset();
    pattern.SourceDirectory.reset();
    for (size_t i = 0; i < values.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        // For a hash h in 0..1, 2h−1 spans −1..1, so x moves up to JitterX either side of CenterX
        // and is clamped to 0.05..0.95. For example, CenterX 0.5, JitterX 0.2 and h 0.75 give 0.6.
        // y hashes with a second seed derived from Seed, so x and y vary apart.
        const float x = Core::Num::Clamp(f.CenterX + (2.0f * Hash01(index, f.Seed) - 1.0f) * f.JitterX, 0.05f, 0.95f);
        const float y = Core::Num::Clamp(
            f.CenterY + (2.0f * Hash01(index, Core::Num::WrapAdd(f.Seed, 977)) - 1.0f) * f.JitterY, 0.05f, 0.95f);
        json::object perCopy;
        // These keys override keys of the same name in the clip's params. When the clip's params
        // are not an object, the copy gets these three keys alone.
        perCopy[param] = values[i];
        perCopy["x"] = static_cast<double>(x);
        perCopy["y"] = static_cast<double>(y);

        ClipData copy = pattern;
        // With Offset 2 and EverySeconds 0.5, the third copy (i = 2) sits at offset 3.
        copy.Offset = clip.Offset + static_cast<float>(i) * f.EverySeconds;
        if (clip.Params && clip.Params->is_object()) copy.Params = MergeJsonObjects(*clip.Params, perCopy);
        else copy.Params = json::value(std::move(perCopy));
        // isRoot and depth pass through unchanged, so copies stay at the level of their entry. The
        // shared counter counts each copy against the cap.
        std::vector<ClipData> expanded = ExpandIncludes({std::move(copy)}, directory, state, isRoot, depth);
        for (ClipData& c : expanded) out.push_back(std::move(c));
    }
}

// Resolves the include against the including file's folder and guards against cycles, depth and
// total size. It then reads and expands the scene with state.File switched to it, and applies the
// line's overrides to the clips that come back.
void TimelineSequencer::ExpandInclude(const ClipData& line, const std::string& directory, Expansion& state,
                                      int depth, std::vector<ClipData>& out) const {
    const std::string& inc = *line.Include;
    const fs::path written(inc);
    const std::string path = AbsoluteNormal(written.is_absolute() ? written : fs::path(directory) / written);
    const std::string key = ChainKey(path);
    // Visited holds only the current chain, because the key is erased at the end. The same file
    // may be included twice side by side, but a file that reaches itself again, directly or
    // through others, is refused.
    if (!state.Visited.insert(key).second) throw TimelineLoadError("Circulaire $include gedetecteerd: " + path);
    // Cycles are caught above; the cap only bounds absurd, acyclic chains of files.
    if (depth >= kMaxIncludeDepth)
        throw TimelineLoadError("$include te diep genest (meer dan " + std::to_string(kMaxIncludeDepth) +
                                " niveaus): " + path);

    const std::string text = services_.ReadAllText(path);
    // TextBytes adds up every included file read during the load, counting a file again each time
    // it is read; the root text is not counted here.
    state.TextBytes += text.size();
    if (state.TextBytes > kMaxIncludedTextBytes)
        throw TimelineLoadError("Scenebestanden samen te groot (meer dan " +
                                std::to_string(kMaxIncludedTextBytes >> 20) + " MB via $include): " + path);
    auto scene = ReadRecordText<TimelineData>(text, path);
    if (!scene) throw TimelineLoadError("Ongeldige scene JSON: " + path);
    const std::string sceneFolder = FolderOf(path);
    // exchange saves the including file's name. It is restored after the recursion, so later
    // messages and source places name that file again.
    const std::string includingFile = std::exchange(state.File, path);
    std::vector<ClipData> clips = ExpandIncludes(scene->Clips, sceneFolder, state, false, depth + 1);
    state.File = includingFile;
    const size_t n = clips.size();

    // duration wins. An old endTime on the line is taken as a length: with one clip it is measured
    // from that clip's start (endTime 10, start 2 gives length 8), otherwise from 0.
    std::optional<float> length = line.Duration;
    if (!length && line.EndTime > 0.0f) {
        length = line.EndTime - (n == 1 ? clips[0].StartTime : 0.0f);
        services_.Warning("[$include] '" + inc +
                          "': 'endTime' op een $include-regel heet nu 'duration' (duur in seconden). De oude naam werkt "
                          "nog, maar hernoem 'm.");
    }
    if (length) {
        // The length applies only to a scene of exactly one clip; any other count, none included,
        // only warns.
        if (n == 1) clips[0].EndTime = clips[0].StartTime + *length;
        else
            services_.Warning("[$include] duration-override genegeerd voor '" + inc + "' (scene bevat " +
                              std::to_string(n) + " clips; override werkt alleen op scenes met 1 clip).");
    }
    // These three fields are only compared with their defaults to warn; they are never applied.
    if (line.StartTime != 0.0f || line.Opacity != 1.0f || !EqualsIgnoreCase(line.BlendMode, "Over"))
        services_.Warning("[$include] '" + inc +
                          "': startTime/opacity/blendMode worden op een $include-regel niet doorgegeven — zet ze in de "
                          "geïncludeerde scene zelf. (Wel ondersteund: offset, duration, params, mask, renderTarget, "
                          "renderTargetUntil, id, loop.)");

    const float offset = line.Offset;
    for (ClipData& k : clips) {
        // Shifts the scene's times by the line's offset: offset 5 turns a clip from 1 to 3 into
        // one from 6 to 8. A renderTargetUntil taken from the line is in scene time too and is
        // shifted as well.
        k.StartTime += offset;
        k.EndTime += offset;
        if (k.RenderTargetUntil) *k.RenderTargetUntil += offset;
        else if (line.RenderTargetUntil) k.RenderTargetUntil = *line.RenderTargetUntil + offset;
        // The deepest include sets these first and outer lines never overwrite them. Paths
        // therefore resolve against the file that defined the clip, and a clip's own target, id
        // and mask win over the line's. Loop can only be switched on here.
        if (!k.SourceDirectory) k.SourceDirectory = sceneFolder;
        if (!k.RenderTarget) k.RenderTarget = line.RenderTarget;
        if (!k.Id) k.Id = line.Id;
        if (!k.Mask) k.Mask = line.Mask;
        if (line.Loop) k.Loop = true;
    }

    if (line.Params && line.Params->is_object()) {
        if (n == 1) {
            ClipData& only = clips[0];
            // The line's params override keys of the same name in the clip's own params. A clip
            // without object params takes the line's params whole. A scene with no clips is passed
            // over without a warning.
            if (only.Params && only.Params->is_object()) only.Params = MergeJsonObjects(*only.Params, line.Params->get_object());
            else only.Params = *line.Params;
        } else if (n > 1) {
            services_.Warning("[$include] params-override genegeerd voor '" + inc + "' (scene bevat " +
                              std::to_string(n) + " clips; override werkt alleen op scenes met 1 clip).");
        }
    }
    for (ClipData& c : clips) out.push_back(std::move(c));
    // Leaving the chain here lets a later sibling include the same file again.
    state.Visited.erase(key);
}

// Builds the ready form of one expanded clip: its kind, its params record with asset paths
// resolved, its modifiers and its mask. A JSON params tree is kept only when envelopes remain
// after KnownEnvelopes, for envelope patching to work on.
TimelineSequencer::ParsedClip TimelineSequencer::Parse(const ClipData& clip, const std::string& directory,
                                                      std::unordered_set<std::string>& warnedKeys) const {
    ParsedClip p;
    p.Clip = clip;
    p.Kind = ResolveKind(clip.Effect);
    // Errors in params are placed under ".params"; Load then adds the clip's ".clips[i]" and its
    // file.
    p.Params = ReadWithin(".params", [&] { return ResolveAssetPaths(ParseBaseParams(p.Kind, clip.Params), directory); });
    std::tie(p.Modifiers, p.ModifierIds) = ParseModifiers(clip.Modifiers);
    if (clip.Mask) p.Mask = ReadWithin(".mask", [&] { return ReadRecord<Core::Effects::Params::BlobMaskParams>(*clip.Mask); });
    if (clip.Envelopes && !clip.Envelopes->empty()) p.Clip.Envelopes = KnownEnvelopes(p, warnedKeys);
    if (p.Params && p.Clip.Envelopes && !p.Clip.Envelopes->empty()) {
        auto tree = std::make_shared<json::object>();
        // The tree is kept only when the record's type is registered; otherwise ParamsTree stays
        // unset.
        if (WriteParamsObject(*p.Params, *tree, WriteContext{TimelineJsonOptions(), {}, false})) p.ParamsTree = std::move(tree);
    }
    return p;
}

// Missing or JSON-null params give no record, and so does a kind that takes no record.
ParamsPtr TimelineSequencer::ParseBaseParams(SourceEffectKind kind, const std::optional<json::value>& params) const {
    if (!params || params->is_null()) return nullptr;
    const RecordBinding* record = kinds_->ForEffect(kind);
    if (record == nullptr) return nullptr; // the kind takes no record: params ignored
    return record->ReadParams(*params, TimelineJsonOptions());
}

// Disabled entries are skipped entirely, so modifiers and ids stay aligned index by index. Params
// are read only when the modifier kind has a binding. When nothing is left, the shared empty lists
// come back.
std::pair<Core::ModifierList, TimelineSequencer::ModifierIdList> TimelineSequencer::ParseModifiers(
    const std::optional<std::vector<ClipModifierData>>& entries) const {
    // Aliasing constructor: no owner, only a pointer to the static empty list, so nothing is
    // allocated or freed.
    static const ModifierIdList kNoIds(std::shared_ptr<const std::vector<std::optional<std::string>>>{}, &NoIds());
    if (!entries || entries->empty()) return {Core::EmptyModifiers(), kNoIds};
    std::vector<Core::LayerModifier> modifiers;
    std::vector<std::optional<std::string>> ids;
    for (size_t index = 0; index < entries->size(); ++index) {
        const ClipModifierData& e = (*entries)[index];
        if (!e.Enabled) continue;
        Core::LayerModifier m;
        m.Kind = ResolveModifierKind(e.Type);
        // The place uses the index in the full list, disabled entries included, so error paths
        // match the file.
        const std::string place = ".modifiers[" + std::to_string(index) + "]";
        if (e.Params) {
            const RecordBinding* record = kinds_->ForModifier(m.Kind);
            if (record != nullptr)
                m.Params = ReadWithin(place + ".params", [&] { return record->ReadParams(*e.Params, TimelineJsonOptions()); });
        }
        if (e.Mask)
            m.Mask = ReadWithin(place + ".mask", [&] { return ReadRecord<Core::Effects::Params::StripMaskParams>(*e.Mask); });
        m.Id = e.Id;
        m.Opacity = e.Opacity;
        modifiers.push_back(std::move(m));
        ids.push_back(e.Id);
    }
    if (modifiers.empty()) return {Core::EmptyModifiers(), kNoIds};
    return {std::make_shared<const std::vector<Core::LayerModifier>>(std::move(modifiers)),
            std::make_shared<const std::vector<std::optional<std::string>>>(std::move(ids))};
}

// Blank paths come back unchanged and absolute ones are normalized. A relative path that names a
// file beside the scene gives that file; otherwise a name the asset service knows stays as
// written. Failing both, the joined path is returned, so "tex.png" in /show becomes /show/tex.png.
std::string TimelineSequencer::ResolvePath(const std::string& path, const std::string& directory) const {
    if (IsBlank(path)) return path;
    const fs::path written(path);
    if (written.is_absolute()) return AbsoluteNormal(written);
    const std::string joined = AbsoluteNormal(fs::absolute(directory) / written);
    std::error_code ec;
    if (fs::is_regular_file(joined, ec)) return joined; // a file beside the scene wins
    if (services_.AssetExists(path)) return path;       // left for the asset service
    return joined;
}

// Round-trips the record through JSON: it writes the record, replaces each string asset-path
// member with its resolved path, and reads a new record back. The input record is returned when
// the directory is empty, the type is unregistered or no member is an asset path.
ParamsPtr TimelineSequencer::ResolveAssetPaths(const ParamsPtr& record, const std::string& directory) const {
    if (!record || directory.empty()) return record;
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(std::type_index(record->RecordType()));
    if (binding == nullptr) return record;
    const auto isPath = [](const JsonMember& m) { return m.AssetPath; };
    if (std::none_of(binding->Members.begin(), binding->Members.end(), isPath)) return record;
    json::object node;
    binding->WriteParams(*record, node, WriteContext{TimelineJsonOptions(), {}, false});
    for (const JsonMember& member : binding->Members) {
        if (!member.AssetPath) continue;
        json::value* value = node.if_contains(member.JsonName);
        if (value != nullptr && value->is_string())
            *value = ResolvePath(std::string(value->get_string()), directory);
    }
    return binding->ReadParams(json::value(std::move(node)), TimelineJsonOptions());
}

// A relative audio path is joined to the root folder without normalizing or checking that the file
// exists.
std::optional<std::string> TimelineSequencer::ResolveAudio() const {
    if (!data_ || !data_->Audio) return std::nullopt;
    const fs::path audio(*data_->Audio);
    if (audio.is_absolute() || baseDirectory_.empty()) return *data_->Audio;
    return (fs::path(baseDirectory_) / audio).string();
}

// Gives the latest end among clips whose end is not NaN, so ends 4, NaN and 9 give 9. No clips, or
// only NaN ends, give 0.
float TimelineSequencer::Duration() const {
    if (clips_.empty()) return 0.0f;
    // A NaN end never comes (the clip is never on screen): it does not count, or the
    // whole show would have no end.
    float latest = 0.0f;
    bool any = false;
    for (const ParsedClip& c : clips_) {
        if (std::isnan(c.Clip.EndTime)) continue;
        latest = any ? std::max(latest, c.Clip.EndTime) : c.Clip.EndTime;
        any = true;
    }
    return latest;
}

// Matching ignores case; any unknown name, empty included, gives Over.
Core::LayerBlendMode TimelineSequencer::ParseBlendMode(std::string_view name) {
    using Core::LayerBlendMode;
    if (EqualsIgnoreCase(name, "Additive")) return LayerBlendMode::Additive;
    if (EqualsIgnoreCase(name, "Multiply")) return LayerBlendMode::Multiply;
    if (EqualsIgnoreCase(name, "Screen")) return LayerBlendMode::Screen;
    if (EqualsIgnoreCase(name, "SoftLight")) return LayerBlendMode::SoftLight;
    return LayerBlendMode::Over;
}

// Takes the first enumerator whose name matches ignoring case; unknown names fall back to
// Particles.
SourceEffectKind TimelineSequencer::ResolveKind(std::string_view name) {
    SourceEffectKind kind = SourceEffectKind::Particles;
    bool found = false;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<SourceEffectKind>>([&](auto d) {
        if (!found && EqualsIgnoreCase(name, d.name)) {
            kind = d.value;
            found = true;
        }
    });
    return kind;
}

// Same lookup for modifier kinds; unknown names fall back to Kaleidoscope.
Core::LayerModifierKind TimelineSequencer::ResolveModifierKind(std::string_view name) {
    Core::LayerModifierKind kind = Core::LayerModifierKind::Kaleidoscope;
    bool found = false;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<Core::LayerModifierKind>>([&](auto d) {
        if (!found && EqualsIgnoreCase(name, d.name)) {
            kind = d.value;
            found = true;
        }
    });
    return kind;
}

// Gives ExpandForEach its jitter value from the core hash of index and seed.
float TimelineSequencer::Hash01(int32_t index, int32_t seed) { return Core::Hash01(index, seed); }

// Merges only the top level, so nested objects are replaced whole. {"a":1,"b":2} with
// {"b":3,"c":4} gives {"a":1,"b":3,"c":4}. A base that is not an object yields the override alone.
json::value TimelineSequencer::MergeJsonObjects(const json::value& base, const json::object& override) {
    json::object merged = base.is_object() ? base.get_object() : json::object{};
    for (const auto& m : override) {
        if (json::value* existing = merged.if_contains(m.key())) *existing = m.value(); // keeps its position
        else merged.emplace(m.key(), m.value());
    }
    return json::value(std::move(merged));
}

// Forwards the curve name and optional peak to the core curve lookup.
std::shared_ptr<const Core::Curves::ICurve> TimelineSequencer::ResolveCurve(std::string_view name,
                                                                           std::optional<float> peak) {
    return Core::Curves::ResolveCurve(name, peak);
}

} // namespace Orvanti::Sequencing::Timeline
