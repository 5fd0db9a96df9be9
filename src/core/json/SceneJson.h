// Scene JSON binding: reads and writes any record declared with ORVANTI_RECORD through
// Boost.JSON trees under the scene-file rules (keys in any case, unknown keys skipped,
// numbers inside strings, lenient bools, enumerations by name). Text parsing and the
// shortest-float text writer live here too. Handing bindings out by type is the registry's
// job (TimelineJsonContext.h), not this file's.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>
#include <boost/mp11/algorithm.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Numeric.h"
#include "core/Record.h"
#include "core/json/JsonTreeValue.h"

namespace Orvanti::Sequencing::Timeline {

namespace json = boost::json;

// One option set of the reader and writer. The timeline's set is lenient everywhere; the
// registry's own set reads bools and enumerations strictly and writes enumerations as numbers.
struct JsonOptions {
    bool IgnoreKeyCase = true;
    bool AllowComments = true;
    bool AllowTrailingCommas = true;
    bool NumbersFromStrings = true;
    bool LenientBool = true;
    bool EnumsAsNames = true;
    unsigned MaxDepth = 64;
};

const JsonOptions& TimelineJsonOptions();
const JsonOptions& GeneratedSerializerOptions();

// A reading failure: the reader's message, where in the document (JSON path or line and
// column) and, once known, the file. what() is one line holding all three.
class JsonReadError : public std::runtime_error {
public:
    JsonReadError(std::string message, std::string where = {}, std::string source = {});
    const std::string& Message() const { return message_; }
    const std::string& Where() const { return where_; }
    const std::string& Source() const { return source_; }
    JsonReadError WithSource(const std::string& source) const { return JsonReadError(message_, where_, source); }

private:
    std::string message_, where_, source_;
};

// Path of the value being read, kept as views into the tree; only turned into text on error.
class JsonPath {
public:
    void PushKey(std::string_view key) { Push({key, 0, false}); }
    void PushIndex(size_t index) { Push({{}, index, true}); }
    void Pop() {
        if (depth_ > 0) --depth_;
    }
    std::string ToString() const;

private:
    struct Segment {
        std::string_view Key;
        size_t Index;
        bool IsIndex;
    };
    void Push(Segment s) {
        if (depth_ < segments_.size()) segments_[depth_] = s;
        ++depth_;
    }
    std::array<Segment, 80> segments_; // only [0, depth_) is ever read; left uninitialised on purpose
    size_t depth_ = 0;
};

struct ReadContext {
    const JsonOptions& Options;
    JsonPath Path;
    [[noreturn]] void Fail(std::string message) const { throw JsonReadError(std::move(message), Path.ToString()); }
};

struct WriteContext {
    const JsonOptions& Options;
    json::storage_ptr Storage;
    // Text output wants the shortest decimal of each float; in-memory trees (envelope
    // patching) keep the exact double, which reads back to the same float just as well.
    bool ShortestFloats = true;
};

// bool reading of scene files: true/false, numbers (>= 0.5 is true), "true"/"false" in any
// case with blanks around. Anything else fails with the messages below.
class LenientBoolConverter {
public:
    // False with `error` set when the value is no bool under the lenient rules.
    static bool TryRead(const json::value& value, bool& out, std::string& error);
    static bool Read(const json::value& value);
    static json::value Write(bool value) { return json::value(value); }
};

// Parses text with the options' comment, trailing-comma and depth settings; failures are
// JsonReadError with line and column and the source name.
json::value ParseJson(std::string_view text, const JsonOptions& options, std::string_view source = {});

// JSON text of a tree; doubles as their shortest round-trip decimal, NaN and infinities as
// the strings "NaN", "Infinity", "-Infinity" (read back through numbers-from-strings).
std::string ToJsonText(const json::value& value);

// The scene name of a member: first letters lower-cased like a camel-case naming policy
// ("StartTime" → "startTime", "ColorAR" → "colorAR", "UVScale" → "uvScale").
std::string CamelCaseName(std::string_view memberName);

// The double to store for a float so that it prints as the float's shortest decimal.
double ShortestDouble(float value);

// Number of a JSON value as double: numbers, and numeric strings when allowed.
bool TryReadNumber(const json::value& value, const JsonOptions& options, double& out);
bool TryReadInt(const json::value& value, const JsonOptions& options, int64_t& out);

std::string_view KindName(const json::value& value);

namespace Detail {

using Core::Records::IsOptional;
using Core::Records::IsRecord;
using Core::Records::IsSharedPtr;
using Core::Records::IsVector;

// A record may rename members ("$include") by declaring, in its namespace,
//   inline std::string_view OrvantiJsonName(const T*, std::string_view member)
// returning the key, or an empty view for the default.
template <class T>
std::string JsonNameOf(std::string_view member) {
    if constexpr (requires { OrvantiJsonName(static_cast<const T*>(nullptr), member); }) {
        const std::string_view custom = OrvantiJsonName(static_cast<const T*>(nullptr), member);
        if (!custom.empty()) return std::string(custom);
    }
    return CamelCaseName(member);
}

template <class T> void ReadValue(const json::value& v, T& out, ReadContext& ctx);
template <class T> json::value WriteValue(const T& v, const WriteContext& ctx);
template <class T> void ReadRecordInto(const json::object& obj, T& record, ReadContext& ctx);
template <class T> json::object WriteRecordObject(const T& record, const WriteContext& ctx);

template <class E>
bool TryEnumFromName(std::string_view name, E& out) {
    bool found = false;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
        if (!found && name == d.name) { out = d.value; found = true; }
    });
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
        if (!found && Core::Num::EqualsIgnoreCase(name, d.name)) { out = d.value; found = true; }
    });
    return found;
}

