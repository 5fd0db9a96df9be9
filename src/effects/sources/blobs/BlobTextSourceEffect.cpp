/*
 * Turns a word into a 3-D cluster of metaballs and renders it over a flat background. Render fills
 * the background, builds a ball key from the parameters and calls BuildBalls only when that key
 * changes; BuildBalls draws the text into Raster, picks a grid step that keeps the lit samples
 * near the ball limit, and stores centred positions with a depth and two phases per ball. Every
 * frame the base positions are scaled, rotated by a swaying quaternion, displaced and pushed to
 * the camera distance. They are then meshed inside a box that holds every allowed rotation and
 * rasterised. ApplyGlow can then blur the bright pixels along rows and then columns on the pool
 * and add the result back.
 */
#include "effects/sources/blobs/BlobTextSourceEffect.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/ColorKit.h"
#include "core/Hash01.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

using Core::Num::ToInt;
using Rendering::FrameBuffer;

namespace {
// Shown when Text is absent or blank.
const std::string kBlobTextFallback = "BLOB";
constexpr float kDegToRad = 0.0174532924f;
using ::Orvanti::Core::Num::kTwoPi;
// FontSize 0.5 gives 0.5 × 192 = 96 pixels before the fit shrinks it.
constexpr float kFontShare = 192.0f;  // FontSize is a fraction of the raster height
constexpr float kMinFontPixels = 4.0f;


// X, Y, Z form the vector part and W the scalar part.
struct Quat {
    float X, Y, Z, W;
};

// Roll about z first, then pitch about x, then yaw about y.
Quat FromYawPitchRoll(float yaw, float pitch, float roll) {
    // Half angles are used because a quaternion rotates by twice its angle; all zero angles give
    // the identity (0, 0, 0, 1).
    const float sy = std::sin(0.5f * yaw), cy = std::cos(0.5f * yaw);
    const float sp = std::sin(0.5f * pitch), cp = std::cos(0.5f * pitch);
    const float sr = std::sin(0.5f * roll), cr = std::cos(0.5f * roll);
    return {cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
            cy * cp * cr + sy * sp * sr};
}

// v rotated by the unit quaternion q (q v q*).
void Rotate(const Quat& q, float& x, float& y, float& z) {
    // Uses t = 2 (q.xyz × v) and v' = v + W t + q.xyz × t, which equals q v q* only for a unit q;
    // the identity makes t zero and leaves v unchanged.
    const float tx = 2.0f * (q.Y * z - q.Z * y);
    const float ty = 2.0f * (q.Z * x - q.X * z);
    const float tz = 2.0f * (q.X * y - q.Y * x);
    const float rx = x + q.W * tx + (q.Y * tz - q.Z * ty);
    const float ry = y + q.W * ty + (q.Z * tx - q.X * tz);
    const float rz = z + q.W * tz + (q.X * ty - q.Y * tx);
    x = rx;
    y = ry;
    z = rz;
}

void AppendInt(std::string& out, int v) {
    // 16 characters hold any 32-bit int, whose longest form "-2147483648" has 11.
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}
} // namespace

// ZeroUV holds one zero per possible mesh vertex, so the environment path always gets a texture
// coordinate array as long as the vertex capacity.
BlobTextSourceEffect::BlobTextSourceEffect(int width, int height)
    : Mesher(kMeshCells, kMeshVertices),
      Rasterizer(width, height),
      Raster(kRasterWidth, kRasterHeight),
      ZeroUV(kMeshVertices, 0.0f) {}

const std::string& BlobTextSourceEffect::TextOf(const BlobTextParams& p) {
    // The result refers either into p or to the file-level fallback, so it stays valid only while
    // p does.
    return p.Text && !Core::Num::IsBlankAscii(*p.Text) ? *p.Text : kBlobTextFallback;
}

// Step and ball limit are clamped before they are written, so values that clamp to the same number
// give the same key and cause no rebuild. Colours, motion and glow are not in the key and never
// rebuild. Example: text "HI", no font, bold, size 0.5, step 4, limit 900 gives
// "HI||B|0.500|4|900".
void BlobTextSourceEffect::BallKey(const BlobTextParams& p, std::string& out) {
    out.clear();
    out += TextOf(p);
    out += '|';
    if (p.FontName) out += *p.FontName;
    out += p.Bold ? "|B|" : "|R|";
    AppendFixedDecimals(out, p.FontSize, 3);
    out += '|';
    AppendInt(out, std::clamp(p.SampleStep, 1, kMaxStep));
    out += '|';
    AppendInt(out, std::clamp(p.MaxBalls, kMinBalls, kMaxBalls));
}

