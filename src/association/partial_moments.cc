/*
 * Holds the exact totals and product sums of labelled variables, taken from one pipeline or merged
 * from shards, and moves them to and from a checked byte form. to_bytes writes a header, the
 * labels, the not-finite flags and each exact number, then patches in the length and appends a
 * CRC-32. from_bytes checks magic, version, length and checksum, then reads field by field with
 * bounds. merge adds the sums exactly, and finish rounds moments through round_moments, passing
 * the object itself as its exact_moment_sums.
 */
#include "association/partial_moments.h"

#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace tarvona {

namespace {

constexpr char magic[8] = {'T', 'V', 'M', 'O', 'M', 'E', 'N', 'T'};
/// Bytes before the labels: magic, version, length, variables, count.
constexpr std::size_t header_bytes = 8 + 4 + 8 + 4 + 8;
// The CRC-32 of every byte before it, at the very end.
constexpr std::size_t checksum_bytes = 4;
/// Bytes of an exact number before its digits.
constexpr std::size_t number_head_bytes = 4 + 1 + 4;
/// The sums of a pass need fewer digits and a smaller exponent by far; the
/// bounds keep a crafted value from asking for huge shifts.
constexpr std::uint32_t max_digits = 256;
constexpr int max_exponent = 8192;

// One entry per byte value for the reflected CRC-32 polynomial, built once on first use in crc32.
std::array<std::uint32_t, 256> crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

/// CRC-32 as zlib computes it.
std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = crc_table();
  std::uint32_t c = 0xffffffffu;
  for (const char byte : bytes) c = table[(c ^ static_cast<unsigned char>(byte)) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

// Little-endian, low byte first; only `bytes` bytes are written, so any higher bits are dropped.
void put_unsigned(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Reads `count` bytes little-endian with no bounds check; the caller must know they are there.
std::uint64_t get_unsigned(std::string_view bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i)
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)])) << (8 * i);
  return value;
}

// Exponent as 32 two's-complement bits, a sign byte, the digit count, then 32-bit digits from the
// lowest. Zero takes no digits; a magnitude of 5, bit length 3, takes one.
void put_number(std::string& out, const exact_number& number) {
  const int length = number.magnitude.bit_length();
  const std::uint32_t digits = static_cast<std::uint32_t>((length + 31) / 32);
  put_unsigned(out, static_cast<std::uint32_t>(number.exponent), 4);
  put_unsigned(out, number.negative ? 1 : 0, 1);
  put_unsigned(out, digits, 4);
  for (std::uint32_t i = 0; i < digits; ++i)
    put_unsigned(out, number.magnitude.bits_from(static_cast<int>(32 * i)) & 0xffffffffu, 4);
}

[[noreturn]] void damaged(const std::string& what) { throw partial_moments_error("damaged partial moments: " + what); }

