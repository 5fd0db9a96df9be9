// The parameter marker every effect, modifier and mask record travels under. Records are
// plain structs (see Record.h); a layer holds one behind this type-erased, immutable box,
// and an effect asks for its own record type with ParamsAs / ParamsOrDefault.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

class IEffectParams {
public:
    virtual ~IEffectParams() = default;
    virtual std::string_view TypeName() const = 0;
    virtual const std::type_info& RecordType() const = 0;
    virtual const void* RecordPtr() const = 0;
    virtual bool Equals(const IEffectParams& other) const = 0;
    virtual size_t Hash() const = 0;
    virtual std::string ToString() const = 0;
};

using ParamsPtr = std::shared_ptr<const IEffectParams>;

template <class T>
class ParamsRecord final : public IEffectParams {
public:
    explicit ParamsRecord(T value) : value_(std::move(value)) {}
    const T& Value() const { return value_; }
    std::string_view TypeName() const override { return Records::TypeName<T>(); }
    const std::type_info& RecordType() const override { return typeid(T); }
    const void* RecordPtr() const override { return &value_; }
    bool Equals(const IEffectParams& other) const override {
        return other.RecordType() == typeid(T) && Records::Equals(value_, *static_cast<const T*>(other.RecordPtr()));
    }
    size_t Hash() const override { return Records::Hash(value_); }
    std::string ToString() const override { return Records::ToString(value_); }

private:
    T value_;
};

template <class T>
ParamsPtr MakeParams(T value) {
    return std::make_shared<const ParamsRecord<T>>(std::move(value));
}

// The shared default instance of a record.
template <class T>
const T& DefaultOf() {
    static const T instance{};
    return instance;
}

// The record when `params` holds exactly a T, else null.
template <class T>
const T* ParamsAs(const IEffectParams* params) {
    if (params == nullptr || params->RecordType() != typeid(T)) return nullptr;
    return static_cast<const T*>(params->RecordPtr());
}
template <class T>
const T* ParamsAs(const ParamsPtr& params) { return ParamsAs<T>(params.get()); }

// An effect's record: its own type from the context, else the record's defaults.
template <class T>
const T& ParamsOrDefault(const ParamsPtr& params) {
    if (const T* p = ParamsAs<T>(params)) return *p;
    return DefaultOf<T>();
}

inline bool ParamsEqual(const ParamsPtr& a, const ParamsPtr& b) {
    if (a.get() == b.get()) return true;
    if (!a || !b) return false;
    return a->Equals(*b);
}

} // namespace Orvanti::Core::Effects::Params

namespace Orvanti::Core::Records {
// Parameter boxes compare by their records' value equality.
template <>
inline bool ValueEquals(const Effects::Params::ParamsPtr& a, const Effects::Params::ParamsPtr& b) {
    return Effects::Params::ParamsEqual(a, b);
}
template <>
inline size_t ValueHash(const Effects::Params::ParamsPtr& v) { return v ? v->Hash() : 0; }
template <>
inline void AppendValueText(std::string& out, const Effects::Params::ParamsPtr& v) {
    if (v) out += v->ToString();
}
} // namespace Orvanti::Core::Records
