// Frame evaluation: events into frame levels and pulses, clip windows and loops, switchers
// with cross-fades and per-step targets, envelopes, into one FrameState. Depends only on
// the time and the loaded timeline; nothing is remembered between frames.
#include <cmath>

#include "core/Numeric.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace Orvanti::Sequencing::Timeline {

using Core::Num::EqualsIgnoreCase;

namespace {

// Periods, fades and clip lengths at or below this count as zero.
constexpr float kTiny = 1e-4f;
constexpr float kDefaultDecaySeconds = 0.35f;
// A clip at or below this opacity becomes a placeholder layer with no params.
constexpr float kInvisibleOpacity = 0.001f;
// A 'layer:N' flash reaches only N from 0 to 15; other N are ignored.
constexpr size_t kLayerPulseSlots = 16;

// Used in place of an empty Pattern, so a switcher always has a step that shows clip 0.
const std::vector<int32_t>& DefaultPattern() {
    static const std::vector<int32_t> pattern{0};
    return pattern;
}

// Where a switcher stands at time t: the step, its slot in the pattern and the cross-fade.
struct SwitcherStep {
    const std::vector<int32_t>* Pattern;
    int Length;
    // Whole periods since StartTime.
    int64_t Step;
    // The step wrapped into the pattern, and the slot of the step before it.
    int Slot, PrevSlot;
    // Clip indices for this step and the previous one. Previous equals Current at step 0 and
    // below, so the first step has no fade.
    int Current, Previous;
    // True during the first TransitionDuration seconds of every step after the first.
    bool InFade;
    // The incoming clip's curve weight during a fade, and 0 otherwise.
    float Weight;
};

// A modulo that is never negative: Wrap(-1, 3) is 2.
int Wrap(int64_t v, int length) { return static_cast<int>(((v % length) + length) % length); }

SwitcherStep StepAt(const SwitcherData& s, float t) {
    SwitcherStep st{};
    // A tiny or zero period counts as 1 s.
    const float period = s.PeriodSeconds > kTiny ? s.PeriodSeconds : 1.0f;
    st.Step = Core::Num::ToInt64(static_cast<double>((t - s.StartTime) / period));
    const float x = t - s.StartTime - static_cast<float>(st.Step) * period;
    st.Pattern = s.Pattern.empty() ? &DefaultPattern() : &s.Pattern;
    st.Length = static_cast<int>(st.Pattern->size());
    st.Slot = Wrap(st.Step, st.Length);
    st.PrevSlot = Wrap(st.Step - 1, st.Length);
    st.Current = (*st.Pattern)[st.Slot];
    st.Previous = st.Step > 0 ? (*st.Pattern)[st.PrevSlot] : st.Current;
    // A fade cannot be longer than the period; a zero or tiny fade gives hard cuts.
    const float fade = Core::Num::Clamp(s.TransitionDuration, 0.0f, period);
    st.InFade = st.Step > 0 && fade > kTiny && x < fade;
    // For example, with a 0.5 s linear fade, 0.2 s into a step, the incoming clip's weight is 0.4.
    st.Weight = st.InFade ? TimelineSequencer::ResolveCurve(s.TransitionCurve)->Evaluate(x / fade) : 0.0f;
    return st;
}

bool ListHas(const std::optional<std::vector<std::string>>& list, std::string_view id) {
    return list && TimelineSequencer::IndexOfIgnoreCase(*list, id) >= 0;
}

using Core::Num::StartsWithIgnoreCase;

// A case-insensitive linear search. found tells a level of 0 apart from a missing id.
float PulseLevel(const TimelineSequencer::PulseTable& table, std::string_view id, bool& found) {
    for (const auto& [key, level] : table)
        if (EqualsIgnoreCase(key, id)) {
            found = true;
            return level;
        }
    found = false;
    return 0.0f;
}

} // namespace

// Gives the index of the first match ignoring case, or -1.
int TimelineSequencer::IndexOfIgnoreCase(const std::vector<std::string>& items, std::string_view value) {
    for (size_t i = 0; i < items.size(); ++i)
        if (EqualsIgnoreCase(items[i], value)) return static_cast<int>(i);
    return -1;
}

