// For a build without exceptions: CGAL's uncertain values (the answers of
// predicates in interval arithmetic) turned into certain ones without
// throwing. One that cannot be decided gives an arbitrary answer and marks
// the innermost UndecidedScope, whose caller then decides again in exact
// numbers. Included after CGAL/Uncertain.h and before any use of it.
#pragma once

#include <CGAL/enum.h>
#include <CGAL/Uncertain.h>

class UndecidedScope {
 public:
  UndecidedScope() : Outer(Current) { Current = this; }
  ~UndecidedScope() { Current = Outer; }
  UndecidedScope(const UndecidedScope&) = delete;
  UndecidedScope& operator=(const UndecidedScope&) = delete;
  // Whether some value in the scope could not be decided.
  bool Undecided() const { return Seen; }

  static void Mark() {
    if (Current != nullptr) Current->Seen = true;
    else __builtin_trap();  // no caller to decide again: nothing may go on with an arbitrary answer
  }

 private:
  static inline UndecidedScope* Current = nullptr;
  UndecidedScope* Outer;
  bool Seen = false;
};

// Each kind of uncertain value the predicates convert; a kind not listed here
// still throws, which ends the call.
#define VELORN_CERTAIN_WITHOUT_THROWING(T)                  \
  template <>                                               \
  inline T CGAL::Uncertain<T>::make_certain() const {       \
    if (!is_certain()) UndecidedScope::Mark();              \
    return inf();                                           \
  }
VELORN_CERTAIN_WITHOUT_THROWING(bool)
VELORN_CERTAIN_WITHOUT_THROWING(CGAL::Sign)
VELORN_CERTAIN_WITHOUT_THROWING(CGAL::Bounded_side)
VELORN_CERTAIN_WITHOUT_THROWING(CGAL::Angle)
#undef VELORN_CERTAIN_WITHOUT_THROWING
