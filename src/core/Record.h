// The one way a value record is declared: a plain struct with defaulted members, then
// ORVANTI_RECORD(Type, Member, ...) beside it. Equality (NaN equals NaN, 0 equals -0),
// hashing consistent with it, the text form "Type { A = 1, B = x }" and, in the JSON
// layer, reading and writing are all derived from that one member list.
// Changed copies are made by copying the struct and assigning; nothing is mutated in place.
#pragma once

#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Numeric.h"

namespace Orvanti::Sequencing::Timeline {
class RecordBinding;
}

// Declares the members of a record (in declared order) and derives ==, != and the name.
// It also declares the record's scene JSON binding, defined by ORVANTI_JSON_RECORD in the
// family's <Family>Json.cpp (a record read from JSON without one fails to link).
#define ORVANTI_RECORD(T, ...)                                                                   \
    BOOST_DESCRIBE_STRUCT(T, (), (__VA_ARGS__))                                                  \
    ORVANTI_RECORD_TRAITS(T)

// What ORVANTI_RECORD adds to the member description; for a record that describes its
// members by hand (more than Boost.Describe's 52 per list).
#define ORVANTI_RECORD_TRAITS(T)                                                                 \
    const ::Orvanti::Sequencing::Timeline::RecordBinding& OrvantiJsonBinding(const T*);         \
    [[maybe_unused]] inline constexpr std::string_view OrvantiRecordName(const T*) { return #T; } \
    [[maybe_unused]] inline bool operator==(const T& a, const T& b) {                            \
        return ::Orvanti::Core::Records::Equals(a, b);                                           \
    }

// Marks members of a record that hold file paths; a scene's loader resolves them against
// the scene file's folder. Place it right after ORVANTI_RECORD:
//     ORVANTI_ASSET_PATHS(TwisterParams, TextureFilePath)
#define ORVANTI_ASSET_PATHS(T, ...)                                                              \
    [[maybe_unused]] inline constexpr std::string_view OrvantiAssetPaths(const T*) { return #__VA_ARGS__; }

// Declares an enumeration's members so they can be read and written by name.
#define ORVANTI_ENUM(E, ...) BOOST_DESCRIBE_ENUM(E, __VA_ARGS__)

namespace Orvanti::Core::Records {

template <class T>
inline constexpr bool IsRecord = boost::describe::has_describe_members<T>::value;
template <class T>
inline constexpr bool IsDescribedEnum = boost::describe::has_describe_enumerators<T>::value;

// Member types the kit does not know (a JSON tree in the timeline's records) give their
// hash and text through a specialisation of this trait, declared before their record.
template <class T> struct ValueTraits;
template <class T>
concept HasValueTraits = requires(const T& v, std::string& out) {
    { ValueTraits<T>::Hash(v) } -> std::convertible_to<size_t>;
    ValueTraits<T>::AppendText(out, v);
};

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
std::string_view TypeName() {
    return OrvantiRecordName(static_cast<const T*>(nullptr));
}

template <class T> bool Equals(const T& a, const T& b);
template <class T> size_t Hash(const T& v);
template <class T> void AppendText(std::string& out, const T& v);

// Member-wise equality of one value. Shared pointers compare by what they point at,
// except shared sequences, which compare by identity (see SharedSequence in callers).
template <class T>
bool ValueEquals(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else if constexpr (IsRecord<T>) {
        return Equals(a, b);
    } else if constexpr (IsOptional<T>::value) {
        if (a.has_value() != b.has_value()) return false;
        return !a.has_value() || ValueEquals(*a, *b);
    } else if constexpr (IsVector<T>::value) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!ValueEquals(a[i], b[i])) return false;
        return true;
    } else if constexpr (IsSharedPtr<T>::value) {
        using Pointee = std::remove_const_t<typename T::element_type>;
        if (a.get() == b.get()) return true;
        if (!a || !b) return false;
        if constexpr (IsVector<Pointee>::value) {
            return false; // shared sequences: identity only
        } else {
            return ValueEquals(*a, *b);
        }
    } else {
        return a == b;
    }
}

inline void HashMix(size_t& h, size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }

template <class T>
size_t ValueHash(const T& v) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(v)) return 0x7FC00000u; // all NaNs alike
        if (v == 0) return 0;                  // 0 and -0 alike
        return std::hash<T>{}(v);
    } else if constexpr (IsRecord<T>) {
        return Hash(v);
    } else if constexpr (IsOptional<T>::value) {
        return v ? ValueHash(*v) * 31 + 1 : 0;
    } else if constexpr (IsVector<T>::value) {
        size_t h = v.size();
        for (const auto& e : v) HashMix(h, ValueHash(e));
        return h;
    } else if constexpr (IsSharedPtr<T>::value) {
        using Pointee = std::remove_const_t<typename T::element_type>;
        if (!v) return 0;
        if constexpr (IsVector<Pointee>::value) return std::hash<const void*>{}(v.get());
        else return ValueHash(*v);
    } else if constexpr (std::is_enum_v<T>) {
        return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (HasValueTraits<T>) {
        return ValueTraits<T>::Hash(v);
    } else {
        return std::hash<T>{}(v);
    }
}