// Gives the clip at index i of Clips its share of the switch. During a fade between two different
// clips, the incoming one gets Weight and the outgoing one 1 - Weight. Otherwise only the current
// clip is shown.
float TimelineSequencer::EvaluateSwitcherOpacity(const SwitcherData& s, float t, int i) {
    const SwitcherStep st = StepAt(s, t);
    if (st.InFade && st.Current != st.Previous) {
        if (i == st.Current) return st.Weight;
        if (i == st.Previous) return 1.0f - st.Weight;
        return 0.0f;
    }
    return i == st.Current ? 1.0f : 0.0f;
}

std::pair<bool, std::optional<std::string>> TimelineSequencer::EvaluateSwitcherTarget(const SwitcherData& s, float t,
                                                                                      int i) {
    // With no Targets, the first value is false, so the switcher leaves routing to the clip.
    if (!s.Targets || s.Targets->empty()) return {false, std::nullopt};
    const SwitcherStep st = StepAt(s, t);
    // The outgoing clip keeps the target of its own step during the cross-fade.
    int slot = -1;
    if (i == st.Current) slot = st.Slot;
    else if (i == st.Previous) slot = st.PrevSlot;
    if (slot < 0 || slot >= static_cast<int>(s.Targets->size())) return {false, std::nullopt};
    const std::optional<std::string>& entry = (*s.Targets)[slot];
    // A null slot leaves routing undecided.
    if (!entry) return {false, std::nullopt};
    // An empty string or 'screen' decides for the screen, which means no target.
    if (entry->empty() || EqualsIgnoreCase(*entry, "screen")) return {true, std::nullopt};
    return {true, *entry};
}

bool TimelineSequencer::IsFullscreenStep(const SwitcherData& s, int slot) {
    // Slots past the end of Targets, or without a target, count as fullscreen.
    if (!s.Targets || slot < 0 || slot >= static_cast<int>(s.Targets->size())) return true;
    const std::optional<std::string>& entry = (*s.Targets)[slot];
    return !entry || entry->empty() || EqualsIgnoreCase(*entry, "screen");
}

// Walks back from slot through the whole pattern, wrapping, and returns the first fullscreen slot,
// or -1 when every slot has a target. For example, with Targets [null, "a", "b"] and slot 2, it
// checks 2 and then 1 and returns 0.
int TimelineSequencer::FindLastFullscreenStep(const SwitcherData& s, int slot) {
    if (!s.Targets) return slot;
    const int length = static_cast<int>((s.Pattern.empty() ? DefaultPattern() : s.Pattern).size());
    for (int k = 0; k < length; ++k) {
        const int candidate = Wrap(static_cast<int64_t>(slot) - k, length);
        if (IsFullscreenStep(s, candidate)) return candidate;
    }
    return -1;
}

// With KeepLastFullscreenAsBackground set, the clip of the most recent fullscreen step stays
// visible behind steps that render into a target. Across a step change, the old background fades
// out and the new one fades in with the switch's weight.
float TimelineSequencer::EvaluateAutoBgOpacity(const SwitcherData& s, float t, int i) {
    if (!s.KeepLastFullscreenAsBackground) return 0.0f;
    const SwitcherStep st = StepAt(s, t);
    const int bg = FindLastFullscreenStep(s, st.Slot);
    const int prevBg = st.Step > 0 ? FindLastFullscreenStep(s, st.PrevSlot) : bg;
    // A slot of -1 gives clip -1, which matches no clip index.
    auto clipAt = [&](int slot) { return slot >= 0 && slot < st.Length ? (*st.Pattern)[slot] : -1; };
    const int bgClip = clipAt(bg), prevBgClip = clipAt(prevBg);
    const float v = st.InFade ? st.Weight : 1.0f;
    // When the background is the same on both sides of the step, it stays fully on through the
    // fade.
    if (i == bgClip && i == prevBgClip) return 1.0f;
    if (i == bgClip) return st.InFade ? v : 1.0f;
    if (i == prevBgClip) return st.InFade ? 1.0f - v : 0.0f;
    return 0.0f;
}

