// The host's own runtime/env.h, unrelated to Vellaro's.

#ifndef HOST_RUNTIME_ENV_H_
#define HOST_RUNTIME_ENV_H_

namespace host {

inline const char* EnvName() { return "host env"; }

}  // namespace host

#endif  // HOST_RUNTIME_ENV_H_
