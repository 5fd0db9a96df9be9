// Not a timing: how far the 4-lane kernels (polynomials and tables for atan2, sine, cosine…)
// move the picture from the exact scalar path. Each case renders the same 60 whole frames
// (t = 1 … 2 s, 1280×720, defaults) with the scalar switch off and on and reports the worst
// channel difference and the number of differing pixels summed over the frames — the figures
// written beside each approximated kernel. Sources alone; modifiers on a line-field layer.
// With TOVREL_AGREEMENT_PPM=<dir> the frame where most pixels differ (the middle one when none
// do) is written as <dir>/<name>.ppm, exact path left and 4-lane path right, for looking at
// the two side by side. With TOVREL_AGREEMENT_HASH set, a hash of each case's 4-lane frames
// goes to stderr, to check a change that must keep the bytes. Records the show gives some
// sources are compared too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "ShowModifierSettings.h"
#include "ShowSourceSettings.h"
#include "pipeline/RenderPipeline.h"
#include "rendering/SimdSwitch.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "effects/sources/tunnel/VortexTunnelParams.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"
#include "effects/sources/polarwarp/PolarWarpParams.h"
#include "effects/sources/raymarch/TubeWeaveParams.h"
#include "effects/modifiers/WarpParams.h"
#include "effects/sources/raymarch/AlienLifeformParams.h"
#include "effects/sources/raymarch/InfiniteStructureParams.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Core;

namespace {
constexpr int kW = 1280, kH = 720, kFrames = 60;

struct Difference {
    int WorstChannel = 0;
    long DifferingPixels = 0;
    long Over8 = 0, Over24 = 0;  // pixels whose worst channel differs by more than 8 / 24 levels
};

void Accumulate(const FrameBuffer& a, const FrameBuffer& b, Difference& d) {
    for (size_t i = 0; i < a.Pixels.size(); ++i) {
        const uint32_t x = a.Pixels[i], y = b.Pixels[i];
        if (x == y) continue;
        ++d.DifferingPixels;
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int((x >> shift) & 255u) - int((y >> shift) & 255u)));
        d.WorstChannel = std::max(d.WorstChannel, worst);
        d.Over8 += worst > 8;
        d.Over24 += worst > 24;
    }
}

void WriteSideBySide(const std::string& name, const FrameBuffer& left, const FrameBuffer& right) {
    const char* dir = std::getenv("TOVREL_AGREEMENT_PPM");
    if (!dir) return;
    std::FILE* file = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
    if (!file) return;
    std::fprintf(file, "P6 %d %d 255\n", 2 * kW, kH);
    for (int y = 0; y < kH; ++y)
        for (const FrameBuffer* frame : {&left, &right})
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = frame->Pixels[size_t(y) * kW + x];
                const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                std::fwrite(rgb, 1, 3, file);
            }
    std::fclose(file);
}

void Compare(benchmark::State& state, const std::string& name, std::shared_ptr<const std::vector<EffectLayer>> layers) {
    const bool saved = UseSimdKernels.load();
    RenderPipeline exact(kW, kH), fast(kW, kH);
    FrameState frame;
    frame.Layers = std::move(layers);
    const Orvanti::Sequencing::SequencerState sequencer;
    Difference d;
    FrameBuffer keptExact(kW, kH), keptFast(kW, kH);
    long keptDiffering = -1;
    uint32_t fastHash = 2166136261u;  // FNV-1a over the 4-lane frames: "same bytes" checks across builds
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            frame.Time = 1.0f + static_cast<float>(i) / 60.0f;
            UseSimdKernels = false;
            exact.ClearRenderTargetAssignments();
            exact.RenderFrame(frame, 1.0f / 60.0f, sequencer);
            UseSimdKernels = true;
            fast.ClearRenderTargetAssignments();
            fast.RenderFrame(frame, 1.0f / 60.0f, sequencer);
            const long before = d.DifferingPixels;
            Accumulate(exact.FeedbackBuffer, fast.FeedbackBuffer, d);
            const long differing = d.DifferingPixels - before;
            for (const uint32_t pixel : fast.FeedbackBuffer.Pixels) fastHash = (fastHash ^ pixel) * 16777619u;
            if (differing > keptDiffering && (differing > 0 || i == kFrames / 2)) {
                keptDiffering = differing;
                keptExact.Pixels = exact.FeedbackBuffer.Pixels;
                keptFast.Pixels = fast.FeedbackBuffer.Pixels;
            }
        }
    }
    WriteSideBySide(name, keptExact, keptFast);
    if (std::getenv("TOVREL_AGREEMENT_HASH")) std::fprintf(stderr, "%s 4-lane frames hash %08x\n", name.c_str(), fastHash);
    UseSimdKernels = saved;
    state.counters["worst_channel"] = d.WorstChannel;
    state.counters["differing_pixels"] = static_cast<double>(d.DifferingPixels);
    state.counters["over_8"] = static_cast<double>(d.Over8);
    state.counters["over_24"] = static_cast<double>(d.Over24);
    state.counters["share_percent"] = 100.0 * static_cast<double>(d.DifferingPixels) / (double(kW) * kH * kFrames);
}

