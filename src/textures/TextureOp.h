// One operation of a texture program: a flat record of every member any operation reads.
// Each operation takes only the members it needs; unknown names, channels and modes are
// harmless (the runner decides). String members may be null (nullopt) and stay null
// through JSON; the kernel is shared between copies and compares by identity.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Record.h"

namespace Orvanti::Core::Textures::TextureStudio {

using KernelArray = std::shared_ptr<const std::vector<float>>;

struct TextureOp {
    std::optional<std::string> Op = std::string();        // operation name, matched case-insensitively
    int Layer = 0;                                         // layer of single-layer operations
    int Target = 0;                                        // layer written by two-layer operations
    int Source = 1;                                        // layer read by two-layer operations
    std::optional<std::string> Channel = std::string("all");
    std::optional<std::string> Mode = std::string("copy");
    float FreqX = 4.0f;
    float FreqY = 4.0f;
    float ShiftX = 0.0f;
    float ShiftY = 0.0f;
    int Factor = 6;
    int Count = 24;
    float Mul = 1.0f;
    int Seed = 0;
    float Strength = 0.5f;
    bool Uniform = true;
    bool SingleColor = true;
    float Alpha = 0.5f;
    float Lightning = 1.0f;
    float Rotate = 0.0f;
    float Sat = 1.0f;
    float Amount = 1.0f;
    int Radius = 2;
    float NrX = 3.0f;
    float NrY = 3.0f;
    float AmpX = 8.0f;
    float AmpY = 8.0f;
    int RepX = 2;
    int RepY = 2;
    float Value = 0.0f;                                    // clear receives it truncated toward zero
    float Angle = 0.0f;                                    // degrees
    KernelArray Kernel;                                    // 3×3 weights in row order, or null
    float Div = 1.0f;
    float Adder = 0.0f;
    int ColorR = 255;
    int ColorG = 255;
    int ColorB = 255;
    float PosX = 0.5f;                                     // fractions of the edge
    float PosY = 0.5f;
    float BrushSize = 0.25f;
    float BrushHardness = 0.5f;
    float BrushOpacity = 1.0f;
    float X1 = 0.25f;
    float Y1 = 0.25f;
    float X2 = 0.75f;
    float Y2 = 0.75f;
    std::optional<std::string> Text = std::string();
    std::optional<std::string> FontName = std::string("Arial");
    float FontSize = 0.3f;
};
ORVANTI_RECORD(TextureOp, Op, Layer, Target, Source, Channel, Mode, FreqX, FreqY, ShiftX, ShiftY, Factor, Count, Mul,
               Seed, Strength, Uniform, SingleColor, Alpha, Lightning, Rotate, Sat, Amount, Radius, NrX, NrY, AmpX,
               AmpY, RepX, RepY, Value, Angle, Kernel, Div, Adder, ColorR, ColorG, ColorB, PosX, PosY, BrushSize,
               BrushHardness, BrushOpacity, X1, Y1, X2, Y2, Text, FontName, FontSize)

} // namespace Orvanti::Core::Textures::TextureStudio

