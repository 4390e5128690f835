// The host's records are packed to 4 bytes, so on the 64-bit build a pointer field may
// stand off its natural alignment, and binding a reference to it (as EXPECT_EQ binds its
// arguments) is undefined behaviour. A test reads such a field by value first.
#pragma once

namespace packed_fields {

template <typename Field>
constexpr Field by_value(Field field) {
    return field;
}

}  // namespace packed_fields