constexpr SourceEffectKind kSources[] = {
    SourceEffectKind::Tunnel,  SourceEffectKind::VortexTunnel,   SourceEffectKind::RotoZoom,
    SourceEffectKind::PolarWarp, SourceEffectKind::RadialGradient, SourceEffectKind::VoxelLandscape,
    SourceEffectKind::BumpMap, SourceEffectKind::Twister,        SourceEffectKind::MountainLandscape,
    SourceEffectKind::FloorCeiling,
};

void BM_SourceAgreement(benchmark::State& state) {
    std::vector<EffectLayer> layers(1);
    layers[0].Kind = kSources[state.range(0)];
    const std::string name = Records::EnumName(layers[0].Kind);
    state.SetLabel(name);
    Compare(state, name, std::make_shared<const std::vector<EffectLayer>>(std::move(layers)));
}
BENCHMARK(BM_SourceAgreement)->DenseRange(0, int(std::size(kSources)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Records the show draws these sources with (assets/scenes/demo-*.json), and a bench's heavy one.
Effects::Params::ParamsPtr ShowTunnel(int which) {
    Effects::Params::TunnelParams p;
    switch (which) {
    case 0:  // build 2
        p.ScrollSpeed = 1.5f, p.SpinSpeed = 0.8f, p.CenterStability = 0.4f, p.TextureMorph = 0.6f;
        break;
    case 1:  // crash
        p.ScrollSpeed = 3.0f, p.SpinSpeed = 2.0f, p.CenterStability = 0.3f, p.TextureMorph = 1.0f, p.BreakupAmount = 0.15f;
        break;
    default:  // drop 1
        p.TextureMorph = 3.0f, p.Kaleidoscope = 4, p.SwirlAmount = 0.3f, p.ScrollSpeed = 2.2f, p.SpinSpeed = 1.2f;
        p.HueSpeed = 0.35f, p.CenterStability = 0.5f;
        break;
    }
    return Effects::Params::MakeParams(p);
}
Effects::Params::ParamsPtr ShowVortex(int which) {  // 0 drop 1, 1 crash
    return Effects::Params::MakeParams(Orvanti::Bench::ShowVortexTunnel(which));
}
Effects::Params::ParamsPtr ShowBumpMap(int) { return Effects::Params::MakeParams(Orvanti::Bench::ShowBumpMap()); }
Effects::Params::ParamsPtr ShowVoxel(int) { return Effects::Params::MakeParams(Orvanti::Bench::ShowVoxelLandscape()); }

Effects::Params::ParamsPtr ShowMountain(int which) {
    return Effects::Params::MakeParams(Orvanti::Bench::ShowMountainLandscape(which));
}

Effects::Params::ParamsPtr ShowRotoZoom(int) {  // outro: the rings plane
    Effects::Params::RotoZoomParams p;
    p.TextureType = 2, p.TextureFrequency = 2.5f, p.RotationSpeed = 0.3f, p.ZoomMin = 0.8f, p.ZoomMax = 1.4f;
    p.ZoomSpeed = 0.2f, p.ColorCycleSpeed = 0.2f, p.FlashZoomBurst = 0.4f;
    return Effects::Params::MakeParams(p);
}

Effects::Params::ParamsPtr ShowPolarWarp(int) {  // drop 2: fire (the twist, swept there, held)
    Effects::Params::PolarWarpParams p;
    p.ColorMode = 1, p.Speed = 0.9f, p.SpiralAmount = 0.6f, p.AngularTiles = 3, p.RadiusWarpAmp = 0.2f;
    p.RadiusWarpFreq = 5.0f, p.FlashBrightness = 0.7f, p.Twist = 0.3f;
    return Effects::Params::MakeParams(p);
}

Effects::Params::ParamsPtr HeavyRotoZoom(int) {  // the tunnel effects bench's heavy record
    Effects::Params::RotoZoomParams p;
    p.ChromaShift = 0.02f, p.MirrorTiling = true, p.TrailBlend = 0.5f;
    return Effects::Params::MakeParams(p);
}

Effects::Params::ParamsPtr HeavyVoxel(int) {  // the landscape bench's heavy record: twisted, looking down
    Effects::Params::VoxelLandscapeParams p;
    p.TwistAmount = 2, p.NaturalColors = false, p.CameraHeight = 12, p.CameraPitch = -1;
    return Effects::Params::MakeParams(p);
}

Effects::Params::ParamsPtr ShowTubeWeave(int) {  // drop 2: the woven tube behind the dancer
    Effects::Params::TubeWeaveParams p;
    p.CamForwardSpeed = 4.0f, p.MaxSteps = 32, p.MaxDistance = 18.0f, p.FogDensity = 0.12f, p.AoStrength = 0.0f;
    p.EmissivePulseSpeed = 5.5f;
    return Effects::Params::MakeParams(p);
}

// Bump map records beside the defaults: the most sines per sample with a power through the
// polynomials, the product pattern, and a fractional power on the default pattern.
Effects::Params::ParamsPtr BumpMapVariant(int which) {
    Effects::Params::BumpMapParams p;
    if (which == 0) p.HeightPattern = 1, p.SpecularPower = 77.7f;
    else if (which == 1) p.HeightPattern = 3;
    else p.SpecularPower = 12.5f;
    return Effects::Params::MakeParams(p);
}

// Breakdown: the alien lifeform's two small creatures; its bench's heaviest record; and the
// hybrid walkers of assets/scenes/alien-lifeform.json (long chains under the following camera).
Effects::Params::ParamsPtr AlienLifeformRecord(int which) {
    Effects::Params::AlienLifeformParams p;
    if (which == 0) {
        p.ClusterCount = 2, p.BlobCount = 6, p.AtmosphereStrength = 0.5f;
    } else if (which == 2) {
        p.WalkMode = Effects::Params::AlienWalkMode::Hybrid, p.ClusterCount = 2, p.BlobCount = 12;
        p.TerrainAmplitude = 0.9f, p.TerrainFrequency = 0.9f, p.BounceAmplitude = 0.8f, p.CameraAnimSpeed = 0.0f;
        p.ShadowStrength = 0.8f, p.ShadowSoftness = 0.8f, p.EnvMapStrength = 0.6f, p.Shininess = 64.0f;
    } else {
        p.ClusterCount = 8, p.BlobCount = 16, p.WalkMode = Effects::Params::AlienWalkMode::Tumble;
        p.ClusterZSpacing = 2.2f;
    }
    return Effects::Params::MakeParams(p);
}

// The woven tube with its defaults, with thin tentacles in every sector: the thin far
// things a blend between traced rays could drop; and the dense weave of
// assets/scenes/tube-weave.json (nearly every sector filled, strong pulses).
Effects::Params::ParamsPtr TubeWeaveRecord(int which) {
    Effects::Params::TubeWeaveParams p;
    if (which == 2) {
        p.TentaclesPerRing = 11, p.TentacleDensity = 0.85f, p.RingSpacingZ = 1.0f, p.InnerTwistRate = 0.55f;
        p.InnerTwistSpeed = 0.35f, p.TentacleSag = 0.3f, p.CamForwardSpeed = 1.8f;
        p.BaseColorAR = 0.95f, p.BaseColorAG = 0.55f, p.BaseColorAB = 0.3f;
        p.BaseColorBR = 0.5f, p.BaseColorBG = 0.15f, p.BaseColorBB = 0.3f;
        p.GlowColorR = 1.0f, p.GlowColorG = 0.45f, p.GlowColorB = 0.2f;
        p.FogColorR = 0.12f, p.FogColorG = 0.04f, p.FogColorB = 0.06f;
        p.EmissivePulseStrength = 1.6f, p.EmissivePulseDensity = 9.0f;
    }
    if (which == 1) {
        p.CamForwardSpeed = 4.0f, p.MaxSteps = 32, p.MaxDistance = 18.0f, p.FogDensity = 0.12f, p.AoStrength = 0.0f;
        p.EmissivePulseSpeed = 5.5f, p.TentacleRadiusMin = 0.004f, p.TentacleRadiusMax = 0.01f, p.TentacleDensity = 1.0f;
    }
    return Effects::Params::MakeParams(p);
}

// The infinite structure: its member defaults (0) and presets 1 … 7 (1 is what a clip without
// params draws); 8 and 9 the crystal lattice and the alien tunnel as scenes/infinite-structure.json
// writes them (members the file leaves out at their defaults, not the preset's); 10 the veils
// of scenes/infinite-structure-veils.json at the end of its twist envelope.
Effects::Params::ParamsPtr InfiniteStructureRecord(int which) {
    using namespace Effects::Params;
    if (which <= 7) return MakeParams(InfiniteStructureParams::FromPreset(static_cast<StructurePreset>(which)));
    InfiniteStructureParams p;
    if (which == 8) {
        p.Preset = StructurePreset::CrystalLattice;
        p.PrimaryShape = StructureShapeType::Octahedron, p.TertiaryShape = StructureShapeType::RoundedBox;
        p.BlendMode = StructureBlendMode::Intersection;
        p.CellSizeX = 3.5f, p.CellSizeY = 3.5f, p.CellSizeZ = 3.5f, p.PrimaryScale = 0.9f, p.SecondaryScale = 0.8f;
        p.TertiaryScale = 0.0f, p.Roundness = 0.04f, p.Smoothness = 0.04f, p.OpenSpaceBias = 0.3f;
        p.WarpStrength = 0.06f, p.WarpFrequency = 1.2f, p.WarpSpeed = 0.1f, p.BreathingAmount = 0.02f;
        p.PulseAmount = 0.01f, p.CamSpeed = 1.5f, p.SpecularStrength = 0.9f, p.Glossiness = 80.0f;
        p.FresnelStrength = 0.6f, p.AoStrength = 0.2f, p.BaseColorAR = 0.7f, p.BaseColorAG = 0.85f;
        p.BaseColorAB = 1.0f, p.BaseColorBR = 0.85f, p.BaseColorBG = 0.7f, p.BaseColorBB = 1.0f;
        p.GlowColorR = 0.6f, p.GlowColorG = 0.8f, p.FogColorB = 0.08f, p.FogDensity = 0.09f, p.GlowAmount = 0.15f;
        p.MaxSteps = 64, p.StepScale = 0.8f;
    } else if (which == 9) {
        p.PrimaryShape = StructureShapeType::TunnelBias, p.SecondaryShape = StructureShapeType::Sphere;
        p.TertiaryShape = StructureShapeType::Capsule;
        p.CellSizeX = 5.0f, p.CellSizeY = 5.0f, p.CellSizeZ = 6.0f, p.PrimaryScale = 1.0f, p.SecondaryScale = 0.4f;
        p.TertiaryScale = 0.25f, p.OpenSpaceBias = 0.2f, p.CorridorBias = 0.5f, p.CenterVoidRadius = 0.3f;
        p.WarpStrength = 0.3f, p.WarpFrequency = 0.5f, p.WarpSpeed = 0.35f, p.CamSpeed = 3.0f;
        p.LightX = 0.3f, p.LightY = 1.5f, p.LightZ = 1.0f, p.AoStrength = 0.4f;
        p.BaseColorAR = 0.05f, p.BaseColorAG = 0.25f, p.BaseColorAB = 0.12f, p.BaseColorBR = 0.4f;
        p.BaseColorBG = 0.12f, p.BaseColorBB = 0.08f, p.AccentColorR = 0.2f, p.AccentColorG = 0.9f;
        p.GlowColorR = 0.1f, p.GlowColorG = 0.9f, p.GlowColorB = 0.3f, p.FogColorG = 0.04f, p.FogDensity = 0.14f;
        p.GlowAmount = 0.45f, p.MaxSteps = 60;
    } else {
        p = InfiniteStructureParams::FromPreset(StructurePreset::PsychedelicVeils);
        p.TwistAmount = 0.9f;
    }
    return MakeParams(p);
}

struct ShowRecord {
    const char* Name;
    SourceEffectKind Kind;
    Effects::Params::ParamsPtr (*Make)(int);
    int Which;
};
const ShowRecord kShowRecords[] = {
    {"Tunnel-build2", SourceEffectKind::Tunnel, ShowTunnel, 0},
    {"Tunnel-crash", SourceEffectKind::Tunnel, ShowTunnel, 1},
    {"Tunnel-drop1", SourceEffectKind::Tunnel, ShowTunnel, 2},
    {"VortexTunnel-drop1", SourceEffectKind::VortexTunnel, ShowVortex, 0},
    {"VortexTunnel-crash", SourceEffectKind::VortexTunnel, ShowVortex, 1},
    {"MountainLandscape-sunset", SourceEffectKind::MountainLandscape, ShowMountain, 0},
    {"MountainLandscape-violet", SourceEffectKind::MountainLandscape, ShowMountain, 1},
    {"BumpMap-drop2", SourceEffectKind::BumpMap, ShowBumpMap, 0},
    {"VoxelLandscape-breakdown", SourceEffectKind::VoxelLandscape, ShowVoxel, 0},
    {"RotoZoom-outro", SourceEffectKind::RotoZoom, ShowRotoZoom, 0},
    {"PolarWarp-drop2", SourceEffectKind::PolarWarp, ShowPolarWarp, 0},
    {"RotoZoom-heavy", SourceEffectKind::RotoZoom, HeavyRotoZoom, 0},
    {"VoxelLandscape-heavy", SourceEffectKind::VoxelLandscape, HeavyVoxel, 0},
    {"TubeWeave-drop2", SourceEffectKind::TubeWeave, ShowTubeWeave, 0},
    {"BumpMap-pattern1-power77.7", SourceEffectKind::BumpMap, BumpMapVariant, 0},
    {"BumpMap-pattern3", SourceEffectKind::BumpMap, BumpMapVariant, 1},
    {"BumpMap-power12.5", SourceEffectKind::BumpMap, BumpMapVariant, 2},
    {"AlienLifeform-breakdown", SourceEffectKind::AlienLifeform, AlienLifeformRecord, 0},
    {"AlienLifeform-heavy", SourceEffectKind::AlienLifeform, AlienLifeformRecord, 1},
    {"TubeWeave-defaults", SourceEffectKind::TubeWeave, TubeWeaveRecord, 0},
    {"TubeWeave-thin", SourceEffectKind::TubeWeave, TubeWeaveRecord, 1},
    {"AlienLifeform-walkers", SourceEffectKind::AlienLifeform, AlienLifeformRecord, 2},
    {"TubeWeave-dense", SourceEffectKind::TubeWeave, TubeWeaveRecord, 2},
    {"InfiniteStructure-custom", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 0},
    {"InfiniteStructure-organic-blob-field", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 1},
    {"InfiniteStructure-crystal-lattice", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 2},
    {"InfiniteStructure-alien-tunnel", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 3},
    {"InfiniteStructure-biomechanical-cells", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 4},
    {"InfiniteStructure-hybrid", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 5},
    {"InfiniteStructure-organic-mesh", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 6},
    {"InfiniteStructure-psychedelic-veils", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 7},
    {"InfiniteStructure-scene-lattice", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 8},
    {"InfiniteStructure-scene-tunnel", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 9},
    {"InfiniteStructure-scene-veils-twisted", SourceEffectKind::InfiniteStructure, InfiniteStructureRecord, 10},
};

void BM_ShowRecordAgreement(benchmark::State& state) {
    const ShowRecord& record = kShowRecords[state.range(0)];
    std::vector<EffectLayer> layers(1);
    layers[0].Kind = record.Kind;
    layers[0].Params = record.Make(record.Which);
    state.SetLabel(record.Name);
    Compare(state, record.Name, std::make_shared<const std::vector<EffectLayer>>(std::move(layers)));
}
BENCHMARK(BM_ShowRecordAgreement)->DenseRange(0, int(std::size(kShowRecords)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ModifierAgreement(benchmark::State& state) {
    std::vector<EffectLayer> layers(1);
    layers[0].Kind = SourceEffectKind::LineField;
    LayerModifier modifier;
    modifier.Kind = static_cast<LayerModifierKind>(state.range(0));
    layers[0].Modifiers = std::make_shared<const std::vector<LayerModifier>>(1, modifier);
    const std::string name = Records::EnumName(modifier.Kind);
    state.SetLabel(name);
    Compare(state, name, std::make_shared<const std::vector<EffectLayer>>(std::move(layers)));
}
BENCHMARK(BM_ModifierAgreement)->DenseRange(0, int(kLayerModifierKindCount) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The show's settings of the modifiers whose kernels it changes (see ShowModifierSettings.h).
void BM_ShowModifierAgreement(benchmark::State& state) {
    std::vector<EffectLayer> layers(1);
    layers[0].Kind = SourceEffectKind::LineField;
    const LayerModifier modifier = Orvanti::Bench::ShowModifier(static_cast<int>(state.range(0)));
    layers[0].Modifiers = std::make_shared<const std::vector<LayerModifier>>(1, modifier);
    const std::string name = "show-" + std::to_string(state.range(0)) + "-" + std::string(Records::EnumName(modifier.Kind));
    state.SetLabel(name);
    Compare(state, name, std::make_shared<const std::vector<EffectLayer>>(std::move(layers)));
}
BENCHMARK(BM_ShowModifierAgreement)->DenseRange(0, Orvanti::Bench::kShowModifiers - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The warp as the show drives it (strength swept 0.4 → 1.5, flash pulses that zoom it out) on
// the line field, so only the warp's own kernels differ.
void BM_WarpShowAgreement(benchmark::State& state) {
    struct Setting {
        float Strength, Pulse;
    };
    constexpr Setting kSettings[] = {{0.4f, 0.0f}, {1.5f, 0.6f}};
    const Setting setting = kSettings[state.range(0)];
    std::vector<EffectLayer> layers(1);
    layers[0].Kind = SourceEffectKind::LineField;
    LayerModifier modifier;
    modifier.Kind = LayerModifierKind::Warp;
    modifier.Params = Orvanti::Core::Effects::Params::MakeParams(Orvanti::Core::Effects::Params::WarpParams{setting.Strength});
    modifier.PulseIntensity = setting.Pulse;
    layers[0].Modifiers = std::make_shared<const std::vector<LayerModifier>>(1, modifier);
    const std::string name = "Warp-strength-" + std::to_string(state.range(0));
    state.SetLabel(name);
    Compare(state, name, std::make_shared<const std::vector<EffectLayer>>(std::move(layers)));
}
BENCHMARK(BM_WarpShowAgreement)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
