// Diagnostics: where the program tells a person what it did and why.
//
// The message builder and the shell report each thing a person wants to
// know (a file that could not be read and why, a file written, a call that
// was not understood, the result) as one line. The program's state holds a
// Diagnostics pointer that is null unless the user asked for these lines
// (--verbose); null means silent, and the builder then does no extra work.

#ifndef VELLARO_BASE_DIAGNOSTICS_H_
#define VELLARO_BASE_DIAGNOSTICS_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace vellaro {

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;

  // Takes one line, without a program-name prefix and without a line end;
  // the sink adds both as its medium needs (standard error, a log file).
  virtual void Line(std::string_view line) = 0;
};

// Note: hands the pieces, joined, to `diagnostics` as one line; nothing when
// `diagnostics` is null.
inline void Note(Diagnostics* diagnostics,
                 std::initializer_list<std::string_view> pieces) {
  if (diagnostics == nullptr) return;
  std::string line;
  for (std::string_view piece : pieces) line += piece;
  diagnostics->Line(line);
}

}  // namespace vellaro

#endif  // VELLARO_BASE_DIAGNOSTICS_H_
