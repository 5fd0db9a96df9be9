// Envelopes: windows, ramps and oscillators over a clip's life, and patching records by
// writing them to a JSON tree, setting members and reading a new record back. The tree
// lives in a per-thread arena, so a frame's patching does not touch the heap for it.
#include <array>
#include <cmath>
#include <memory>
#include <new>

#include "core/Numeric.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace Orvanti::Sequencing::Timeline {

using Core::Num::EqualsIgnoreCase;

namespace {
// Clip lengths and windows at or below this count as zero. Envelope times are then used as
// fractions as given, instead of being scaled by the length.
constexpr float kTinyLength = 1e-4f;
// Size of each thread's patch buffer. Once it is used up, the monotonic resource takes further
// blocks from its upstream resource.
constexpr size_t kArenaBytes = 256 * 1024;

// Set while a PatchArena on this thread holds the buffer, so a second arena knows not to reuse it.
thread_local bool tArenaBusy = false;

unsigned char* ArenaBuffer() {
    // One buffer per thread, allocated on the heap at first use and kept for the thread's
    // lifetime.
    thread_local const auto buffer = std::make_unique<std::array<unsigned char, kArenaBytes>>();
    return buffer->data();
}

bool IsOpacity(std::string_view param) { return EqualsIgnoreCase(param, "opacity"); }

// An envelope changes a value only once its window has started. For a skip-mode oscillator, it
// also has to be in the active part of its cycle.
bool Applies(float p, const EnvelopeData& e, float d) {
    return TimelineSequencer::IsEnvelopeStarted(p, e, d) && !TimelineSequencer::IsEnvelopeSkipped(p, e, d);
}

// Compared ignoring case. An envelope without ModifierId matches no id.
bool SameId(const std::optional<std::string>& a, std::string_view b) { return a && EqualsIgnoreCase(*a, b); }
} // namespace

PatchArena::PatchArena() {
    if (tArenaBusy) return; // a nested patch uses the heap rather than share the buffer
    tArenaBusy = true;
    ownsBuffer_ = true;
    // Constructed with placement new in the member buffer resource_, so the resource itself needs
    // no allocation. Because of that, the destructor has to end its lifetime by hand.
    auto* resource = new (resource_) json::monotonic_resource(ArenaBuffer(), kArenaBytes);
    // A storage_ptr made from a raw pointer does not own the resource. Trees built with Storage()
    // take their memory from the thread's buffer.
    storage_ = json::storage_ptr(resource);
}

PatchArena::~PatchArena() {
    if (!ownsBuffer_) return;
    // The storage pointer is dropped before the resource is destroyed. Any tree allocated from it
    // must already be gone by then.
    storage_ = {};
    // std::launder is needed because the resource was created by placement new in raw bytes.
    std::launder(reinterpret_cast<json::monotonic_resource*>(resource_))->~monotonic_resource();
    // Frees the buffer for the next PatchArena on this thread.
    tArenaBusy = false;
}

// Lowers only the first ASCII letter, to turn a scene-file param name into a member key. For
// example, 'Speed' becomes 'speed' and 'UVScale' becomes 'uVScale'.
std::string LowerFirst(std::string_view name) {
    std::string out(name);
    if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] - 'A' + 'a');
    return out;
}

// Gives the window in seconds from the clip start; normalized values are scaled by d. With the End
// anchor both bounds count from the end: StartT -0.25 and EndT 0 on a 4 s clip give 3..4. With
// Span the start counts from the start and the end from the end: in seconds, 0.5 and -0.5 give
// 0.5..3.5. Only anchored windows are clamped to 0..d.
TimelineSequencer::EnvelopeWindow TimelineSequencer::ResolveEnvelopeWindow(const EnvelopeData& e, float d) {
    const bool seconds = EqualsIgnoreCase(e.TimeUnit, "Seconds");
    auto a = [&](float v) { return seconds ? v : v * d; };
    const std::string_view anchor = e.Anchor ? std::string_view(*e.Anchor) : std::string_view("Start");
    if (EqualsIgnoreCase(anchor, "end"))
        return {Core::Num::Clamp(a(e.StartT) + d, 0.0f, d), Core::Num::Clamp(a(e.EndT) + d, 0.0f, d)};
    if (EqualsIgnoreCase(anchor, "span"))
        return {Core::Num::Clamp(a(e.StartT), 0.0f, d), Core::Num::Clamp(a(e.EndT) + d, 0.0f, d)};
    return {a(e.StartT), a(e.EndT)};
}

bool TimelineSequencer::IsEnvelopeStarted(float p, const EnvelopeData& e, float d) {
    // With a near-zero length the window cannot be scaled, so StartT is compared with p directly,
    // as a fraction.
    if (d <= kTinyLength) return p >= e.StartT;
    // p is a fraction of the clip, so the window start in seconds is divided back by d.
    return p >= ResolveEnvelopeWindow(e, d).Start / d;
}