template <class E>
const char* EnumMemberName(E v) {
    const char* name = nullptr;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
        if (name == nullptr && d.value == v) name = d.name;
    });
    return name;
}

template <class T>
std::string ValueTypeName() {
    if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_floating_point_v<T>) return "float";
    else if constexpr (std::is_enum_v<T>) return "enumeration";
    else if constexpr (std::is_integral_v<T>) return "int";
    else if constexpr (std::is_same_v<T, std::string>) return "string";
    else if constexpr (IsRecord<T>) return std::string(Core::Records::TypeName<T>());
    else return "value";
}

template <class T>
void ReadScalar(const json::value& v, T& out, ReadContext& ctx) {
    const JsonOptions& o = ctx.Options;
    if constexpr (std::is_same_v<T, bool>) {
        if (o.LenientBool) {
            std::string error;
            if (!LenientBoolConverter::TryRead(v, out, error)) ctx.Fail(std::move(error));
        } else {
            if (!v.is_bool()) ctx.Fail("expected true or false, got " + std::string(KindName(v)));
            out = v.get_bool();
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (v.is_null()) return; // explicit null keeps the declared default
        if constexpr (std::is_same_v<T, float>) {
            // Text straight to float: no detour through double rounding.
            if (v.is_string() && o.NumbersFromStrings) {
                if (auto f = Core::Num::ParseFloat(v.get_string())) { out = *f; return; }
                ctx.Fail("expected a number, got the string '" + std::string(v.get_string()) + "'");
            }
        }
        double d = 0;
        if (!TryReadNumber(v, o, d)) ctx.Fail("expected a number, got " + std::string(KindName(v)));
        out = static_cast<T>(d);
    } else if constexpr (std::is_enum_v<T>) {
        if (v.is_null()) return;
        using U = std::underlying_type_t<T>;
        if (v.is_string() && o.EnumsAsNames) {
            const std::string_view s = v.get_string();
            if (auto n = Core::Num::ParseInt64(s)) {
                if (*n < std::numeric_limits<U>::min() || *n > std::numeric_limits<U>::max())
                    ctx.Fail("enumeration value out of range: " + std::string(s));
                out = static_cast<T>(static_cast<U>(*n));
                return;
            }
            if constexpr (Core::Records::IsDescribedEnum<T>) {
                if (TryEnumFromName(s, out)) return;
            }
            ctx.Fail("'" + std::string(s) + "' is no member of the enumeration");
        }
        int64_t n = 0;
        if (!v.is_number() || !TryReadInt(v, o, n)) ctx.Fail("expected an enumeration name or integer, got " + std::string(KindName(v)));
        if (n < std::numeric_limits<U>::min() || n > std::numeric_limits<U>::max()) ctx.Fail("enumeration value out of range");
        out = static_cast<T>(static_cast<U>(n));
    } else if constexpr (std::is_integral_v<T>) {
        if (v.is_null()) return;
        int64_t n = 0;
        if (!TryReadInt(v, o, n)) ctx.Fail("expected an integer, got " + std::string(KindName(v)));
        if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
            ctx.Fail("integer out of range: " + Core::Num::FormatInt(n));
        out = static_cast<T>(n);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (v.is_null()) return;
        if (!v.is_string()) ctx.Fail("expected a string, got " + std::string(KindName(v)));
        out.assign(v.get_string().data(), v.get_string().size());
    }
}

template <class T>
void ReadValue(const json::value& v, T& out, ReadContext& ctx) {
    if constexpr (IsOptional<T>::value) {
        if (v.is_null()) { out.reset(); return; }
        if (!out) out.emplace();
        ReadValue(v, *out, ctx);
    } else if constexpr (std::is_same_v<T, json::value>) {
        out = v;
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>) {
        ReadScalar(v, out, ctx);
    } else if constexpr (IsVector<T>::value) {
        if (v.is_null()) return; // explicit null keeps the declared default
        if (!v.is_array()) ctx.Fail("expected an array, got " + std::string(KindName(v)));
        const json::array& a = v.get_array();
        T items;
        items.resize(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ctx.Path.PushIndex(i);
            ReadValue(a[i], items[i], ctx); // a null element stays the element type's default
            ctx.Path.Pop();
        }
        out = std::move(items);
    } else if constexpr (IsRecord<T>) {
        if (v.is_null()) return;
        if (!v.is_object()) ctx.Fail("expected an object for " + ValueTypeName<T>() + ", got " + std::string(KindName(v)));
        ReadRecordInto(v.get_object(), out, ctx);
    } else if constexpr (IsSharedPtr<T>::value) {
        using R = std::remove_const_t<typename T::element_type>;
        static_assert(IsRecord<R>, "shared members must point at records");
        if (v.is_null()) { out.reset(); return; }
        R record{};
        ReadValue(v, record, ctx);
        out = std::make_shared<const R>(std::move(record));
    } else {
        static_assert(sizeof(T) == 0, "member type has no scene JSON binding");
    }
}

template <class T>
json::value WriteValue(const T& v, const WriteContext& ctx) {
    if constexpr (IsOptional<T>::value) {
        if (!v) return json::value(nullptr, ctx.Storage);
        return WriteValue(*v, ctx);
    } else if constexpr (std::is_same_v<T, bool>) {
        return json::value(v, ctx.Storage);
    } else if constexpr (std::is_same_v<T, float>) {
        return json::value(ctx.ShortestFloats ? ShortestDouble(v) : static_cast<double>(v), ctx.Storage);
    } else if constexpr (std::is_floating_point_v<T>) {
        return json::value(static_cast<double>(v), ctx.Storage);
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (Core::Records::IsDescribedEnum<T>) {
            if (ctx.Options.EnumsAsNames) {
                if (const char* name = EnumMemberName(v)) return json::value(json::string_view(name), ctx.Storage);
            }
        }
        return json::value(static_cast<int64_t>(v), ctx.Storage);
    } else if constexpr (std::is_integral_v<T>) {
        return json::value(static_cast<int64_t>(v), ctx.Storage);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return json::value(json::string_view(v.data(), v.size()), ctx.Storage);
    } else if constexpr (std::is_same_v<T, json::value>) {
        return json::value(v, ctx.Storage);
    } else if constexpr (IsVector<T>::value) {
        json::array a(ctx.Storage);
        a.reserve(v.size());
        for (const auto& e : v) a.push_back(WriteValue(e, ctx));
        return json::value(std::move(a));
    } else if constexpr (IsRecord<T>) {
        return json::value(WriteRecordObject(v, ctx));
    } else if constexpr (IsSharedPtr<T>::value) {
        if (!v) return json::value(nullptr, ctx.Storage);
        return WriteValue(*v, ctx);
    } else {
        static_assert(sizeof(T) == 0, "member type has no scene JSON binding");
    }
}

// Per record type, built once: JSON names and one reader and writer per member, indexed
// like the declared member list.
template <class T>
struct RecordMeta {
    using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
    static constexpr size_t Count = boost::mp11::mp_size<Members>::value;
    using Reader = void (*)(T&, const json::value&, ReadContext&);
    using Writer = json::value (*)(const T&, const WriteContext&);

    std::array<std::string, Count> MemberNames;
    std::array<std::string, Count> JsonNames;
    std::array<Reader, Count> Readers{};
    std::array<Writer, Count> Writers{};

    static const RecordMeta& Get() {
        static const RecordMeta meta;
        return meta;
    }

    // Member index of a key, -1 when none. The member at the key's own position is tried
    // first: objects written by the writer (envelope patching) then match in one compare.
    int Find(std::string_view key, bool ignoreCase, size_t hint) const {
        auto same = [&](size_t i) {
            return key == JsonNames[i] || (ignoreCase && Core::Num::EqualsIgnoreCase(key, JsonNames[i]));
        };
        if (hint < Count && same(hint)) return static_cast<int>(hint);
        for (size_t i = 0; i < Count; ++i)
            if (same(i)) return static_cast<int>(i);
        return -1;
    }

private:
    RecordMeta() {
        boost::mp11::mp_for_each<boost::mp11::mp_iota_c<Count>>([&](auto I) {
            using D = boost::mp11::mp_at_c<Members, I>;
            MemberNames[I] = D::name;
            JsonNames[I] = JsonNameOf<T>(D::name);
            Readers[I] = [](T& r, const json::value& v, ReadContext& ctx) { ReadValue(v, r.*D::pointer, ctx); };
            Writers[I] = [](const T& r, const WriteContext& ctx) { return WriteValue(r.*D::pointer, ctx); };
        });
    }
};

template <class T>
void ReadRecordInto(const json::object& obj, T& record, ReadContext& ctx) {
    const RecordMeta<T>& meta = RecordMeta<T>::Get();
    size_t position = 0;
    for (const auto& member : obj) {
        const int index = meta.Find(member.key(), ctx.Options.IgnoreKeyCase, position++);
        if (index < 0) continue; // keys no member has are skipped silently
        ctx.Path.PushKey(member.key());
        meta.Readers[index](record, member.value(), ctx);
        ctx.Path.Pop();
    }
}

template <class T>
json::object WriteRecordObject(const T& record, const WriteContext& ctx) {
    const RecordMeta<T>& meta = RecordMeta<T>::Get();
    json::object obj(ctx.Storage);
    obj.reserve(meta.Count);
    for (size_t i = 0; i < meta.Count; ++i) obj.emplace(meta.JsonNames[i], meta.Writers[i](record, ctx));
    return obj;
}

} // namespace Detail

namespace Detail {

// The compiled reader and writer of one record type. Only a binding (RecordBindingBuilder.h)
// uses these; everyone else reads and writes through the registry (TimelineJsonContext.h).
template <class T>
std::optional<T> ReadRecordTree(const json::value& value, const JsonOptions& options) {
    if (value.is_null()) return std::nullopt;
    ReadContext ctx{options, {}};
    if (!value.is_object()) ctx.Fail("expected an object for " + ValueTypeName<T>() + ", got " + std::string(KindName(value)));
    T record{};
    ReadRecordInto(value.get_object(), record, ctx);
    return record;
}

} // namespace Detail

} // namespace Orvanti::Sequencing::Timeline
