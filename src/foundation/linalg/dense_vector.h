#pragma once
// Dense vector of doubles for the solver's linear algebra. Up to 10 values live inside the object;
// beyond that the vector owns a heap block whose capacity doubles as it grows and never shrinks.
// Invariant: data is null only for a default vector or one constructed with size 0.

#include <cstdint>

namespace Tarnis::zrv2::matrix::v1 {

class vector {
 public:
  static constexpr int inline_capacity = 10;

  vector();
  // n values, all 0; n < 0 gives an empty vector, n = 0 one without storage.
  explicit vector(int n);
  vector(const vector& other);
  // max(other's size, min_size) values: other's followed by zeros.
  vector(const vector& other, int min_size);
  // Copies n raw values (zeros when values is null).
  vector(const double* values, int n);
  virtual ~vector();

  vector& operator=(const vector& other);

  // Grows or shrinks the size; see the source for the storage rule. New values are 0.
  void resize(int n);
  void assign(const double* values, int n);
  void fill(double value);
  void set_zero();
  void scale_by(double factor);
  void divide_by(double divisor);
  // Element-wise with w over the common size.
  void add(const vector& w);
  void subtract(const vector& w);
  void multiply_elements(const vector& w);
  // value[offset + i] += w[i]; nothing when w is empty or does not fit at the offset.
  void add_at(const vector& w, int offset);
  void sort_ascending();
  void sort_descending();

  double norm_squared() const;
  // Largest absolute value; 0 when empty.
  double max_abs() const;
  // Sum of the values, or of their absolute values with the flag set.
  double sum_elements(bool absolute = false) const;
  double mean(bool absolute = false) const;

  int size() const { return size_; }
  // Heap slots; 0 while the values are inline or there is no storage.
  int capacity() const { return capacity_; }
  bool is_inline() const { return data_ == inline_; }
  double* data() { return data_; }
  const double* data() const { return data_; }
  double& operator[](int i) { return data_[i]; }
  double operator[](int i) const { return data_[i]; }

 private:
  void take_storage(int n);

  int size_ = 0;
  int capacity_ = 0;
  double* data_ = nullptr;
  double inline_[inline_capacity] = {};
};

vector scaled(double factor, const vector& v);
vector negated(const vector& v);
// a's size; b's values added (subtracted) where b has them.
vector sum(const vector& a, const vector& b);
vector difference(const vector& a, const vector& b);
// a's values followed by b's.
vector concatenated(const vector& a, const vector& b);
// Sum of a[i] b[i] over the common size, in index order.
double dot(const vector& a, const vector& b);

}  // namespace Tarnis::zrv2::matrix::v1
