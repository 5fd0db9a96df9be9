// Bends a picture with a smooth, slowly moving field of summed sines, strongest in the
// middle and gone towards the corners; a flash strengthens it and zooms out a little. The
// field is computed on a coarse grid (one point per 8 pixels) and interpolated per pixel.
// Every output pixel is opaque.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/modifiers/IModifierEffect.h"

namespace Orvanti::Effects::Modifiers {

class WarpModifier final : public IModifierEffect {
public:
    // Grid points of a 1920 × 1080 picture; larger pictures grow the grids once.
    static constexpr int kInitialGridPoints = 33154;

    WarpModifier();

    // Throws std::invalid_argument when source and destination differ in size.
    void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
               Rendering::FrameBuffer& destination) override;

    // Fills both grids (gridWidth × gridHeight points, row by row) for a width × height
    // picture; grows them when they are too small.
    void ComputeField(int gridWidth, int gridHeight, int width, int height, float time, float strength);

    // Bilinear read with both axes wrapped into the frame; alpha always 255.
    static uint32_t SampleBilinearWrapped(const Rendering::FrameBuffer& frame, float x, float y);
    static int WrapCoord(int64_t i, int n);

    // Displacement in pixels at grid point (row i, column j): index i × gridWidth + j, as the
    // last ComputeField left it (Apply's 4-lane path fills only the rows its bands own).
    const std::vector<float>& HorizontalGrid() const { return horizontal_; }
    const std::vector<float>& VerticalGrid() const { return vertical_; }

private:
    std::vector<float> horizontal_;
    std::vector<float> vertical_;
    std::vector<float> axisTerms_; // the field's one-axis terms of the current frame
};

} // namespace Orvanti::Effects::Modifiers
