#pragma once
// The byte reader shared by the fuzz targets. An input is two streams: the first two bytes give the
// length of the operation stream that follows them (little-endian, cut to what is there); the bytes
// after it answer the callbacks, one answer per call, and once they run out every callback answers
// honestly from the model. A stream that runs out reads as zeros, so every input decodes.
//
// With ZRV_FUZZ_TRACE set in the environment, the targets print each decoded call to stderr, which
// turns a saved input into a readable sequence of calls.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zrv_fuzz {

class ByteStream {
 public:
  ByteStream() = default;
  ByteStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A value below `limit` (limit > 0).
  int below(int limit) { return byte() % limit; }
  bool flag() { return (byte() & 1) != 0; }

  // A double: most codes give small grid values (what a sketch holds), the rest the values that
  // break careless arithmetic, or eight raw bytes.
  double number() {
    const std::uint8_t code = byte();
    if (code < 200) return (static_cast<int>(code) - 100) * 0.5;
    switch (code) {
      case 200:
        return std::numeric_limits<double>::quiet_NaN();
      case 201:
        return std::numeric_limits<double>::infinity();
      case 202:
        return -std::numeric_limits<double>::infinity();
      case 203:
        return 1e300;
      case 204:
        return -1e300;
      case 205:
        return 1e-300;
      case 206:
        return std::numeric_limits<double>::denorm_min();
      case 207:
        return std::numeric_limits<double>::max();
      case 208:
        return -0.0;
      case 209:
        return 1e-9;
      case 210:
        return 1e9;
      case 211:
        return 3.141592653589793;
      case 212:
        return 1.5707963267948966;
      case 213:
        return 0.7853981633974483;
      case 214:
        return 1e20;
      case 215:
        return -1e-12;
      default: {
        std::uint8_t raw[8];
        for (std::uint8_t& b : raw) b = byte();
        double value;
        std::memcpy(&value, raw, sizeof value);
        return value;
      }
    }
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t at_ = 0;
};

// Splits an input into its operation and answer streams.
struct Input {
  ByteStream ops;
  ByteStream answers;
  Input(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    std::size_t length = data[0] | (static_cast<std::size_t>(data[1]) << 8);
    if (length > size - 2) length = size - 2;
    ops = ByteStream(data + 2, length);
    answers = ByteStream(data + 2 + length, size - 2 - length);
  }
};

inline bool tracing() {
  static const bool on = std::getenv("ZRV_FUZZ_TRACE") != nullptr;
  return on;
}

#define ZRV_FUZZ_TRACE(...)              \
  do {                                   \
    if (::zrv_fuzz::tracing()) {         \
      std::fprintf(stderr, __VA_ARGS__); \
      std::fputc('\n', stderr);          \
    }                                    \
  } while (0)

}  // namespace zrv_fuzz
