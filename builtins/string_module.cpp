// Module string: Python's constants of ASCII character groups.
#include "builtins/modules.h"

namespace {

// Groups of characters spelled once as macros, because adjacent literals join at compile time
// where named constants would not, feed a table of names and texts that the module record exposes.
#define VK_LOWER "abcdefghijklmnopqrstuvwxyz"
#define VK_UPPER "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
#define VK_DIGITS "0123456789"
#define VK_PUNCTUATION "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"
#define VK_WHITESPACE " \t\n\r\x0b\x0c"

// Order matters to scripts that index these: printable runs digits, lowercase, uppercase,
// punctuation, whitespace.
const vk_module_text string_texts[] = {
    {"ascii_letters", VK_LOWER VK_UPPER},
    {"ascii_lowercase", VK_LOWER},
    {"ascii_uppercase", VK_UPPER},
    {"digits", VK_DIGITS},
    {"hexdigits", VK_DIGITS "abcdefABCDEF"},
    {"octdigits", "01234567"},
    {"punctuation", VK_PUNCTUATION},
    {"whitespace", VK_WHITESPACE},
    {"printable", VK_DIGITS VK_LOWER VK_UPPER VK_PUNCTUATION VK_WHITESPACE},
};

#undef VK_LOWER
#undef VK_UPPER
#undef VK_DIGITS
#undef VK_PUNCTUATION
#undef VK_WHITESPACE

}  // namespace

const vk_native_module vk_string_module = {"string", {}, {}, string_texts};
