// Module random: the Mersenne Twister MT19937, seeded and drawn from the
// way Python's random module does it, so that a seed gives a program the
// same numbers under both. Numbers are doubles, so whole-number arguments
// are taken up to 2**53, where doubles stop holding every integer.
#include <unistd.h>

#include <bit>
#include <cmath>
#include <ctime>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "builtins/arguments.h"
#include "builtins/modules.h"
#include "runtime/access.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/list.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

constexpr int32_t VK_MT_WORDS = 624;

struct vk_random_state {
  uint32_t mt[VK_MT_WORDS];
  int32_t next;  // index of the next word to temper; VK_MT_WORDS: regenerate first
  // gauss draws its numbers in pairs and keeps the second for the next
  // call, until the next seed.
  bool has_gauss;
  double gauss_next;
};

namespace {

constexpr const char* NOT_SEQUENCE =
    "TypeError: Population must be a sequence.  For dicts or sets, use sorted(d).";
constexpr const char* SAMPLE_SIZE =
    "ValueError: Sample larger than population or is negative";
constexpr const char* CHOICES_COUNT =
    "TypeError: The number of choices must be a keyword argument: k=%s";
constexpr const char* WEIGHTS_COUNT =
    "ValueError: The number of weights does not match the population";
constexpr const char* WEIGHTS_NOT_POSITIVE =
    "ValueError: Total of weights must be greater than zero";
constexpr const char* WEIGHTS_NOT_FINITE =
    "ValueError: Total of weights must be finite";
constexpr const char* CHOICES_EMPTY = "IndexError: list index out of range";
constexpr const char* DIVISION_BY_ZERO = "(random.%s) ZeroDivisionError: float division by zero";
constexpr const char* GAMMA_PARAMETERS =
    "(random.%s) ValueError: gammavariate: alpha and beta must be > 0.0";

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
  g.has_gauss = false;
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
    vk_raise_text(vm,
             vk_format(vm, "ValueError: non-integer %s for randrange()", what));
  }
  if (std::fabs(x) > EXACT_LIMIT) {
    vk_raise_text(vm,
             vk_format(vm, "ValueError: %s beyond 2**53 for randrange()", what));
  }
  return static_cast<int64_t>(x);
}

[[noreturn]] void empty_range(vk_vm* vm) {
  vk_raise_msg(vm, "ValueError: empty range for randrange()");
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
      vk_raise_text(vm,
               vk_format(
                   vm, "ValueError: empty range for randrange() (%ld, %ld, %ld)",
                   static_cast<long>(start), static_cast<long>(stop), static_cast<long>(width)));
    }
    return static_cast<double>(start +
                               static_cast<int64_t>(random_below(g, static_cast<uint64_t>(width))));
  }
  if (step == 0) vk_raise_msg(vm, "ValueError: zero step for randrange()");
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
    vk_raise_msg(vm, "TypeError: seed must be None or a number");
  }
  return vk_none;
}

vk_obj random_random(vk_vm* vm) { return vk_num(random_unit(generator(vm))); }

