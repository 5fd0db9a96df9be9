// ORVANTI_RECORD for records beyond the describe library's 51-member limit: the members in
// two parenthesised halves, ORVANTI_RECORD_WIDE(T, (A, B, ...), (M, N, ...)). The result is
// the same single member list in declared order, so equality, hashing, text and JSON treat
// the record like any other.
#pragma once

#include "core/Record.h"

#define ORVANTI_PP_UNPAREN(...) __VA_ARGS__
#define ORVANTI_RECORD_WIDE(T, FirstHalf, SecondHalf)                                                 \
    BOOST_DESCRIBE_BASES(T)                                                                          \
    [[maybe_unused]] inline auto boost_public_member_descriptor_fn(T**) {                            \
        return ::boost::describe::detail::member_descriptor_fn_impl<::boost::describe::mod_public>(  \
            0 BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, T, ORVANTI_PP_UNPAREN FirstHalf)  \
                BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, T, ORVANTI_PP_UNPAREN SecondHalf)); \
    }                                                                                                \
    BOOST_DESCRIBE_PROTECTED_MEMBERS(T)                                                              \
    BOOST_DESCRIBE_PRIVATE_MEMBERS(T)                                                                \
    ORVANTI_RECORD_TRAITS(T)
