#pragma once
// NumPy's broadcasting read in place: the values of several float64 arrays at each flat index
// (C order) of their broadcast shape, without copying the arrays to that shape.

#include <pybind11/numpy.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace ketrano {

using TDoubleArray = pybind11::array_t<double, pybind11::array::forcecast>;

template <std::size_t N>
class TBroadcastInputs {
 public:
  // The arrays broadcast to `shape`, which NumPy's rules must give them (each dimension of an
  // array, counted from the last, either 1 or the shape's); otherwise std::invalid_argument.
  TBroadcastInputs(const std::array<TDoubleArray, N>& arrays,
                   const std::vector<std::size_t>& shape)
      : Shape_(shape.empty() ? std::vector<std::size_t>{1} : shape) {
    const std::size_t dims = Shape_.size();
    for (std::size_t j = 0; j < N; ++j) {
      const TDoubleArray& a = arrays[j];
      const auto ndim = static_cast<std::size_t>(a.ndim());
      if (ndim > shape.size()) throw std::invalid_argument("an argument has too many dimensions");
      Data_[j] = reinterpret_cast<const char*>(a.data());
      Strides_[j].assign(dims, 0);
      for (std::size_t k = 0; k < ndim; ++k) {
        const std::size_t d = dims - ndim + k;
        const auto extent = static_cast<std::size_t>(a.shape(static_cast<pybind11::ssize_t>(k)));
        if (extent == Shape_[d]) {
          Strides_[j][d] = a.strides(static_cast<pybind11::ssize_t>(k));
        } else if (extent != 1) {
          throw std::invalid_argument("the arguments do not broadcast to one shape");
        }
      }
      Inner_[j] = Strides_[j][dims - 1];
    }
  }

  std::size_t Size() const {
    std::size_t size = 1;
    for (const std::size_t extent : Shape_) size *= extent;
    return size;
  }

  // The step [bytes] of each array along the last dimension: 0 where the array does not vary
  // along it.
  const std::array<std::ptrdiff_t, N>& InnerStrides() const { return Inner_; }

  // Calls f(k, run, at) for the runs of flat indices [k, k + run) that together make [first,
  // last), in order, each within one line of the last dimension: at[j] points to the j-th
  // array's value at k, and the value at k + r lies InnerStrides()[j] * r bytes further.
  template <class F>
  void ForEachRun(std::size_t first, std::size_t last, F&& f) const {
    if (first >= last) return;
    const std::size_t dims = Shape_.size();
    std::vector<std::size_t> index(dims);
    std::array<std::ptrdiff_t, N> offset{};
    for (std::size_t rest = first, d = dims; d-- > 0;) {
      index[d] = rest % Shape_[d];
      rest /= Shape_[d];
      for (std::size_t j = 0; j < N; ++j) {
        offset[j] += static_cast<std::ptrdiff_t>(index[d]) * Strides_[j][d];
      }
    }
    const std::size_t lastExtent = Shape_[dims - 1];
    std::array<const char*, N> at;
    for (std::size_t k = first;;) {
      const std::size_t run = std::min(last - k, lastExtent - index[dims - 1]);
      for (std::size_t j = 0; j < N; ++j) at[j] = Data_[j] + offset[j];
      f(k, run, at);
      k += run;
      if (k == last) return;
      // The last dimension has come to its end: the next index of the dimensions before it.
      for (std::size_t j = 0; j < N; ++j) {
        offset[j] += static_cast<std::ptrdiff_t>(run) * Inner_[j] -
                     static_cast<std::ptrdiff_t>(lastExtent) * Inner_[j];
      }
      index[dims - 1] = 0;
      for (std::size_t d = dims - 1; d-- > 0;) {
        for (std::size_t j = 0; j < N; ++j) offset[j] += Strides_[j][d];
        if (++index[d] < Shape_[d]) break;
        for (std::size_t j = 0; j < N; ++j) {
          offset[j] -= static_cast<std::ptrdiff_t>(Shape_[d]) * Strides_[j][d];
        }
        index[d] = 0;
      }
    }
  }

  // Calls f(k, values) for every flat index k in [first, last), in order, with the N arrays'
  // values at k.
  template <class F>
  void ForEach(std::size_t first, std::size_t last, F&& f) const {
    ForEachRun(first, last, [&](std::size_t k, std::size_t run, std::array<const char*, N> at) {
      std::array<double, N> values;
      for (std::size_t r = 0; r < run; ++r) {
        for (std::size_t j = 0; j < N; ++j) {
          std::memcpy(&values[j], at[j], sizeof(double));
          at[j] += Inner_[j];
        }
        f(k + r, values);
      }
    });
  }

 private:
  std::vector<std::size_t> Shape_;
  std::array<const char*, N> Data_{};
  std::array<std::vector<std::ptrdiff_t>, N> Strides_;
  std::array<std::ptrdiff_t, N> Inner_{};  // Strides_[j] of the last dimension
};

}  // namespace ketrano