// Returns the input list when no modifier id has a pulse, so most frames share the loaded list.
// Otherwise it copies the list and sets each modifier's PulseIntensity to its id's level, or to 0.
Core::ModifierList TimelineSequencer::InjectModifierPulses(const Core::ModifierList& modifiers, const ModifierIdList& ids,
                                                           const PulseTable& pulses) {
    const size_t n = std::min(modifiers ? modifiers->size() : 0, ids ? ids->size() : 0);
    bool any = false;
    for (size_t i = 0; i < n && !any; ++i) {
        bool found = false;
        if ((*ids)[i]) PulseLevel(pulses, *(*ids)[i], found);
        any = found;
    }
    if (!any) return modifiers;
    std::vector<Core::LayerModifier> out(*modifiers);
    for (size_t i = 0; i < out.size(); ++i) {
        bool found = false;
        const float level = i < ids->size() && (*ids)[i] ? PulseLevel(pulses, *(*ids)[i], found) : 0.0f;
        out[i].PulseIntensity = found ? level : 0.0f;
    }
    return std::make_shared<const std::vector<Core::LayerModifier>>(std::move(out));
}

Core::FrameState TimelineSequencer::BuildFrameState(float t) const {
    Core::FrameState frame;
    frame.Time = t;
    // Without a timeline or clips, the frame carries only the time.
    if (!data_ || clips_.empty()) return frame;

    // Events: levels combine by maximum, never by sum.
    Core::GlobalFrameParams levels;
    std::array<float, kLayerPulseSlots> layerPulses{};
    std::optional<PulseTable> modifierPulses;
    // Each level starts at 0 and keeps the largest event, so the levels never go below 0.
    auto raise = [](float& slot, float level) { slot = std::max(slot, level); };
    for (const EventData& e : data_->Events) {
        const float decay = e.Decay.value_or(kDefaultDecaySeconds);
        const float age = t - e.Time;
        // An event is active for Decay seconds from its Time. The negated test also drops NaN
        // ages, and a zero or negative decay never fires.
        if (!(age >= 0.0f && age < decay)) continue;
        // Falls linearly. For example, value 0.8 and decay 0.4 give, 0.1 s after the event, 0.75 ×
        // 0.8 = 0.6.
        const float level = (1.0f - age / decay) * e.Value.value_or(1.0f);
        if (EqualsIgnoreCase(e.Type, "flash")) {
            const std::string_view target = e.Target ? std::string_view(*e.Target) : std::string_view("global");
            if (EqualsIgnoreCase(target, "global")) {
                raise(levels.FlashIntensity, level);
            } else if (StartsWithIgnoreCase(target, "layer:")) {
                // substr(6) skips 'layer:'. An N that does not parse, or is out of range, is
                // ignored.
                const auto n = Core::Num::ParseInt(target.substr(6));
                if (n && *n >= 0 && *n < static_cast<int32_t>(kLayerPulseSlots)) raise(layerPulses[*n], level);
            } else if (StartsWithIgnoreCase(target, "modifier:")) {
                // Created only by a modifier flash, so other frames pass null down to the layers.
                if (!modifierPulses) modifierPulses.emplace();
                const std::string_view id = target.substr(9);
                bool found = false;
                for (auto& [key, value] : *modifierPulses)
                    if (EqualsIgnoreCase(key, id)) {
                        raise(value, level);
                        found = true;
                    }
                // The first pulse for an id adds an entry, clamped at 0 like the other levels.
                if (!found) modifierPulses->emplace_back(std::string(id), std::max(0.0f, level));
            }
        } else if (EqualsIgnoreCase(e.Type, "bloom")) {
            raise(levels.BloomBoost, level);
        } else if (EqualsIgnoreCase(e.Type, "vignette")) {
            raise(levels.Vignette, level);
        } else if (EqualsIgnoreCase(e.Type, "ripple")) {
            raise(levels.RipplePulse, level);
        }
    }
    frame.FrameParams = levels;

    auto layers = std::make_shared<std::vector<Core::EffectLayer>>();
    layers->reserve(clips_.size());
    for (const ParsedClip& parsed : clips_) {
        const ClipData& c = parsed.Clip;
        float end = c.EndTime;
        // A looping clip with an id stretches its window to the latest EndTime of the switchers
        // that list it, so it keeps repeating while they run.
        if (c.Loop && c.Id)
            for (const SwitcherData& s : data_->Switchers)
                if (IndexOfIgnoreCase(s.Clips, *c.Id) >= 0) end = std::max(end, s.EndTime);
        // The window is half-open: a clip is gone at exactly its end.
        if (!(c.StartTime <= t && t < end)) continue;
        // k is the number of layers already added, placeholders included, so 'layer:N' addresses
        // the Nth active clip in clips order.
        layers->push_back(BuildLayer(parsed, t, static_cast<int>(layers->size()), layerPulses,
                                     modifierPulses ? &*modifierPulses : nullptr));
    }
    frame.Layers = std::move(layers);
    return frame;
}