int BlobTextSourceEffect::Clamp255(float v) { return Core::ColorKit::UnitToByteRoundedHalfUp(v); }

// Alpha is forced to 0xFF, with red in bits 16 to 23 and blue in the low byte.
uint32_t BlobTextSourceEffect::Pack(float r, float g, float b) {
    return 0xFF000000u | static_cast<uint32_t>(Clamp255(r)) << 16 | static_cast<uint32_t>(Clamp255(g)) << 8 |
           static_cast<uint32_t>(Clamp255(b));
}

void BlobTextSourceEffect::BuildBalls(const std::string& text, const BlobTextParams& p, int step, int maxBalls) {
    ++Builds;
    // std::max keeps NaN out of the size: the font then starts at its minimum size.
    const float pixelSize = std::max(kMinFontPixels, p.FontSize * kFontShare);
    Raster.DrawFitted(text, p.FontName, pixelSize, p.Bold, kFitWidth, kFitHeight);

    // The step grows by one until the lit count is at most maxBalls or the step reaches 32. At 32
    // the count may still exceed maxBalls, and all of those samples are placed, because the arrays
    // below are sized to the count.
    int s = step;
    int count = Raster.CountSamples(s, BlobTextRaster::kLitLuma);
    while (count > maxBalls && s < kMaxStep) count = Raster.CountSamples(++s, BlobTextRaster::kLitLuma);
    StepUsed = s;

    // At least 1 keeps the arrays non-empty; they only grow and keep their size across rebuilds.
    const size_t needed = static_cast<size_t>(std::max(count, 1));
    if (BaseX.size() < needed) {
        for (std::vector<float>* a : {&BaseX, &BaseY, &BaseZ, &PhaseA, &PhaseB}) a->assign(needed, 0.0f);
    }
    // PlaceLitSamples uses the same kLitLuma threshold as the count above, so the capacity from
    // BaseX.size() is enough for every lit sample.
    const BlobTextRaster::SampleBox box =
        Raster.PlaceLitSamples(s, static_cast<int>(BaseX.size()), [&](int i, int x, int y) {
            BaseX[i] = static_cast<float>(x);
            BaseY[i] = static_cast<float>(y);
        });
    const int n = box.Count;
    BallCount = n;
    // When nothing lit was sampled, BallCount is 0 and Render stops after the background.
    if (n == 0) {
        TextWidth = 1.0f;
        return;
    }
    // At least 1, so the scale S in Render stays finite; lit samples from x 20 to 480 give 460.
    TextWidth = std::max(1.0f, static_cast<float>(box.MaxX - box.MinX));
    // Subtracting the box centre puts the figure at the origin, and y is flipped because raster
    // rows grow downward. Example: MinY 40 and MaxY 150 give cy 95, so a sample on row 40 gets
    // BaseY 55.
    const float cx = 0.5f * static_cast<float>(box.MinX + box.MaxX);
    const float cy = 0.5f * static_cast<float>(box.MinY + box.MaxY);
    for (int i = 0; i < n; ++i) {
        BaseX[i] -= cx;
        BaseY[i] = cy - BaseY[i]; // y up
        // BaseZ is multiplied by D in Render, which sets the thickness of the slab; the two phases
        // offset each ball's vibrate and flow sines.
        BaseZ[i] = 2.0f * Core::Hash01(i, 7) - 1.0f;
        PhaseA[i] = Core::Hash01(i, 13) * kTwoPi;
        PhaseB[i] = Core::Hash01(i, 29) * kTwoPi;
    }
}