bool TimelineSequencer::IsEnvelopeSkipped(float p, const EnvelopeData& e, float d) {
    // Only a skip-mode oscillator with a positive period can rest. Outside its window, or during a
    // resting period, the phase is empty and the envelope is skipped.
    if (!e.RestMode || !EqualsIgnoreCase(*e.RestMode, "skip")) return false;
    if (!e.PeriodSeconds || !(*e.PeriodSeconds > 0.0f)) return false;
    return !TryOscillatorPhase(p, e, d, *e.PeriodSeconds).has_value();
}

float TimelineSequencer::NormalizeEnvelopeT(float p, const EnvelopeData& e, float d) {
    float f = e.StartT, end = e.EndT;
    if (d > kTinyLength) {
        const EnvelopeWindow w = ResolveEnvelopeWindow(e, d);
        f = w.Start / d;
        end = w.End / d;
    }
    // An empty or reversed window acts as a step: the ramp is at its end value at once.
    if (!(end - f > kTinyLength)) return 1.0f;
    // For example, a window of 0.2..0.6 with p 0.4 gives 0.5.
    return Core::Num::Clamp((p - f) / (end - f), 0.0f, 1.0f);
}

std::optional<float> TimelineSequencer::TryOscillatorPhase(float p, const EnvelopeData& e, float d, float period) {
    // Works in seconds: s is the time into the clip.
    const float s = p * d;
    const EnvelopeWindow w = ResolveEnvelopeWindow(e, d);
    if (s < w.Start || s >= w.End) return std::nullopt;
    // A missing RepeatEvery, or one below 2, makes every period active.
    const int32_t n = e.RepeatEvery && *e.RepeatEvery >= 2 ? *e.RepeatEvery : 1;
    const float cycle = static_cast<float>(n) * period;
    // The double fmod keeps x within 0..cycle even when the phase makes the offset negative. For
    // example, with period 1 and RepeatEvery 3, the cycle is 3 s. At 4.5 s into the window x is
    // 1.5, so it rests. At 6.25 s x is 0.25, giving phase 0.25.
    const float x = std::fmod(std::fmod(s - w.Start + e.PhaseSeconds.value_or(0.0f), cycle) + cycle, cycle);
    if (x >= period) return std::nullopt; // resting for the rest of the cycle
    return x / period;
}

float TimelineSequencer::EvaluateEnvelope(float p, const EnvelopeData& e, float d) {
    // Resolved on every evaluation, so a bell curve allocates each time.
    const auto curve = ResolveCurve(e.Curve, e.CurvePeak);
    if (e.PeriodSeconds && *e.PeriodSeconds > 0.0f) {
        const auto phase = TryOscillatorPhase(p, e, d, *e.PeriodSeconds);
        // Outside its window or while resting, an oscillator holds From. Skip-mode envelopes are
        // filtered out by the callers before they get here.
        return phase ? e.From + curve->Evaluate(*phase) * (e.To - e.From) : e.From;
    }
    // A ramp from From to To. For example, From 2, To 6 and a linear t of 0.25 give 3.
    return e.From + curve->Evaluate(NormalizeEnvelopeT(p, e, d)) * (e.To - e.From);
}

void TimelineSequencer::SetNodeValue(json::object& node, std::string_view key, float value, const RecordBinding& type) {
    // A negative index means the key is not a member of the record.
    const int index = type.FindMember(key);
    // Allocated from the node's storage, so the value lives in the same arena as the tree.
    json::value v(node.storage());
    if (index >= 0) {
        const JsonMember& member = type.Members[index];
        switch (member.Type) {
        // Bools switch at 0.5, so a 0-to-1 envelope turns the member on halfway through.
        case JsonValueType::Bool: v = value >= 0.5f; break;
        // Half to even, saturated to 32 bits: a value beyond the int range clamps rather
        // than failing the read-back every frame. Optional ints and enumerations are
        // rounded too, as a fraction could not be read back into them.
        case JsonValueType::Int:
        case JsonValueType::Enum: v = static_cast<int64_t>(Core::Num::RoundEvenToInt(value)); break;
        case JsonValueType::Float: v = static_cast<double>(value); break;
        default: return; // text and structured members cannot take a number
        }
    } else {
        v = static_cast<double>(value); // no such member: added, and ignored on read-back
    }
    // A tree from the writer holds member i at position i: try that before searching.
    if (index >= 0 && static_cast<size_t>(index) < node.size()) {
        auto& at = node.begin()[index];
        // The key is checked because the tree may have been built elsewhere, or in another order.
        // On a mismatch, the case-insensitive search below takes over.
        if (at.key() == type.Members[index].JsonName) {
            at.value() = std::move(v);
            return;
        }
    }
    for (auto& m : node) {
        // Matched ignoring case, so the keys 'Speed' and 'speed' name the same member.
        if (EqualsIgnoreCase(m.key(), key)) {
            m.value() = std::move(v);
            return;
        }
    }
    // Added only when no existing member has the key.
    node.emplace(key, std::move(v));
}

