#pragma once
// Base that removes copying from a class: derive privately to make a type neither copyable nor
// assignable.

namespace Tarnis::zrv2::utility::v1 {

class noncopyable {
 protected:
  noncopyable() = default;
  ~noncopyable() = default;

 public:
  noncopyable(const noncopyable&) = delete;
  noncopyable& operator=(const noncopyable&) = delete;
};

}  // namespace Tarnis::zrv2::utility::v1