template <class E>
std::string EnumName(E v) {
    std::string name;
    if constexpr (IsDescribedEnum<E>) {
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
            if (name.empty() && d.value == v) name = d.name;
        });
    }
    if (name.empty()) name = Num::FormatInt(static_cast<int64_t>(v));
    return name;
}

template <class T>
void AppendValueText(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "True" : "False";
    } else if constexpr (std::is_same_v<T, float>) {
        out += Num::FormatFloat(v); // shortest float text: 0.42f reads "0.42", not its double expansion
    } else if constexpr (std::is_floating_point_v<T>) {
        out += Num::FormatDouble(static_cast<double>(v));
    } else if constexpr (std::is_enum_v<T>) {
        out += EnumName(v);
    } else if constexpr (std::is_integral_v<T>) {
        out += Num::FormatInt(static_cast<int64_t>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        out += v;
    } else if constexpr (IsRecord<T>) {
        AppendText(out, v);
    } else if constexpr (IsOptional<T>::value) {
        if (v) AppendValueText(out, *v);
    } else if constexpr (IsVector<T>::value) {
        out += "[";
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            AppendValueText(out, v[i]);
        }
        out += "]";
    } else if constexpr (IsSharedPtr<T>::value) {
        if (v) AppendValueText(out, *v);
    } else if constexpr (HasValueTraits<T>) {
        ValueTraits<T>::AppendText(out, v);
    } else if constexpr (requires { v.ToString(); }) {
        out += v.ToString();
    } else {
        out += "?";
    }
}

template <class T>
bool Equals(const T& a, const T& b) {
    if (&a == &b) return true;
    bool equal = true;
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto d) {
        if (equal && !ValueEquals(a.*d.pointer, b.*d.pointer)) equal = false;
    });
    return equal;
}

template <class T>
size_t Hash(const T& v) {
    size_t h = std::hash<std::string_view>{}(TypeName<T>());
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
        [&](auto d) { HashMix(h, ValueHash(v.*d.pointer)); });
    return h;
}

// "Type { A = 1, B = x }", the record text form.
template <class T>
void AppendText(std::string& out, const T& v) {
    out += TypeName<T>();
    out += " { ";
    bool first = true;
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto d) {
        if (!first) out += ", ";
        first = false;
        out += d.name;
        out += " = ";
        AppendValueText(out, v.*d.pointer);
    });
    out += first ? "}" : " }";
}

template <class T>
std::string ToString(const T& v) {
    std::string out;
    AppendText(out, v);
    return out;
}

// Members of a record in declared order, for generic code (JSON binding, envelopes).
template <class T, class F>
void ForEachMember(T& record, F&& f) {
    boost::mp11::mp_for_each<boost::describe::describe_members<std::remove_const_t<T>, boost::describe::mod_public>>(
        [&](auto d) { f(d.name, record.*d.pointer); });
}

} // namespace Orvanti::Core::Records