// Round-trips one record: it is written to a tree in the arena, one member is set, and a new
// record is read back. The input record is returned as it is when it is null or its type has no
// binding.
ParamsPtr TimelineSequencer::PatchSingleParam(const ParamsPtr& record, std::string_view param, float value) {
    if (!record) return record;
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(std::type_index(record->RecordType()));
    if (binding == nullptr) return record; // an unregistered record cannot be patched
    PatchArena arena;
    json::object node(arena.Storage());
    binding->WriteParams(*record, node, WriteContext{TimelineJsonOptions(), arena.Storage(), false});
    SetNodeValue(node, LowerFirst(param), value, *binding);
    return binding->ReadParams(json::value(std::move(node)), TimelineJsonOptions());
}

// Patches the clip's own params with every currently applying envelope that is neither opacity nor
// addressed to a modifier. When none applies, the same pointer comes back and the round-trip is
// skipped. written, when given, is an already written tree of the record; it is copied in instead
// of writing the record again.
ParamsPtr TimelineSequencer::ApplyEnvelopes(const ParamsPtr& record, const std::vector<EnvelopeData>& envelopes, float p,
                                            float d, const json::object* written) {
    if (!record) return record;
    const RecordBinding* binding = nullptr;
    std::optional<PatchArena> arena;
    std::optional<json::object> node;
    for (const EnvelopeData& e : envelopes) {
        if (e.ModifierId || IsOpacity(e.Param) || !Applies(p, e, d)) continue;
        if (!node) {
            // Written once, on the first envelope that applies; all of them go into one tree.
            binding = TimelineJsonContext::Default().GetTypeInfo(std::type_index(record->RecordType()));
            if (binding == nullptr) return record;
            arena.emplace();
            if (written != nullptr) {
                // The cached tree is copied into arena storage, so the original stays untouched
                // for later frames.
                node.emplace(*written, arena->Storage());
            } else {
                node.emplace(arena->Storage());
                binding->WriteParams(*record, *node, WriteContext{TimelineJsonOptions(), arena->Storage(), false});
            }
        }
        // Envelopes on the same key overwrite each other, so the last one in the list wins.
        SetNodeValue(*node, LowerFirst(e.Param), EvaluateEnvelope(p, e, d), *binding);
    }
    if (!node) return record;
    // The node is emptied before the arena is destroyed, so no tree outlives the storage it was
    // allocated from.
    ParamsPtr patched = binding->ReadParams(json::value(std::move(*node)), TimelineJsonOptions());
    node.reset();
    return patched;
}

// Rebuilds the modifier chain for one frame. Each modifier's strip mask is patched by envelopes
// addressed to the mask id. Its opacity and params are patched by envelopes addressed to the
// modifier id. A new list is always returned, even when nothing changed.
Core::ModifierList TimelineSequencer::BuildModifiersWithEnvelopes(const ParsedClip& clip,
                                                                  const std::vector<EnvelopeData>& envelopes, float p,
                                                                  float d) {
    // Modifiers is dereferenced without a check; BuildLayer calls this only for a non-empty list.
    const auto& source = *clip.Modifiers;
    std::vector<Core::LayerModifier> out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const Core::LayerModifier& m = source[i];
        // The id at the same index in ModifierIds takes precedence. The modifier's own Id is used
        // when that list is missing or too short.
        const std::optional<std::string>& id =
            clip.ModifierIds && i < clip.ModifierIds->size() ? (*clip.ModifierIds)[i] : m.Id;

        std::optional<Core::Effects::Params::StripMaskParams> mask = m.Mask;
        bool maskChanged = false;
        // A mask without an id cannot be addressed by envelopes.
        if (mask && !mask->Id.empty()) {
            // Copied because mask is reassigned in the loop, which would replace the string the id
            // is read from.
            const std::string maskId = mask->Id;
            for (const EnvelopeData& e : envelopes) {
                // Opacity envelopes are not applied to masks; on a modifier id they scale the
                // modifier's opacity instead.
                if (!SameId(e.ModifierId, maskId) || IsOpacity(e.Param) || !Applies(p, e, d)) continue;
                mask = PatchSingleParam(*mask, e.Param, EvaluateEnvelope(p, e, d));
                maskChanged = true;
            }
        }

        if (id) {
            Core::LayerModifier copy = m;
            for (const EnvelopeData& e : envelopes) {
                if (!SameId(e.ModifierId, *id) || !Applies(p, e, d)) continue;
                const float v = EvaluateEnvelope(p, e, d);
                // Opacity envelopes multiply: a modifier opacity of 0.8 with an envelope value of
                // 0.5 gives 0.4. Params are patched only when the modifier has a record.
                if (IsOpacity(e.Param)) copy.Opacity *= v;
                else if (copy.Params) copy.Params = PatchSingleParam(copy.Params, e.Param, v);
            }
            // The copy takes the patched mask, or the unchanged one.
            copy.Mask = std::move(mask);
            out.push_back(std::move(copy));
        } else if (maskChanged) {
            Core::LayerModifier copy = m;
            copy.Mask = std::move(mask);
            out.push_back(std::move(copy));
        } else {
            // A modifier without an id or a patched mask is copied as it is.
            out.push_back(m);
        }
    }
    return std::make_shared<const std::vector<Core::LayerModifier>>(std::move(out));
}

} // namespace Orvanti::Sequencing::Timeline

