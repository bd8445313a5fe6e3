// Module random: the Mersenne Twister MT19937, seeded and drawn from the
// way Python's random module does it, so that a seed gives a program the
// same numbers under both. Numbers are doubles, so whole-number arguments
// are taken up to 2**53, where doubles stop holding every integer.
#include <unistd.h>

#include <bit>
#include <cmath>
#include <ctime>
#include <vector>

#include "builtins/modules.h"
#include "runtime/access.h"
#include "runtime/function.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

constexpr int32_t VK_MT_WORDS = 624;

struct vk_random_state {
  uint32_t mt[VK_MT_WORDS];
  int32_t next;  // index of the next word to temper; VK_MT_WORDS: regenerate first
};

namespace {

constexpr int32_t MT_SHIFT = 397;
constexpr uint32_t MT_MATRIX = 0x9908b0dfU;
constexpr uint32_t MT_UPPER = 0x80000000U;
constexpr uint32_t MT_LOWER = 0x7fffffffU;
// Doubles hold every integer of up to 53 bits.
constexpr int32_t EXACT_BITS = 53;
constexpr double EXACT_LIMIT = static_cast<double>(uint64_t{1} << EXACT_BITS);

bool is_whole(double x) { return std::isfinite(x) && std::trunc(x) == x; }

void init_genrand(vk_random_state& g, uint32_t s) {
  g.mt[0] = s;
  for (int32_t i = 1; i < VK_MT_WORDS; i++) {
    g.mt[i] = 1812433253U * (g.mt[i - 1] ^ (g.mt[i - 1] >> 30)) + static_cast<uint32_t>(i);
  }
  g.next = VK_MT_WORDS;
}

void init_by_array(vk_random_state& g, const std::vector<uint32_t>& key) {
  init_genrand(g, 19650218U);
  const auto n = static_cast<int32_t>(key.size());
  int32_t i = 1;
  int32_t j = 0;
  for (int32_t k = VK_MT_WORDS > n ? VK_MT_WORDS : n; k > 0; k--) {
    g.mt[i] = (g.mt[i] ^ ((g.mt[i - 1] ^ (g.mt[i - 1] >> 30)) * 1664525U)) + key[j] +
              static_cast<uint32_t>(j);
    i++;
    j++;
    if (i >= VK_MT_WORDS) {
      g.mt[0] = g.mt[VK_MT_WORDS - 1];
      i = 1;
    }
    if (j >= n) j = 0;
  }
  for (int32_t k = VK_MT_WORDS - 1; k > 0; k--) {
    g.mt[i] =
        (g.mt[i] ^ ((g.mt[i - 1] ^ (g.mt[i - 1] >> 30)) * 1566083941U)) - static_cast<uint32_t>(i);
    i++;
    if (i >= VK_MT_WORDS) {
      g.mt[0] = g.mt[VK_MT_WORDS - 1];
      i = 1;
    }
  }
  g.mt[0] = 0x80000000U;
}

uint32_t twist(uint32_t upper, uint32_t lower, uint32_t far) {
  const uint32_t y = (upper & MT_UPPER) | (lower & MT_LOWER);
  return far ^ (y >> 1) ^ ((y & 1) ? MT_MATRIX : 0);
}

uint32_t next_word(vk_random_state& g) {
  if (g.next >= VK_MT_WORDS) {
    // In three runs, so that no index wraps: the later words twist with
    // the first ones, already new.
    int32_t k = 0;
    for (; k < VK_MT_WORDS - MT_SHIFT; k++) {
      g.mt[k] = twist(g.mt[k], g.mt[k + 1], g.mt[k + MT_SHIFT]);
    }
    for (; k < VK_MT_WORDS - 1; k++) {
      g.mt[k] = twist(g.mt[k], g.mt[k + 1], g.mt[k + MT_SHIFT - VK_MT_WORDS]);
    }
    g.mt[k] = twist(g.mt[k], g.mt[0], g.mt[MT_SHIFT - 1]);
    g.next = 0;
  }
  uint32_t y = g.mt[g.next++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680U;
  y ^= (y << 15) & 0xefc60000U;
  y ^= y >> 18;
  return y;
}

// The 32-bit words of m * 2**shift, least significant first; [0] for zero.
std::vector<uint32_t> words_of(uint64_t m, int32_t shift) {
  const int32_t bits = std::bit_width(m) + shift;
  std::vector<uint32_t> words(bits > 0 ? static_cast<size_t>(bits + 31) / 32 : 1);
  for (int32_t b = 0; b < 64; b++) {
    if ((m >> b) & 1) words[static_cast<size_t>((b + shift) / 32)] |= 1U << ((b + shift) % 32);
  }
  return words;
}

void seed_from_clock(vk_random_state& g) {
  timespec wall;
  timespec mono;
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  const auto ns =
      static_cast<uint64_t>(wall.tv_sec) * 1000000000U + static_cast<uint64_t>(wall.tv_nsec);
  init_by_array(g, {static_cast<uint32_t>(ns), static_cast<uint32_t>(ns >> 32),
                    static_cast<uint32_t>(mono.tv_nsec), static_cast<uint32_t>(getpid())});
}

// Python's hash of a number that is not whole: x = m * 2**e reduced
// modulo the prime 2**61 - 1, where 2**61 is 1; sign kept, -1 taken as -2.
// Infinities hash to +-314159 and NaN, which Python hashes by identity,
// to 0.
int64_t fraction_hash(double x) {
  constexpr uint64_t prime = (uint64_t{1} << 61) - 1;
  if (std::isnan(x)) return 0;
  if (std::isinf(x)) return x > 0 ? 314159 : -314159;
  int e;
  const double f = std::frexp(std::fabs(x), &e);
  const auto m = static_cast<uint64_t>(std::ldexp(f, EXACT_BITS));
  const int32_t s = ((e - EXACT_BITS) % 61 + 61) % 61;
  const auto h = static_cast<int64_t>((static_cast<unsigned __int128>(m) << s) % prime);
  const int64_t signed_h = x < 0 ? -h : h;
  return signed_h == -1 ? -2 : signed_h;
}

// A whole seed uses its magnitude; any other number its hash, as an
// unsigned 64-bit integer.
std::vector<uint32_t> key_of(double seed) {
  if (is_whole(seed)) {
    int e;
    const double f = std::frexp(std::fabs(seed), &e);
    if (e <= EXACT_BITS) return words_of(static_cast<uint64_t>(std::fabs(seed)), 0);
    return words_of(static_cast<uint64_t>(std::ldexp(f, EXACT_BITS)), e - EXACT_BITS);
  }
  return words_of(static_cast<uint64_t>(fraction_hash(seed)), 0);
}

vk_random_state& generator(vk_vm* vm) {
  if (!vm->random) {
    vm->random = static_cast<vk_random_state*>(vk_mem_alloc(vm, sizeof(vk_random_state)));
    seed_from_clock(*vm->random);
  }
  return *vm->random;
}

// k random bits, 0 <= k <= 64: whole words from the least significant end,
// the last word cut to what is left.
uint64_t random_bits(vk_random_state& g, int32_t k) {
  uint64_t r = 0;
  for (int32_t shift = 0; k > 0; shift += 32, k -= 32) {
    uint32_t w = next_word(g);
    if (k < 32) w >>= 32 - k;
    r |= static_cast<uint64_t>(w) << shift;
  }
  return r;
}

// Uniform in [0, n), n > 0: draws of n's bit length until one is below n.
uint64_t random_below(vk_random_state& g, uint64_t n) {
  const auto k = static_cast<int32_t>(std::bit_width(n));
  uint64_t r = random_bits(g, k);
  while (r >= n) r = random_bits(g, k);
  return r;
}

double random_unit(vk_random_state& g) {
  const uint32_t a = next_word(g) >> 5;
  const uint32_t b = next_word(g) >> 6;
  return (a * 67108864.0 + b) * (1.0 / EXACT_LIMIT);
}

// A whole-number argument of randrange, named `what` in its errors.
int64_t whole_arg(vk_vm* vm, vk_obj v, const char* what) {
  const double x = vk_type(vm, VK_NUMBER, v).num();
  if (!is_whole(x)) {
    vk_raise(vm,
             vk_format(vm, "(random.randrange) ValueError: non-integer %s for randrange()", what));
  }
  if (std::fabs(x) > EXACT_LIMIT) {
    vk_raise(vm,
             vk_format(vm, "(random.randrange) ValueError: %s beyond 2**53 for randrange()", what));
  }
  return static_cast<int64_t>(x);
}

[[noreturn]] void empty_range(vk_vm* vm) {
  vk_raise_msg(vm, "(random.randrange) ValueError: empty range for randrange()");
}

int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// start + step * i for a uniform i that keeps the result in the range.
double draw_range(vk_vm* vm, int64_t start, int64_t stop, int64_t step) {
  const int64_t width = stop - start;
  vk_random_state& g = generator(vm);
  if (step == 1) {
    if (width <= 0) {
      vk_raise(vm,
               vk_format(
                   vm, "(random.randrange) ValueError: empty range for randrange() (%ld, %ld, %ld)",
                   static_cast<long>(start), static_cast<long>(stop), static_cast<long>(width)));
    }
    return static_cast<double>(start +
                               static_cast<int64_t>(random_below(g, static_cast<uint64_t>(width))));
  }
  if (step == 0) vk_raise_msg(vm, "(random.randrange) ValueError: zero step for randrange()");
  const int64_t n =
      step > 0 ? floor_div(width + step - 1, step) : floor_div(width + step + 1, step);
  if (n <= 0) empty_range(vm);
  return static_cast<double>(
      start + step * static_cast<int64_t>(random_below(g, static_cast<uint64_t>(n))));
}

// seed(a): None or no argument seeds from the clock and the process id.
vk_obj random_seed(vk_vm* vm) {
  const vk_obj a = vk_next_or(vm, vk_none);
  vk_random_state& g = generator(vm);
  if (a.is(VK_NONE)) {
    seed_from_clock(g);
  } else if (a.is(VK_NUMBER)) {
    init_by_array(g, key_of(a.num()));
  } else {
    vk_raise_msg(vm, "(random.seed) TypeError: seed must be None or a number");
  }
  return vk_none;
}

vk_obj random_random(vk_vm* vm) { return vk_num(random_unit(generator(vm))); }

vk_obj random_getrandbits(vk_vm* vm) {
  const double k = vk_next_typed(vm, VK_NUMBER).num();
  if (!is_whole(k)) {
    vk_raise_msg(vm, "(random.getrandbits) ValueError: non-integer arg 1 for getrandbits()");
  }
  if (k < 0)
    vk_raise_msg(vm, "(random.getrandbits) ValueError: number of bits must be non-negative");
  if (k > EXACT_BITS) vk_raise_msg(vm, "(random.getrandbits) ValueError: more than 53 bits");
  return vk_num(static_cast<double>(random_bits(generator(vm), static_cast<int32_t>(k))));
}

// randrange(stop) or randrange(start, stop[, step]); a None stop is no stop.
vk_obj random_randrange(vk_vm* vm) {
  const vk_obj first = vk_next_param(vm);
  const vk_obj stop = vk_next_or(vm, vk_none);
  const bool has_step = vm->params.list()->len > 0;
  const vk_obj step = vk_next_or(vm, vk_num(1));
  const int64_t start = whole_arg(vm, first, "arg 1");
  if (stop.is(VK_NONE)) {
    if (has_step)
      vk_raise_msg(vm, "(random.randrange) TypeError: Missing a non-None stop argument");
    if (start <= 0) empty_range(vm);
    return vk_num(static_cast<double>(random_below(generator(vm), static_cast<uint64_t>(start))));
  }
  return vk_num(draw_range(vm, start, whole_arg(vm, stop, "stop"), whole_arg(vm, step, "step")));
}

// randint(a, b): randrange(a, b + 1).
vk_obj random_randint(vk_vm* vm) {
  const vk_obj a = vk_next_param(vm);
  const vk_obj b = vk_next_param(vm);
  const int64_t start = whole_arg(vm, a, "arg 1");
  return vk_num(draw_range(vm, start, whole_arg(vm, b, "stop") + 1, 1));
}

vk_obj random_uniform(vk_vm* vm) {
  const double a = vk_next_typed(vm, VK_NUMBER).num();
  const double b = vk_next_typed(vm, VK_NUMBER).num();
  return vk_num(a + (b - a) * random_unit(generator(vm)));
}

// An item of anything with a length and number keys: lists and strings.
vk_obj random_choice(vk_vm* vm) {
  const vk_obj seq = vk_next_param(vm);
  const int32_t n = vk_to_i32(vk_len(vm, seq).num());
  if (n <= 0) vk_raise_msg(vm, "(random.choice) IndexError: Cannot choose from an empty sequence");
  const uint64_t i = random_below(generator(vm), static_cast<uint64_t>(n));
  return vk_get(vm, seq, vk_num(static_cast<double>(i)));
}

// Fisher-Yates from the last item down, in place.
vk_obj random_shuffle(vk_vm* vm) {
  _vk_list* list = vk_next_typed(vm, VK_LIST).list();
  vk_random_state& g = generator(vm);
  // A stop between two swaps leaves each item in the list once.
  vk_work_meter work(vm);
  for (int32_t i = list->len - 1; i > 0; i--) {
    const auto j = static_cast<int32_t>(random_below(g, static_cast<uint64_t>(i) + 1));
    const vk_obj item = list->items[i];
    _vk_list_set(vm, list, i, list->items[j]);
    _vk_list_set(vm, list, j, item);
    work.items(1);
  }
  work.charge();
  return vk_none;
}

const vk_named_routine random_functions[] = {
    {"seed", random_seed},
    {"random", random_random},
    {"getrandbits", random_getrandbits},
    {"randrange", random_randrange},
    {"randint", random_randint},
    {"uniform", random_uniform},
    {"choice", random_choice},
    {"shuffle", random_shuffle},
};

}  // namespace

const vk_native_module vk_random_module = {"random", random_functions, {}};

void vk_random_release(vk_vm* vm) {
  if (!vm->random) return;
  vk_mem_free(vm, vm->random, sizeof(vk_random_state));
  vm->random = nullptr;
}