/// Reads the byte form field by field; every read is checked against the
/// length, so cut or crafted bytes end in an error, never past the end.
class byte_reader {
 public:
  explicit byte_reader(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t take(int count) {
    need(static_cast<std::size_t>(count));
    const std::uint64_t value = get_unsigned(bytes_, at_, count);
    at_ += static_cast<std::size_t>(count);
    return value;
  }
  std::string take_text(std::size_t size) {
    need(size);
    std::string text(bytes_.substr(at_, size));
    at_ += size;
    return text;
  }
  exact_number take_number() {
    exact_number number;
    number.exponent = static_cast<std::int32_t>(static_cast<std::uint32_t>(take(4)));
    const std::uint64_t sign = take(1);
    const std::uint64_t digit_count = take(4);
    if (sign > 1) damaged("a sign byte other than 0 or 1");
    // The count is bounded before the vector is made, so a crafted count cannot ask for a huge
    // allocation.
    if (digit_count > max_digits || number.exponent > max_exponent || number.exponent < -max_exponent)
      damaged("a number out of range");
    std::vector<std::uint32_t> digits(static_cast<std::size_t>(digit_count));
    for (std::uint32_t& digit : digits) digit = static_cast<std::uint32_t>(take(4));
    const bool zero = digits.empty();
    // Only the form put_number writes for a shortest number is accepted: zero with sign 0 and
    // exponent 0, otherwise a nonzero top digit and an odd lowest digit, so each value has a
    // single encoding.
    if (zero ? (sign != 0 || number.exponent != 0) : (digits.back() == 0 || (digits.front() & 1) == 0))
      damaged("a number not in its shortest form");
    number.negative = sign == 1;
    number.magnitude = big_integer::from_digits(std::move(digits));
    return number;
  }
  std::size_t position() const { return at_; }

 private:
  void need(std::size_t size) const {
    // Compares with the bytes left instead of at_ + size, which could wrap for a huge size.
    if (size > bytes_.size() - at_) damaged("it ends inside a field");
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

/// The exact sum a + b, in its shortest form.
exact_number exact_sum_of(const exact_number& a, const exact_number& b) {
  exact_number negated = b;
  negated.negative = !b.negative && !b.magnitude.is_zero();
  return without_trailing_zeros(difference(a, negated));
}

}  // namespace

// The products hold the upper triangle with its diagonal, p (p + 1) / 2 sums: 6 for p = 3. With no
// labels it throws, so every instance has a variable.
partial_moments::partial_moments(std::vector<std::string> labels)
    : labels_(std::move(labels)),
      not_finite_(labels_.size(), 0),
      totals_(labels_.size()),
      products_(labels_.size() * (labels_.size() + 1) / 2) {
  if (labels_.empty()) throw partial_moments_error("partial moments need at least one variable");
}

// Each total and product is read once from the finished pipeline as an exact number; a total that
// is not finite sets its flag, and each product is scaled back by its pair's scale.
partial_moments::partial_moments(const moment_pipeline& pipeline, std::uint64_t count,
                                 std::vector<std::string> labels)
    : partial_moments(std::move(labels)) {
  if (pipeline.variables() != variables())
    throw partial_moments_error(std::to_string(labels_.size()) + " labels for " +
                                std::to_string(pipeline.variables()) + " variables");
  count_ = count;
  const int p = variables();
  for (int j = 0; j < p; ++j) {
    const exact_sum total = pipeline.sums().total(j);
    not_finite_[static_cast<std::size_t>(j)] = total.finite() ? 0 : 1;
    totals_[static_cast<std::size_t>(j)] = exact_value(total, 0);
    for (int k = j; k < p; ++k)
      products_[pair_index(j, k)] = exact_value(pipeline.products(j, k), pipeline.product_scale(j, k));
  }
}

// Example for p = 3: (0,0) to (0,2) take 0 to 2, (1,1) takes 3, and (1,2) gives 1 * 3 - 0 + 1 = 4.
std::size_t partial_moments::pair_index(int j, int k) const {
  if (k < j) std::swap(j, k);
  // Rows 0 .. j - 1 of the upper triangle hold j p - j (j - 1) / 2 pairs.
  const std::size_t row = static_cast<std::size_t>(j);
  const std::size_t p = labels_.size();
  return row * p - row * (row - 1) / 2 + static_cast<std::size_t>(k - j);
}

// Labels and the count overflow are checked before anything changes, so a refused merge leaves
// this object as it was. Not-finite flags combine by or.
void partial_moments::merge(const partial_moments& other) {
  const std::string difference_text = label_difference(*this, other);
  if (!difference_text.empty()) throw partial_moments_error("the variables differ: " + difference_text);
  if (other.count_ > std::numeric_limits<std::uint64_t>::max() - count_)
    throw partial_moments_error("too many observations");
  count_ += other.count_;
  for (std::size_t j = 0; j < not_finite_.size(); ++j) {
    not_finite_[j] = static_cast<char>(not_finite_[j] | other.not_finite_[j]);
    totals_[j] = exact_sum_of(totals_[j], other.totals_[j]);
  }
  for (std::size_t i = 0; i < products_.size(); ++i) products_[i] = exact_sum_of(products_[i], other.products_[i]);
}

std::string partial_moments::to_bytes() const {
  std::string out(magic, sizeof magic);
  put_unsigned(out, version, 4);
  put_unsigned(out, 0, 8);  // the length, filled in below
  put_unsigned(out, labels_.size(), 4);
  put_unsigned(out, count_, 8);
  for (const std::string& label : labels_) {
    put_unsigned(out, label.size(), 4);
    out += label;
  }
  for (const char flag : not_finite_) put_unsigned(out, flag != 0 ? 1 : 0, 1);
  for (const exact_number& total : totals_) put_number(out, total);
  for (const exact_number& sum : products_) put_number(out, sum);
  const std::uint64_t length = out.size() + checksum_bytes;
  // The length counts the checksum too, so it equals the size from_bytes sees; it goes at byte 12,
  // after the magic and version.
  for (int i = 0; i < 8; ++i) out[12 + static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xff);
  // The checksum covers every byte before it, the patched length included.
  put_unsigned(out, crc32(out), 4);
  return out;
}

partial_moments partial_moments::from_bytes(std::string_view bytes) {
  if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
    throw partial_moments_error("not partial moments (they begin with TVMOMENT)");
  if (bytes.size() < header_bytes + checksum_bytes)
    throw partial_moments_error("truncated partial moments: " + std::to_string(bytes.size()) + " bytes");
  const std::uint64_t found_version = get_unsigned(bytes, 8, 4);
  if (found_version != version)
    throw partial_moments_error("partial moments of version " + std::to_string(found_version) +
                                "; this build reads version " + std::to_string(version));
  const std::uint64_t length = get_unsigned(bytes, 12, 8);
  if (bytes.size() < length)
    throw partial_moments_error("truncated partial moments: " + std::to_string(bytes.size()) + " bytes of " +
                                std::to_string(length));
  // Fewer bytes than the length is truncation, more is damage; the two give different messages.
  if (bytes.size() > length)
    damaged(std::to_string(bytes.size() - length) + " bytes after the end");
  // Only once the length matches is the checksum at the end read and compared with the CRC of the
  // rest.
  const std::size_t body = bytes.size() - checksum_bytes;
  if (get_unsigned(bytes, body, 4) != crc32(bytes.substr(0, body))) damaged("the checksum does not match");

  byte_reader reader(bytes.substr(0, body));
  // Skips the 20 bytes of magic, version and length already checked.
  reader.take_text(20);
  const std::uint64_t p = reader.take(4);
  const std::uint64_t count = reader.take(8);
  // Every variable takes at least 9 bytes for its label, flag and total;
  // checked before anything is allocated for them.
  if (p == 0 || p > body / 9) damaged("a wrong number of variables");
  std::vector<std::string> labels;
  labels.reserve(static_cast<std::size_t>(p));
  for (std::uint64_t j = 0; j < p; ++j) labels.push_back(reader.take_text(static_cast<std::size_t>(reader.take(4))));
  partial_moments value(std::move(labels));
  value.count_ = count;
  for (char& flag : value.not_finite_) {
    const std::uint64_t byte = reader.take(1);
    if (byte > 1) damaged("a flag other than 0 or 1");
    flag = static_cast<char>(byte);
  }
  // Each number takes at least number_head_bytes: a count of pairs that
  // cannot fit is refused before the pairs' room is filled.
  if (static_cast<long double>(value.products_.size()) * number_head_bytes > static_cast<long double>(body))
    damaged("a wrong number of variables");
  for (exact_number& total : value.totals_) total = reader.take_number();
  for (exact_number& sum : value.products_) sum = reader.take_number();
  // The fields must use every byte of the body.
  if (reader.position() != body) damaged("bytes left after the last sum");
  return value;
}

exact_moments_result partial_moments::finish() const {
  // With no observations there is no mean to round, so it throws before any sums are used.
  if (count_ == 0) throw partial_moments_error("no observations");
  // Sums of real values leave every variance at 0 or above; sums that do
  // not were made by hand, and would round into numbers of nothing.
  for (int j = 0; j < variables(); ++j) {
    if (scaled_covariance(totals_[static_cast<std::size_t>(j)], totals_[static_cast<std::size_t>(j)],
                          products_[pair_index(j, j)], count_)
            .negative)
      throw partial_moments_error("inconsistent sums: variable " + labels_[static_cast<std::size_t>(j)] +
                                  " has a negative variance");
  }
  // Constants are allowed here: a variance of 0 is listed in constant, not reported as a failure.
  return moments_result(round_moments(*this, count_, true, /*constants_allowed=*/true),
                        static_cast<long long>(count_));
}

// Empty text means the same number of labels, equal in order; otherwise the first difference, with
// variables counted from 1.
std::string label_difference(const partial_moments& expected, const partial_moments& found) {
  if (expected.variables() != found.variables())
    return std::to_string(found.variables()) + " variables, not " + std::to_string(expected.variables());
  for (int j = 0; j < expected.variables(); ++j) {
    const std::string& want = expected.labels()[static_cast<std::size_t>(j)];
    const std::string& have = found.labels()[static_cast<std::size_t>(j)];
    if (want != have) return "variable " + std::to_string(j + 1) + " is " + have + ", not " + want;
  }
  return "";
}

// Streams the values through a moment_stream, with both strides passed on to add_values, and
// returns its exact sums under the given labels.
partial_moments partial_moments_of(const double* values, long long observations, std::vector<std::string> labels,
                                   std::ptrdiff_t row_stride, std::ptrdiff_t column_stride, int threads) {
  const int variables = static_cast<int>(labels.size());
  if (variables == 0) throw partial_moments_error("partial moments need at least one variable");
  moment_stream stream(variables, threads);
  stream.add_values(values, observations, row_stride, column_stride);
  return stream.finish_partial(std::move(labels));
}

std::string partial_moments_bytes(const double* values, long long observations, std::vector<std::string> labels,
                                  std::ptrdiff_t row_stride, std::ptrdiff_t column_stride, int threads) {
  return partial_moments_of(values, observations, std::move(labels), row_stride, column_stride, threads).to_bytes();
}

// Both inputs pass every from_bytes check, and merge refuses different labels, before any bytes
// are written.
std::string merge_partial_moments_bytes(std::string_view first, std::string_view second) {
  partial_moments merged = partial_moments::from_bytes(first);
  merged.merge(partial_moments::from_bytes(second));
  return merged.to_bytes();
}

exact_moments_result finish_partial_moments_bytes(std::string_view bytes, std::vector<std::string>& labels) {
  const partial_moments value = partial_moments::from_bytes(bytes);
  // labels is set before finish runs, so the caller has them even when finish throws.
  labels = value.labels();
  return value.finish();
}

}  // namespace tarvona
