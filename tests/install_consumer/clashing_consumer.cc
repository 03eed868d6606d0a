// A host with headers of its own named runtime/env.h and mail/parts.h on
// its include path, which the installed public headers must not pick up.
// Writes an empty message (no pages: kNotWritten) and checks the version.
// Usage: clashing_consumer FOLDER. Exit code 0 when all is as expected.

#include <vellaro/vellaro.h>

#include <iostream>
#include <string>

#include "mail/parts.h"
#include "runtime/env.h"

static_assert(VELLARO_VERSION_MAJOR >= 0 && VELLARO_VERSION_MINOR >= 0 &&
              VELLARO_VERSION_PATCH >= 0);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: clashing_consumer FOLDER\n";
    return 2;
  }
  vellaro::EmlParams params;
  params.eml_file_name = std::string(argv[1]) + "/none.eml";
  const vellaro::EmlResult result = vellaro::MakeEMLFile(params, argv[1], 1);
  const std::string version = VELLARO_VERSION_STRING;
  std::cout << "clashing_consumer: " << host::EnvName() << ", "
            << host::PartCount() << " part, vellaro " << version << "\n";
  return result == vellaro::EmlResult::kNotWritten && !version.empty() ? 0 : 1;
}
