// A JSON tree as a record member (the timeline keeps a clip's `params` unread until it
// knows the kind): hashed and printed by its serialised text.
#pragma once

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Records {

template <>
struct ValueTraits<boost::json::value> {
    static size_t Hash(const boost::json::value& v) { return std::hash<std::string>{}(boost::json::serialize(v)); }
    static void AppendText(std::string& out, const boost::json::value& v) { out += boost::json::serialize(v); }
};

} // namespace Orvanti::Core::Records
