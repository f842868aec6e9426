// The C++ run-time linked into the Linux module gives its memory back when
// the module unloads: its emergency exception pool is allocated when the
// module loads and, in a run-time of its own, would stay behind each unload.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

__attribute__((destructor)) void ReleaseRuntime() { __gnu_cxx::__freeres(); }

}  // namespace