void BlobTextSourceEffect::EnsureGlow(int width, int height) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Buffers are reallocated and zeroed only when the frame size changes.
    if (width == GlowWidth && height == GlowHeight && GlowR.size() >= n) return;
    GlowWidth = width;
    GlowHeight = height;
    for (std::vector<float>* plane : {&GlowR, &GlowG, &GlowB, &GlowTempR, &GlowTempG, &GlowTempB})
        plane->assign(n, 0.0f);
    GlowSums.assign(static_cast<size_t>(width) * 3, 0.0f);
    // GlowLitBefore has one more entry than there are rows, so it can hold a prefix count that
    // starts at 0.
    GlowRowMinX.assign(static_cast<size_t>(height), 0);
    GlowRowMaxX.assign(static_cast<size_t>(height), -1);
    GlowLitBefore.assign(static_cast<size_t>(height) + 1, 0);
}

void BlobTextSourceEffect::ApplyGlow(FrameBuffer& target, float strength, int radius, float threshold) {
    const int W = target.Width, H = target.Height;
    if (W < 1 || H < 1) return;
    EnsureGlow(W, H);
    // The 0..1 threshold becomes a 0..255 luma limit for the bright pass.
    const int thr = ToInt(Core::Num::Clamp(threshold, 0.0f, 1.0f) * 255.0f);
    // Capping the radius at the larger side bounds the window of 2r + 1 samples; r 4 gives k =
    // 1/9.
    const int r = std::min(radius, std::max(W, H));
    const float k = 1.0f / static_cast<float>(2 * r + 1);
    uint32_t* pixels = target.Data();

    // Every pass below writes whole rows (or whole columns) of its own, so the pool may
    // split them; each row and column is summed in the same order as a serial pass.
    // Rows without a bright pixel blur to exact zeros and are never read; columns farther
    // than the radius from every bright pixel blur to exact zeros and are left alone.
    struct Pass {
        // pass is captured by reference, so FirstColumn, which is set after the row pass, is seen
        // by the column pass.
        BlobTextSourceEffect* Self;
        uint32_t* Pixels;
        int W, H, Thr, R, FirstColumn;
        float K, Strength;
    } pass{this, pixels, W, H, thr, r, 0, k, strength};

    Rendering::ParallelRender::RowRanges(H, [&pass](int y0, int y1) {
        BlobTextSourceEffect& e = *pass.Self;
        const int W = pass.W, r = pass.R;
        for (int y = y0; y < y1; ++y) {
            const size_t row = static_cast<size_t>(y) * W;
            int minX = W, maxX = -1;
            for (int x = 0; x < W; ++x) {
                const uint32_t p = pass.Pixels[row + x];
                const bool bright = BlobTextRaster::Lum(p) >= pass.Thr;
                // Channels of pixels below the threshold become 0, so only bright pixels feed the
                // blur.
                e.GlowR[row + x] = bright ? static_cast<float>((p >> 16) & 255u) : 0.0f;
                e.GlowG[row + x] = bright ? static_cast<float>((p >> 8) & 255u) : 0.0f;
                e.GlowB[row + x] = bright ? static_cast<float>(p & 255u) : 0.0f;
                if (bright) {
                    minX = std::min(minX, x);
                    maxX = x;
                }
            }
            e.GlowRowMinX[static_cast<size_t>(y)] = minX;
            e.GlowRowMaxX[static_cast<size_t>(y)] = maxX;
            // Rows without a bright pixel keep the temp values of an earlier frame; every later
            // read first checks the row's lit flag.
            if (maxX < 0) continue;
            const float* planes[3] = {&e.GlowR[row], &e.GlowG[row], &e.GlowB[row]};
            float* temps[3] = {&e.GlowTempR[row], &e.GlowTempG[row], &e.GlowTempB[row]};
            for (int c = 0; c < 3; ++c) {
                const float* in = planes[c];
                float* out = temps[c];
                float sum = 0.0f;
                // Indices clamped to the edge repeat the edge pixel: with r 2 the sum at x 0 is
                // 3·in[0] + in[1] + in[2].
                for (int i = -r; i <= r; ++i) sum += in[std::clamp(i, 0, W - 1)];
                // out[x] takes the sum of the window centred on x, then the window slides right by
                // adding in[x + r + 1] and dropping in[x − r].
                for (int x = 0; x < W; ++x) {
                    out[x] = sum * pass.K;
                    sum += in[std::min(x + r + 1, W - 1)];
                    sum -= in[std::max(x - r, 0)];
                }
            }
        }
    });

    // Lit rows before each row, and the columns the glow can reach.
    int minX = W, maxX = -1;
    // GlowLitBefore[y] counts the lit rows among 0..y−1, so a window's lit rows are a difference
    // of two entries.
    GlowLitBefore[0] = 0;
    for (int y = 0; y < H; ++y) {
        const bool lit = GlowRowMaxX[static_cast<size_t>(y)] >= 0;
        GlowLitBefore[static_cast<size_t>(y) + 1] = GlowLitBefore[static_cast<size_t>(y)] + (lit ? 1 : 0);
        if (lit) {
            minX = std::min(minX, GlowRowMinX[static_cast<size_t>(y)]);
            maxX = std::max(maxX, GlowRowMaxX[static_cast<size_t>(y)]);
        }
    }
    if (maxX < 0) return; // nothing bright: the frame (opaque already) keeps every pixel
    // Columns farther than r from any bright column get no glow. Bright columns 100 to 300 with r
    // 8 give columns 92 to 308, which is 217.
    pass.FirstColumn = std::max(0, minX - r);
    const int columns = std::min(W, maxX + r + 1) - pass.FirstColumn;

    // Vertical pass and composite: each worker owns a range of columns and walks down them
    // together, keeping one running sum per column and channel; a pixel is finished as soon
    // as its three blurred channels are known.
    Rendering::ParallelRender::RowRanges(columns, [&pass](int c0, int c1) {
        BlobTextSourceEffect& e = *pass.Self;
        const int W = pass.W, H = pass.H, r = pass.R;
        const int x0 = pass.FirstColumn + c0, x1 = pass.FirstColumn + c1;
        const float* temps[3] = {e.GlowTempR.data(), e.GlowTempG.data(), e.GlowTempB.data()};
        // The sums are three blocks of W floats indexed by absolute x, so workers with disjoint
        // column ranges never touch the same entry.
        float* sums[3] = {e.GlowSums.data(), e.GlowSums.data() + W, e.GlowSums.data() + 2 * static_cast<size_t>(W)};
        const auto lit = [&](int y) { return e.GlowRowMaxX[static_cast<size_t>(y)] >= 0; };
        for (int c = 0; c < 3; ++c) {
            for (int x = x0; x < x1; ++x) sums[c][x] = 0.0f;
            // The first window, for row 0, takes rows −r..r clamped, so row 0 counts r + 1 times;
            // unlit rows are left out because their temps may be stale.
            for (int j = -r; j <= r; ++j) {
                const int y = std::clamp(j, 0, H - 1);
                if (!lit(y)) continue;
                const float* rowIn = temps[c] + static_cast<size_t>(y) * W;
                for (int x = x0; x < x1; ++x) sums[c][x] += rowIn[x];
            }
        }
        // strength × blur is at most 255 × strength; capping the added amount at 255 keeps
        // a huge strength from overflowing the channel sum.
        auto add = [&](uint32_t channel, float blurred) {
            // Example: channel 200, strength 2 and blur 40 add 80, and the result is capped at
            // 255.
            return static_cast<uint32_t>(std::min(255, static_cast<int>(channel) +
                                                           std::clamp(ToInt(pass.Strength * blurred), 0, 255)));
        };
        for (int y = 0; y < H; ++y) {
            const int addY = std::min(y + r + 1, H - 1), subY = std::max(y - r, 0);
            const int windowEnd = std::min(y + r, H - 1);
            // When no row from subY to windowEnd is lit, the pixels of the row keep their rendered
            // colour.
            if (e.GlowLitBefore[static_cast<size_t>(windowEnd) + 1] == e.GlowLitBefore[static_cast<size_t>(subY)]) {
                // No bright row in the window: the blur is exactly 0 here (a running sum
                // would only carry rounding residue), and the next sum is the next row alone.
                for (int c = 0; c < 3; ++c) {
                    const float* rowIn = temps[c] + static_cast<size_t>(addY) * W;
                    for (int x = x0; x < x1; ++x) sums[c][x] = lit(addY) ? rowIn[x] : 0.0f;
                }
                continue;
            }
            // Leaving out unlit rows matches how the window was first summed.
            const bool addLit = lit(addY), subLit = lit(subY);
            uint32_t* out = pass.Pixels + static_cast<size_t>(y) * W;
            for (int x = x0; x < x1; ++x) {
                float blurred[3];
                for (int c = 0; c < 3; ++c) {
                    // The blur is read before the update, so the sum holds the window of row y and
                    // then moves on to row y + 1.
                    blurred[c] = sums[c][x] * pass.K;
                    if (addLit) sums[c][x] += temps[c][static_cast<size_t>(addY) * W + x];
                    if (subLit) sums[c][x] -= temps[c][static_cast<size_t>(subY) * W + x];
                }
                const uint32_t p = out[x];
                out[x] = 0xFF000000u | add((p >> 16) & 255u, blurred[0]) << 16 | add((p >> 8) & 255u, blurred[1]) << 8 |
                         add(p & 255u, blurred[2]);
            }
        }
    });
}

