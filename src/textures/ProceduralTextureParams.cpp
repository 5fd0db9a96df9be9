/*
 * Reads a ProceduralTextureParams from JSON text; blank text, parse errors and non-object roots
 * give nullopt. Each object entry is matched against every member in declaration order through
 * ForEachMember and the registry's JSON names, and a matching member is read by a type-specific
 * reader. Keys that match nothing are skipped, absent members keep their defaults, and one failed
 * read rejects the whole record.
 */
#include "textures/ProceduralTextureParams.h"

#include "core/Numeric.h"
#include "core/json/TimelineJsonContext.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace Orvanti::Core::Textures {

namespace {
namespace json = boost::json;


// Integers only from integral JSON numbers inside the 32-bit range.
bool ReadInt(const json::value& v, int32_t& out) {
    int64_t i = 0;
    if (v.is_int64()) i = v.get_int64();
    else if (v.is_uint64() && v.get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        i = static_cast<int64_t>(v.get_uint64());
    else return false;
    // An int64 outside the int32 range is refused, for example 3000000000 or −3000000000.
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(i);
    return true;
}

// Any JSON number that fits a float (a value past the float range is refused, not infinity).
bool ReadFloat(const json::value& v, float& out) {
    double d = 0;
    if (v.is_double()) d = v.get_double();
    else if (v.is_int64()) d = static_cast<double>(v.get_int64());
    else if (v.is_uint64()) d = static_cast<double>(v.get_uint64());
    else return false;
    const float f = static_cast<float>(d);
    // A double such as 1e39 becomes infinity as a float and is refused here.
    if (!std::isfinite(f)) return false;
    out = f;
    return true;
}

bool ReadStyle(const json::value& v, TextureStyleVariant& out) {
    if (v.is_string()) {
        const std::string_view name = v.get_string();
        bool found = false;
        // Names match exactly and case-sensitively against the enumerator names, and the first
        // match wins.
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<TextureStyleVariant>>([&](auto d) {
            if (!found && name == d.name) {
                out = d.value;
                found = true;
            }
        });
        return found;
    }
    int32_t i = 0;
    if (!ReadInt(v, i)) return false;
    // Any int32 is accepted here, even one that names no enumerator; the generator renders such
    // values as liquid plasma.
    out = static_cast<TextureStyleVariant>(i);
    return true;
}

template <class T>
bool ReadMember(const json::value& v, T& out) {
    if constexpr (std::is_same_v<T, TextureStyleVariant>) return ReadStyle(v, out);
    else if constexpr (std::is_same_v<T, int32_t>) return ReadInt(v, out);
    else return ReadFloat(v, out);
}
} // namespace

std::optional<ProceduralTextureParams> ProceduralTextureParams::FromJson(std::string_view text) {
    if (Num::IsBlankAscii(text)) return std::nullopt;
    // Boost.JSON's default options already refuse comments and trailing commas.
    boost::system::error_code ec;
    const json::value root = json::parse(text, ec);
    if (ec || !root.is_object()) return std::nullopt;

    // Keys are the registry's JSON names of the members, compared exactly.
    const auto& keys = Sequencing::Timeline::JsonNamesOf<ProceduralTextureParams>();
    ProceduralTextureParams record;
    for (const auto& entry : root.get_object()) {
        size_t index = 0;
        bool ok = true;
        Records::ForEachMember(record, [&](std::string_view, auto& member) {
            // index advances in step with the members, so keys[index] is the JSON name of the
            // member being visited. Once a read fails, ok blocks any further reads.
            if (ok && entry.key() == keys[index]) ok = ReadMember(entry.value(), member);
            ++index;
        });
        if (!ok) return std::nullopt;
    }
    return record;
}

} // namespace Orvanti::Core::Textures