vk_obj random_getrandbits(vk_vm* vm) {
  const double k = vk_next_typed(vm, VK_NUMBER).num();
  if (!is_whole(k)) {
    vk_raise_msg(vm, "ValueError: non-integer arg 1 for getrandbits()");
  }
  if (k < 0)
    vk_raise_msg(vm, "ValueError: number of bits must be non-negative");
  if (k > EXACT_BITS) vk_raise_msg(vm, "ValueError: more than 53 bits");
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
      vk_raise_msg(vm, "TypeError: Missing a non-None stop argument");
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
  if (n <= 0) vk_raise_msg(vm, "IndexError: Cannot choose from an empty sequence");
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

double number_arg(vk_vm* vm) { return vk_next_typed(vm, VK_NUMBER).num(); }

// An optional number argument, Python's default when absent.
double number_or(vk_vm* vm, double def) {
  return vk_type(vm, VK_NUMBER, vk_next_or(vm, vk_num(def))).num();
}

// x / y as Python divides floats: by zero is an error.
double divide(vk_vm* vm, const char* who, double x, double y) {
  if (y == 0) vk_raise_text(vm, vk_format(vm, DIVISION_BY_ZERO, who));
  return x / y;
}

// sample(population, k): k distinct positions of a list or string, in
// the order drawn. Like Python's, a small population is drawn from a pool
// that shrinks, a large one by redrawing positions already taken; which
// one is Python's rule of sizes, so the draws are the same.
vk_obj random_sample(vk_vm* vm) {
  vk_args_at_most(vm, "random.sample", 2);
  const vk_obj population = vk_next_param(vm);
  if (!population.is(VK_LIST) && !population.is(VK_STRING)) vk_raise_msg(vm, NOT_SEQUENCE);
  const double k_arg = vk_next_whole(vm, "random.sample");
  const int32_t n = vk_to_i32(vk_len(vm, population).num());
  if (k_arg < 0 || k_arg > n) vk_raise_msg(vm, SAMPLE_SIZE);
  const auto k = static_cast<int32_t>(k_arg);
  double setsize = 21;
  if (k > 5) setsize += std::pow(4.0, std::ceil(std::log(k * 3.0) / std::log(4.0)));
  vk_random_state& g = generator(vm);
  vk_obj result = vk_list_new(vm);
  vk_pin keep(vm, result);
  _vk_list_grow(vm, result.list(), k);
  vk_work_meter work(vm);
  if (n <= setsize) {
    std::vector<int32_t> pool(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) pool[static_cast<size_t>(i)] = i;
    for (int32_t i = 0; i < k; i++) {
      const auto j = static_cast<size_t>(random_below(g, static_cast<uint64_t>(n - i)));
      _vk_list_push(vm, result.list(), vk_get(vm, population, vk_num(pool[j])));
      pool[j] = pool[static_cast<size_t>(n - i - 1)];
      work.items(1);
    }
  } else {
    std::unordered_set<uint64_t> selected;
    for (int32_t i = 0; i < k; i++) {
      uint64_t j = random_below(g, static_cast<uint64_t>(n));
      while (selected.count(j) != 0) j = random_below(g, static_cast<uint64_t>(n));
      selected.insert(j);
      _vk_list_push(vm, result.list(), vk_get(vm, population, vk_num(static_cast<double>(j))));
      work.items(1);
    }
  }
  work.charge();
  return result;
}

// The first position in cum[0, hi) whose total passes x (bisect_right).
int32_t bisect_right(const std::vector<double>& cum, double x, int32_t hi) {
  int32_t lo = 0;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (x < cum[static_cast<size_t>(mid)]) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// choices(population) or choices(population, weights): one item, in a
// list. The count k and cum_weights are keyword-only in Python, and not
// taken yet.
vk_obj random_choices(vk_vm* vm) {
  vk_args_at_most(vm, "random.choices", 2);
  const vk_obj population = vk_next_param(vm);
  const vk_obj weights = vk_next_or(vm, vk_none);
  vk_not_keywords(vm, "random.choices", weights, "weights");
  if (weights.is(VK_NUMBER)) {
    vk_raise_text(vm, vk_format(vm, CHOICES_COUNT, vk_text(vm, weights).text()));
  }
  const int32_t n = vk_to_i32(vk_len(vm, population).num());
  vk_random_state& g = generator(vm);
  int32_t at;
  if (weights.is(VK_NONE)) {
    at = static_cast<int32_t>(std::floor(random_unit(g) * n));
  } else {
    const _vk_list* w = vk_type(vm, VK_LIST, weights).list();
    std::vector<double> cum;
    double total = 0;
    vk_work_meter work(vm);
    for (int32_t i = 0; i < w->len; i++) {
      total += vk_type(vm, VK_NUMBER, w->items[i]).num();
      cum.push_back(total);
      work.items(1);
    }
    work.charge();
    if (w->len != n) vk_raise_msg(vm, WEIGHTS_COUNT);
    if (n == 0) vk_raise_msg(vm, CHOICES_EMPTY);
    if (total <= 0) vk_raise_msg(vm, WEIGHTS_NOT_POSITIVE);
    if (!std::isfinite(total)) vk_raise_msg(vm, WEIGHTS_NOT_FINITE);
    at = bisect_right(cum, random_unit(g) * total, n - 1);
  }
  if (at >= n) vk_raise_msg(vm, CHOICES_EMPTY);
  vk_obj item = vk_get(vm, population, vk_num(at));
  return vk_list_from(vm, 1, &item);
}

// The distributions, each drawing as Python's does, step for step.

vk_obj random_triangular(vk_vm* vm) {
  vk_args_at_most(vm, "random.triangular", 3);
  double low = number_or(vm, 0);
  double high = number_or(vm, 1);
  const vk_obj mode = vk_next_or(vm, vk_none);
  vk_not_keywords(vm, "random.triangular", mode, "mode");
  double u = random_unit(generator(vm));
  double c = 0.5;
  if (!mode.is(VK_NONE)) {
    if (high == low) return vk_num(low);
    c = (vk_type(vm, VK_NUMBER, mode).num() - low) / (high - low);
  }
  if (u > c) {
    u = 1.0 - u;
    c = 1.0 - c;
    std::swap(low, high);
  }
  return vk_num(low + (high - low) * std::sqrt(u * c));
}

double normal(vk_random_state& g) {
  // 4 * exp(-0.5) / sqrt(2.0)
  const double magic = 4 * std::exp(-0.5) / std::sqrt(2.0);
  for (;;) {
    const double u1 = random_unit(g);
    const double u2 = 1.0 - random_unit(g);
    const double z = magic * (u1 - 0.5) / u2;
    if (z * z / 4.0 <= -std::log(u2)) return z;
  }
}

vk_obj random_normalvariate(vk_vm* vm) {
  vk_args_at_most(vm, "random.normalvariate", 2);
  const double mu = number_or(vm, 0);
  const double sigma = number_or(vm, 1);
  return vk_num(mu + normal(generator(vm)) * sigma);
}

vk_obj random_lognormvariate(vk_vm* vm) {
  vk_args_at_most(vm, "random.lognormvariate", 2);
  const double mu = number_arg(vm);
  const double sigma = number_arg(vm);
  return vk_num(std::exp(mu + normal(generator(vm)) * sigma));
}

vk_obj random_gauss(vk_vm* vm) {
  vk_args_at_most(vm, "random.gauss", 2);
  const double mu = number_or(vm, 0);
  const double sigma = number_or(vm, 1);
  vk_random_state& g = generator(vm);
  double z = g.gauss_next;
  if (!g.has_gauss) {
    const double x2pi = random_unit(g) * 2 * std::numbers::pi;
    const double g2rad = std::sqrt(-2.0 * std::log(1.0 - random_unit(g)));
    z = std::cos(x2pi) * g2rad;
    g.gauss_next = std::sin(x2pi) * g2rad;
  }
  g.has_gauss = !g.has_gauss;
  return vk_num(mu + z * sigma);
}

vk_obj random_expovariate(vk_vm* vm) {
  vk_args_at_most(vm, "random.expovariate", 1);
  const double lambd = number_arg(vm);
  return vk_num(divide(vm, "expovariate", -std::log(1.0 - random_unit(generator(vm))), lambd));
}

vk_obj random_vonmisesvariate(vk_vm* vm) {
  vk_args_at_most(vm, "random.vonmisesvariate", 2);
  const double mu = number_arg(vm);
  const double kappa = number_arg(vm);
  constexpr double two_pi = 2 * std::numbers::pi;
  vk_random_state& g = generator(vm);
  if (kappa <= 1e-6) return vk_num(two_pi * random_unit(g));
  const double s = 0.5 / kappa;
  const double r = s + std::sqrt(1.0 + s * s);
  double z;
  for (;;) {
    z = std::cos(std::numbers::pi * random_unit(g));
    const double d = z / (r + z);
    const double u2 = random_unit(g);
    if (u2 < 1.0 - d * d || u2 <= (1.0 - d) * std::exp(d)) break;
  }
  const double q = 1.0 / r;
  const double f = (q + z) / (1.0 + q * z);
  const double theta = random_unit(g) > 0.5 ? mu + std::acos(f) : mu - std::acos(f);
  // Python's float modulo: the sign of the divisor.
  const double m = std::fmod(theta, two_pi);
  return vk_num(m != 0 && m < 0 ? m + two_pi : m + 0.0);
}

double gamma_draw(vk_vm* vm, const char* who, double alpha, double beta) {
  if (alpha <= 0.0 || beta <= 0.0) vk_raise_text(vm, vk_format(vm, GAMMA_PARAMETERS, who));
  vk_random_state& g = generator(vm);
  if (alpha > 1.0) {
    // R.C.H. Cheng, "The generation of Gamma variables with non-integral
    // shape parameters", Applied Statistics (1977), 26, No. 1, p71-74.
    const double ainv = std::sqrt(2.0 * alpha - 1.0);
    const double bbb = alpha - std::log(4.0);
    const double ccc = alpha + ainv;
    const double sg_magic = 1.0 + std::log(4.5);
    for (;;) {
      vk_charge(vm, 1);
      const double u1 = random_unit(g);
      if (!(1e-7 < u1 && u1 < 0.9999999)) continue;
      const double u2 = 1.0 - random_unit(g);
      const double v = std::log(u1 / (1.0 - u1)) / ainv;
      const double x = alpha * std::exp(v);
      const double z = u1 * u1 * u2;
      const double r = bbb + ccc * v - x;
      if (r + sg_magic - 4.5 * z >= 0.0 || r >= std::log(z)) return x * beta;
    }
  }
  if (alpha == 1.0) return -std::log(1.0 - random_unit(g)) * beta;
  // Algorithm GS of Statistical Computing, Kennedy & Gentle.
  for (;;) {
    vk_charge(vm, 1);
    const double u = random_unit(g);
    const double b = (std::numbers::e + alpha) / std::numbers::e;
    const double p = b * u;
    const double x = p <= 1.0 ? std::pow(p, 1.0 / alpha) : -std::log((b - p) / alpha);
    const double u1 = random_unit(g);
    if (p > 1.0 ? u1 <= std::pow(x, alpha - 1.0) : u1 <= std::exp(-x)) return x * beta;
  }
}

vk_obj random_gammavariate(vk_vm* vm) {
  vk_args_at_most(vm, "random.gammavariate", 2);
  const double alpha = number_arg(vm);
  const double beta = number_arg(vm);
  return vk_num(gamma_draw(vm, "gammavariate", alpha, beta));
}

vk_obj random_betavariate(vk_vm* vm) {
  vk_args_at_most(vm, "random.betavariate", 2);
  const double alpha = number_arg(vm);
  const double beta = number_arg(vm);
  const double y = gamma_draw(vm, "betavariate", alpha, 1.0);
  if (y == 0) return vk_num(0);
  return vk_num(y / (y + gamma_draw(vm, "betavariate", beta, 1.0)));
}

vk_obj random_paretovariate(vk_vm* vm) {
  vk_args_at_most(vm, "random.paretovariate", 1);
  const double alpha = number_arg(vm);
  const double u = 1.0 - random_unit(generator(vm));
  return vk_num(std::pow(u, divide(vm, "paretovariate", -1.0, alpha)));
}

vk_obj random_weibullvariate(vk_vm* vm) {
  vk_args_at_most(vm, "random.weibullvariate", 2);
  const double alpha = number_arg(vm);
  const double beta = number_arg(vm);
  const double u = 1.0 - random_unit(generator(vm));
  return vk_num(alpha * std::pow(-std::log(u), divide(vm, "weibullvariate", 1.0, beta)));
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
    {"sample", random_sample},
    {"choices", random_choices},
    {"triangular", random_triangular},
    {"normalvariate", random_normalvariate},
    {"lognormvariate", random_lognormvariate},
    {"gauss", random_gauss},
    {"expovariate", random_expovariate},
    {"vonmisesvariate", random_vonmisesvariate},
    {"gammavariate", random_gammavariate},
    {"betavariate", random_betavariate},
    {"paretovariate", random_paretovariate},
    {"weibullvariate", random_weibullvariate},
};

}  // namespace

const vk_native_module vk_random_module = {"random", random_functions, {}};

void vk_random_release(vk_vm* vm) {
  if (!vm->random) return;
  vk_mem_free(vm, vm->random, sizeof(vk_random_state));
  vm->random = nullptr;
}