void BlobTextSourceEffect::Render(const Rendering::EffectContext& context, FrameBuffer& target) {
    const BlobTextParams& p = context.ParamsOrDefault<BlobTextParams>();
    const float t = context.LocalTime();
    const float flash = context.State.FlashIntensity;
    // Always opaque, also in a layer buffer.
    std::fill(target.Pixels.begin(), target.Pixels.end(), Pack(p.BgR, p.BgG, p.BgB));
    if (!Raster.EnsureRaster()) return;

    // Building into the scratch string reuses its capacity, and Key is set only after the rebuild.
    BallKey(p, keyScratch_);
    if (keyScratch_ != Key) {
        BuildBalls(TextOf(p), p, std::clamp(p.SampleStep, 1, kMaxStep), std::clamp(p.MaxBalls, kMinBalls, kMaxBalls));
        Key = keyScratch_;
    }
    // Reset here, so every early return reports 0 vertices.
    LastVertexCount = 0;
    if (BallCount < 1) return;

    // S maps raster pixels so that the text width becomes FigureScale. FigureScale 2 and TextWidth
    // 400 give S 0.005; with BallRadius 0.6 and step 4, R is 0.6 × 4 × 0.005 = 0.012. The radius
    // follows the step, so sparser sampling gives bigger balls.
    const float S = p.FigureScale / std::max(1.0f, TextWidth);
    const float R = std::max(0.0001f, p.BallRadius * static_cast<float>(StepUsed) * S);
    const float D = R * p.Depth;
    const float V = std::max(0.0f, p.VibrateAmount) * R;
    const float F = std::max(0.0f, p.FlowAmount) * R;
    // Camera distance is at least 0.5, which keeps the figure in front of the camera.
    const float C = std::max(0.5f, p.CamDistance);
    const float bob = p.FigureScale * p.BobAmount * std::sin(t * p.BobSpeed);

    const float sway = t * p.SwaySpeed;
    const float pitch = p.RotateAmpX * kDegToRad * std::sin(sway);
    // Each axis gets its own rate and phase offset, so the three angles do not peak together.
    const float yaw = p.RotateAmpY * kDegToRad * std::sin(0.9f * sway + 1.7f);
    const float roll = p.RotateAmpZ * kDegToRad * std::sin(1.1f * sway + 3.4f);
    const Quat q = FromYawPitchRoll(yaw, pitch, roll);

    if (BallX.size() < static_cast<size_t>(BallCount)) {
        for (std::vector<float>* a : {&BallX, &BallY, &BallZ}) a->assign(static_cast<size_t>(BallCount), 0.0f);
    }
    const float u = t * p.VibrateSpeed, f = t * p.FlowSpeed;
    float mx = 0.0f, my = 0.0f, mz = 0.0f;
    // mx, my and mz keep the largest unrotated half extents for the mesh box.
    for (int i = 0; i < BallCount; ++i) {
        const float a = PhaseA[i], c = PhaseB[i];
        const float dx = V * std::sin(u + a) + F * std::sin(f + c);
        const float dy = V * std::cos(1.3f * u + a) + F * std::cos(1.1f * f + c);
        const float dz = V * std::sin(0.7f * u + c) + F * std::cos(0.9f * f + a);
        float lx = BaseX[i] * S, ly = BaseY[i] * S, lz = BaseZ[i] * D;
        mx = std::max(mx, std::fabs(lx));
        my = std::max(my, std::fabs(ly));
        mz = std::max(mz, std::fabs(lz));
        Rotate(q, lx, ly, lz);
        // Vibration and flow are added after the rotation, so they move along camera axes.
        BallX[i] = lx + dx;
        BallY[i] = ly + bob + dy;
        BallZ[i] = lz + C + dz;
    }

    // The box bounds every rotation the amplitudes allow, not only this frame's.
    const float ax = std::fabs(std::sin(p.RotateAmpX * kDegToRad));
    const float ay = std::fabs(std::sin(p.RotateAmpY * kDegToRad));
    const float az = std::fabs(std::sin(p.RotateAmpZ * kDegToRad));
    const float pad = 1.2f * R + V + F;
    // Each half extent grows by the other axes' extents times the sine of their amplitudes. mx 1,
    // mz 0.05 and a 20° yaw amplitude (sine about 0.342) give hx ≈ 1.017 + pad.
    const float hx = mx + ay * mz + az * my + pad;
    const float hy = my + az * mx + ax * mz + pad + std::fabs(p.BobAmount * p.FigureScale);
    const float hz = mz + ay * mx + ax * my + pad;
    const float G = std::max({2.0f * hx, 2.0f * hy, 2.0f * hz});
    if (!(G >= 0.0001f)) return; // NaN too
    // G 2.4 at resolution 48 gives cells of 0.05, so a side of 0.8 gets 16 cells; each axis has 2
    // to 96 cells.
    const float cell = G / static_cast<float>(std::clamp(p.GridResolution, 8, kMeshCells));
    auto cells = [&](float side) { return std::clamp(Core::Num::CeilToInt(side / cell), 2, kMeshCells); };

    // The box is centred on x and y 0 and on z at the camera distance C.
    const int vertexCount = Mesher.Build({.X = BallX, .Y = BallY, .Z = BallZ, .Count = BallCount, .Radius = R},
                                         {.Min = {-hx, -hy, C - hz},
                                          .Max = {hx, hy, C + hz},
                                          .Cells = {cells(2.0f * hx), cells(2.0f * hy), cells(2.0f * hz)},
                                          .Iso = p.BlobThreshold});
    LastVertexCount = vertexCount;
    // An empty mesh leaves only the background, and the glow is skipped.
    if (vertexCount <= 0) return;

    using Core::Effects::Params::SurfaceEnvBlendMode;
    using Core::Effects::Params::SurfaceTextureMode;
    // Ambient is capped at 1.2, the specular power is at least 1 and the environment blend is at
    // least 0.
    const Rendering::SurfaceMaterial material{.ColorR = p.ColorR,
                                              .ColorG = p.ColorG,
                                              .ColorB = p.ColorB,
                                              .Ambient = std::min(1.2f, p.AmbientStrength),
                                              .Diffuse = p.DiffuseStrength,
                                              .Specular = p.SpecularStrength,
                                              .SpecularPower = std::max(1.0f, p.Glossiness),
                                              .TextureMode = SurfaceTextureMode::Solid,
                                              .EnvBlend = std::max(0.0f, p.EnvMapStrength),
                                              .EnvBlendMode = SurfaceEnvBlendMode::Additive,
                                              .TextureFreqU = 1.0f,
                                              .TextureFreqV = 1.0f,
                                              .TwoSided = false};
    constexpr float kNoFog = std::numeric_limits<float>::max();
    Rasterizer.BeginFrame(0.0f, p.FovDegrees, kNoFog, kNoFog, 0.0f, 0.0f, 0.0f);
    // The overload with texture coordinates is used only when the environment strength is above
    // 0.001.
    if (p.EnvMapStrength > 0.001f) {
        Rasterizer.RasterizeTriangles(target, Mesher.X, Mesher.Y, Mesher.Z, Mesher.NX, Mesher.NY, Mesher.NZ, ZeroUV,
                                      ZeroUV, vertexCount, material, p.LightX, p.LightY, p.LightZ, flash);
    } else {
        Rasterizer.RasterizeTriangles(target, Mesher.X, Mesher.Y, Mesher.Z, Mesher.NX, Mesher.NY, Mesher.NZ,
                                      vertexCount, material, p.LightX, p.LightY, p.LightZ, flash);
    }
    // Glow runs after rasterising and works on the whole frame, so a background bright enough to
    // pass the threshold glows too.
    if (p.GlowStrength > 0.001f && p.GlowRadius > 0) ApplyGlow(target, p.GlowStrength, p.GlowRadius, p.GlowThreshold);
}

} // namespace Orvanti::Effects::Sources