// Multiplies opacity by the share of every switcher that lists the clip. The returned route is the
// target from the last switcher that decided one.
TimelineSequencer::SwitcherRoute TimelineSequencer::ApplySwitchers(const std::string& id, float t,
                                                                   float& opacity) const {
    SwitcherRoute route;
    for (const SwitcherData& s : data_->Switchers) {
        const bool keepsThis = s.KeepClipAtEnd && EqualsIgnoreCase(id, *s.KeepClipAtEnd);
        // After a switcher ends, its clips and always-active clips are hidden only with
        // EndClipsAtEndTime, and never the KeepClipAtEnd clip. Otherwise the switcher no longer
        // affects them.
        if (t >= s.EndTime) {
            if (s.EndClipsAtEndTime && (IndexOfIgnoreCase(s.Clips, id) >= 0 || ListHas(s.AlwaysActive, id)) &&
                !keepsThis)
                opacity = 0.0f;
            continue;
        }
        if (t < s.StartTime) continue;
        const float fadeLength = s.EndTransitionDuration;
        // The end fade covers the last EndTransitionDuration seconds before EndTime.
        const bool inEndFade = fadeLength > kTiny && t >= s.EndTime - fadeLength;
        float w = 0.0f;
        if (inEndFade)
            w = ResolveCurve(s.TransitionCurve)
                    ->Evaluate(Core::Num::Clamp((t - (s.EndTime - fadeLength)) / fadeLength, 0.0f, 1.0f));
        // In the end fade, shares move toward 0, except for KeepClipAtEnd, which moves toward 1.
        // For example, at w 0.25 a share g becomes 0.75 g, and for the kept clip 0.75 g + 0.25.
        const float keep = keepsThis ? 1.0f : 0.0f;
        const int index = IndexOfIgnoreCase(s.Clips, id);
        // Always-active clips are not switched on and off, only faded at the end. If they are also
        // listed in Clips, they still take their step's target.
        if (ListHas(s.AlwaysActive, id)) {
            if (index >= 0) {
                auto [ok, target] = EvaluateSwitcherTarget(s, t, index);
                if (ok) {
                    route.Decided = true;
                    route.Target = std::move(target);
                }
            }
            if (inEndFade) opacity *= (1.0f - w) + keep * w;
        } else if (index >= 0) {
            // The larger of the switching share and the background share, so a clip that is both
            // is not dimmed.
            float g = std::max(EvaluateSwitcherOpacity(s, t, index), EvaluateAutoBgOpacity(s, t, index));
            if (inEndFade) g = g * (1.0f - w) + w * keep;
            opacity *= g;
            auto [ok, target] = EvaluateSwitcherTarget(s, t, index);
            if (ok) {
                route.Decided = true;
                route.Target = std::move(target);
            }
        }
    }
    return route;
}

