// What Debian's C++ run-time for WebAssembly leaves out (it is built without
// threads and without files) and what CGAL and tinygltf name, though the
// mesh code never uses it: a thread type that cannot be made, and file
// streams that never open; and the names of the rounding modes other than
// to nearest, which WebAssembly does not have (setting one fails, and
// CGAL_ALWAYS_ROUND_TO_NEAREST keeps CGAL from relying on them). Included
// ahead of those libraries' sources.
#pragma once

#include <fenv.h>

#ifndef FE_UPWARD
#define FE_UPWARD 0x800
#endif
#ifndef FE_DOWNWARD
#define FE_DOWNWARD 0x400
#endif
#ifndef FE_TOWARDZERO
#define FE_TOWARDZERO 0xc00
#endif

#include <istream>
#include <ostream>
#include <string>

_LIBCPP_BEGIN_NAMESPACE_STD

class thread {
 public:
  thread() = delete;
};

// A file stream whose file cannot be opened: it starts failed.
template <class Stream>
class UnopenedFileStream : public Stream {
 public:
  template <class Name>
  explicit UnopenedFileStream(const Name&, ios_base::openmode = ios_base::in) : Stream(nullptr) {
    this->setstate(ios_base::badbit);
  }
  bool is_open() const { return false; }
  void close() {}
};

template <class C, class T>
class basic_ifstream : public UnopenedFileStream<basic_istream<C, T>> {
  using UnopenedFileStream<basic_istream<C, T>>::UnopenedFileStream;
};

template <class C, class T>
class basic_ofstream : public UnopenedFileStream<basic_ostream<C, T>> {
  using UnopenedFileStream<basic_ostream<C, T>>::UnopenedFileStream;
};

_LIBCPP_END_NAMESPACE_STD
