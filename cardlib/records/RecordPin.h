// Pins one field of a wire record to its byte offset at compile time.
#pragma once

#include <cstddef>

#define QVK_PIN(Type, field, offset) \
    static_assert(offsetof(Type, field) == (offset), #Type "." #field " must sit at byte " #offset)