namespace Orvanti::Sequencing::Timeline {

namespace {
// Thousands of distinct unknown keys would be as many lines: after these, one more says so.
constexpr size_t kMaxUnknownKeyWarnings = 20;
} // namespace

// Filters a clip's envelopes at load time. An envelope is kept when it is an opacity envelope,
// when any target record has the key as a member, or when no target record is found. Otherwise it
// is dropped and warned about, once per lower-cased key across all calls that share warnedKeys.
std::vector<EnvelopeData> TimelineSequencer::KnownEnvelopes(const ParsedClip& clip,
                                                            std::unordered_set<std::string>& warnedKeys) const {
    using Core::Effects::Params::BlobMaskParams;
    using Core::Effects::Params::StripMaskParams;
    const auto bindingOf = [](const ParamsPtr& record) -> const RecordBinding* {
        return record ? TimelineJsonContext::Default().GetTypeInfo(std::type_index(record->RecordType())) : nullptr;
    };
    const RecordBinding* own = bindingOf(clip.Params);
    // Both Modifiers and Clip.Envelopes are dereferenced without a check, so both must be set.
    const std::vector<Core::LayerModifier>& modifiers = *clip.Modifiers;
    std::vector<EnvelopeData> kept;
    kept.reserve(clip.Clip.Envelopes->size());
    for (const EnvelopeData& e : *clip.Clip.Envelopes) {
        // The targets are those frame evaluation patches; without a record to look in, the
        // envelope is kept as it is.
        const std::string key = LowerFirst(e.Param);
        const RecordBinding* firstTarget = nullptr;
        bool known = IsOpacity(e.Param);
        // Remembers the first binding for the warning text, and stops looking once one binding
        // knows the key.
        const auto consider = [&](const RecordBinding* binding) {
            if (binding == nullptr || known) return;
            if (firstTarget == nullptr) firstTarget = binding;
            known = binding->FindMember(key) >= 0;
        };
        // Without ModifierId, only the clip's own params are a target. With one, the targets are
        // every modifier with that id, every strip mask with that id, and the clip's blob mask
        // with that id.
        if (!e.ModifierId) {
            consider(own);
        } else {
            for (size_t i = 0; i < modifiers.size(); ++i) {
                const Core::LayerModifier& m = modifiers[i];
                const std::optional<std::string>& id =
                    clip.ModifierIds && i < clip.ModifierIds->size() ? (*clip.ModifierIds)[i] : m.Id;
                if (id && SameId(e.ModifierId, *id)) consider(bindingOf(m.Params));
                if (m.Mask && !m.Mask->Id.empty() && SameId(e.ModifierId, m.Mask->Id))
                    consider(&BindingOf<StripMaskParams>());
            }
            if (clip.Mask && !clip.Mask->Id.empty() && SameId(e.ModifierId, clip.Mask->Id))
                consider(&BindingOf<BlobMaskParams>());
        }
        if (known || firstTarget == nullptr) {
            kept.push_back(e);
            continue;
        }
        // Keys 1 to 20 each get their own warning, and the 21st gives the single closing notice.
        // From then on this size check returns early.
        if (warnedKeys.size() > kMaxUnknownKeyWarnings) continue;
        // A key already warned about, in any letter case, gives no second warning.
        if (!warnedKeys.insert(Core::Num::ToLowerAscii(key)).second) continue;
        if (warnedKeys.size() > kMaxUnknownKeyWarnings)
            services_.Warning("[envelope] nog meer onbekende sleutels: verdere meldingen weggelaten");
        else
            services_.Warning("[envelope] onbekende sleutel '" + e.Param + "' voor " + firstTarget->Name + " in " +
                              clip.Clip.SourceFile.value_or("?") + " clips[" + std::to_string(clip.Clip.SourceIndex) +
                              "]: genegeerd (één melding per sleutel)");
    }
    return kept;
}

} // namespace Orvanti::Sequencing::Timeline