Core::EffectLayer TimelineSequencer::BuildLayer(const ParsedClip& parsed, float t, int k,
                                                const std::array<float, 16>& layerPulses,
                                                const PulseTable* modifierPulses) const {
    const ClipData& c = parsed.Clip;
    // EndTime minus StartTime, without the switcher extension, so loops repeat at the clip's own
    // length.
    const float d = c.EndTime - c.StartTime; // the unextended length
    float local = t - c.StartTime;
    // For a zero length this divides by zero, but p is replaced with 1 below.
    float p = local / d;
    if (c.Loop && d > kTiny && local >= d) {
        // For example, with d 4, a looping clip and local 9.5, floor gives 2, so local becomes 1.5
        // and p 0.375.
        local = local - std::floor(local / d) * d; // restarts every d seconds while the window lasts
        p = local / d;
    } else if (d <= kTiny) {
        // A zero-length clip is treated as finished.
        p = 1.0f;
    }

    const std::vector<EnvelopeData>* envelopes = c.Envelopes && !c.Envelopes->empty() ? &*c.Envelopes : nullptr;
    float opacity = c.Opacity;
    // Opacity envelopes multiply in list order: 1.0 × 0.5 × 0.8 gives 0.4.
    if (envelopes)
        for (const EnvelopeData& e : *envelopes)
            if (!e.ModifierId && EqualsIgnoreCase(e.Param, "opacity") && IsEnvelopeStarted(p, e, d) &&
                !IsEnvelopeSkipped(p, e, d))
                opacity *= EvaluateEnvelope(p, e, d);

    // Clips without an id are not touched by switchers.
    const SwitcherRoute route = c.Id ? ApplySwitchers(*c.Id, t, opacity) : SwitcherRoute{};

    Core::EffectLayer layer;
    layer.Kind = parsed.Kind;
    layer.ClipLocalSeconds = local;
    layer.UseGpu = c.UseGpu;
    // Decided after the envelopes and switchers, so a faded-out clip skips all patching.
    if (opacity <= kInvisibleOpacity) {
        // A placeholder keeps the clip's place in the layer numbering; the pipeline skips it.
        layer.Opacity = 0.0f;
        layer.BlendMode = Core::LayerBlendMode::Over;
        return layer;
    }

    layer.Params = parsed.Params;
    // The cached ParamsTree, when present, saves writing the record every frame.
    if (envelopes && layer.Params) layer.Params = ApplyEnvelopes(layer.Params, *envelopes, p, d, parsed.ParamsTree.get());
    layer.Modifiers = parsed.Modifiers;
    // Envelopes are applied first; InjectModifierPulses then copies the patched list.
    if (envelopes && !parsed.Modifiers->empty()) layer.Modifiers = BuildModifiersWithEnvelopes(parsed, *envelopes, p, d);
    if (modifierPulses && parsed.ModifierIds && !parsed.ModifierIds->empty())
        layer.Modifiers = InjectModifierPulses(layer.Modifiers, parsed.ModifierIds, *modifierPulses);
    // Flashes aimed at this layer's position in the frame set its pulse.
    layer.PulseIntensity = k < static_cast<int>(layerPulses.size()) ? layerPulses[k] : 0.0f;

    layer.Mask = parsed.Mask;
    if (envelopes && layer.Mask && !layer.Mask->Id.empty()) {
        for (const EnvelopeData& e : *envelopes) {
            if (!e.ModifierId || !EqualsIgnoreCase(*e.ModifierId, layer.Mask->Id)) continue; // id re-read per patch
            if (!IsEnvelopeStarted(p, e, d) || IsEnvelopeSkipped(p, e, d)) continue;
            layer.Mask = PatchSingleParam(*layer.Mask, e.Param, EvaluateEnvelope(p, e, d));
        }
    }

    // A switcher's decision wins. Otherwise the clip's own target is used, and it is dropped from
    // RenderTargetUntil on.
    if (route.Decided) layer.RenderTarget = route.Target;
    else if (c.RenderTargetUntil && t >= *c.RenderTargetUntil) layer.RenderTarget.reset();
    else layer.RenderTarget = c.RenderTarget;
    layer.Opacity = opacity; // not clamped
    layer.BlendMode = ParseBlendMode(c.BlendMode);
    return layer;
}

} // namespace Orvanti::Sequencing::Timeline
