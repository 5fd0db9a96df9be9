/*
 * Holds the non-template half of the scene JSON layer: the two option sets, error text, path text,
 * lenient bool reading, text parsing, a compact text writer, member naming, shortest-float
 * conversion and number extraction. ParseJson turns text into the Boost.JSON trees that the
 * header's templated readers walk. ToJsonText turns trees back into text. It writes non-finite
 * doubles as strings, which read back only through NumbersFromStrings. Failures surface as
 * JsonReadError, whose what() is composed once at construction.
 */
#include "core/json/SceneJson.h"

#include <boost/json/parser.hpp>

#include <charconv>

namespace Orvanti::Sequencing::Timeline {

// All defaults, so every leniency is on; the function-local static is built once on first call.
const JsonOptions& TimelineJsonOptions() {
    static const JsonOptions options{};
    return options;
}

// Bools must be real JSON bools, and enumerations are written as numbers; the other settings keep
// their defaults.
const JsonOptions& GeneratedSerializerOptions() {
    static const JsonOptions options{.LenientBool = false, .EnumsAsNames = false};
    return options;
}

namespace {
// Empty parts are left out: source "a.json", message "bad", where "$.x" gives "a.json: bad at
// $.x", and with no source just "bad at $.x".
std::string ComposeWhat(const std::string& message, const std::string& where, const std::string& source) {
    std::string what;
    if (!source.empty()) what += source + ": ";
    what += message;
    if (!where.empty()) what += " at " + where;
    return what;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
} // namespace

JsonReadError::JsonReadError(std::string message, std::string where, std::string source)
    : std::runtime_error(ComposeWhat(message, where, source)),
      message_(std::move(message)),
      where_(std::move(where)),
      source_(std::move(source)) {}

// Push keeps counting past the 80 stored segments, so the loop is capped by both; a deeper path
// prints only its first 80 segments. Keys "layers", index 2, key "opacity" print as
// "$.layers[2].opacity".
std::string JsonPath::ToString() const {
    std::string out = "$";
    for (size_t i = 0; i < depth_ && i < segments_.size(); ++i) {
        const Segment& s = segments_[i];
        if (s.IsIndex) {
            out += "[" + std::to_string(s.Index) + "]";
        } else {
            out += ".";
            out += s.Key;
        }
    }
    return out;
}

// Token names for error messages: a bool reports True or False, and every numeric kind reports
// Number.
std::string_view KindName(const json::value& value) {
    switch (value.kind()) {
    case json::kind::null: return "Null";
    case json::kind::object: return "StartObject";
    case json::kind::array: return "StartArray";
    case json::kind::string: return "String";
    case json::kind::bool_: return value.get_bool() ? "True" : "False";
    default: return "Number";
    }
}

// Numbers use a 0.5 threshold: 0.4 and any negative read false, 0.5 and 1 read true.
bool LenientBoolConverter::TryRead(const json::value& value, bool& out, std::string& error) {
    if (value.is_bool()) {
        out = value.get_bool();
        return true;
    }
    if (value.is_number()) {
        out = value.to_number<double>() >= 0.5;
        return true;
    }
    if (value.is_string()) {
        std::string_view s = value.get_string();
        // The untrimmed text is kept so the error quotes exactly what the file held.
        const std::string_view original = s;
        while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
        while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
        if (Core::Num::EqualsIgnoreCase(s, "true")) {
            out = true;
            return true;
        }
        if (Core::Num::EqualsIgnoreCase(s, "false")) {
            out = false;
            return true;
        }
        error = "String '" + std::string(original) + "' was not recognized as a valid Boolean.";
        return false;
    }
    // Null, objects and arrays end here.
    error = "Onverwacht token voor bool: " + std::string(KindName(value));
    return false;
}

// The thrown error carries no path or source; callers that know them add them.
bool LenientBoolConverter::Read(const json::value& value) {
    bool out = false;
    std::string error;
    if (!TryRead(value, out, error)) throw JsonReadError(error);
    return out;
}

json::value ParseJson(std::string_view text, const JsonOptions& options, std::string_view source) {
    json::parse_options po;
    po.allow_comments = options.AllowComments;
    po.allow_trailing_commas = options.AllowTrailingCommas;
    po.max_depth = options.MaxDepth;
    json::parser parser({}, po);
    boost::system::error_code ec;
    // consumed is the offset where parsing stopped, used below to place the error.
    const size_t consumed = parser.write(text.data(), text.size(), ec);
    if (ec) {
        // Line and column of the first character the parser did not accept.
        const size_t at = std::min(consumed, text.size());
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw JsonReadError("malformed JSON: " + ec.message(),
                            "line " + std::to_string(line) + ", column " + std::to_string(column), std::string(source));
    }
    return parser.release();
}

namespace {
void AppendEscaped(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                static const char* hex = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Writes with no whitespace and keeps object members in stored order. The 64-byte buffer holds any
// to_chars output of an int64, uint64 or shortest double.
void AppendText(std::string& out, const json::value& v) {
    char buf[64];
    switch (v.kind()) {
    case json::kind::null: out += "null"; break;
    case json::kind::bool_: out += v.get_bool() ? "true" : "false"; break;
    case json::kind::int64: out.append(buf, std::to_chars(buf, buf + sizeof buf, v.get_int64()).ptr); break;
    case json::kind::uint64: out.append(buf, std::to_chars(buf, buf + sizeof buf, v.get_uint64()).ptr); break;
    case json::kind::double_: {
        const double d = v.get_double();
        if (std::isfinite(d)) out.append(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
        else AppendEscaped(out, Core::Num::FormatDouble(d)); // JSON has no NaN; read back from the string
        break;
    }
    case json::kind::string: AppendEscaped(out, v.get_string()); break;
    case json::kind::array: {
        out += '[';
        bool first = true;
        for (const auto& e : v.get_array()) {
            if (!first) out += ',';
            first = false;
            AppendText(out, e);
        }
        out += ']';
        break;
    }
    case json::kind::object: {
        out += '{';
        bool first = true;
        for (const auto& m : v.get_object()) {
            if (!first) out += ',';
            first = false;
            AppendEscaped(out, m.key());
            out += ':';
            AppendText(out, m.value());
        }
        out += '}';
        break;
    }
    }
}
} // namespace

std::string ToJsonText(const json::value& value) {
    std::string out;
    AppendText(out, value);
    return out;
}

// Empty input returns empty. "UVScale": index 0 lowers U; V is followed by capital S, so it is
// lowered too; S is followed by c, so the loop stops and the result is "uvScale". "StartTime"
// stops at index 1 because t is already lower case.
std::string CamelCaseName(std::string_view name) {
    std::string out(name);
    auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    for (size_t i = 0; i < out.size(); ++i) {
        if (i == 1 && !isUpper(out[i])) break;
        const bool hasNext = i + 1 < out.size();
        // A run of capitals keeps its last letter when a lower-case letter follows it.
        if (i > 0 && hasNext && !isUpper(out[i + 1])) {
            // A capital followed by a space is lowered before stopping.
            if (out[i + 1] == ' ' && isUpper(out[i])) out[i] = static_cast<char>(out[i] - 'A' + 'a');
            break;
        }
        if (isUpper(out[i])) out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
    return out;
}

// For 0.1f, to_chars prints "0.1", and the double 0.1 converts back to the same float. Storing it
// makes the writer print "0.1" rather than 0.10000000149011612. NaN and infinities pass straight
// through.
double ShortestDouble(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    // The rare double that would round to a neighbour float keeps the exact value instead.
    return static_cast<float>(d) == value ? d : static_cast<double>(value);
}

bool TryReadNumber(const json::value& value, const JsonOptions& options, double& out) {
    switch (value.kind()) {
    case json::kind::double_: out = value.get_double(); return true;
    case json::kind::int64: out = static_cast<double>(value.get_int64()); return true;
    case json::kind::uint64: out = static_cast<double>(value.get_uint64()); return true;
    // Numeric strings count only when the options allow them; bools, null, objects and arrays
    // never read as numbers.
    case json::kind::string:
        if (options.NumbersFromStrings) {
            if (auto d = Core::Num::ParseDouble(value.get_string())) {
                out = *d;
                return true;
            }
        }
        return false;
    default: return false;
    }
}

bool TryReadInt(const json::value& value, const JsonOptions& options, int64_t& out) {
    switch (value.kind()) {
    case json::kind::int64: out = value.get_int64(); return true;
    case json::kind::uint64:
        // Values above the int64 maximum are refused rather than wrapped.
        if (value.get_uint64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        out = static_cast<int64_t>(value.get_uint64());
        return true;
    case json::kind::double_: {
        // 3.0 is a whole number and reads; 2.5 is a fraction and does not.
        const double d = value.get_double();
        // The 9.0e18 bound lies below the int64 maximum (about 9.22e18), so the cast that follows
        // cannot overflow.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e18) return false;
        out = static_cast<int64_t>(d);
        return true;
    }
    case json::kind::string:
        if (options.NumbersFromStrings) {
            if (auto n = Core::Num::ParseInt64(value.get_string())) {
                out = *n;
                return true;
            }
        }
        return false;
    default: return false;
    }
}

} // namespace Orvanti::Sequencing::Timeline
