// Scene JSON of the two shared arrays inside texture programs: op kernels and op lists.
#include "textures/TextureProgramJson.h"

namespace Orvanti::Sequencing::Timeline::Detail {

using Core::Textures::TextureStudio::KernelArray;
using Core::Textures::TextureStudio::TextureOp;
using Core::Textures::TextureStudio::TextureOpList;

// A JSON null resets the kernel to null. Anything else is read as a float array into a new shared
// array, so a read never reuses an existing one.
template <>
void ReadValue(const json::value& v, KernelArray& out, ReadContext& ctx) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    std::vector<float> values;
    ReadValue(v, values, ctx);
    out = std::make_shared<const std::vector<float>>(std::move(values));
}

// A null kernel writes JSON null; otherwise the kernel's values are written as a plain float
// array.
template <>
json::value WriteValue(const KernelArray& v, const WriteContext& ctx) {
    if (!v) return json::value(nullptr, ctx.Storage);
    return WriteValue(*v, ctx);
}

// Follows the kernel reader's pattern; each element goes through the reader for optional ops,
// which keeps null elements as nullopt.
template <>
void ReadValue(const json::value& v, TextureOpList& out, ReadContext& ctx) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    std::vector<std::optional<TextureOp>> ops;
    ReadValue(v, ops, ctx);
    out = std::make_shared<const std::vector<std::optional<TextureOp>>>(std::move(ops));
}

// A null list writes JSON null; otherwise each element is written in order.
template <>
json::value WriteValue(const TextureOpList& v, const WriteContext& ctx) {
    if (!v) return json::value(nullptr, ctx.Storage);
    return WriteValue(*v, ctx);
}

} // namespace Orvanti::Sequencing::Timeline::Detail
